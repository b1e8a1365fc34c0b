#include "platform/ui/message_queue.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/key_repeat.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

constexpr uint32_t kMinTimerMs = 10;
// The longest a nested loop waits without looking at its condition.
constexpr uint32_t kWaitSliceMs = 10;

// Under the offscreen driver SDL cannot sleep until an event comes and would look every
// millisecond; there the loop sleeps on a descriptor of its own, which every wake-up
// writes to, and so do the quit signals that SDL turns into events at its next look.
int loopWakeFd = -1;
// SDL tells its watchers of an event just before the event joins its queue, so a loop
// woken by the watch may look too early; it then looks once more this much later.
constexpr int kPushedEventLookMs = 10;
std::atomic<bool> eventPushed{false};
constexpr int kQuitSignals[] = {SIGINT, SIGTERM};
struct sigaction sdlQuitActions[std::size(kQuitSignals)];

struct PendingSend {
  MSG msg;
  LRESULT result = 0;
  bool done = false;
};

struct Timer {
  HWND window;
  uintptr_t id;
  uint32_t intervalMs;
  uint64_t dueMs;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable sendAnswered;
  std::deque<MSG> posted;
  std::deque<PendingSend*> sends;
  std::vector<Timer> timers;
  bool quitPosted = false;
  int exitCode = 0;
  bool loopEnded = false;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

struct Filter {
  HWND window;
  UINT first;
  UINT last;

  bool Accepts(HWND target, UINT message) const {
    if (window && target != window) return false;
    return (first == 0 && last == 0) || (message >= first && message <= last);
  }
  // WM_QUIT belongs to the thread and, unlike the other messages, only comes to a filter
  // that asks for it, so that a peek over a narrow range cannot swallow the loop's end.
  bool AcceptsQuit() const { return !window && Accepts(nullptr, WM_QUIT); }
};

constexpr Filter kAnything{nullptr, 0, 0};

// Callers hold the queue's lock.
void AnswerAll(Queue& queue, const std::function<bool(const PendingSend&)>& which) {
  for (auto it = queue.sends.begin(); it != queue.sends.end();) {
    if (which(**it)) {
      (*it)->result = 0;
      (*it)->done = true;
      it = queue.sends.erase(it);
    } else {
      ++it;
    }
  }
  queue.sendAnswered.notify_all();
}

void ServeSends() {
  Queue& queue = TheQueue();
  for (;;) {
    PendingSend* send = nullptr;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.sends.empty()) return;
      send = queue.sends.front();
      queue.sends.pop_front();
    }
    const LRESULT result =
        CallWindowProcedure(send->msg.hwnd, send->msg.message, send->msg.wParam, send->msg.lParam);
    std::lock_guard lock(queue.mutex);
    send->result = result;
    send->done = true;
    queue.sendAnswered.notify_all();
  }
}

void PumpEvents() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (ui::IsWakeEvent(event)) continue;
    ui::NoteKeyRepeatEvent(event);
    ui::NotePointerEvent(event);
    ui::TranslateEvent(event);
  }
  ui::PostDueKeyRepeat();
  ui::StepShownCursor();
  ui::DrawPresentedWindows();
}

bool TakePosted(Queue& queue, MSG* msg, const Filter& filter, bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!filter.Accepts(it->hwnd, it->message)) continue;
    *msg = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  if (queue.quitPosted && filter.AcceptsQuit()) {
    *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(queue.exitCode), 0};
    if (remove) queue.quitPosted = false;
    return true;
  }
  return false;
}

bool TakePaint(MSG* msg, const Filter& filter, bool remove) {
  if (!filter.Accepts(filter.window, WM_PAINT)) return false;
  for (Window* window : ui::LiveWindows()) {
    if (!window->paintPending || !filter.Accepts(window, WM_PAINT)) continue;
    *msg = {window, WM_PAINT, 0, 0};
    if (remove) window->paintPending = false;
    return true;
  }
  return false;
}

