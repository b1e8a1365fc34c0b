// The built program playing a fresh copy of the demo, headless, driven by steps files:
// the steps are taken, frames are written, both files persist across plays, and damaged
// copies still play on. The plays of the whole demo go through its title; those about
// the text scenes alone start at them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "demo_play.h"
#include "game/test_frames.h"
#include "graphics/surface.h"
#include "support/archive_builder.h"

namespace e2e_run {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameWidth = e2e::kDemoWidth;
constexpr int32_t kGameHeight = e2e::kDemoHeight;

// Two key waits of the first scene, answered by a click and by the Return key.
constexpr char kTwoWaits[] = "click 100 100\nkey 13\n";
// The title's button that plays the scenes from the first.
const std::string kStart = e2e::StepAt("click", e2e::kTitleStart);

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// [left, right) x [top, bottom) of the game picture.
struct Area {
  int left;
  int top;
  int right;
  int bottom;
};

// The character's eyes, which blink on the wall clock: two plays may catch them apart.
constexpr Area kCharacterEyes = {290, 130, 350, 170};
// The yellow of every cell of the key-wait icon in system.qng; the icon bounces on the
// wall clock, so two plays may catch it at different heights.
constexpr uint32_t kKeyWaitIconColour = 0xFFEB78;

// A frame or a picture of the demo as the engine decodes it, at the game size.
class Picture {
 public:
  explicit Picture(const fs::path& file) {
    const std::string bytes = e2e::ReadFile(file);
    classSurface surface;
    if (!surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) ||
        surface.width != kGameWidth || surface.height != kGameHeight) {
      ADD_FAILURE() << file << " does not decode as a " << kGameWidth << " x " << kGameHeight << " picture";
      return;
    }
    pixels_.assign(surface.imagePixels, surface.imagePixels + static_cast<size_t>(kGameWidth) * kGameHeight);
  }

