#pragma once

// Typed text and the input method's composition, for the edit control that has the
// focus. SDL's text input is on only while a control has the focus: an active input
// method would take the game's keys.

#include <SDL.h>

#include "platform/ui/window_messages.h"

namespace platform {

// The caret's rectangle as last given to the input method, in window pixels; empty
// while text input is off.
Rect TextInputRect();
bool TextInputActive();

namespace ui {

void StartTextInput();
void StopTextInput();
void SetTextInputCaret(const Rect& windowPixels);
// SDL_TEXTINPUT, SDL_TEXTEDITING and SDL_TEXTEDITING_EXT (with the caret's place in
// the composition, in characters): queued for the focused control of the event's
// window, which a message then tells.
void TranslateTextEvent(const SDL_Event& event);

}  // namespace ui
}  // namespace platform
