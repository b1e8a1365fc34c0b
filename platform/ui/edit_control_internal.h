#pragma once

// The edit control's state, which the window and input code reach; not for use outside
// platform/ui.

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/edit_control.h"
#include "platform/ui/overlay.h"
#include "platform/ui/window_internal.h"

struct ImFont;
struct ImGuiInputTextCallbackData;

namespace platform::ui {

class EditControl : public OverlayItem {
 public:
  explicit EditControl(Window& self);
  ~EditControl() override;
  EditControl(const EditControl&) = delete;
  EditControl& operator=(const EditControl&) = delete;

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PrepareOverlay(const OverlayView& view) override;
  void DrawOverlay(const OverlayView& view) override;

  // The UI thread's text events, taken by WM_TEXTCOMMIT and WM_TEXTCOMPOSE in order.
  void QueueCommit(std::string utf8) { commits_.push_back(std::move(utf8)); }
  void QueueComposition(std::string utf8, int caretCharacters) {
    compositions_.push_back({std::move(utf8), caretCharacters});
  }
  // An open composition takes every key.
  bool Composing() const { return !composition_.text.empty(); }

 private:
  static int OnInputText(ImGuiInputTextCallbackData* data);
  int OnCallback(ImGuiInputTextCallbackData& data);
  void SetText(const char* sjis);
  std::string ShiftJisText() const;
  void OnFocus(bool gained);
  void OnMouse(UINT message, LPARAM lParam);
  void OnKey(WPARAM key, bool down);
  void Redraw();
  struct ShownLine;
  ShownLine LineShown() const;
  void DrawComposition(const ShownLine& line, float left, float top, float height);

  Window& self_;
  std::string text_;  // UTF-8
  // The bytes last set and the text they gave, while the text is still that.
  std::string setBytes_;
  std::string setText_;
  struct Composition {
    std::string text;  // UTF-8
    int caret = 0;     // in characters, as the input method gives it
  };
  std::deque<std::string> commits_;
  std::deque<Composition> compositions_;
  Composition composition_;
  EditFont font_;
  ImFont* imFont_ = nullptr;
  uint32_t textColor_ = 0;
  uint32_t selectionColor_ = 0xD77800;
  bool focused_ = false;
  // UTF-8 offsets as the text box last reported them.
  int selectionStart_ = 0;
  int selectionEnd_ = 0;
  int cursor_ = 0;
  std::optional<std::pair<int, int>> pendingSelection_;
  bool pendingText_ = false;
  // Where the text as last drawn ends and its line's bottom, in game pixels from the
  // box's top-left.
  Point drawnExtent_{0, 0};
};

}  // namespace platform::ui
