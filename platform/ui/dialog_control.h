#pragma once

// The controls of a dialog (platform/ui/dialog_box.h) and how a kind of control is
// added: derive from DialogControl, draw it with ImGui in Draw (the dialog's ImGui
// context is current, its font pushed), answer its messages in Message, tell the
// dialog procedure through the host, and register a factory under its class name
// before the first dialog that uses it is shown. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/dialog_box.h"

namespace platform {

struct OverlayView;

// What a control sees of its dialog.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // A notice for the dialog procedure (WM_COMMAND, WM_HSCROLL, WM_NOTIFY ...): posted to
  // the dialog, so that the procedure runs from the message loop, outside the drawing,
  // and may show boxes or dialogs of its own.
  virtual void Notify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Output pixels per game pixel, for sizes such as borders and fonts.
  virtual float Scale() const = 0;
  // Gives the keyboard focus to the control (one that takes it).
  virtual void Focus(const class DialogControl& control) = 0;
  virtual bool HasFocus(const class DialogControl& control) const = 0;
};

// Where a control is drawn, in output pixels.
struct DialogItemBox {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class DialogControl {
 public:
  explicit DialogControl(const DialogControlTemplate& control);
  virtual ~DialogControl() = default;
  DialogControl(const DialogControl&) = delete;
  DialogControl& operator=(const DialogControl&) = delete;

  // Drawn at the box, enabled or not; input is read here through ImGui.
  virtual void Draw(DialogHost& host, const DialogItemBox& box) = 0;
  // Messages sent to the control; 0 for one it does not know. WM_SETTEXT (lParam a
  // Shift-JIS text), WM_GETTEXTLENGTH and WM_GETTEXT (wParam size, lParam buffer) are
  // answered here for every kind.
  virtual LRESULT Message(DialogHost& host, UINT message, WPARAM wParam, LPARAM lParam);
  // A key pressed while the control has the focus (Tab, Return and Escape excepted);
  // true when it took it.
  virtual bool Key(DialogHost& host, int virtualKey);
  // Whether Tab stops at it and a click gives it the focus.
  virtual bool TakesFocus() const { return false; }

  int id() const { return id_; }
  // UTF-8.
  const std::string& text() const { return text_; }
  uint32_t style() const { return style_; }
  bool enabled() const { return enabled_; }
  bool visible() const { return visible_; }
  void SetEnabled(bool on) { enabled_ = on; }
  void SetVisible(bool on) { visible_ = on; }
  // The control's rectangle in game coordinates of the owner, set by the dialog.
  Rect rect{0, 0, 0, 0};

 protected:
  void SetText(std::string utf8) { text_ = std::move(utf8); }

 private:
  int id_;
  std::string text_;
  uint32_t style_;
  bool enabled_;
  bool visible_;
};

using DialogControlFactory = std::function<std::unique_ptr<DialogControl>(const DialogControlTemplate& control)>;

// Adds or replaces the kind; class names compare with the ASCII letters folded.
void RegisterDialogControlKind(std::string className, DialogControlFactory factory);
// Null for an unknown kind. STATIC, BUTTON and msctls_trackbar32 are always known.
std::unique_ptr<DialogControl> MakeDialogControl(const DialogControlTemplate& control);

}  // namespace platform
