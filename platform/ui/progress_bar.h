#pragma once

// The progress bar control, class "msctls_progress32": a bar filled in proportion to its
// position within its range. Messages (Windows values):
//   PBM_SETRANGE  lParam minimum | maximum << 16; returns the old range the same way
//   PBM_SETPOS    wParam the position, kept inside the range; returns the old one
//   PBM_SETSTEP   wParam the step of PBM_STEPIT; returns the old one
//   PBM_STEPIT    moves the position by the step
//   PBM_GETPOS    the position
// Any thread may send them through SendDlgItemMessage.

#include "platform/ui/dialog_control.h"

namespace platform {

constexpr char kProgressBarClass[] = "msctls_progress32";

constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_GETPOS = WM_USER + 8;

// Call once before the first dialog that holds one.
void RegisterProgressBar();

}  // namespace platform
