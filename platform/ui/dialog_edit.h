#pragma once

// The one-line edit box of a dialog, class "EDIT": the player types into it while it
// has the focus; WM_SETTEXT and WM_GETTEXT give and take its text (Shift-JIS), which
// holds at most kDialogEditBytes bytes of UTF-8.

#include <cstddef>

#include "platform/ui/dialog_control.h"

namespace platform {

constexpr size_t kDialogEditBytes = 1023;

// Call once before the first dialog that holds one.
void RegisterDialogEdit();

}  // namespace platform