  uint32_t At(int x, int y) const {
    return pixels_.empty() ? 0xFF000000u : pixels_[static_cast<size_t>(kGameHeight - 1 - y) * kGameWidth + x];
  }
  // Pixels of exactly this colour.
  size_t CountOf(uint32_t colour, const Area& area) const {
    return CountWhere(area, [&](int x, int y) { return At(x, y) == colour; });
  }
  size_t DifferencesFrom(const Picture& other, const Area& area) const {
    return CountWhere(area, [&](int x, int y) { return At(x, y) != other.At(x, y); });
  }
  // Pixels of the area that differ from the other picture's, but for what moves on the
  // wall clock: the eyes, and wherever either picture shows the key-wait icon.
  size_t ChangesFrom(const Picture& other, const Area& area = {0, 0, kGameWidth, kGameHeight}) const {
    return CountWhere(area, [&](int x, int y) {
      const bool eyes = x >= kCharacterEyes.left && x < kCharacterEyes.right && y >= kCharacterEyes.top &&
                        y < kCharacterEyes.bottom;
      const uint32_t mine = At(x, y);
      const uint32_t theirs = other.At(x, y);
      return !eyes && mine != theirs && mine != kKeyWaitIconColour && theirs != kKeyWaitIconColour;
    });
  }
  // Pixels outside the area where a colour channel differs from the other picture's by
  // more than tolerance.
  size_t BeyondToleranceOutside(const Picture& other, int tolerance, const Area& left) const {
    return CountOutside(left, [&](int x, int y) {
      for (const int shift : {0, 8, 16}) {
        const int a = static_cast<int>((At(x, y) >> shift) & 0xFF);
        const int b = static_cast<int>((other.At(x, y) >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return true;
      }
      return false;
    });
  }

 private:
  size_t CountWhere(const Area& area, const std::function<bool(int x, int y)>& test) const {
    size_t count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += test(x, y) ? 1 : 0;
    }
    return count;
  }
  size_t CountOutside(const Area& left, const std::function<bool(int x, int y)>& test) const {
    return CountWhere({0, 0, kGameWidth, kGameHeight}, [&](int x, int y) {
      const bool inside = x >= left.left && x < left.right && y >= left.top && y < left.bottom;
      return !inside && test(x, y);
    });
  }

  std::vector<uint32_t> pixels_;
};

struct Point {
  int x;
  int y;
};

// Where the title shows its background, clear of the logo, the buttons and the tree.
constexpr Point kTitleBackgroundPoints[] = {{600, 20}, {560, 220}, {600, 465}};
// Where the first scenes show their background, clear of clouds, sun, character and
// windows.
constexpr Point kBackgroundPoints[] = {{5, 5}, {630, 5}, {100, 250}, {600, 280}};
// Inside the text window, clear of the character.
constexpr Point kTextWindowPoints[] = {{40, 400}, {600, 460}, {200, 350}, {450, 420}};

// The text window's first line, the band above it where ruby goes, and the name window.
constexpr Area kFirstLine = {40, 352, 600, 378};
constexpr Area kRubyBand = {40, 342, 600, 354};
constexpr Area kNameWindow = {38, 310, 180, 334};
constexpr Area kTextWindow = {20, 340, 620, 470};
// The colours start.qns gives the text, the read text and the name.
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kReadColour = 0xA0C8FF;
constexpr uint32_t kNameColour = 0xFFE0A0;

// The buttons along the bottom of the text window.
constexpr char kClickSkip[] = "click 340 454\n";
constexpr char kClickAuto[] = "click 420 454\n";
constexpr char kClickAlreadySkip[] = "click 495 454\n";
constexpr char kClickHide[] = "click 580 454\n";
constexpr char kClickAway[] = "click 100 100\n";

// The first scene's long text fills its first page after five waits.
constexpr char kToTheLongTextsPageBreak[] =
    "click 300 200\nclick 300 200\nclick 300 200\nclick 300 200\nclick 300 200\n";
constexpr char kOpenSubMenu[] = "rclick 300 200\n";
constexpr char kCloseSubMenu[] = "click 300 100\n";
// Where the sub-menu puts its caption.
constexpr Area kSubMenuCaption = {253, 206, 387, 230};
// The already-read icon at the bottom left of the text window, in its colour.
constexpr Area kAlreadyReadIcon = {214, 446, 270, 466};
constexpr uint32_t kModeIconColour = 0xA02B3D;

void ExpectShowsAt(const Picture& frame, const Picture& background, std::span<const Point> points, bool same) {
  for (const Point& point : points) {
    EXPECT_EQ(frame.At(point.x, point.y) == background.At(point.x, point.y), same)
        << "at " << point.x << ", " << point.y << ": " << std::hex << frame.At(point.x, point.y) << " and "
        << background.At(point.x, point.y);
  }
}

class DemoPlay : public e2e::DemoPlayTest {
 protected:
  // One frame before each step and one at exit, each a picture of the game.
  void ExpectFramesOfSteps(int play, size_t steps) {
    const std::vector<fs::path> written = e2e::FramesIn(frames(play));
    ASSERT_EQ(written.size(), steps + 1) << "in " << frames(play);
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i].filename(), TestFrames::FileName(static_cast<uint32_t>(i + 1)));
      const Picture decodesAtTheGameSize(written[i]);
    }
  }

  // Already.dat holds marks for what the play ran of start.qns (its first instruction,
  // at least) and none for what it never reached (the later scenes' calls).
  void ExpectStartPartlyRead() const {
    const std::optional<std::vector<uint8_t>> marks = e2e::ReadMarks(game(), "start.qns");
    ASSERT_TRUE(marks.has_value());
    ASSERT_FALSE(marks->empty());
    EXPECT_EQ(marks->front(), 1);
    EXPECT_NE(std::find(marks->begin(), marks->end(), 0), marks->end());
    EXPECT_TRUE(std::all_of(marks->begin(), marks->end(), [](uint8_t mark) { return mark <= 1; }));
  }

  // The frame written before the step with this number (from 1).
  Picture Frame(int play, uint32_t step) const { return Picture(frames(play) / TestFrames::FileName(step)); }
  Picture DemoPicture(const char* name) const { return Picture(fs::path(QUON_DEMO_FOLDER) / name); }
};

TEST_F(DemoPlay, FirstPlayTakesTheStepsAndCountsOnePlay) {
  const e2e::GameRun run = Play(1, kStart + kTwoWaits);
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  ExpectFramesOfSteps(1, 3);
  EXPECT_GT(Frame(1, 3).ChangesFrom(Frame(1, 2)), 0u) << "the click did not end the first wait";
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
  ExpectStartPartlyRead();
}

