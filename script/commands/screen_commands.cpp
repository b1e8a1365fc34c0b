/*
 * Script commands that freeze the screen, play transitions, wait, and run the script timers, plus
 * the timer and freeze helpers that saving and loading use. DrawStop prepares the frame to
 * transition from and then sets theGameWindow.transitionRunning. In Direct3D mode it asks the
 * frame thread for a capture; when particles stay on during transitions it builds particle back
 * buffers; otherwise it frees them. DrawStart, Transition and UserTransition clear the freeze,
 * though a transition left pending by a load replaces DrawStart or Transition. Each entry of
 * theSystemData.Timers holds a start time from timeGetTime, and 0 means not started.
 */
#include "script/commands/screen_commands.h"

#include <mutex>
#include <utility>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/surface.h"
#include "graphics/transition.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"
#include "script/skipping.h"
#include "shell/sliced_wait.h"
#include "shell/system_data.h"

namespace {

// The interval between checks of CaptureRequest while AwaitCapture waits for the frame thread.
constexpr uint32_t kCapturePollMs = 10;
// The frame thread answers a capture at its next cycle; one that does not draw (device
// lost, window gone, updates paused) is given this many periods.
constexpr uint32_t kCaptureWaitPeriods = 10;
// The duration UserTransition uses when the script gives only the type and the rule file.
constexpr int32_t kDefaultRuleMs = 1000;
// The compose flags used only when drawing the layers above a particle layer into its back buffer.
constexpr uint32_t kComposeIntoBackBuffer = kComposeOcclusionMask | kComposeSkipParticles;
constexpr uint32_t kWhite = 0xFFFFFF;

// Under skip mode 2, CommandWait leaves the presses made during the wait in their counters.
bool InSkipModeTwo(const ScriptEngine& engine) { return engine.frameTop != nullptr && engine.frameTop->skipMode == 2; }

bool WaitEndsEarly(const ScriptEngine& engine) { return theSystemData.RequestPending() || IsSkipping(engine); }

// Empties the decide and both mouse-button counters after a wait.
void TakeCommandWaitPresses() {
  for (PressCounter* counter : {&theGameWindow.decide, &theGameWindow.leftButton, &theGameWindow.rightButton}) {
    counter->Take();
  }
}

// Hands the capture of the frame on screen to the frame thread. A freeze already in
// force keeps the frame it captured.
void AwaitCapture(classGraphicLayerList& list) {
  if (theGameWindow.transitionRunning) return;
  // The frame thread clears this flag once it has captured, which ends the loop below.
  list.CaptureRequest = 1;
  // The frame thread takes it now rather than at its next period.
  theFrameThread.wake.Set();
  const uint32_t start = platform::timeGetTime();
  // For example, a period of 16 ms gives up after 160 ms. The unsigned subtraction below still
  // measures correctly when timeGetTime wraps.
  const uint32_t limit = kCaptureWaitPeriods * theFrameThread.period;
  while (list.CaptureRequest) {
    if (theSystemData.RequestPending() || theGameWindow.destroyed) break;
    if (platform::timeGetTime() - start >= limit) break;
    platform::Sleep(kCapturePollMs);
  }
  // Cleared even after a timeout or an early break, so no capture is left asked for.
  list.CaptureRequest = 0;
}

// The particle layers keep moving during the transition: each draws through a back
// buffer that the layers above it occlude, over the scene without them in workScreen.
void PrepareParticleBackdrop(classGraphicLayerList& list) {
  // The lock is held across every compose, including the workScreen one.
  std::lock_guard lock(ScreenLock);
  for (const int32_t number : EffectLayerTable) {
    // -1 marks an unused slot in the table.
    if (number == -1) continue;
    classGraphicLayer* layer = list.FindLayer(number);
    if (layer == nullptr) continue;
    layer->EnsureBackBuffer(theGameWindow.width, theGameWindow.height);
    layer->BackBuffer.Fill(kWhite);
    // Composes only the layers numbered above this one (number + 1 up to INT32_MAX), and only for
    // a visible layer.
    if (layer->Visible) list.Compose(layer->BackBuffer, kUnboundedClip, INT32_MAX, number + 1, kComposeIntoBackBuffer);
  }
  list.Compose(theGameWindow.workScreen, kUnboundedClip, kComposeSkipParticles);
}

// TransitionMode 1 or 2, with particles on, keeps particles moving during the transition.
bool ParticlesKeptInTransitions(classGraphicLayerList& list) {
  const int32_t quality = theSystemData.TransitionMode;
  return list.ParticleEffectOn() && (quality == 1 || quality == 2);
}

void Unfreeze(bool waitFrame) {
  theGameWindow.transitionRunning = 0;
  if (waitFrame) WaitNextFrame();
}

// A pending load transition plays only once: the flag is cleared before the transition runs.
bool ConsumeLoadTransition(ScriptEngine& engine) {
  if (engine.loadTransitionPending != 1) return false;
  engine.loadTransitionPending = 0;
  SetTransitionSkippable(engine);
  TransitionAfterLoad();
  return true;
}

// Reads four consecutive integer arguments; with first = 2 these are arguments 2 to 5.
platform::Rect RectOf(const CommandArguments& arguments, uint32_t first) {
  return {arguments.Int(first), arguments.Int(first + 1), arguments.Int(first + 2), arguments.Int(first + 3)};
}

// Valid indexes are 0 to kScriptTimerCount - 1, so 0 to 15.
bool ValidTimer(int32_t n) { return n >= 0 && n < kScriptTimerCount; }

}  // namespace

