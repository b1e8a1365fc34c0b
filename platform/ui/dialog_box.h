#pragma once

// Modal dialogs drawn over their owner window by its overlay, from a template of
// controls, with a dialog procedure that gets the Windows dialog messages.
//
// The dialog is a message-only window: any thread may post or send to it (a worker's
// WM_CLOSE, a mixer's change notice), and its procedure runs on the UI thread, which
// keeps serving sends, posts and timers while the dialog is open. Controls are no
// windows: they are named by their ids in the dialog. The procedure gets:
//   WM_INITDIALOG  before the dialog is first drawn; lParam the DialogBox argument
//   WM_COMMAND     LOWORD(wParam) the control id, HIWORD the notice (BN_CLICKED); lParam
//                  the id again. Return gives the default button's id (IDOK when the
//                  template has none), Escape IDCANCEL
//   WM_HSCROLL     from a trackbar: LOWORD(wParam) the TB_ code, HIWORD the position for
//                  TB_THUMBTRACK; lParam the trackbar's id (where Windows gives its handle)
//   WM_CLOSE       the close box, or a WM_CLOSE sent by anyone
// and whatever is posted or sent to the dialog. A procedure returns TRUE for a message it
// handled; for an unhandled WM_CLOSE the dialog posts itself WM_COMMAND IDCANCEL, as
// Windows' default does; EndDialog ends it.
//
// Texts: template texts are UTF-8, as written in resources/; texts given to or read
// from a running dialog (SetDlgItemText, GetDlgItemText) are Shift-JIS like every other
// text of the engine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"  // IDOK, IDCANCEL
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

using INT_PTR = intptr_t;

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_HSCROLL = 0x0114;

constexpr int IDC_STATIC = -1;
constexpr WPARAM BN_CLICKED = 0;

// Control styles, with their Windows values.
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x00000001;

inline constexpr WPARAM MakeWParam(int low, int high) {
  return static_cast<WPARAM>((static_cast<uint32_t>(low) & 0xFFFF) | (static_cast<uint32_t>(high) & 0xFFFF) << 16);
}
inline constexpr int LowWord(uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
inline constexpr int HighWord(uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

// One control of a template. Positions are dialog units from the client area's corner.
struct DialogControlTemplate {
  int id = IDC_STATIC;
  // "STATIC", "BUTTON", "msctls_trackbar32", or a kind added with RegisterDialogControlKind.
  std::string className;
  std::string text;  // UTF-8
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // WS_VISIBLE (controls are hidden without it), WS_DISABLED, WS_BORDER, WS_TABSTOP,
  // BS_DEFPUSHBUTTON and the control kind's own styles.
  uint32_t style = WS_VISIBLE;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;  // UTF-8
  int width = 0;        // client size in dialog units
  int height = 0;
  std::vector<DialogControlTemplate> controls;
};

// Game pixels per dialog unit, across and down.
constexpr int kDialogUnitNumerator = 3;
constexpr int kDialogUnitDenominator = 2;

// UI thread, on the dialog's window.
using DialogProcedure = std::function<INT_PTR(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)>;

// UI thread. Shows the dialog centred over the owner's picture and returns the value
// given to EndDialog once it has ended; -1 when it could not be shown (an owner with
// nothing on screen, or one already running a modal panel) and when WM_QUIT came first
// (it stays queued for the outer loop). A control of an unknown kind is left out.
INT_PTR DialogBox(HWND owner, const DialogTemplate& dialogTemplate, DialogProcedure procedure, LPARAM initParam = 0);

// As DialogBox, also over the modal panels the owner runs now (a menu, another dialog),
// which stay drawn but take no input until it has ended (RunModalOverPanels).
INT_PTR DialogBoxOverPanels(HWND owner, const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                            LPARAM initParam = 0);

// UI thread. The dialog ends once its procedure returns; false for a handle that is no
// running dialog.
bool EndDialog(HWND dialog, INT_PTR result);

// Any thread (from another thread the call waits for the UI thread). 0 for a missing
// control, or a message the control does not know.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
bool SetDlgItemText(HWND dialog, int id, const char* sjisText);
std::string GetDlgItemText(HWND dialog, int id);
// A disabled control is drawn greyed and takes no input; a hidden one is not drawn.
bool EnableDlgItem(HWND dialog, int id, bool enable);
bool ShowDlgItem(HWND dialog, int id, bool show);

// UI thread. The running dialog over the owner; null when none.
HWND DialogOf(HWND owner);
// Any thread. Where the control lies in the owner's game coordinates; the dialog's
// client area for id 0.
std::optional<Rect> DialogItemRect(HWND dialog, int id);

}  // namespace platform