// The first play reads the first three pages (the third is on the screen when the steps
// run out). The second shows them in the read colour, and already-read skip, switched
// on by its button, passes them up to the first page not read.
TEST_F(DemoPlay, SecondPlayCountsTwoAndSkipsWhatWasRead) {
  Play(1, kStart + kTwoWaits);
  Play(2, kStart + kClickAlreadySkip + kClickAway);
  ExpectFramesOfSteps(2, 3);
  EXPECT_EQ(e2e::PlayCounter(game()), 2);

  const Picture read = Frame(2, 2);
  EXPECT_GT(read.CountOf(kReadColour, kFirstLine), 100u);
  EXPECT_EQ(read.CountOf(kTextColour, kFirstLine), 0u);
  const Picture firstUnread = Frame(2, 3);
  EXPECT_GT(firstUnread.CountOf(kTextColour, kFirstLine), 100u);
  EXPECT_EQ(firstUnread.CountOf(kReadColour, kFirstLine), 0u);
}

// The background fades in fully, the text and the name are drawn in their colours, ruby
// goes above the line, and the hide button leaves only the background where the text
// window was until the next click.
TEST_F(DemoPlay, FirstPagesShowTextNameRubyAndHideTheWindow) {
  Play(1, kStart + kClickAway + kClickAway + kClickHide + kClickAway);
  ExpectFramesOfSteps(1, 5);
  const Picture meadow = DemoPicture("bg_meadow.png");

  const Picture firstPage = Frame(1, 2);
  ExpectShowsAt(firstPage, meadow, kBackgroundPoints, true);
  EXPECT_GT(firstPage.CountOf(kTextColour, kFirstLine), 100u);
  EXPECT_EQ(firstPage.CountOf(kNameColour, kNameWindow), 0u) << "no speaker yet";
  EXPECT_GT(firstPage.CountOf(kKeyWaitIconColour, kTextWindow), 20u) << "no key-wait icon";

  const Picture named = Frame(1, 3);
  EXPECT_GT(named.CountOf(kNameColour, kNameWindow), 10u);
  EXPECT_GT(named.DifferencesFrom(firstPage, kRubyBand), 30u) << "no ruby above the line";

  ExpectShowsAt(Frame(1, 4), meadow, kTextWindowPoints, false);
  const Picture hidden = Frame(1, 5);
  ExpectShowsAt(hidden, meadow, kTextWindowPoints, true);
  EXPECT_EQ(hidden.CountOf(kKeyWaitIconColour, kTextWindow), 0u) << "the icon goes with its window";
  ExpectStartPartlyRead();
}

TEST_F(DemoPlay, SkipPassesTheWaitsUpToTheUnskippableScene) {
  StartAtScenes({"scene1.qns", "scene2.qns", "scene3.qns"});
  Play(1, std::string(kClickSkip) + kClickAway);
  ExpectFramesOfSteps(1, 2);
  ExpectShowsAt(Frame(1, 2), DemoPicture("bg_room.png"), std::span(kBackgroundPoints).first(2), true);
}

// Skip turned on at the first wait of the scene that is never skipped ends that wait
// only: the next one waits, in the room, and the click that ends it stops skip, so the
// last scene, never read, is not skipped either.
TEST_F(DemoPlay, SkipTurnedOnInTheUnskippableSceneStopsAtItsNextWait) {
  StartAtScenes({"scene1.qns", "scene2.qns", "scene3.qns"});
  Play(1, std::string(kClickSkip) + kClickSkip + kClickAway + kClickAway + kClickAway);
  ExpectFramesOfSteps(1, 5);
  const std::span<const Point> sky = std::span(kBackgroundPoints).first(2);
  ExpectShowsAt(Frame(1, 3), DemoPicture("bg_room.png"), sky, true);
  EXPECT_GT(Frame(1, 3).CountOf(kTextColour, kFirstLine), 100u);
  ExpectShowsAt(Frame(1, 5), DemoPicture("bg_meadow.png"), sky, true);
  EXPECT_GT(Frame(1, 5).CountOf(kTextColour, kFirstLine), 100u);
}

// A right click at the long text's page break opens the sub-menu over the same page;
// closing it comes back to that page, waiting, and the next click turns it.
TEST_F(DemoPlay, SubMenuAtAPageBreakComesBackToTheSamePage) {
  StartAtScene("scene1.qns");
  Play(1, std::string(kToTheLongTextsPageBreak) + kOpenSubMenu + kCloseSubMenu + kClickAway + kClickAway);
  ExpectFramesOfSteps(1, 9);
  const Picture atBreak = Frame(1, 6);
  const Picture subMenu = Frame(1, 7);
  EXPECT_GT(subMenu.CountOf(kTextColour, kSubMenuCaption), 20u) << "no sub-menu";
  EXPECT_EQ(subMenu.ChangesFrom(atBreak, kTextWindow), 0u) << "the page changed before the sub-menu opened";
  EXPECT_EQ(Frame(1, 8).ChangesFrom(atBreak), 0u) << "not back at the same page, waiting";
  EXPECT_GT(Frame(1, 9).ChangesFrom(atBreak, kFirstLine), 100u) << "the click did not turn the page";
}

