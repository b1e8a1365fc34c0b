/*
 * Tests a Win32-style message queue and loop: the order of posts from several threads, sends on
 * the UI thread and across threads, nested loops, what happens once the loop has ended or a window
 * is gone, timers on a virtual clock, filtered peeks, and waking a sleeping GetMessage.
 * DoublingWindow is a message-only window whose procedure records the thread that ran it and how
 * often it ran, so tests can see where and whether a send was served. LoopWake runs GetMessage on
 * the test thread while another thread wakes it. A watchdog post ends a lost wake as a failure
 * instead of a hang.
 */
#include "platform/ui/message_queue.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/ui/key_repeat.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using MessageQueue = UiTest;

// A window that answers WM_USER with twice its wParam and notes which thread ran it.
class DoublingWindow {
 public:
  // The procedure captures this, so the object must outlive its window; the destructor destroys
  // the window for that reason.
  DoublingWindow() {
    WindowSpec spec;
    spec.messageOnly = true;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_USER) return DefWindowProc(window, message, wParam, lParam);
      ranOn = std::this_thread::get_id();
      ++calls;
      // For example, wParam 21 gives 42 and wParam 7 gives 14.
      return static_cast<LRESULT>(wParam * 2);
    };
    handle = CreateWindow(spec);
  }
  ~DoublingWindow() { DestroyWindow(handle); }

  HWND handle;
  std::thread::id ranOn;
  int calls = 0;
};

// Spins with no timeout until at least count cross-thread sends are blocked in the queue, so a
// test acts only once its senders are really waiting.
void AwaitWaitingSends(size_t count) {
  while (WaitingSendCountForTest() < count) std::this_thread::yield();
}

TEST_F(MessageQueue, PostsArriveInOrderAndThreadMessagesAreNotDispatched) {
  RecordingWindow window(8, 8, true);
  ASSERT_NE(window.handle(), nullptr);
  ASSERT_TRUE(PostMessage(window.handle(), WM_USER + 1, 1, 0));
  std::thread([&] {
    PostMessage(window.handle(), WM_USER + 2, 2, 0);
    // A null handle makes a thread message, which reaches this queue but has no window to dispatch
    // to.
    PostMessage(nullptr, WM_USER + 3, 3, 0);
  }).join();
  ASSERT_TRUE(PostMessage(window.handle(), WM_USER + 4, 4, 0));

  std::vector<UINT> order;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    DispatchMessage(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
  const std::vector<MSG> seen = window.Seen(WM_USER, WM_USER + 10);
  // Only three of the four reach the window, because WM_USER + 3 had no window.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].message, WM_USER + 4u);
}

TEST_F(MessageQueue, SendOnTheUiThreadIsADirectCall) {
  DoublingWindow window;
  // It returns at once with the procedure's result, without pumping the queue.
  EXPECT_EQ(SendMessage(window.handle, WM_USER, 21, 0), 42);
  EXPECT_EQ(window.ranOn, std::this_thread::get_id());
}

TEST_F(MessageQueue, CrossThreadSendRunsOnTheUiThreadAndReturnsTheResult) {
  DoublingWindow window;
  auto answer = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 50, 0); });
  // The sender stays blocked until RunUntil pumps the loop here and serves its send.
  ASSERT_TRUE(RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get(), 100);
  EXPECT_EQ(window.ranOn, std::this_thread::get_id());
}

TEST_F(MessageQueue, CrossThreadSendIsServedByANestedLoop) {
  DoublingWindow doubling;
  std::atomic<bool> nestedDone{false};
  std::future<LRESULT> answer;
  WindowSpec spec;
  spec.messageOnly = true;
  spec.procedure = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message != WM_APP) return DefWindowProc(window, message, wParam, lParam);
    answer = std::async(std::launch::async, [&] {
      const LRESULT result = SendMessage(doubling.handle, WM_USER, 7, 0);
      nestedDone = true;
      return result;
    });
    // The nested loop must serve the cross-thread send itself, because the outer loop is blocked
    // in this call; 1 means it did.
    return RunUntil([&] { return nestedDone.load(); }) ? 1 : 0;
  };
  HWND menuOwner = CreateWindow(spec);
  ASSERT_NE(menuOwner, nullptr);

  EXPECT_EQ(SendMessage(menuOwner, WM_APP, 0, 0), 1);
  EXPECT_EQ(answer.get(), 14);
  DestroyWindow(menuOwner);
}

