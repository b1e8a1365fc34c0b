/*
 * Routes SDL's text events to the edit control that has the focus and keeps the on/off state and
 * caret rectangle that the rest of the platform asks for. A commit is offered first to the
 * window's modal text taker; otherwise it is queued on the focused edit control and a posted
 * message tells that control. Compositions go straight to the focused edit control.
 */
#include "platform/ui/text_input.h"

#include <string>

#include "platform/ui/edit_control_internal.h"
#include "platform/ui/message_queue.h"

namespace platform {
namespace {

// UI thread only.
Rect caret{0, 0, 0, 0};
bool active = false;

// The edit control with the focus in the event's window, else null.
Window* FocusedEdit(Window* window) {
  Window* child = window ? ui::FocusedChildOf(*window) : nullptr;
  return child && child->edit ? child : nullptr;
}

void DeliverCommit(uint32_t windowId, std::string utf8) {
  Window* window = ui::WindowOfSdlId(windowId);
  // When the modal accepts the text, the focused edit control does not see it.
  if (window && ui::FeedModalText(*window, utf8.c_str())) return;
  Window* edit = FocusedEdit(window);
  if (!edit) return;
  edit->edit->QueueCommit(std::move(utf8));
  PostMessage(edit, WM_TEXTCOMMIT, 0, 0);
}

void DeliverComposition(uint32_t windowId, std::string utf8, int caretCharacters) {
  Window* edit = FocusedEdit(ui::WindowOfSdlId(windowId));
  if (!edit) return;
  edit->edit->QueueComposition(std::move(utf8), caretCharacters);
  PostMessage(edit, WM_TEXTCOMPOSE, 0, 0);
}

}  // namespace

// The caret stays stored while input is off, so it is reported again once StartTextInput runs.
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
  // SDL wants a width and height. For example, left 10, top 20, right 110, bottom 40 becomes x 10,
  // y 20, w 100, h 20.
  SDL_Rect rect{windowPixels.left, windowPixels.top, windowPixels.right - windowPixels.left,
                windowPixels.bottom - windowPixels.top};
  SDL_SetTextInputRect(&rect);
}

void TranslateTextEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_TEXTINPUT:
      DeliverCommit(event.text.windowID, event.text.text);
      break;
    case SDL_TEXTEDITING:
      DeliverComposition(event.edit.windowID, event.edit.text, event.edit.start);
      break;
    case SDL_TEXTEDITING_EXT:
      // SDL allocates the extended text, and it may be null. It is copied into a std::string
      // before being freed on the next line, and a null becomes an empty composition.
      DeliverComposition(event.editExt.windowID, event.editExt.text ? event.editExt.text : "", event.editExt.start);
      SDL_free(event.editExt.text);
      break;
    default:
      break;
  }
}

}  // namespace ui
}  // namespace platform