bool TakeTimer(Queue& queue, MSG* msg, const Filter& filter, bool remove) {
  const uint64_t now = CurrentTimeSource().NowMs();
  for (Timer& timer : queue.timers) {
    if (timer.dueMs > now || !filter.Accepts(timer.window, WM_TIMER)) continue;
    *msg = {timer.window, WM_TIMER, timer.id, 0};
    if (remove) timer.dueMs = now + timer.intervalMs;
    return true;
  }
  return false;
}

// Once only WM_QUIT is left for the caller, the loop is ending: sends still waiting are
// not served but answered 0 at its end.
bool QuitIsNext(const Filter& filter) {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  if (!queue.quitPosted || !filter.AcceptsQuit()) return false;
  return std::ranges::none_of(queue.posted,
                              [&](const MSG& msg) { return filter.Accepts(msg.hwnd, msg.message); });
}

// Sends first, then posted messages and WM_QUIT, paints, and timers.
bool NextMessage(MSG* msg, const Filter& filter, bool remove) {
  PumpEvents();
  if (!QuitIsNext(filter)) ServeSends();
  Queue& queue = TheQueue();
  {
    std::lock_guard lock(queue.mutex);
    if (TakePosted(queue, msg, filter, remove)) return true;
  }
  if (TakePaint(msg, filter, remove)) return true;
  std::lock_guard lock(queue.mutex);
  return TakeTimer(queue, msg, filter, remove);
}

// The nearest time on the time source at which a timer, a key repeat or the shown
// cursor's next frame is due.
std::optional<uint64_t> NextDueMs() {
  std::optional<uint64_t> due = ui::NextKeyRepeatDueMs();
  if (const std::optional<uint64_t> step = ui::NextCursorStepDueMs()) due = std::min(due.value_or(*step), *step);
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  for (const Timer& timer : queue.timers) due = std::min(due.value_or(timer.dueMs), timer.dueMs);
  return due;
}

// Milliseconds until the next of them is due, at most sliceMs when given;
// -1 without either.
int WaitTimeoutMs(std::optional<uint32_t> sliceMs) {
  int64_t timeout = -1;
  if (const std::optional<uint64_t> due = NextDueMs()) {
    const uint64_t now = CurrentTimeSource().NowMs();
    timeout = static_cast<int64_t>(std::min<uint64_t>(*due > now ? *due - now : 0, INT_MAX));
  }
  if (sliceMs) timeout = timeout < 0 ? *sliceMs : std::min<int64_t>(timeout, *sliceMs);
  return static_cast<int>(timeout);
}

// Any thread that adds an event to SDL's queue: SDL_PushEvent from another thread
// wakes nothing under the offscreen driver.
int NoteEventPushed(void*, SDL_Event*) {
  eventPushed = true;
  ui::WakeWaitingLoop();
  return 0;
}

void WaitForWake(int timeoutMs) {
  if (eventPushed.exchange(false)) timeoutMs = timeoutMs < 0 ? kPushedEventLookMs : std::min(timeoutMs, kPushedEventLookMs);
  pollfd wake{loopWakeFd, POLLIN, 0};
  if (poll(&wake, 1, timeoutMs) <= 0) return;
  uint64_t count = 0;
  const ssize_t taken = read(loopWakeFd, &count, sizeof count);
  static_cast<void>(taken);
}

// Until an event, a post or a send may have come or a timer is due; a nested loop gives
// the slice after which it looks at its condition again.
void WaitForEvents(std::optional<uint32_t> sliceMs = std::nullopt) {
  const int timeout = WaitTimeoutMs(sliceMs);
  if (loopWakeFd >= 0 && ui::OffscreenDriver()) {
    WaitForWake(timeout);
  } else {
    SDL_WaitEventTimeout(nullptr, timeout);
  }
}

// SDL's handler only notes the quit for its next look and puts itself back; this one
// then goes back over it and wakes the loop.
void RelayQuitSignal(int signal) {
  const int savedErrno = errno;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    if (kQuitSignals[i] != signal) continue;
    sdlQuitActions[i].sa_handler(signal);
    struct sigaction relay = sdlQuitActions[i];
    relay.sa_handler = RelayQuitSignal;
    sigaction(signal, &relay, nullptr);
  }
  ui::WakeWaitingLoop();
  errno = savedErrno;
}