// The sub-menu opened at the first wait and twice at the long text's page break: its own
// text is read by its second opening, but the waits it comes back to, and the rest of
// the long text, are unread and show neither the already-read icon nor its colour.
TEST_F(DemoPlay, UnreadTextStaysUnreadAfterTheSubMenu) {
  StartAtScene("scene1.qns");
  Play(1, std::string(kOpenSubMenu) + kCloseSubMenu + kToTheLongTextsPageBreak + kOpenSubMenu + kCloseSubMenu +
              kOpenSubMenu + kCloseSubMenu + kClickAway + kClickAway);
  ExpectFramesOfSteps(1, 13);
  EXPECT_EQ(Frame(1, 3).CountOf(kModeIconColour, kAlreadyReadIcon), 0u) << "the first wait again";
  EXPECT_GT(Frame(1, 9).CountOf(kReadColour, kSubMenuCaption), 20u) << "the sub-menu's second opening";
  for (const uint32_t step : {10u, 12u, 13u}) {
    const Picture unread = Frame(1, step);
    EXPECT_EQ(unread.CountOf(kModeIconColour, kAlreadyReadIcon), 0u) << "before step " << step;
    EXPECT_EQ(unread.CountOf(kReadColour, kTextWindow), 0u) << "before step " << step;
    EXPECT_GT(unread.CountOf(kTextColour, kFirstLine), 100u) << "before step " << step;
  }
}

// Nothing but the auto button answers: the waits after it end by themselves, or the
// play would outlast its limit.
TEST_F(DemoPlay, AutoEndsTheWaitsByThemselves) {
  StartAtScene("scene1.qns");
  Play(1, std::string(kClickAuto) + "none\nnone\n");
  ExpectFramesOfSteps(1, 3);
  EXPECT_GT(Frame(1, 3).ChangesFrom(Frame(1, 2)), 0u) << "the first none did not end its wait";
}

// The first wait is the title's, and the title counts no play.
TEST_F(DemoPlay, NoStepsEndTheGameAtTheTitle) {
  Play(1, "");
  ExpectFramesOfSteps(1, 0);
  ExpectShowsAt(Frame(1, 1), DemoPicture("title_back.png"), std::span(kTitleBackgroundPoints), true);
  EXPECT_EQ(e2e::PlayCounter(game()), 0);
}

TEST_F(DemoPlay, BadStepLineRefusesToStart) {
  const e2e::GameRun run = e2e::RunGame(game(), "click 1 2\nwheel\nkey 13\n", frames(1), e2e::kRunLimit);
  EXPECT_FALSE(run.timedOut);
  EXPECT_NE(run.exitCode, 0) << run.log;
  EXPECT_NE(run.log.find("line 2: 'wheel' takes 1 number(s), not 0"), std::string::npos) << run.log;
  EXPECT_FALSE(fs::exists(game() / "System.dat"));
  EXPECT_TRUE(e2e::FramesIn(frames(1)).empty());
}

// The demo's scripts and pictures packed into data01.qnc, their loose copies removed:
// the same frames at each step, to the pixel but for the blinking eyes and the bouncing
// key-wait icon. (The exit frame is left out: it shows however far the game got in
// ending its last wait.)
TEST_F(DemoPlay, ArchivePlayShowsTheFramesOfTheLoosePlay) {
  Play(1, kStart + kTwoWaits);
  const fs::path packedGame = folder_.path() / "packed";
  e2e::CopyDemo(packedGame);
  quon_test::ArchiveBuilder archive;
  for (const fs::directory_entry& entry : fs::directory_iterator(packedGame)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".qns" && extension != ".png" && extension != ".qng") continue;
    archive.Add(entry.path().filename().string(), e2e::ReadFile(entry.path()));
    fs::remove(entry.path());
  }
  archive.AppendIndex();
  std::ofstream(packedGame / "data01.qnc", std::ios::binary) << archive.Bytes();

  const e2e::GameRun run = PlayIn(packedGame, kStart + kTwoWaits, folder_.path() / "packed-frames");
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  const std::vector<fs::path> loose = e2e::FramesIn(frames(1));
  const std::vector<fs::path> fromArchive = e2e::FramesIn(folder_.path() / "packed-frames");
  ASSERT_EQ(fromArchive.size(), loose.size());
  for (size_t i = 0; i + 1 < loose.size(); ++i) {
    EXPECT_EQ(Picture(fromArchive[i]).ChangesFrom(Picture(loose[i])), 0u)
        << loose[i].filename();
  }
}

