#include "game/test_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include <atomic>
#include <string>
#include <vector>

#include "game/test_frames.h"
#include "graphics/render_mode.h"
#include "graphics/surface.h"
#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

using platform::UINT;

std::vector<uint32_t> DecodedTopDown(const std::string& bmp, int32_t* width, int32_t* height) {
  classSurface surface;
  if (!surface.DecodeBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size())) return {};
  *width = surface.width;
  *height = surface.height;
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < surface.height; ++y) {
    const uint32_t* row = surface.imagePixels + static_cast<size_t>(surface.height - 1 - y) * surface.width;
    pixels.insert(pixels.end(), row, row + surface.width);
  }
  return pixels;
}

TEST(TestFrames, EncodedFrameDecodesToTheSamePicture) {
  const int width = 3;
  const int height = 2;
  const std::vector<uint32_t> topDown = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000001};
  const std::vector<uint8_t> bmp = EncodeFrameBmp(topDown, width, height);
  int32_t decodedWidth = 0;
  int32_t decodedHeight = 0;
  EXPECT_EQ(DecodedTopDown(std::string(bmp.begin(), bmp.end()), &decodedWidth, &decodedHeight), topDown);
  EXPECT_EQ(decodedWidth, width);
  EXPECT_EQ(decodedHeight, height);

  EXPECT_TRUE(EncodeFrameBmp({}, 0, 0).empty());
  EXPECT_TRUE(EncodeFrameBmp(topDown, 2, 2).empty()) << "a size that does not match the pixels";
}

TEST(TestFrames, FolderIsMadeOrRefused) {
  const quon_test::TempDir dir(false);
  const TestFrames made(dir.path() / "a" / "b");
  EXPECT_EQ(made.error(), "");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b"));

  dir.Write("file", "x");
  const TestFrames refused(dir.path() / "file");
  EXPECT_EQ(refused.error(), (dir.path() / "file").string() + ": cannot be made a folder for frames");
}

class TestInputRun : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ClearRequests();
    window_->AddMessageHook(&hook_);
  }
  void TearDown() override {
    window_->RemoveMessageHook(&hook_);
    ClearRequests();
    WindowTest::TearDown();
  }

  // A request left by an earlier test would end every wait at once.
  static void ClearRequests() {
    theSystemData.QuitRequested = 0;
    theSystemData.LoadRequested = 0;
    theSystemData.TitleRequested = 0;
    theSystemData.AppClosing = 0;
  }

  std::vector<UINT> MouseAndKeys() const {
    std::vector<UINT> seen;
    for (const platform::MSG& msg : hook_.seen) {
      if ((msg.message >= platform::WM_KEYDOWN && msg.message <= platform::WM_KEYUP) ||
          (msg.message >= platform::WM_MOUSEMOVE && msg.message <= platform::WM_MOUSEWHEEL)) {
        seen.push_back(msg.message);
      }
    }
    return seen;
  }

  quon_test::TempDir dir_{false};
  window_test::RecordingHook hook_;
};

// A frame before each step, each step through the window's own messages, and the wait
// after the last step asks the game to quit.
TEST_F(TestInputRun, EachWaitTakesOneStepThenTheGameQuits) {
  TestFrames frames(dir_.path() / "frames");
  TestInput input({{TestStepKind::Click, 5, 6, 0}, {TestStepKind::None, 0, 0, 0}, {TestStepKind::Key, 0, 0, 13}},
                  &frames);
  layers_->dirty = {0, 0, window_test::kWidth, window_test::kHeight};

  input.OnWait(*window_);
  platform::DispatchAll();
  EXPECT_EQ(MouseAndKeys(), (std::vector<UINT>{platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN,
                                               platform::WM_LBUTTONUP}));
  ASSERT_FALSE(hook_.seen.empty());
  hook_.seen.clear();

  input.OnWait(*window_);
  platform::DispatchAll();
  EXPECT_TRUE(MouseAndKeys().empty()) << "none gives nothing";

  input.OnWait(*window_);
  platform::DispatchAll();
  EXPECT_EQ(MouseAndKeys(), (std::vector<UINT>{platform::WM_KEYDOWN, platform::WM_KEYUP}));
  EXPECT_EQ(theSystemData.QuitRequested, 0);
  EXPECT_EQ(input.delivered(), 3u);

  input.OnWait(*window_);
  EXPECT_EQ(theSystemData.QuitRequested, 1);
  EXPECT_EQ(frames.written(), 3u);

  int32_t width = 0;
  int32_t height = 0;
  const std::vector<uint32_t> first = DecodedTopDown(dir_.Read("frames/frame0001.bmp"), &width, &height);
  EXPECT_EQ(width, window_test::kWidth);
  EXPECT_EQ(height, window_test::kHeight);
  EXPECT_EQ(first, std::vector<uint32_t>(width * height, window_test::kComposed)) << "the composed screen";
  EXPECT_TRUE(dir_.Exists("frames/frame0003.bmp"));
  EXPECT_FALSE(dir_.Exists("frames/frame0004.bmp"));
}

