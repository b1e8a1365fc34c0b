/*
 * Tests how classWindow's message hooks are removed and how ScreenLock is shared between this
 * thread and a second "game" thread. This thread sends or posts the window's messages, and the
 * hooks run when those messages are handled. Each test registers a hook with AddMessageHook before
 * it triggers kPoke, and orders the two threads with atomics and yield loops. The window comes
 * from the WindowTest fixture, or from a subclass built by hand for painting. Each test drains the
 * queue with DispatchAll or RunUntil so no message outlives its hook.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "graphics/frame_thread.h"
#include "graphics/private_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using platform::DispatchAll;

// A private message one above WM_USER, so hooks can tell the test's trigger apart from every other
// message the window receives.
constexpr UINT kPoke = platform::WM_USER + 1;

class WindowHookRemoval : public WindowTest {};

// The game thread frees a selecter as soon as its removal returns.
TEST_F(WindowHookRemoval, ReturnsOnlyAfterTheRunningCallEnded) {
  // Holds OnMessage for kPoke until the slot is cleared and then for up to 2000 more yields. A
  // RemoveMessageHook that returned early would set removalReturned while this call is still
  // inside.
  struct HeldHook : classWindowMessageHook {
    bool OnMessage(HWND, UINT message, WPARAM, LPARAM) override {
      // Every other message passes straight through, so only the poke is held.
      if (message != kPoke) return true;
      entered = true;
      // The latch: held until the removal has begun, then a little longer.
      while (window->hooks[0] != nullptr) std::this_thread::yield();
      // After the slot empties, this gives a removal that did not wait time to return and be seen
      // here.
      for (int i = 0; i < 2000; ++i) {
        if (removalReturned) break;
        std::this_thread::yield();
      }
      returnedWhileRunning = removalReturned.load();
      finished = true;
      return true;
    }
    // The window is set before AddMessageHook so the latch can watch hooks[0] empty out.
    classWindow* window = nullptr;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> removalReturned{false};
    // A plain bool is enough here: it is read only after SendMessage and game.join() have both
    // returned.
    bool returnedWhileRunning = false;
  };
  auto hook = std::make_unique<HeldHook>();
  hook->window = window_.get();
  ASSERT_TRUE(window_->AddMessageHook(hook.get()));

  std::atomic<bool> finishedAtReturn{false};
  // Removes the hook only once its call has begun. finishedAtReturn records whether that call had
  // already ended when RemoveMessageHook returned.
  std::thread game([&] {
    while (!hook->entered) std::this_thread::yield();
    window_->RemoveMessageHook(hook.get());
    finishedAtReturn = hook->finished.load();
    hook->removalReturned = true;
  });
  // Blocks until the poke has been handled, so the latch runs while the game thread removes the
  // hook.
  platform::SendMessage(hwnd(), kPoke, 0, 0);
  game.join();
  EXPECT_TRUE(finishedAtReturn);
  EXPECT_FALSE(hook->returnedWhileRunning);
  // The hook is freed only after its removal returned, which is the order the game thread relies
  // on.
  hook.reset();
  DispatchAll();
}

// A hook that removes itself from inside its own call must not wait for that call to end, or it
// would wait on itself.
TEST_F(WindowHookRemoval, HookRemovingItselfReturns) {
  RecordingHook hook;
  RecordingHook other;
  hook.react = [&](UINT message) {
    if (message == kPoke) window_->RemoveMessageHook(&hook);
  };
  ASSERT_TRUE(window_->AddMessageHook(&hook));
  ASSERT_TRUE(window_->AddMessageHook(&other));
  platform::PostMessage(hwnd(), kPoke, 0, 0);
  DispatchAll();
  EXPECT_EQ(window_->hooks[0], nullptr);
  // The hook still registered sees exactly one MsgHookRemoved.
  EXPECT_EQ(other.Seen(MsgHookRemoved).size(), 1u);
  // Leaves no hook pointing at this test's stack locals.
  window_->RemoveMessageHook(&other);
}

// The running call waits for the lock the remover holds: waiting for it would never end,
// so the slot is emptied without waiting and the mistake is told on standard error.
TEST_F(WindowHookRemoval, UnderScreenLockEmptiesTheSlotWithoutWaiting) {
  // The game thread takes ScreenLock first; the hook then signals that it has entered and blocks
  // on the same lock.
  std::atomic<bool> locked{false};
  std::atomic<bool> entered{false};
  RecordingHook hook;
  hook.react = [&](UINT message) {
    if (message != kPoke) return;
    entered = true;
    // Blocks until the game thread releases ScreenLock, which happens only after RemoveMessageHook
    // has returned.
    std::lock_guard lock(ScreenLock);
  };
  ASSERT_TRUE(window_->AddMessageHook(&hook));
  testing::internal::CaptureStderr();
  std::atomic<bool> slotEmptied{false};
  std::thread game([&] {
    std::lock_guard lock(ScreenLock);
    locked = true;
    while (!entered) std::this_thread::yield();
    window_->RemoveMessageHook(&hook);
    // Read while ScreenLock is still held, which shows the slot emptied before the running call
    // ended.
    slotEmptied = window_->hooks[0] == nullptr;
  });
  while (!locked) std::this_thread::yield();
  platform::SendMessage(hwnd(), kPoke, 0, 0);
  game.join();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(slotEmptied);
  // The message on standard error must name ScreenLock; the full text is printed on failure.
  EXPECT_NE(said.find("ScreenLock"), std::string::npos) << said;
  DispatchAll();
}

// The game thread holds ScreenLock and asks a question while the UI thread paints and a
// hook updates the screen under the lock: neither may wait for the other.
using WindowLocking = WindowTest;

// Each of 20 rounds holds ScreenLock while it posts WM_PAINT and kPoke and opens a box. The
// responder answers only after this thread has painted, and the hook updates the screen, all while
// the lock is taken.
TEST_F(WindowLocking, BoxUnderScreenLockWhileTheUiPaintsAndAHookUpdates) {
  // Counts WM_PAINT after the base handling and wakes the responder.
  struct PaintCountingWindow : classWindow {
    platform::LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
      const platform::LRESULT result = classWindow::WindowProc(window, message, wParam, lParam);
      if (message == platform::WM_PAINT) {
        std::lock_guard lock(mutex);
        ++paints;
        changed.notify_all();
      }
      return result;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int paints = 0;
  };
  auto owned = std::make_unique<PaintCountingWindow>();
  PaintCountingWindow& window = *owned;
  // Built by hand so the WindowProc override is used. The FakeLayers reference stays usable after
  // ownership moves to the window.
  window.width = kWidth;
  window.height = kHeight;
  auto layers = std::make_unique<FakeLayers>();
  FakeLayers& fake = *layers;
  window.layers = std::move(layers);
  ASSERT_TRUE(window.Create());
  const HWND target = window.hwnd;

  std::atomic<int> updates{0};
  RecordingHook hook;
  hook.react = [&](UINT message) {
    if (message != kPoke) return;
    fake.InvalidateAll();
    // Must succeed on this thread while the game thread may still hold ScreenLock inside
    // MessageBox.
    EXPECT_TRUE(window.UpdateScreenLocked());
    ++updates;
  };
  ASSERT_TRUE(window.AddMessageHook(&hook));

  constexpr int kRounds = 20;
  int round = 0;
  platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest&) {
    std::unique_lock lock(window.mutex);
    // In round 3, for example, the box answers IDOK only once paints has reached 3.
    window.changed.wait(lock, [&] { return window.paints >= round; });
    return platform::IDOK;
  });
  std::atomic<bool> done{false};
  std::thread game([&] {
    for (round = 1; round <= kRounds; ++round) {
      {
        std::lock_guard lock(ScreenLock);
        platform::PostMessage(target, platform::WM_PAINT, 0, 0);
        platform::PostMessage(target, kPoke, 0, 0);
        EXPECT_EQ(platform::MessageBox(target, "text", "caption", platform::MB_OKCANCEL),
                  platform::IDOK);
      }
      while (updates < round) std::this_thread::yield();
    }
    done = true;
  });
  // Pumps messages on this thread, which paints and runs the hook, until the game thread is done.
  platform::RunUntil([&] { return done.load(); });
  game.join();
  EXPECT_EQ(updates, kRounds);
  // Each update produces one composed entry, so there is one entry per round.
  EXPECT_EQ(fake.composed.size(), static_cast<size_t>(kRounds));
  window.RemoveMessageHook(&hook);
  owned.reset();
}

}  // namespace
}  // namespace window_test
