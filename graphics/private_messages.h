#pragma once

// The engine's own window messages, by which the game thread asks the UI thread for
// work, and the menu commands it sends to the game window. "App" is the application
// window, "game" the game window, "any" every classWindow.

#include "platform/ui/window_messages.h"

// App. wParam 0, lParam the classWindow to create; calls its Create; result 0.
constexpr platform::UINT MsgWindowCreate = 0x8001;
// App. wParam 0, lParam the classWindow to destroy; calls its Destroy; result 0.
constexpr platform::UINT MsgWindowDestroy = 0x8002;
// Game. wParam the menu flags, lParam the client point (x low word, y high word);
// shows the save-slot menu.
constexpr platform::UINT MsgSaveMenuPopup = 0x8003;
// Game. As MsgSaveMenuPopup, for the load-slot menu.
constexpr platform::UINT MsgLoadMenuPopup = 0x8004;
// Game. As MsgSaveMenuPopup, for the font menu.
constexpr platform::UINT MsgFontMenuPopup = 0x8005;
// Game. wParam, lParam unused; runs the volume dialog.
constexpr platform::UINT MsgVolumeDialog = 0x8006;
// Any, posted by the window to itself when a hook is taken out. wParam the removal's
// serial (1, 2, ... per window; see classWindow::HookRemovalSerial), lParam 0; passed
// to the hooks, result unused.
constexpr platform::UINT MsgHookRemoved = 0x8007;
// App or any. wParam, lParam 0; starts the movie system for the receiving window.
constexpr platform::UINT MsgMovieSystemInit = 0x8008;
// App or any, posted. wParam the number of the player to free (CurrentMoviePlayerSerial
// when it was made; 0 frees any), lParam 0; releases the movie system.
constexpr platform::UINT MsgMovieSystemRelease = 0x8009;
// Any. wParam the caption, lParam the text (Shift-JIS); OK/Cancel box; 1 for OK, else 0.
constexpr platform::UINT MsgAskOkCancel = 0x800A;
// Any. wParam, lParam 0; shows the pointer; result 0.
constexpr platform::UINT MsgCursorShow = 0x800B;
// Any. wParam, lParam 0; hides the pointer; result 0.
constexpr platform::UINT MsgCursorHide = 0x800C;
// App. wParam, lParam 0; writes System.dat; 1 when written, else 0.
constexpr platform::UINT MsgSystemDataWrite = 0x800D;
// App. wParam, lParam 0; writes Already.dat; 1 when written, else 0.
constexpr platform::UINT MsgAlreadyDataWrite = 0x800E;
// Any. wParam the save-file dialog's request, lParam 0; non-zero when a file was chosen.
constexpr platform::UINT MsgSaveFileDialog = 0x800F;
// Any. wParam the caption, lParam the text (Shift-JIS); OK box; result 1.
constexpr platform::UINT MsgNotice = 0x8010;
// Any. wParam the caption, lParam the text (Shift-JIS); Yes/No box; 1 for Yes, else 0.
constexpr platform::UINT MsgAskYesNo = 0x8011;
// Game, posted to itself by the menu command that hides the text window. wParam,
// lParam 0; caught by the key waits that offer the window erase; result unused.
constexpr platform::UINT MsgWindowErase = 0x8064;

// WM_COMMAND ids (low word of wParam) that the game thread sends to the game window.
// lParam 0 unless said otherwise; result 0.
constexpr int kMenuFullScreenMode = 40005;
constexpr int kMenuWindowMode = 40006;
// lParam non-zero: return without asking the player first.
constexpr int kMenuReturnToTitle = 40023;
