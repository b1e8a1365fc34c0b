#include "platform/ui/text_input.h"

#include <string>

#include "platform/ui/edit_control_internal.h"
#include "platform/ui/message_queue.h"

namespace platform {
namespace {

// UI thread only.
Rect caret{0, 0, 0, 0};
bool active = false;

void Deliver(uint32_t windowId, std::string utf8, bool commit) {
  Window* window = ui::WindowOfSdlId(windowId);
  if (window && commit && ui::FeedModalText(*window, utf8.c_str())) return;
  Window* child = window ? ui::FocusedChildOf(*window) : nullptr;
  if (!child || !child->edit) return;
  if (commit) {
    child->edit->QueueCommit(std::move(utf8));
  } else {
    child->edit->QueueComposition(std::move(utf8));
  }
  PostMessage(child, commit ? WM_TEXTCOMMIT : WM_TEXTCOMPOSE, 0, 0);
}

}  // namespace

Rect TextInputRect() { return active ? caret : Rect{0, 0, 0, 0}; }
bool TextInputActive() { return active; }

namespace ui {

void StartTextInput() {
  active = true;
  SDL_StartTextInput();
}

void StopTextInput() {
  active = false;
  SDL_StopTextInput();
}

void SetTextInputCaret(const Rect& windowPixels) {
  caret = windowPixels;
  SDL_Rect rect{windowPixels.left, windowPixels.top, windowPixels.right - windowPixels.left,
                windowPixels.bottom - windowPixels.top};
  SDL_SetTextInputRect(&rect);
}

void TranslateTextEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      Deliver(event.text.windowID, event.text.text, true);
      break;
    case SDL_TEXTEDITING:
      Deliver(event.edit.windowID, event.edit.text, false);
      break;
    case SDL_TEXTEDITING_EXT:
      Deliver(event.editExt.windowID, event.editExt.text ? event.editExt.text : "", false);
      SDL_free(event.editExt.text);
      break;
    default:
      break;
  }
}

}  // namespace ui
}  // namespace platform
