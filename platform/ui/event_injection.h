#pragma once

// Input made up by the program itself, for runs driven without a player: each event is
// pushed into SDL's queue, so the window receives exactly the messages a real mouse or
// keyboard would give. Any thread. False for a gone or message-only window, or when SDL
// refuses the event.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

enum class InjectedButton { Left, Right };

// The pointer moves to the game point, then the button goes down and up there. The game
// point is mapped into the window through the picture's scale and bars at the window's
// size as SDL last recorded it (a resize racing the call maps through the old size).
bool InjectClick(HWND window, Point game, InjectedButton button);
// The pointer moves to the game point, then the wheel turns by notches (positive:
// away from the player).
bool InjectWheel(HWND window, Point game, int notches);
// The button goes down at `from`, the pointer moves to `to` in a few steps with it held,
// and it goes up there.
bool InjectDrag(HWND window, Point from, Point to, InjectedButton button);
// The pointer moves to the game point, nothing pressed.
bool InjectMove(HWND window, Point game);
// Whether input events pushed so far still wait in SDL's queue for the UI thread.
bool InjectedEventsPending();
// The key with this virtual-key code goes down or up; a down while already down is a
// repeat, as a held key's are.
bool InjectKey(HWND window, int virtualKey, bool down);
// Text typed into the window (UTF-8), as a keyboard or an input method commits it: it
// reaches the window's edit control that has the focus.
bool InjectText(HWND window, std::string_view utf8);
// The input method's open composition (UTF-8), its caret at its end as while typing;
// empty closes it.
bool InjectComposition(HWND window, std::string_view utf8);
// Whether some key gives this virtual-key code in key messages.
bool HasKeyForVirtualKey(int virtualKey);

// How many frames have been presented to the window so far (0 for a gone window).
uint64_t PresentedFrameCount(HWND window);

// The window's latest presented picture at the game size, top-down 0x00RRGGBB; empty
// for a gone or message-only window.
struct PresentedFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
PresentedFrame ReadPresentedFrame(HWND window);
// The window's picture as it is drawn, with what its overlay draws over it (text boxes,
// panels), at the game size. Where nothing can be drawn (no video, the window or the
// message loop gone), the latest presented picture. Any thread: another thread waits
// while the UI thread draws it.
PresentedFrame ReadShownFrame(HWND window);

}  // namespace platform