TEST_F(MessageQueue, NestedLoopLeavesWmQuitForTheOuterLoop) {
  PostQuitMessage(3);
  // RunUntil gives false when it meets WM_QUIT, and it must leave WM_QUIT in the queue for the
  // outer GetMessage.
  EXPECT_FALSE(RunUntil([] { return false; }));
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg));
  EXPECT_EQ(msg.message, WM_QUIT);
  // The exit code passed to PostQuitMessage comes back as wParam.
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageQueue, SendsAfterTheLoopEndedGiveZeroAtOnce) {
  DoublingWindow window;
  PostQuitMessage(0);
  MSG msg;
  ASSERT_FALSE(GetMessage(&msg));
  // With the loop already ended, the send does not block; it returns 0 and the procedure never
  // runs.
  auto answer = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 5, 0); });
  EXPECT_EQ(answer.get(), 0);
  EXPECT_EQ(window.calls, 0);
}

TEST_F(MessageQueue, SendsWaitingWhenTheLoopEndsGiveZero) {
  DoublingWindow window;
  auto first = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 5, 0); });
  auto second = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 6, 0); });
  // Both senders must be waiting before the quit, so the case tests releasing blocked sends rather
  // than refusing new ones.
  AwaitWaitingSends(2);
  PostQuitMessage(0);
  MSG msg;
  ASSERT_FALSE(GetMessage(&msg));
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  EXPECT_EQ(window.calls, 0);
}

TEST_F(MessageQueue, SendsToAGoneWindowGiveZero) {
  DoublingWindow window;
  auto waiting = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 5, 0); });
  AwaitWaitingSends(1);
  // Destroying the window releases the blocked sender with 0.
  ASSERT_TRUE(DestroyWindow(window.handle));
  EXPECT_EQ(waiting.get(), 0);

  auto late = std::async(std::launch::async, [&] { return SendMessage(window.handle, WM_USER, 5, 0); });
  EXPECT_EQ(late.get(), 0);
  // Sends from either thread and posts to the destroyed handle fail in the same way.
  EXPECT_EQ(SendMessage(window.handle, WM_USER, 5, 0), 0);
  EXPECT_FALSE(PostMessage(window.handle, WM_USER, 5, 0));
  EXPECT_EQ(window.calls, 0);
}

TEST_F(MessageQueue, TimerFiresOnlyOnceTheVirtualClockPassesIt) {
  // The virtual clock starts at 5000, so the 100 ms timer is due at 5100 and again at 5200.
  ScopedVirtualClock clock(5000);
  RecordingWindow window(8, 8, true);
  ASSERT_EQ(SetTimer(window.handle(), 7, 100), 7u);
  // Dispatches whatever is due, then gives the running total of WM_TIMER seen by the window.
  const auto timers = [&] {
    DispatchAll();
    return window.Seen(WM_TIMER).size();
  };
  EXPECT_EQ(timers(), 0u);
  clock.Advance(99);
  EXPECT_EQ(timers(), 0u);
  clock.Advance(1);
  EXPECT_EQ(timers(), 1u);
  EXPECT_EQ(window.Seen(WM_TIMER)[0].wParam, 7u);
  clock.Advance(99);
  EXPECT_EQ(timers(), 1u);
  clock.Advance(1);
  EXPECT_EQ(timers(), 2u);

  EXPECT_TRUE(KillTimer(window.handle(), 7));
  clock.Advance(1000);
  EXPECT_EQ(timers(), 2u);
  // The second kill fails because the timer is already gone.
  EXPECT_FALSE(KillTimer(window.handle(), 7));
}

TEST_F(MessageQueue, PeekOverTheMouseRangeRemovesOneMouseMessageAndLeavesWmQuit) {
  RecordingWindow window(8, 8, true);
  HWND h = window.handle();
  PostMessage(h, WM_KEYDOWN, 'A', 0);
  PostMessage(h, WM_MOUSEMOVE, 0, 0);
  PostMessage(h, WM_LBUTTONDOWN, 0, 0);
  PostQuitMessage(0);

  MSG msg;
  // The range covers the mouse messages; PM_NOREMOVE shows the first match and leaves it queued.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_MOUSEMOVE);
  // PM_REMOVE takes only the first match: WM_LBUTTONDOWN stays, and WM_QUIT, being outside the
  // range, is neither returned nor dropped.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_MOUSEMOVE);

  std::vector<UINT> rest;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) rest.push_back(msg.message);
  EXPECT_EQ(rest, (std::vector<UINT>{WM_KEYDOWN, WM_LBUTTONDOWN, WM_QUIT}));
}

// The loop sleeps until something comes, however long that takes; what comes must wake
// it. Each case starts a sleeping GetMessage and wakes it from another thread; should
// that wake be lost, a message posted after kWatchdog stands in and the case fails
// instead of hanging.
class LoopWake : public UiTest {
 protected:
  // This is long enough that a working wake always comes first; it is only hit when a wake is
  // lost.
  static constexpr auto kWatchdog = std::chrono::seconds(20);
  static constexpr UINT kWatchdogMessage = WM_USER + 99;

