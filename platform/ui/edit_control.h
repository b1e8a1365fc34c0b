#pragma once

// The edit control, class "EDIT": a one-line text box that is a child of an on-screen
// window (WindowSpec::parent), drawn by the parent's overlay with no background and
// fed by the keys, clicks and typed text that reach it while it has the focus. Texts at
// its messages are Shift-JIS; it holds only characters that have a CP932 form.
//
//   WM_SETTEXT        lParam the text (null: empty); bytes that start no character are
//                     dropped. Until the text changes, WM_GETTEXT gives these bytes back.
//   WM_GETTEXT        wParam the buffer's size, lParam the buffer; returns the bytes copied
//   WM_GETTEXTLENGTH  the length in bytes
//   EM_GETSEL         wParam, lParam: where to store start and end (either may be null);
//                     returns start | end << 16, in bytes
//   EM_SETSEL         wParam start, lParam end, in bytes; an end of -1 is the text's end
//   WM_SETFONT        wParam a const EditFont*, copied
//   EM_SETCOLORS      wParam the text colour, lParam the selection's background, both
//                     COLORREF (0x00BBGGRR)
//   EM_GETDRAWNEXTENT wParam: a Point* that takes where the text ends as the box last
//                     drew it (x; scrolled, an open composition included) and the bottom
//                     of its line (y), in game pixels from the box's top-left; returns 1
//   WM_TEXTCOMMIT, WM_TEXTCOMPOSE  typed text and the input method's open composition,
//                     UTF-8, which the UI thread queues for the control. The composition
//                     is shown where the selection stands, the text after it moved on,
//                     and the box scrolls to keep its caret in view; a commit puts the
//                     text there.

#include <cstdint>
#include <string>

#include "platform/ui/window_messages.h"

namespace platform {

constexpr UINT EM_SETCOLORS = 0x03F0;
constexpr UINT WM_TEXTCOMMIT = 0x03F1;
constexpr UINT WM_TEXTCOMPOSE = 0x03F2;
constexpr UINT EM_GETDRAWNEXTENT = 0x03F3;

struct EditFont {
  std::string family;  // fontconfig's family name, UTF-8
  int32_t height = 0;  // game pixels from the top of the highest glyph to the bottom of the lowest
};

// The control's own procedure, which a subclass calls for what it does not handle.
LRESULT EditControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
