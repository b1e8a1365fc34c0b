#pragma once

// The user's session: while it is locked or its console is disconnected the game's
// sound is faded out, and it comes back when the session does. This platform reports
// no session changes, so registering does nothing; the changes arrive only as
// WM_WTSSESSION_CHANGE messages to the application window.

#include <cstdint>

#include "platform/ui/window_messages.h"

// WM_WTSSESSION_CHANGE, wParam.
constexpr platform::WPARAM WTS_CONSOLE_CONNECT = 1;
constexpr platform::WPARAM WTS_CONSOLE_DISCONNECT = 2;
constexpr platform::WPARAM WTS_SESSION_LOCK = 7;
constexpr platform::WPARAM WTS_SESSION_UNLOCK = 8;

// UI thread only.
extern uint8_t SessionDisconnected;
// The sound was faded out because of the session.
extern uint8_t SessionMuted;
// The CD track that played when the sound was faded out; 0 for none.
extern int32_t SessionSavedTrack;

// Both always succeed.
bool RegisterSessionNotification(platform::HWND window);
bool UnregisterSessionNotification(platform::HWND window);

// One change, by the wParam of WM_WTSSESSION_CHANGE.
void HandleSessionChange(platform::WPARAM change);