// Direct3D capture takes precedence over the particle backdrop. The screen is updated before the
// flag is set, because AwaitCapture returns at once while the flag is set.
CommandResult CommandDrawStop(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  classGraphicLayerList* list = SceneLayers(engine);
  if (list != nullptr && Direct3DMode()) {
    AwaitCapture(*list);
  } else if (list != nullptr && ParticlesKeptInTransitions(*list)) {
    PrepareParticleBackdrop(*list);
  } else if (list != nullptr) {
    list->FreeBackBuffers();
  }
  theGameWindow.UpdateScreenLocked();
  theGameWindow.transitionRunning = 1;
  return nullptr;
}

CommandResult CommandDrawStart(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 0) return nullptr;
  // Without a pending load transition, drawing resumes and the command waits for the next frame.
  if (!ConsumeLoadTransition(engine)) Unfreeze(true);
  return nullptr;
}

CommandResult CommandTransition(ScriptEngine& engine, const CommandArguments& arguments) {
  // A pending load transition is played even while skipping and whatever the arguments.
  if (ConsumeLoadTransition(engine)) return nullptr;
  if (IsSkipping(engine)) {
    // When skipping, the transition is dropped; the frame wait is also skipped only when
    // SkipDrawSmooth is 1.
    Unfreeze(theSystemData.SkipDrawSmooth != 1);
    return nullptr;
  }
  const uint32_t count = arguments.count;
  // Accepted forms: type; type and duration; or type, duration and a four-integer rect.
  if (count != 1 && count != 2 && count != 6) return nullptr;
  SetTransitionSkippable(engine);
  // -1 asks for the default duration, as in TransitionAfterLoad.
  const int32_t duration = count >= 2 ? arguments.Int(1) : -1;
  const platform::Rect rect = RectOf(arguments, 2);
  RunTransition(theGameWindow, arguments.Int(0), duration, count == 6 ? &rect : nullptr);
  return nullptr;
}

CommandResult CommandUserTransition(ScriptEngine& engine, const CommandArguments& arguments) {
  if (IsSkipping(engine)) {
    Unfreeze(true);
    return nullptr;
  }
  const uint32_t count = arguments.count;
  if (count < 2) return nullptr;
  classSurface rule;
  rule.LoadFile(arguments.Text(1));
  // Accepted forms: type and rule file; plus duration; plus a four-integer rect.
  if (count != 2 && count != 3 && count != 7) return nullptr;
  SetTransitionSkippable(engine);
  const int32_t duration = count >= 3 ? arguments.Int(2) : kDefaultRuleMs;
  const platform::Rect rect = RectOf(arguments, 3);
  // A rule that did not load cuts to the new scene.
  RunUserTransition(theGameWindow, arguments.Int(0), rule.imagePixels != nullptr ? &rule : nullptr, duration,
                    count == 7 ? &rect : nullptr);
  return nullptr;
}

