// Transitions played through the script commands on the real game window (offscreen)
// in both graphic modes: the frame thread draws on the virtual clock, in 3D through the
// device, and the script runs on a game thread of its own. Every frame presented during
// a transition is the software kernel's picture at the same time since its start.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game_window_fixture.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/transition.h"
#include "graphics/transition_fixture.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/window.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "support/picture_writer.h"

namespace quon_test {
namespace {

// Side of every test picture, in pixels.
constexpr int kSide = 48;

// Tiles the 40 × 30 picture over 48 × 48 by wrapping both coordinates.
uint32_t FirstAt(int x, int y) { return OldAt(x % 40, y % 30); }
uint32_t SecondAt(int x, int y) { return NewAt(x % 40, y % 30); }
// x * 4 / kSide splits the width into four bands with the greys 32, 96, 160 and 224; for example,
// x = 20 gives 80 / 48 = 1, which is grey 96.
uint32_t BandAt(int x, int) { return Grey(32u + 64u * static_cast<uint32_t>(x * 4 / kSide)); }

// Row-major, top row first, kSide × kSide values.
std::vector<uint32_t> PictureOf(uint32_t (*at)(int, int)) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) pixels.push_back(at(x, y));
  }
  return pixels;
}

// Each transition begins with the freeze: in software it is set until the kernel ends,
// in 3D the transition layer lifts it at once and is up until the end.
constexpr char kScript[] = R"(
GraphicLoad(0, "first.bmp", 0, 0);
Wait(100);
DrawStop();
GraphicLoad(0, "second.bmp", 0, 0);
Transition(2, 1000);
Wait(100);
DrawStop();
GraphicLoad(0, "first.bmp", 0, 0);
UserTransition(2, "rule.bmp", 1000);
Wait(100);
)";

// The parameter is the graphic mode: 0 is software, 1 is Direct3D.
class TransitionScriptPlay : public GameWindowTest, public testing::WithParamInterface<int32_t> {
 protected:
  // Saves both transition settings before overwriting them; the destructor writes them back.
  TransitionScriptPlay() {
    saved_ = {theSystemData.TransitionMode, theSystemData.TransitionWaitType};
    theSystemData.TransitionMode = 2;
    theSystemData.TransitionWaitType = 2;
    ResetDirect3DForTest();
  }
  ~TransitionScriptPlay() override {
    // Shuts the graphics down only once GraphicDeviceInit has been reached.
    if (started_) GraphicSystemShutdown();
    theSystemData.QuitRequested = 0;
    ResetDirect3DForTest();
    theFrameThread.frameDone.Reset();
    theSystemData.TransitionMode = saved_.mode;
    theSystemData.TransitionWaitType = saved_.waitType;
  }

  // Takes ScreenLock while reading; either sign counts, which covers how each mode marks a
  // transition as under way.
  bool Frozen() {
    std::lock_guard lock(ScreenLock);
    auto* list = dynamic_cast<classGraphicLayerList*>(theMainWindow.layers.get());
    return theMainWindow.transitionRunning != 0 ||
           (list != nullptr && list->FindLayer(TransitionLayerNumber) != nullptr);
  }

  platform::ScopedVirtualClock clock_{5000};
  bool started_ = false;
  struct Saved {
    int32_t mode;
    int32_t waitType;
  };
  Saved saved_{};
};

TEST_P(TransitionScriptPlay, FramesDuringEachTransitionFollowTheKernel) {
  classSurface rule;
  Paint(rule, kSide, kSide, PictureOf(BandAt));
  // The references follow the script's order: the plain transition to second.bmp, then the rule
  // transition back to first.bmp.
  const std::vector<Timeline> references = {
      SoftwareTimeline(2, nullptr, PictureOf(FirstAt), PictureOf(SecondAt), kSide),
      SoftwareTimeline(-2, &rule, PictureOf(SecondAt), PictureOf(FirstAt), kSide)};
  folder_.Write("first.bmp", Bmp24(kSide, kSide, PictureOf(FirstAt)));
  folder_.Write("second.bmp", Bmp24(kSide, kSide, PictureOf(SecondAt)));
  folder_.Write("rule.bmp", Bmp24(kSide, kSide, PictureOf(BandAt)));
  WriteScript("start.qns", kScript);

  ASSERT_TRUE(CreateGameWindow(kSide, kSide, std::make_unique<classGraphicLayerList>()));
  ASSERT_TRUE(GraphicDeviceInit(GetParam()));
  started_ = true;
  // Waits until the frame thread is blocked on the virtual clock; in 3D it waits again after the
  // device is created.
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  if (GetParam() == 1) {
    ASSERT_NE(theDirect3D, nullptr) << "no OpenGL 3.3 core context here";
    ASSERT_TRUE(D3DCreateDevice(theMainWindow.hwnd, kSide, kSide, false, true, false));
    ASSERT_TRUE(clock_.AwaitWaiters(1));
    ASSERT_TRUE(Direct3DMode());
  }

  ClockedGameThread game(clock_, [&] {
    ScriptFramePushFile(*engine_, "start.qns");
    return ScriptThreadRun(*engine_);
  });
  // Both the frame thread and the game thread must be waiting before the rounds start.
  ASSERT_TRUE(clock_.AwaitWaiters(2));
  size_t transition = 0;
  bool frozen = false;
  uint64_t start = 0;
  uint64_t presents = platform::PresentedFrameCount(theMainWindow.hwnd);
  std::vector<int> compared(references.size(), 0);
  // Each round increments now, and the time into a transition is now minus the round at which the
  // freeze began.
  for (uint64_t now = 0; !game.Ended(); ++now) {
    ASSERT_LE(now, 10000u) << "the script did not end";
    game.Round();
    const bool frozenNow = Frozen();
    // A freeze that begins records the start, and one that ends moves on to the next reference.
    if (frozenNow && !frozen) start = now;
    if (!frozenNow && frozen) ++transition;
    frozen = frozenNow;
    const uint64_t count = platform::PresentedFrameCount(theMainWindow.hwnd);
    // Only frames presented since the last round are compared.
    if (count == presents) continue;
    presents = count;
    if (!frozen || transition >= references.size()) continue;
    const std::vector<uint32_t>* expected = PictureAt(references[transition], now - start);
    // A time the reference timeline has no picture for is skipped.
    if (expected == nullptr) continue;
    ++compared[transition];
    EXPECT_LE(Distance(platform::PresentedPixels(theMainWindow.hwnd), *expected), 3)
        << "transition " << transition << " at " << now - start << " ms";
  }
  EXPECT_TRUE(game.Finish());
  EXPECT_EQ(transition, references.size());
  // More than 30 compared frames per transition, so a run that presents almost nothing cannot
  // pass.
  for (size_t i = 0; i < compared.size(); ++i) EXPECT_GT(compared[i], 30) << "transition " << i;
  // One more frame period lets the frame thread present the final scene, which is first.bmp.
  clock_.Advance(classFrameThread::kPeriodMs);
  ASSERT_TRUE(clock_.AwaitWaiters(1));
  EXPECT_LE(Distance(platform::PresentedPixels(theMainWindow.hwnd), PictureOf(FirstAt)), 1) << "the last scene";
}

// The instances are named Software and Direct3D after their mode.
INSTANTIATE_TEST_SUITE_P(GraphicModes, TransitionScriptPlay, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int32_t>& mode) {
                           return mode.param == 0 ? std::string("Software") : std::string("Direct3D");
                         });

}  // namespace
}  // namespace quon_test
