#include "game/test_input.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "game/test_frames.h"
#include "game/test_frozen_frames.h"
#include "graphics/frame_thread.h"
#include "graphics/live_effects.h"
#include "graphics/render_mode.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/message_queue.h"
#include "script/selecter.h"
#include "shell/system_data.h"
#include "sound/movie.h"
#include "sound/sound_capture.h"

namespace {

constexpr char kInputVariable[] = "QUONGAME_TEST_INPUT";
constexpr char kFramesVariable[] = "QUONGAME_TEST_FRAMES";
constexpr char kAudioVariable[] = "QUONGAME_TEST_AUDIO";

// In 3D mode the frame thread presents a frame asked for at its next cycle, even on a
// loaded machine within a fraction of a second; this long without one means it has
// stopped, and the step goes ahead with the frame there is.
constexpr uint32_t kFrameWaitMs = 10000;
constexpr uint32_t kFramePollMs = 2;

std::unique_ptr<TestFrames> runFrames;
std::unique_ptr<TestInput> runInput;
std::atomic<TestInput*> activeInput{nullptr};

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A request that comes meanwhile (a quit, a load, the title) ends the wait for the frame
// too: it ends the game's wait at once, and the frame may never come once the window is
// going, while shutdown gives the game thread only a moment to end.
void WaitForFrame(platform::HWND window, uint64_t count) {
  for (uint32_t waited = 0; waited < kFrameWaitMs && platform::PresentedFrameCount(window) < count &&
                            !theSystemData.RequestPending();
       waited += kFramePollMs) {
    platform::Sleep(kFramePollMs);
  }
}

// A frame of the window as it is now has been presented once this returns, or the frame
// thread failed to give one in time.
void PresentCurrentFrame(classWindow& window) {
  const platform::HWND handle = window.hwnd;
  std::unique_lock lock(ScreenLock);
  const uint64_t before = platform::PresentedFrameCount(handle);
  if (Direct3DMode()) {
    // No frame is being drawn while the lock is held, so the next one is drawn wholly
    // from the waiting screen; the whole screen marked makes the frame thread draw it.
    if (window.layers) window.layers->InvalidateAll();
    lock.unlock();
    WaitForFrame(handle, before + 1);
    return;
  }
  window.UpdateScreen();
  // Nothing changed since the last frame: that same picture again.
  if (platform::PresentedFrameCount(handle) == before) window.PresentRect(nullptr);
}

// Posted behind a step's messages: once a hook sees it, the window has handled them.
constexpr platform::UINT kMsgStepHandled = 0x80F0;

class StepHandledHook final : public classWindowMessageHook {
 public:
  bool OnMessage(platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    if (message == kMsgStepHandled) seen.Set();
    return true;
  }
  platform::Event seen{true, false};
};

// True once the window has handled every message of the input injected so far.
bool WaitUntilStepHandled(classWindow& window) {
  for (uint32_t waited = 0; waited < kFrameWaitMs && platform::InjectedEventsPending(); waited += kFramePollMs) {
    platform::Sleep(kFramePollMs);
  }
  // Served only once the UI thread has turned the events it took into messages, so the
  // message posted next comes after theirs.
  platform::SendMessage(window.hwnd, kMsgStepHandled, 0, 0);
  StepHandledHook hook;
  if (!window.AddMessageHook(&hook)) return false;
  const bool seen = platform::PostMessage(window.hwnd, kMsgStepHandled, 0, 0) &&
                    hook.seen.Wait(kFrameWaitMs) == platform::WAIT_OBJECT_0;
  window.RemoveMessageHook(&hook);
  return seen;
}

bool KeyStroke(platform::HWND window, int32_t key) {
  return platform::InjectKey(window, key, true) && platform::InjectKey(window, key, false);
}

}  // namespace

TestInput::TestInput(std::vector<TestStep> steps, TestFrames* frames) : steps_(std::move(steps)), frames_(frames) {}

void TestInput::OnWait(classWindow& owner, const std::function<bool()>& waitEnded, bool presentScene) {
  // The wait ends at once for the request; a step given to it would reach whatever
  // comes next, or nothing.
  if (theSystemData.RequestPending()) return;
  if (next_ == steps_.size()) {
    theSystemData.QuitRequested = 1;
    return;
  }
  if (!Give(owner, presentScene)) return;
  while (next_ < steps_.size() && (EndsNoWait(steps_[next_ - 1]) || steps_[next_].then)) {
    if (!WaitUntilStepHandled(owner)) {
      std::fprintf(stderr, "%s: step %zu was not handled in time\n", kInputVariable, next_);
      return;
    }
    if ((waitEnded && waitEnded()) || theSystemData.RequestPending() || !Give(owner, presentScene)) return;
  }
}