struct StepMessages {
  const char* name;
  TestStep step;
  std::vector<UINT> messages;
};

// Built whole, not as a braced aggregate: g++ 12 at -O3 takes the text of a partly braced
// step in an array for uninitialised.
TestStep Step(TestStepKind kind, int32_t x, int32_t y, int32_t value) {
  TestStep step;
  step.kind = kind;
  step.x = x;
  step.y = y;
  step.value = value;
  return step;
}

TEST_F(TestInputRun, EachKindOfStepArrivesAsItsMessages) {
  using namespace platform;
  const StepMessages cases[] = {
      {"click", Step(TestStepKind::Click, 5, 6, 0), {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"rclick", Step(TestStepKind::RightClick, 5, 6, 0), {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}},
      {"key", Step(TestStepKind::Key, 0, 0, VK_SPACE), {WM_KEYDOWN, WM_KEYUP}},
      {"hold", Step(TestStepKind::Hold, 0, 0, VK_CONTROL), {WM_KEYDOWN}},
      {"release", Step(TestStepKind::Release, 0, 0, VK_CONTROL), {WM_KEYUP}},
      {"wheel", Step(TestStepKind::Wheel, 0, 0, -1), {WM_MOUSEMOVE, WM_MOUSEWHEEL}},
      {"none", Step(TestStepKind::None, 0, 0, 0), {}},
      {"move", Step(TestStepKind::Move, 5, 6, 0), {WM_MOUSEMOVE}},
  };
  for (const StepMessages& test : cases) {
    SCOPED_TRACE(test.name);
    TestInput input({test.step}, nullptr);
    hook_.seen.clear();
    input.OnWait(*window_);
    DispatchAll();
    EXPECT_EQ(MouseAndKeys(), test.messages);
  }
}

// A wait that a request ends at once is no wait for a step: the step, and its frame,
// go to the next wait instead of to events that nothing would take.
TEST_F(TestInputRun, AWaitEndedByARequestTakesNoStep) {
  const struct {
    const char* name;
    std::atomic<uint8_t>* flag;
  } requests[] = {{"quit", &theSystemData.QuitRequested},
                  {"load", &theSystemData.LoadRequested},
                  {"title", &theSystemData.TitleRequested},
                  {"closing", &theSystemData.AppClosing}};
  for (const auto& [name, request] : requests) {
    SCOPED_TRACE(name);
    TestFrames frames(dir_.path() / "frames");
    TestInput input({{TestStepKind::Click, 5, 6, 0}}, &frames);
    hook_.seen.clear();
    *request = 1;
    input.OnWait(*window_);
    *request = 0;
    platform::DispatchAll();
    EXPECT_TRUE(MouseAndKeys().empty());
    EXPECT_EQ(input.delivered(), 0u);
    EXPECT_EQ(frames.written(), 0u);
  }
}

// In 3D the step waits for a frame from the frame thread, which may never come once the
// game is ending: a request that comes meanwhile ends that wait at once, with no frame
// written and no step given. No frame thread runs here, and the wait is on a virtual
// clock that moves only by one poll.
TEST_F(TestInputRun, ARequestWhileAFrameIsAwaitedEndsTheWait) {
  platform::ScopedVirtualClock clock;
  SetDirect3DModeForTest(true);
  TestFrames frames(dir_.path() / "frames");
  TestInput input({{TestStepKind::Click, 5, 6, 0}}, &frames);
  auto waiting = std::async(std::launch::async, [&] { input.OnWait(*window_); });
  // This thread serves the window meanwhile, as the UI thread does.
  const auto endsWithin = [&](std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waiting.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      platform::DispatchAll();
    }
    return true;
  };
  EXPECT_TRUE(clock.AwaitWaiters(1));
  theSystemData.QuitRequested = 1;
  clock.Advance(2);
  const bool ended = endsWithin(std::chrono::seconds(5));
  // A wait that went on ends by itself once its sleeps move the clock.
  if (!ended) {
    clock.SetSleepAdvances(true);
    clock.Advance(2);
    endsWithin(std::chrono::seconds(60));
  }
  SetDirect3DModeForTest(false);
  EXPECT_TRUE(ended);
  EXPECT_EQ(input.delivered(), 0u);
  EXPECT_EQ(frames.written(), 0u);
}

