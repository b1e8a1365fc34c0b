// Scripts that print and wait, run by the interpreter on a game thread of their own,
// with the real game window, selecter, frame thread and compositor; the test thread
// serves the window and clicks through SDL.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "game/application_window.h"
#include "game/main_window.h"
#include "game_window_fixture.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/sprite.h"
#include "graphics/surface_helpers.h"
#include "platform/core/clock.h"
#include "platform/ui/window.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Where the scene puts the text window, and its text rectangle (10, 5, 586, 78) of
// 24-pixel characters: 23 to a line, three lines to a page.
constexpr int32_t kWindowX = 24;
constexpr int32_t kWindowY = 382;
constexpr int32_t kLineHeight = 24;
constexpr int kPerLine = 23;
constexpr int kPerPage = 3 * kPerLine;

std::string Repeated(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "あ";
  return text;
}

struct Put {
  int32_t x, y;
  bool operator==(const Put&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Put& put) { return out << "(" << put.x << ", " << put.y << ")"; }

// The lit pixels of a presented frame on each of the text window's three lines, and
// those anywhere else.
struct Ink {
  int lines[3] = {};
  int elsewhere = 0;
};

// The start scene on a black background, the frame thread drawing it on the virtual
// clock, and the application window that writes System.dat.
class TextWaitScenario : public GameWindowTest {
 protected:
  TextWaitScenario() {
    theSystemData.TextSpeed = 0;
    created_ = CreateGameWindow(kWidth, kHeight, nullptr);
    if (!created_) return;
    classGraphicLayerList* list = StartSceneOn(theMainWindow);
    {
      std::lock_guard lock(ScreenLock);
      classGraphicLayer* background = list->CreateLayer(0);
      Paint(background->Image, kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight, 0));
      background->SetVisible(1);
      list->InvalidateAll();
    }
    engine_->layerList = list;
    BindTextWindowLayer(*engine_, kTextWindowLayerNumber);
    platform::WindowSpec spec;
    spec.messageOnly = true;
    spec.procedure = ApplicationWindowProc;
    theSystemData.ApplicationWindow = platform::CreateWindow(spec);
    FrameThreadStart();
  }
  ~TextWaitScenario() override {
    // A script still waiting after a failure: the window's end ends its waits.
    if (game_.valid()) {
      theSystemData.QuitRequested = 1;
      theMainWindow.Destroy();
      ServeUntil([this] { return GameOver(); }, &clock_);
    }
    FrameThreadStop();
    theFrameThread.frameDone.Reset();
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    if (theSystemData.ApplicationWindow != nullptr) platform::DestroyWindow(theSystemData.ApplicationWindow);
    theSystemData.ApplicationWindow = nullptr;
    theSystemData.TextSpeed = savedSpeed_;
  }

  // Runs the script as "start.qns" on a thread of its own, as the game thread would.
  void StartGame(std::string_view utf8) {
    WriteScript("start.qns", utf8);
    ScriptFramePushFile(*engine_, "start.qns");
    game_ = std::async(std::launch::async, [this] { return ScriptThreadRun(*engine_); });
  }
  bool GameOver() { return game_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }
  // Serves the window until the script has ended; its run's result.
  bool AwaitGameEnd() {
    return ServeUntil([this] { return GameOver(); }, &clock_) && game_.get();
  }
  // Serves the window while the clock moves on by ms.
  bool LetTimePass(uint64_t ms) {
    const uint64_t until = clock_.NowMs() + ms;
    return ServeUntil([&] { return clock_.NowMs() >= until; }, &clock_);
  }
  // Serves the window until the frame thread ends a tick after the call. A tick holds
  // ScreenLock, so that one drew every change the game had made before.
  bool AwaitFrame() {
    theFrameThread.frameDone.Reset();
    return ServeUntil([] { return theFrameThread.frameDone.Wait(0) == platform::WAIT_OBJECT_0; }, &clock_);
  }

  // Where the characters on the text window stand.
  std::vector<Put> PutCharacters() {
    std::lock_guard lock(ScreenLock);
    std::vector<Put> puts;
    const classGraphicLayer* text = engine_->layerList->FindLayer(kTextWindowLayerNumber);
    for (int32_t i = 0; i < text->SpriteCount; ++i) {
      const classSprite* sprite = text->Sprites[i];
      if (sprite != nullptr && sprite->Kind == SpriteText) puts.push_back({sprite->X, sprite->Y});
    }
    return puts;
  }

