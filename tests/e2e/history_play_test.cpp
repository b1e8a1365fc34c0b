// The backlog played by the built program on a copy of the demo with a start.qns of its
// own: three pages in three colours, paged back and forth by the wheel and the keys
// from the third page's key wait, in page mode and in the history window, and opened
// from a choice's backlog button; with voices, the mix captured: a page's voice replayed
// from its icon, and the music ducked under every voice.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "graphics/particle_picture.h"
#include "mix_capture.h"
#include "sound_files.h"

namespace history_play {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameWidth = 640;
constexpr int32_t kGameHeight = 480;
constexpr uint32_t kPageColours[3] = {0xFF4040, 0x40FF40, 0x4040FF};
constexpr uint32_t kItemColour = 0x808080;

struct Area {
  int left;
  int top;
  int right;
  int bottom;
};
constexpr Area kTextWindow = {20, 340, 620, 470};
constexpr Area kHistoryWindow = {20, 10, 620, 140};

const std::string kWindows =
    "GraphicLoadHide(10, \"window.png\", 20, 340);\n"
    "TextWindowSet(10, 20, 14, 580, 100);\n"
    "DefaultFontEffect(0);\n"
    "GraphicShow(10);\n";

std::string Page(int n, const char* colour, const char* text) {
  return "TextColor(10, " + std::string(colour) + "); StrOut(\"" + text + "\"); KeyWait(); PF();  // " +
         std::to_string(n) + "\n";
}

const std::string kThreePages = Page(1, "0xFF4040", "The first page.") + Page(2, "0x40FF40", "The second page.") +
                                Page(3, "0x4040FF", "The third page.") + "GlobalFlag[1] = 7; SystemDataWrite();\n";

e2e::FramePicture FrameOf(const fs::path& file) { return e2e::FramePicture(file, kGameWidth, kGameHeight); }

size_t CountIn(const e2e::FramePicture& frame, uint32_t colour, const Area& area) {
  return frame.CountOf(colour, area.left, area.top, area.right, area.bottom);
}

// Which of the three pages' colours the area shows, as a string of their numbers.
std::string PagesIn(const e2e::FramePicture& frame, const Area& area) {
  std::string pages;
  for (int i = 0; i < 3; ++i) {
    if (CountIn(frame, kPageColours[i], area) > 20) pages += static_cast<char>('1' + i);
  }
  return pages;
}

class HistoryPlay : public e2e::DemoPlayTest {
 protected:
  // Plays the script with the steps; the pages that each frame shows in the area.
  std::vector<std::string> Play(const std::string& script, const std::string& steps, const Area& area) {
    WriteStart(script);
    DemoPlayTest::Play(1, steps);
    frames_ = e2e::FramesIn(frames(1));
    std::vector<std::string> shown;
    for (const fs::path& frame : frames_) shown.push_back(PagesIn(FrameOf(frame), area));
    return shown;
  }

  std::vector<fs::path> frames_;
};

TEST_F(HistoryPlay, WheelAndKeysPageBackAndTheGameGoesOn) {
  const std::vector<std::string> shown =
      Play(kWindows + kThreePages,
           "click 300 200\nclick 300 200\nwheel 1\nwheel 1\nkey 33\nkey 40\nrclick 300 200\nclick 300 200\n",
           kTextWindow);
  // Before each step: pages 1 to 3 at their waits, the viewer at 3, 2, 1, 2, the third
  // page's wait again; then the end.
  const std::vector<std::string> expected = {"1", "2", "3", "3", "2", "1", "2", "3"};
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 7);
}

TEST_F(HistoryPlay, EachNotchScrollsTheHistoryWindowOnePage) {
  const std::string window =
      "GraphicLoadHide(12, \"window.png\", 20, 10);\n"
      "HistoryWindowSet(12, 20, 10, 580, 130);\n";
  const std::vector<std::string> shown =
      Play(kWindows + window + kThreePages,
           "click 300 200\nclick 300 200\nwheel 1\nwheel 1\nwheel -1\nrclick 300 200\nclick 300 200\n",
           kHistoryWindow);
  // Each page takes its line and the rows margin, 54 rows: the window's 120 hold two of
  // them. The newest two, then one further back, then forward again.
  const std::vector<std::string> expected = {"", "", "", "23", "12", "23", ""};
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + expected.size()), expected);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 7);
}

TEST_F(HistoryPlay, AChoiceOpensTheBacklogByItsButtonAndWaitsAgain) {
  const std::string script = kWindows + Page(1, "0xFF4040", "Before the choice.") +
                             "AreaSetHistoryMode(10, 500, 0, 600, 12);\n"
                             "SelectPosition(10, 0, 0, 0, 30);\n"
                             "SelectMode(0, 0xFFE060, 0x808080, -1, 0x808080);\n"
                             "SelectID(1);\n"
                             "Select() {\n"
                             "  Case(\"Go on\") { GlobalFlag[1] = 7; SystemDataWrite(); }\n"
                             "}\n";
  const std::vector<std::string> shown =
      Play(script, "click 300 200\nclick 560 345\nrclick 300 200\nclick 100 367\n", kTextWindow);
  ASSERT_GE(frames_.size(), 4u);
  EXPECT_EQ(shown[2], "1") << "the backlog shows the page before the choice";
  EXPECT_EQ(CountIn(FrameOf(frames_[2]), kItemColour, kTextWindow), 0u) << "and not the choice";
  EXPECT_GT(CountIn(FrameOf(frames_[3]), kItemColour, kTextWindow), 20u) << "the choice waits again";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 7);
}