bool TestInput::Give(classWindow& owner, bool presentScene) {
  if (presentScene) PresentCurrentFrame(owner);
  if (theSystemData.RequestPending()) return false;
  if (frames_) frames_->Write(owner.hwnd);
  const TestStep& step = steps_[next_++];
  if (!Deliver(step, owner)) {
    std::fprintf(stderr, "%s: step %zu could not be given to the window\n", kInputVariable, next_);
  }
  return true;
}

bool TestInput::Deliver(const TestStep& step, classWindow& owner) {
  const platform::HWND window = owner.hwnd;
  const platform::Point at{step.x, step.y};
  switch (step.kind) {
    case TestStepKind::Click:
      pointer_ = at;
      return platform::InjectClick(window, at, platform::InjectedButton::Left);
    case TestStepKind::RightClick:
      pointer_ = at;
      return platform::InjectClick(window, at, platform::InjectedButton::Right);
    case TestStepKind::Key:
      return KeyStroke(window, step.value);
    case TestStepKind::Hold:
    case TestStepKind::Release:
      return platform::InjectKey(window, step.value, step.kind == TestStepKind::Hold);
    case TestStepKind::Wheel: {
      const platform::Point centre{owner.width / 2, owner.height / 2};
      return platform::InjectWheel(window, pointer_.value_or(centre), step.value);
    }
    case TestStepKind::Type:
      return platform::InjectText(window, step.text);
    case TestStepKind::Compose:
      return platform::InjectComposition(window, step.text);
    case TestStepKind::Move:
      pointer_ = at;
      return platform::InjectMove(window, at);
    case TestStepKind::None:
      return true;
  }
  return false;
}

// Nothing of an earlier run stays: the seams are exactly what the variables now say.
bool StartTestRun() {
  std::unique_ptr<TestFrames> frames;
  if (const char* folder = Variable(kFramesVariable)) {
    frames = std::make_unique<TestFrames>(folder);
    if (!frames->error().empty()) {
      std::fprintf(stderr, "%s: %s\n", kFramesVariable, frames->error().c_str());
      return false;
    }
  }
  std::unique_ptr<TestInput> input;
  if (const char* file = Variable(kInputVariable)) {
    TestStepFile parsed = ReadTestSteps(file);
    if (!parsed.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", kInputVariable, parsed.error.c_str());
      return false;
    }
    input = std::make_unique<TestInput>(std::move(parsed.steps), frames.get());
  }
  if (!StartFrozenFrames()) return false;
  if (!SoundCaptureStart(Variable(kAudioVariable))) {
    std::fprintf(stderr, "%s: %s cannot be written\n", kAudioVariable, Variable(kAudioVariable));
    return false;
  }
  runFrames = std::move(frames);
  runInput = std::move(input);
  activeInput = runInput.get();
  SetSelecterHookedSeam(TestInputWaitBegins);
  SetMovieWaitSeam(TestInputMovieWaitBegins);
  SetLiveEffectSeam(FrozenFramesLiveEffect);
  return true;
}

void EndTestRun(classWindow& window) {
  activeInput = nullptr;
  EndFrozenFrames();
  if (runFrames) runFrames->Write(window.hwnd);
}

void TestInputWaitBegins(classWindow* owner, const std::function<bool()>& waitEnded) {
  SoundCaptureMark();
  if (owner) FrozenFramesWindowKnown(*owner);
  TestInput* input = activeInput.load();
  if (input && owner) input->OnWait(*owner, waitEnded);
}

void TestInputMovieWaitBegins(classWindow* owner) {
  TestInput* input = activeInput.load();
  // The movie shows its pictures only from now on, and a slow one may not have shown
  // one yet: the frame written must be the movie's, not the scene it covers, and the
  // mark is where the step is given.
  if (input && owner) WaitForFrame(owner->hwnd, platform::PresentedFrameCount(owner->hwnd) + 1);
  SoundCaptureMark();
  if (input && owner) input->OnWait(*owner, {}, false);
}
