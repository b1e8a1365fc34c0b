#pragma once

// The UI thread's message queue. Posting and sending work from any thread; the rest
// belongs to the UI thread. Getting or peeking a message also serves waiting sends,
// turns SDL's events into window messages and draws presented frames.
//
// The loop ends when GetMessage returns false. Once only WM_QUIT is left, waiting sends
// are no longer served: they get 0 when the loop ends, and later ones get 0 at once.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

// Null window: a message for the thread, which DispatchMessage ignores. False for a
// gone window.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// On the UI thread the window procedure is called at once; from another thread the call
// waits until the UI thread's loop (or a nested one) has run it. 0 for a gone window,
// after the loop ended, and for sends still waiting when it ends or the window goes.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for the next message. False, with WM_QUIT, when the loop ends.
bool GetMessage(MSG* msg);

// The next message for the window (null: any, the thread's own included) within
// [first, last] (both 0: any), taken out of the queue with PM_REMOVE. WM_QUIT comes only
// when the range holds it. False when there is none.
bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags);

LRESULT DispatchMessage(const MSG* msg);

// WM_QUIT with the code in wParam comes after the messages already posted.
void PostQuitMessage(int exitCode);

// A nested loop: dispatches messages until done() holds (looked at after each message
// and every few milliseconds). False when WM_QUIT came first; it stays queued for the
// outer loop.
bool RunUntil(const std::function<bool()>& done);

// WM_TIMER with the id in wParam every ms on the time source (at least 10 ms), until
// killed; setting an id again restarts it. Returns the id, 0 for a gone window.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t ms);
bool KillTimer(HWND window, uintptr_t id);

// Called on the UI thread when the desktop asks the program to end (not when a window
// is closed: that is WM_CLOSE). Without a handler the request is ignored.
void SetQuitHandler(std::function<void()> handler);

// Sends from other threads that wait to be served.
size_t WaitingSendCountForTest();

// Empties the queue, the timers and the quit state and lets the loop run again.
void ResetMessageQueueForTest();

}  // namespace platform