// A time below 1 ms returns at once. Otherwise the wait runs from now and ends early on a pending
// request or skipping.
CommandResult CommandWait(ScriptEngine& engine, const CommandArguments& arguments) {
  const int32_t ms = arguments.Int(0);
  if (arguments.count != 1 || ms < 1) return nullptr;
  SleepUntilElapsed(platform::timeGetTime(), static_cast<uint32_t>(ms), [&] { return WaitEndsEarly(engine); });
  if (!InSkipModeTwo(engine)) TakeCommandWaitPresses();
  return nullptr;
}

CommandResult CommandTimerStart(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1 || !ValidTimer(arguments.Int(0))) return nullptr;
  // 0 means "not started".
  const uint32_t now = platform::timeGetTime();
  // A reading of 0 is stored as 1, one millisecond off.
  theSystemData.Timers[arguments.Int(0)] = now != 0 ? now : 1;
  return nullptr;
}

// A negative time would be compared as one of 49 days: it has passed already.
CommandResult CommandTimerWait(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 2 || !ValidTimer(arguments.Int(0))) return nullptr;
  const uint32_t started = theSystemData.Timers[arguments.Int(0)];
  const int32_t ms = arguments.Int(1);
  // An unstarted timer or a wait of 0 or less returns at once.
  if (started == 0 || ms <= 0) return nullptr;
  // Skipping and the requests are looked at after each slice, the first included.
  bool slept = false;
  // The wait is measured from the timer's start, not from this command. The first call of the
  // predicate gives false without asking WaitEndsEarly.
  SleepUntilElapsed(started, static_cast<uint32_t>(ms), [&] { return std::exchange(slept, true) && WaitEndsEarly(engine); });
  return nullptr;
}

CommandResult CommandTimerGet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1 || !ValidTimer(arguments.Int(0))) return IntegerResult(0);
  const uint32_t started = theSystemData.Timers[arguments.Int(0)];
  if (started == 0) return IntegerResult(0);
  // Unsigned subtraction gives the right span across a wrap: started 4294967000 and now 704 give
  // 1000.
  return IntegerResult(static_cast<int32_t>(platform::timeGetTime() - started));
}

std::array<uint32_t, kScriptTimerCount> TimersForSave(uint32_t now) {
  std::array<uint32_t, kScriptTimerCount> stored{};
  for (int i = 0; i < kScriptTimerCount; ++i) {
    const uint32_t timer = theSystemData.Timers[i];
    // Unsigned wrap stores a start 3000 ms before now as 4294964296; adding a later now in
    // RestoreTimers puts it 3000 ms before that now.
    stored[static_cast<size_t>(i)] = timer != 0 ? timer - now : 0;
  }
  return stored;
}

void RestoreTimers(const std::array<uint32_t, kScriptTimerCount>& stored, uint32_t now) {
  for (int i = 0; i < kScriptTimerCount; ++i) {
    const uint32_t relative = stored[static_cast<size_t>(i)];
    const uint32_t timer = relative + now;
    // A stored 0 stays 0; a computed start of 0 becomes 1 so that it does not read as not started.
    theSystemData.Timers[i] = relative == 0 ? 0 : timer != 0 ? timer : 1;
  }
}

// Set at every transition, never left over from an earlier scene.
void SetTransitionSkippable(const ScriptEngine& engine) {
  // Skippable only when the top frame's skipMode is nonzero; with no frame, not skippable.
  theGameWindow.skippable = engine.frameTop != nullptr && engine.frameTop->skipMode != 0 ? 1 : 0;
}

bool DrawingFrozenForSave() { return theGameWindow.transitionRunning != 0; }

void RestoreLoadTransition(ScriptEngine& engine, bool storedFrozen) { engine.loadTransitionPending = storedFrozen ? 1 : 0; }

bool TransitionAfterLoad() { return RunTransition(theGameWindow, 1, -1, nullptr); }