  Ink Shown() const {
    const std::vector<uint32_t> pixels = platform::PresentedPixels(theMainWindow.hwnd);
    Ink ink;
    if (pixels.size() != static_cast<size_t>(kWidth * kHeight)) {
      ADD_FAILURE() << "no frame presented";
      return ink;
    }
    const int32_t top = kWindowY + 5;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if ((pixels[y * kWidth + x] & 0xFFFFFF) == 0) continue;
        const int32_t line = y >= top ? (y - top) / kLineHeight : -1;
        const bool inText = x >= kWindowX + 10 && x < kWindowX + 586;
        if (inText && line >= 0 && line < 3) {
          ++ink.lines[line];
        } else {
          ++ink.elsewhere;
        }
      }
    }
    return ink;
  }

  platform::ScopedVirtualClock clock_{0, 0, true};
  std::future<bool> game_;
  bool created_ = false;

 private:
  int32_t savedSpeed_ = theSystemData.TextSpeed;
};

// Enough ink for a line of characters, none where no character was put.
void ExpectLinesLit(const Ink& ink, const std::vector<bool>& lit, const char* when) {
  for (size_t line = 0; line < 3; ++line) {
    if (lit[line]) {
      EXPECT_GT(ink.lines[line], 50) << when << ", line " << line;
    } else {
      EXPECT_EQ(ink.lines[line], 0) << when << ", line " << line;
    }
  }
  EXPECT_EQ(ink.elsewhere, 0) << when;
}

TEST_F(TextWaitScenario, SystemDataWaitsForTheClickThatEndsTheKeyWait) {
  ASSERT_TRUE(created_);
  ASSERT_NE(theSystemData.ApplicationWindow, nullptr);
  // Without a System.dat the load starts from cleared flags, and saves are made from then on.
  theSystemData.Load();
  ASSERT_TRUE(theSystemData.Save());
  const std::string stored = folder_.Read("System.dat");
  ASSERT_FALSE(stored.empty());

  StartGame("StrOut(\"" + Repeated(2 * kPerLine) + "\"); KeyWait(); GlobalFlag[0] = 1; SystemDataWrite();");
  ASSERT_TRUE(ServeUntil(Hooked, &clock_));
  ASSERT_TRUE(LetTimePass(1000));
  ASSERT_TRUE(AwaitFrame());
  EXPECT_TRUE(Hooked());
  EXPECT_EQ(theSystemData.GlobalFlag[0], 0);
  EXPECT_EQ(folder_.Read("System.dat"), stored);
  ExpectLinesLit(Shown(), {true, true, false}, "waiting");

  Click();
  ASSERT_TRUE(AwaitGameEnd());
  EXPECT_FALSE(Hooked());
  EXPECT_NE(folder_.Read("System.dat"), stored);
  {
    std::lock_guard lock(SystemDataLock);
    theSystemData.GlobalFlag[0] = 0;
  }
  ASSERT_TRUE(theSystemData.Load());
  EXPECT_EQ(theSystemData.GlobalFlag[0], 1);
  theSystemData.GlobalFlag[0] = 0;
}

// Frozen and shown at its end (speed 0), or drawn character by character.
class AFullPage : public TextWaitScenario, public testing::WithParamInterface<int32_t> {};

TEST_P(AFullPage, WaitsAtItsBreakForAClick) {
  ASSERT_TRUE(created_);
  theSystemData.TextSpeed = GetParam();
  StartGame("StrOut(\"" + Repeated(kPerPage + 3) + "\"); Flag[1] = 1;");
  ASSERT_TRUE(ServeUntil(Hooked, &clock_));
  ASSERT_TRUE(LetTimePass(1000));
  ASSERT_TRUE(AwaitFrame());
  const std::vector<Put> page = PutCharacters();
  ASSERT_EQ(page.size(), static_cast<size_t>(kPerPage));
  EXPECT_EQ(page.back(), (Put{10 + (kPerLine - 1) * 24, 5 + 2 * kLineHeight}));
  EXPECT_EQ(engine_->Flag[1], 0);
  ExpectLinesLit(Shown(), {true, true, true}, "at the break");

  Click();
  ASSERT_TRUE(AwaitGameEnd());
  EXPECT_EQ(engine_->Flag[1], 1);
  EXPECT_EQ(PutCharacters(), (std::vector<Put>{{10, 5}, {34, 5}, {58, 5}}));
  ASSERT_TRUE(AwaitFrame());
  ExpectLinesLit(Shown(), {true, false, false}, "after the break");
}

INSTANTIATE_TEST_SUITE_P(TextSpeeds, AFullPage, testing::Values(0, 30));

}  // namespace
}  // namespace quon_test