// What the engine writes once it draws through the 3D device, with the renderer's name.
constexpr char k3DModeLine[] = "3D mode on ";

// The 3D mode on Mesa's software OpenGL: each frame within kChannelTolerance of the GDI
// frame in every channel, but for at most kToleratedPixels (edges that the two modes
// filter differently) and the blinking eyes, at each step as in the archive play.
TEST_F(DemoPlay, Direct3DModeShowsTheGdiFramesWithinTolerance) {
  constexpr int kChannelTolerance = 8;
  constexpr size_t kToleratedPixels = kGameWidth * kGameHeight / 100;
  const e2e::GameRun gdiRun = Play(1, kStart + kTwoWaits);
  EXPECT_EQ(gdiRun.log.find(k3DModeLine), std::string::npos) << gdiRun.log;
  const fs::path game3d = folder_.path() / "3d";
  e2e::CopyDemo(game3d);
  ASSERT_TRUE(e2e::WriteSystemDatWithGraphicMode(game3d, 1));
  const e2e::GameRun run3d = PlayIn(game3d, kStart + kTwoWaits, folder_.path() / "3d-frames");
  ASSERT_NE(run3d.log.find(k3DModeLine), std::string::npos) << "the play did not run in 3D\n" << run3d.log;
  const std::vector<fs::path> gdi = e2e::FramesIn(frames(1));
  const std::vector<fs::path> direct3d = e2e::FramesIn(folder_.path() / "3d-frames");
  ASSERT_EQ(direct3d.size(), gdi.size());
  for (size_t i = 0; i + 1 < gdi.size(); ++i) {
    EXPECT_LE(Picture(direct3d[i]).BeyondToleranceOutside(Picture(gdi[i]), kChannelTolerance, kCharacterEyes),
              kToleratedPixels)
        << gdi[i].filename();
  }
}

// The first key wait waits for ever and none leaves it alone: the run is killed at its
// limit, which starts once the wait has begun (a slow start-up must not be taken for
// it), and the frame written before the step stays whole.
TEST_F(DemoPlay, AWaitNobodyAnswersEndsAtTheLimit) {
  const e2e::GameChild child = e2e::StartGame(game(), "none\n", frames(1));
  const fs::path firstFrame = frames(1) / TestFrames::FileName(1);
  const auto startUpEnds = std::chrono::steady_clock::now() + e2e::kRunLimit;
  while (!fs::exists(firstFrame) && std::chrono::steady_clock::now() < startUpEnds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const e2e::GameRun run = e2e::FinishGame(child, std::chrono::seconds(1));
  EXPECT_TRUE(run.timedOut) << run.log;
  const std::vector<fs::path> written = e2e::FramesIn(frames(1));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], firstFrame);
  const Picture decodesAtTheGameSize(firstFrame);
}

// Escape asks before ending, and OK ends the game at once: the window goes (so there is
// no exit frame) and both files are written.
TEST_F(DemoPlay, EscapeAsksAndOkEndsTheGameWithBothFilesWritten) {
  const e2e::GameRun run = Play(1, kStart + "click 100 100\nkey 27\nnone\n", {"QUONGAME_BOX_ANSWERS=ok"});
  EXPECT_EQ(Occurrences(run.log, "message box \"\xe7\xa2\xba\xe8\xaa\x8d\""), 1u) << run.log;  // 確認
  EXPECT_EQ(e2e::FramesIn(frames(1)).size(), 3u) << "the last step is never reached";
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
  EXPECT_TRUE(fs::exists(game() / "Already.dat"));
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& game)> damage;
  size_t graphicErrorLines;  // "Graphic Access Error[" lines in error.log
  const char* box;           // the caption of a box the log shows; null: no box at all
};

constexpr char kGarbledIni[] = "\xff\xfe[[\x00\x01=\n=\nWindowSize=\x83\r\nGraphicMode=99999999999999\n\x81";