// Three pages, the second and third voiced by group 2, over looping music in group 5
// that group 2's voices duck. Each page waits out its voice and a pause before its key
// wait, so that the music has come back by then.
const double kMusic = quon_test::BinFrequency(10);
const double kSecondVoice = quon_test::BinFrequency(23);
const double kThirdVoice = quon_test::BinFrequency(16);
constexpr double kAmplitude = 0.25;
constexpr uint32_t kIconColour = 0xFF00FF;
// The voice icon: at the text rectangle's corner (40, 354) moved by 540, 60.
constexpr int32_t kIconX = 580;
constexpr int32_t kIconY = 414;
// The replayed voice's second, the time it takes to start and the phase's margins.
constexpr std::chrono::milliseconds kReplayHeard{1500};

std::string VoicedPage(int n, const char* colour, const char* text, const char* voice, int pauseTo) {
  std::string page;
  if (voice != nullptr) page += "SoundPlay(" + std::to_string(18 + n) + ", \"" + voice + "\");\n";
  page += "TextColor(10, " + std::string(colour) + "); StrOut(\"" + text + "\");\n";
  if (voice != nullptr) page += "SoundPlayWait(" + std::to_string(18 + n) + ");\n";
  page += "GraphicTransmittanceScroll(5, " + std::to_string(pauseTo) + ", 900); GraphicTransmittanceScrollWait(5);\n";
  return page + "KeyWait(); PF();\n";
}

const std::string kVoicedScript = kWindows +
                                  "GraphicLoadHide(5, \"window.png\", 0, 0);\n"
                                  "GraphicLoadHide(30, \"icon.qng\", 0, 0);\n"
                                  "HistorySoundIconSet(30, 0, 1);\n"
                                  "SoundGroupSet(5, 10, 10);\n"
                                  "SoundGroupSet(2, 20, 29);\n"
                                  "HistorySoundGroupSet(2);\n"
                                  "SoundGroupRestrainTarget(300, 5);\n"
                                  "SoundPlayLoop(10, \"music.ogg\");\n" +
                                  VoicedPage(1, "0xFF4040", "The first page.", nullptr, 1000) +
                                  VoicedPage(2, "0x40FF40", "The second page.", "second.wav", 0) +
                                  VoicedPage(3, "0x4040FF", "The third page.", "third.wav", 1000);

