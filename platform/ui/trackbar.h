#pragma once

// The trackbar control, class "msctls_trackbar32": a thumb on a horizontal channel over
// a range, with tick marks. Messages (Windows values):
//   TBM_SETRANGE     wParam redraw, lParam minimum | maximum << 16; the position is kept inside
//   TBM_SETPAGESIZE  lParam the step of Page Up/Down and of a click in the channel; returns the old
//   TBM_SETTIC       lParam a position strictly inside the range that gets a tick (the ends
//                    always have one); FALSE for one outside
//   TBM_SETPOS       wParam redraw, lParam the position, kept inside the range
//   TBM_GETPOS       the position
// Arrows move it by one, Page Up/Down and a click beside the thumb by the page, Home and
// End to the ends, dragging the thumb along; every change sends the dialog WM_HSCROLL
// with its TB_ code (and, while dragging, the position in the high word).

#include <memory>

#include "platform/ui/dialog_control.h"

namespace platform {

constexpr char kTrackbarClass[] = "msctls_trackbar32";

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;

constexpr int TB_LINEUP = 0;
constexpr int TB_LINEDOWN = 1;
constexpr int TB_PAGEUP = 2;
constexpr int TB_PAGEDOWN = 3;
constexpr int TB_THUMBPOSITION = 4;
constexpr int TB_THUMBTRACK = 5;
constexpr int TB_TOP = 6;
constexpr int TB_BOTTOM = 7;

inline constexpr LPARAM MakeLParam(int low, int high) { return static_cast<LPARAM>(MakeWParam(low, high)); }

std::unique_ptr<DialogControl> MakeTrackbar(const DialogControlTemplate& control);

}  // namespace platform