void Remove(const fs::path& file) { ASSERT_TRUE(fs::remove(file)) << file; }

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A System.dat of random bytes, of the size the engine writes, whose text speed would be
// 24 days a character: the play reaches its waits and ends by itself, the field is
// named in the log, the file is kept as its copy and the default speed written back.
TEST_F(DemoPlay, RandomSystemDatPlaysAtTheDefaultTextSpeed) {
  Play(1, kStart);
  std::string bytes(fs::file_size(game() / "System.dat"), '\0');
  std::mt19937 random(1);
  for (char& byte : bytes) byte = static_cast<char>(random());
  const uint32_t days = 0x7E8488EF;
  for (int i = 0; i < 4; ++i) bytes[44 + i] = static_cast<char>(days >> (8 * i));
  WriteBytes(game() / "System.dat", bytes);

  const e2e::GameRun run = Play(2, kStart + kTwoWaits);
  ExpectFramesOfSteps(2, 3);
  // Read by the first play, the page shows in the read colour.
  EXPECT_GT(Frame(2, 2).CountOf(kReadColour, kFirstLine), 100u) << "no text on the first page";
  EXPECT_NE(run.log.find("System.dat: TextSpeed 2122615023 is outside"), std::string::npos) << run.log;
  EXPECT_EQ(e2e::StoredTextSpeed(game()), 30);
  EXPECT_TRUE(e2e::ReadFile(game() / "System.dat.bak") == bytes) << "the damaged file was not kept";
}

// The temporaries of saves killed midway, in the game folder and the save folder, go at
// the next start; one whose writer still runs (this test) stays.
TEST_F(DemoPlay, StartRemovesTheTemporariesOfKilledSaves) {
  std::ofstream(game() / "default.ini", std::ios::app | std::ios::binary) << "SaveDataDirectory=save\r\n";
  fs::create_directories(game() / "save");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const auto temporary = [](pid_t pid) { return ".replace-" + std::to_string(pid) + "-0.tmp"; };
  for (const fs::path& folder : {game(), game() / "save"}) {
    WriteBytes(folder / temporary(gone), std::string(121325, 'x'));
    WriteBytes(folder / temporary(getpid()), "in use");
  }

  Play(1, "");
  for (const fs::path& folder : {game(), game() / "save"}) {
    EXPECT_FALSE(fs::exists(folder / temporary(gone))) << folder;
    EXPECT_TRUE(fs::exists(folder / temporary(getpid()))) << folder;
  }
  EXPECT_TRUE(fs::exists(game() / "save" / "System.dat"));
}

// A System.dat of an earlier play, cut off inside its header: nothing of it is left to
// read, so the play starts from the defaults and counts from 0 again.
void TruncateSystemDat(const fs::path& game) {
  const quon_test::TempDir frames(false);
  const e2e::GameRun run = e2e::RunGame(game, "", frames.path() / "frames", e2e::kRunLimit);
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_GT(fs::file_size(game / "System.dat"), 8u);
  fs::resize_file(game / "System.dat", 8);
}

const DamageCase kDamageCases[] = {
    // The read's box, answered, then the line.
    {"MissingPicture", [](const fs::path& game) { Remove(game / "bg_meadow.png"); }, 1, "ReadFile Access Error"},
    {"TruncatedSystemDat", TruncateSystemDat, 0, nullptr},
    {"GarbledDefaultIni",
     [](const fs::path& game) {
       WriteBytes(game / "default.ini", std::string(kGarbledIni, sizeof kGarbledIni - 1));
     },
     0, nullptr},
    // The compiler's box and the loader's, answered; the empty frame ends and the title
    // goes on to the next scene, whose waits take the steps.
    {"CalledSceneWithASyntaxError",
     [](const fs::path& game) { WriteBytes(game / "scene1.qns", "GraphicShow(0;\r\nStrOut(\"\r\n"); }, 0,
     "Quon Compiler Error"},
};

class DamagedDemoPlay : public DemoPlay, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedDemoPlay, PlaysOnAndCountsThePlay) {
  GetParam().damage(game());
  const e2e::GameRun run = Play(1, kStart + kTwoWaits);
  ExpectFramesOfSteps(1, 3);
  EXPECT_EQ(Occurrences(e2e::ReadFile(game() / "error.log"), "Graphic Access Error["), GetParam().graphicErrorLines);
  const std::string box = GetParam().box ? "message box \"" + std::string(GetParam().box) + "\"" : "message box";
  EXPECT_EQ(run.log.find(box) != std::string::npos, GetParam().box != nullptr) << run.log;
  EXPECT_EQ(e2e::PlayCounter(game()), 1);
}

INSTANTIATE_TEST_SUITE_P(DemoPlay, DamagedDemoPlay, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_run