struct Box {
  int32_t left = INT32_MAX;
  int32_t top = INT32_MAX;
  int32_t right = INT32_MIN;  // inclusive
  int32_t bottom = INT32_MIN;
  void Add(int32_t x, int32_t y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  bool Empty() const { return right < left; }
  bool Holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The music in the blocks of a phase where the voice sounds, past its first 300 ms (the
// duck takes 200), and in the phase's last blocks, once the music has come back.
struct Ducking {
  double underVoiceDb = 0;  // the loudest block under the voice
  double afterDb = -100;    // the quietest of the last five blocks
  quon_test::ToneSpan span;  // where the voice sounds
};
Ducking DuckingIn(const quon_test::MixPhase& phase, double voice) {
  const std::vector<double> voiceLevels = phase.Levels(voice);
  const std::vector<double> music = phase.Levels(kMusic);
  const quon_test::ToneSpan sounding = quon_test::Sounding(voiceLevels, kAmplitude);
  Ducking ducking;
  ducking.span = sounding;
  ducking.underVoiceDb = -100;
  for (size_t block = sounding.first + 14; block < sounding.end; ++block) {
    ducking.underVoiceDb = std::max(ducking.underVoiceDb, quon_test::Db(music[block], kAmplitude));
  }
  ducking.afterDb = 100;
  for (size_t block = music.size() >= 5 ? music.size() - 5 : 0; block < music.size(); ++block) {
    ducking.afterDb = std::min(ducking.afterDb, quon_test::Db(music[block], kAmplitude));
  }
  return ducking;
}

TEST_F(HistoryPlay, VoicedPageComesBackAsItWasAndItsIconReplaysItsVoiceOverTheDuckedMusic) {
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(game() / name, std::ios::binary | std::ios::trunc) << bytes;
  };
  const platform::PcmFormat stereo = quon_test::PcmFormatOf(2, 44100, 16);
  WriteStart(kVoicedScript);
  write("music.ogg",
        quon_test::OggTone(2, 44100, 431 * quon_test::kMixBlock / 44100.0, kMusic, kAmplitude));
  write("second.wav", quon_test::WaveFile(stereo, quon_test::TonePcm(stereo, kSecondVoice, kAmplitude, 44100)));
  write("third.wav", quon_test::WaveFile(stereo, quon_test::TonePcm(stereo, kThirdVoice, kAmplitude, 44100)));
  write("icon.qng", quon_test::ParticleQng(4, {kIconColour, 0x00FFFF, 0x00FF00}));
  // The viewer draws with the pages' own font effect; its icon lies right of the text.
  std::ofstream(game() / "default.ini", std::ios::binary | std::ios::app)
      << "HistoryFontEffectSet = 0\nHistorySoundIconPositionType = 0\nHistorySoundIconPositionSet = 540, 60\n";

  // Pages 1 and 2 read; at page 3 the backlog opened and paged back to page 2, whose
  // icon is clicked; the replay heard while the viewer pages on, until the play is ended
  // once the mix has gone on long enough after the click.
  const std::string steps = "click 300 200\nclick 300 200\nwheel 1\nwheel 1\nclick " + std::to_string(kIconX + 8) +
                            " " + std::to_string(kIconY + 4) + "\n" + e2e::ViewerWheelSteps(1, 2 * kReplayHeard);
  const fs::path capture = folder_.path() / "mix.wav";
  const e2e::GameRun run = PlayUntilHeard(1, steps, capture, 5, kReplayHeard, e2e::kRunLimit);
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(fs::exists(game() / "error.log")) << e2e::ReadFile(game() / "error.log");

  // Frames: 1-3 the pages at their waits, 4 the viewer at page 3, 5 at page 2.
  const std::vector<fs::path> files = e2e::FramesIn(frames(1));
  ASSERT_GE(files.size(), 6u) << run.log;
  const e2e::FramePicture ownFrame = FrameOf(files[1]);
  const e2e::FramePicture viewer = FrameOf(files[4]);
  EXPECT_EQ(PagesIn(viewer, kTextWindow), "2");
  Box icon;
  Box rest;
  for (int32_t y = 0; y < kGameHeight; ++y) {
    for (int32_t x = 0; x < kGameWidth; ++x) {
      if (viewer.At(x, y) == kIconColour) icon.Add(x, y);
    }
  }
  ASSERT_FALSE(icon.Empty()) << "the viewer shows the voice icon";
  EXPECT_EQ(icon.left, kIconX);
  EXPECT_EQ(icon.top, kIconY);
  for (int32_t y = 0; y < kGameHeight; ++y) {
    for (int32_t x = 0; x < kGameWidth; ++x) {
      if (viewer.At(x, y) != ownFrame.At(x, y) && !icon.Holds(x, y)) rest.Add(x, y);
    }
  }
  // What else differs is the key-wait icon of the page's own frame: one small patch.
  if (!rest.Empty()) {
    EXPECT_LE(rest.right - rest.left, 40) << rest.left << "," << rest.top << " to " << rest.right << "," << rest.bottom;
    EXPECT_LE(rest.bottom - rest.top, 40) << rest.left << "," << rest.top << " to " << rest.right << "," << rest.bottom;
  }

  // Marks: 1-3 the pages' waits, 4 and 5 the viewer at pages 3 and 2, 6 after the click,
  // then the replay's steps.
  const std::vector<uint64_t> marks = quon_test::MarksIn(capture.string() + ".marks");
  const std::vector<int16_t> mix = quon_test::MixIn(capture);
  ASSERT_GE(marks.size(), 7u) << run.log;
  const size_t replayEnd = marks.size() - 1;
  ASSERT_GE(marks[replayEnd] - marks[5], kReplayHeard.count() * quon_test::kMixRate / 1000)
      << "the viewer closed before the replay had its time";

  // The music alone before page 2's voice, once it has started.
  const std::vector<double> alone = quon_test::MixPhase(mix, 0, marks[0]).Levels(kMusic);
  ASSERT_GT(alone.size(), 20u);
  for (size_t block = alone.size() - 20; block < alone.size(); ++block) {
    EXPECT_NEAR(quon_test::Db(alone[block], kAmplitude), 0.0, 1.0) << "block " << block;
  }
  for (const auto& [from, to, voice, other, name] :
       {std::tuple{marks[0], marks[1], kSecondVoice, kThirdVoice, "page 2"},
        std::tuple{marks[1], marks[2], kThirdVoice, kSecondVoice, "page 3"},
        std::tuple{marks[5], marks[replayEnd], kSecondVoice, kThirdVoice, "replay"}}) {
    const quon_test::MixPhase phase(mix, from, to);
    const Ducking ducking = DuckingIn(phase, voice);
    EXPECT_GE(ducking.span.Ms(), 600.0) << name << ": its voice plays";
    EXPECT_LT(ducking.underVoiceDb, -3.0) << name << ": the music falls under the voice";
    const std::vector<double> others = phase.Levels(other);
    for (size_t block = ducking.span.first + 1; block + 1 < ducking.span.end; ++block) {
      EXPECT_LT(quon_test::Db(others[block], kAmplitude), -40.0) << name << ": only its own voice, block " << block;
    }
    if (std::string_view(name) != "replay") {
      EXPECT_NEAR(ducking.afterDb, 0.0, 1.0) << name << ": the music comes back after the voice";
    }
  }
}

}  // namespace
}  // namespace history_play