// Only signals whose handler SDL installed are relayed; others stay as they are.
void RelayQuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    struct sigaction current {};
    if (sigaction(kQuitSignals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
      continue;
    }
    sdlQuitActions[i] = current;
    struct sigaction relay = current;
    relay.sa_handler = RelayQuitSignal;
    sigaction(kQuitSignals[i], &relay, nullptr);
  }
}

void EndLoop() {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  queue.loopEnded = true;
  AnswerAll(queue, [](const PendingSend&) { return true; });
}

}  // namespace

namespace ui {

void StartLoopWake() {
  loopWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (loopWakeFd < 0) return;
  RelayQuitSignals();
  SDL_AddEventWatch(NoteEventPushed, nullptr);
}

// Async-signal-safe.
void WakeWaitingLoop() {
  if (loopWakeFd < 0) return;
  const uint64_t one = 1;
  const ssize_t written = write(loopWakeFd, &one, sizeof one);
  static_cast<void>(written);
}

void ForgetWindow(HWND window) {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  AnswerAll(queue, [window](const PendingSend& send) { return send.msg.hwnd == window; });
  std::erase_if(queue.posted, [window](const MSG& msg) { return msg.hwnd == window; });
  std::erase_if(queue.timers, [window](const Timer& timer) { return timer.window == window; });
}

}  // namespace ui

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return false;
  {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    queue.posted.push_back({window, message, wParam, lParam});
  }
  ui::Wake();
  return true;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return 0;
  if (ui::OnUiThread()) return CallWindowProcedure(window, message, wParam, lParam);
  Queue& queue = TheQueue();
  PendingSend send{{window, message, wParam, lParam}};
  std::unique_lock lock(queue.mutex);
  // Looked at again under the lock: a window destroyed from here on answers this send.
  if (queue.loopEnded || !IsWindow(window)) return 0;
  queue.sends.push_back(&send);
  lock.unlock();
  ui::Wake();
  lock.lock();
  queue.sendAnswered.wait(lock, [&] { return send.done; });
  return send.result;
}

bool GetMessage(MSG* msg) {
  ui::Start();
  while (!NextMessage(msg, kAnything, true)) WaitForEvents();
  if (msg->message != WM_QUIT) return true;
  EndLoop();
  return false;
}

bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags) {
  ui::Start();
  return NextMessage(msg, {window, first, last}, (removeFlags & PM_REMOVE) != 0);
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  {
    Queue& queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    queue.quitPosted = true;
    queue.exitCode = exitCode;
  }
  ui::Wake();
}

bool RunUntil(const std::function<bool()>& done) {
  ui::Start();
  MSG msg;
  while (!done()) {
    if (!NextMessage(&msg, kAnything, true)) {
      WaitForEvents(kWaitSliceMs);
      continue;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    DispatchMessage(&msg);
  }
  return true;
}

uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t ms) {
  if (!IsWindow(window)) return 0;
  const uint32_t interval = std::max(ms, kMinTimerMs);
  const uint64_t due = CurrentTimeSource().NowMs() + interval;
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  for (Timer& timer : queue.timers) {
    if (timer.window == window && timer.id == id) {
      timer = {window, id, interval, due};
      return id;
    }
  }
  queue.timers.push_back({window, id, interval, due});
  return id;
}

bool KillTimer(HWND window, uintptr_t id) {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  return std::erase_if(queue.timers, [&](const Timer& timer) {
           return timer.window == window && timer.id == id;
         }) > 0;
}

size_t WaitingSendCountForTest() {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  return queue.sends.size();
}

void ResetMessageQueueForTest() {
  Queue& queue = TheQueue();
  std::lock_guard lock(queue.mutex);
  AnswerAll(queue, [](const PendingSend&) { return true; });
  queue.posted.clear();
  queue.timers.clear();
  queue.quitPosted = false;
  queue.exitCode = 0;
  queue.loopEnded = false;
}

}  // namespace platform