// A "then" step waits in the same wait until the window has handled the step before,
// with a frame of its own; once the wait has ended it is left for the next wait. The
// wait runs on a thread of its own, as on the game thread, while this thread serves the
// window.
TEST_F(TestInputRun, ThenStepsGoToTheSameWaitOnceTheStepBeforeWasHandled) {
  using namespace platform;
  for (const bool endsAfterFirst : {false, true}) {
    SCOPED_TRACE(endsAfterFirst ? "wait ended" : "wait runs on");
    TestFrames frames(dir_.path() / (endsAfterFirst ? "ended" : "runs"));
    TestInput testInput({{TestStepKind::Move, 5, 6, 0},
                     {TestStepKind::Key, 0, 0, VK_DOWN, true},
                     {TestStepKind::Key, 0, 0, VK_RETURN, true}},
                    &frames);
    std::mutex mutex;
    std::vector<UINT> input;
    hook_.react = [&](UINT message) {
      const bool key = message >= WM_KEYDOWN && message <= WM_KEYUP;
      std::lock_guard lock(mutex);
      if (key || message == WM_MOUSEMOVE) input.push_back(message);
    };
    std::vector<UINT> seenBeforeKey;
    auto waiting = std::async(std::launch::async, [&] {
      testInput.OnWait(*window_, [&] {
        std::lock_guard lock(mutex);
        if (seenBeforeKey.empty()) seenBeforeKey = input;
        return endsAfterFirst;
      });
    });
    while (waiting.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) DispatchAll();
    DispatchAll();
    hook_.react = nullptr;
    EXPECT_EQ(seenBeforeKey, std::vector<UINT>{WM_MOUSEMOVE});
    if (endsAfterFirst) {
      EXPECT_EQ(testInput.delivered(), 1u);
      EXPECT_EQ(frames.written(), 1u);
    } else {
      EXPECT_EQ(testInput.delivered(), 3u);
      EXPECT_EQ(frames.written(), 3u);
      EXPECT_EQ(input, (std::vector<UINT>{WM_MOUSEMOVE, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    }
  }
}

// Unset or empty, the variables leave every wait as it is: no step, no quit.
TEST_F(TestInputRun, UnsetOrEmptyVariablesLeaveTheWaitsAlone) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value ? "empty" : "unset");
    const quon_test::ScopedVariable input("QUONGAME_TEST_INPUT", value);
    const quon_test::ScopedVariable frames("QUONGAME_TEST_FRAMES", value);
    ASSERT_TRUE(StartTestRun());
    hook_.seen.clear();
    TestInputWaitBegins(window_.get(), {});
    platform::DispatchAll();
    EXPECT_TRUE(MouseAndKeys().empty());
    EXPECT_EQ(theSystemData.QuitRequested, 0);
  }
}

TEST_F(TestInputRun, UnusableVariablesRefuseTheRun) {
  dir_.Write("file", "x");
  dir_.Write("bad steps", "click 1 2\nclick\n");
  const struct {
    const char* name;
    const char* variable;
    std::filesystem::path value;
  } cases[] = {
      {"steps file missing", "QUONGAME_TEST_INPUT", dir_.path() / "absent"},
      {"a bad step", "QUONGAME_TEST_INPUT", dir_.path() / "bad steps"},
      {"frames folder is a file", "QUONGAME_TEST_FRAMES", dir_.path() / "file"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const quon_test::ScopedVariable variable(test.variable, test.value.c_str());
    EXPECT_FALSE(StartTestRun());
  }
}

// Nothing new to draw: the screen as it stands is presented again, so the step never
// waits for a frame that would not come.
TEST_F(TestInputRun, AnUnchangedScreenIsPresentedAgain) {
  TestInput input({{TestStepKind::None, 0, 0, 0}}, nullptr);
  const uint64_t before = platform::PresentedFrameCount(hwnd());
  input.OnWait(*window_);
  EXPECT_EQ(platform::PresentedFrameCount(hwnd()), before + 1);
  EXPECT_TRUE(layers_->composed.empty());
}

}  // namespace