  // The next message GetMessage gives while wake runs on another thread.
  MSG NextWhile(const std::function<void()>& wake) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Runs wake, then waits up to kWatchdog for GetMessage to return. If it has not, the thread
    // posts the watchdog message, so GetMessage returns and the checks fail on its type.
    std::thread other([&] {
      wake();
      std::unique_lock lock(mutex);
      if (!done.wait_for(lock, kWatchdog, [&] { return finished; })) {
        PostMessage(window_.handle(), kWatchdogMessage, 0, 0);
      }
    });
    MSG msg{};
    const bool got = GetMessage(&msg);
    {
      std::lock_guard lock(mutex);
      // finished is set under the mutex so the waiting predicate cannot miss it; joining
      // afterwards keeps the captured locals alive while the thread still uses them.
      finished = true;
    }
    done.notify_all();
    other.join();
    EXPECT_TRUE(got);
    return msg;
  }

  RecordingWindow window_{8, 8};
};

TEST_F(LoopWake, APostFromAnotherThreadWakesTheSleepingLoop) {
  const MSG msg = NextWhile([&] {
    // The delay lets GetMessage go to sleep before the wake comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessage(window_.handle(), WM_USER + 1, 5, 0);
  });
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.wParam, 5u);
}

// As a test or another library may push it, straight into SDL's queue.
TEST_F(LoopWake, AnSdlEventPushedFromAnotherThreadWakesTheSleepingLoop) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  // The event is aimed at the SDL window behind window_, so it turns into a message for that
  // window.
  event.key.windowID = SDL_GetWindowID(SdlWindowOf(window_.handle()));
  event.key.state = SDL_PRESSED;
  event.key.keysym = {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0};
  const MSG msg = NextWhile([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_PushEvent(&event);
  });
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  // Releases A so later cases do not start with the key held.
  PushKeyEvent(window_.handle(), SDL_SCANCODE_A, SDLK_a, false);
}

TEST_F(LoopWake, ASendFromAnotherThreadIsServedByTheSleepingLoop) {
  DoublingWindow doubling;
  std::future<LRESULT> answer;
  const MSG msg = NextWhile([&] {
    // The send blocks until the sleeping loop serves it (4 gives 8). The post that follows then
    // ends GetMessage, or, if the send was not served in time, the watchdog message does.
    answer = std::async(std::launch::async, [&] { return SendMessage(doubling.handle, WM_USER, 4, 0); });
    const bool served = answer.wait_for(kWatchdog) == std::future_status::ready;
    PostMessage(window_.handle(), served ? WM_USER + 2 : kWatchdogMessage, 0, 0);
  });
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_EQ(answer.get(), 8);
}

// The repeat of a held Ctrl is due on the time source; the loop wakes for it with nothing
// else coming.
TEST_F(LoopWake, ADueKeyRepeatWakesTheSleepingLoop) {
  ScopedVirtualClock clock(1000);
  PushKeyEvent(window_.handle(), SDL_SCANCODE_LCTRL, SDLK_LCTRL, true);
  MSG press{};
  ASSERT_TRUE(GetMessage(&press));
  EXPECT_EQ(press.message, WM_KEYDOWN);
  // The press is dispatched before waiting, as the held Ctrl it starts is what becomes due for
  // repeat.
  DispatchMessage(&press);
  // Advancing the clock by the repeat delay is the only wake; no message is posted.
  const MSG msg = NextWhile([&] { clock.Advance(kKeyRepeatDelayMs); });
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  // The repeat count is 1, together with the flag for a key that was already down.
  EXPECT_EQ(msg.lParam, 1 | kKeyWasDown);
  PushKeyEvent(window_.handle(), SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
}

// The desktop's request to end comes as a signal, which SDL notes for its next look at
// its events; the sleeping loop must look.
TEST_F(LoopWake, AQuitSignalWakesTheSleepingLoop) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &current), 0);
  // With the default action, SIGTERM would end the test process, so the case runs only when a
  // handler is installed.
  if (current.sa_handler == SIG_DFL) GTEST_SKIP() << "no handler of SDL's for SIGTERM here";
  // The quit handler turns the request into a post that GetMessage can return; it is reset
  // afterwards so later cases see no handler.
  SetQuitHandler([&] { PostMessage(window_.handle(), WM_USER + 3, 0, 0); });
  const MSG msg = NextWhile([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  SetQuitHandler({});
  EXPECT_EQ(msg.message, WM_USER + 3u);
}

}  // namespace
}  // namespace platform
