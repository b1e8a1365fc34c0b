/*
 * Runs modal dialogs built from a template. RunDialog builds a Dialog, opens a message-only window
 * for it, puts it on the stack of open dialogs, sends WM_INITDIALOG and runs the modal loop until
 * End marks it done. The Dialog is both the modal panel drawn over the owner and the host its
 * controls report to. A control's notices are posted to the dialog's window, so the user procedure
 * runs from the message loop. The item calls pack their arguments into an ItemRequest and send it
 * to that window, whose procedure serves it on the UI thread against the list of controls.
 */
#include "platform/ui/dialog_box.h"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/dialog_control.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/run_modal.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// What the dialog's window is asked for its controls, from whichever thread.
constexpr UINT kItemRequest = WM_USER + 0x3F10;

// In game pixels.
constexpr int kCaptionHeight = 18;
constexpr float kFontPixels = 12.0f;

// What an ItemRequest asks of the dialog; Rect with id 0 names the client area instead of a
// control.
enum class ItemAction { Message, Enable, Show, Rect };

// Lives on the sender's stack and travels by address as the lParam of kItemRequest, which works
// only because the send waits until the dialog has served it.
struct ItemRequest {
  ItemAction action;
  int id;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Integer division truncates: 10 units give 30 / 2 = 15 pixels, 7 units give 21 / 2 = 10.
int DialogPixels(int units) { return units * kDialogUnitNumerator / kDialogUnitDenominator; }

// Keys that reach the control with the focus.
constexpr int kControlKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_SPACE};

class Dialog : public ModalPanel, public DialogHost {
 public:
  // Centres the client area in the owner's game picture, leaving room for the caption above it: in
  // a 640 x 480 picture a 100 x 50-unit template is 150 x 75 pixels, so left = (640 - 150) / 2 =
  // 245 and top = (480 - 75 - 18) / 2 + 18 = 211. Controls of a kind MakeDialogControl does not
  // know are dropped.
  Dialog(HWND owner, const Window& ownerWindow, const DialogTemplate& dialogTemplate, DialogProcedure procedure)
      : owner_(owner), caption_(dialogTemplate.caption), procedure_(std::move(procedure)) {
    const int width = DialogPixels(dialogTemplate.width);
    const int height = DialogPixels(dialogTemplate.height);
    const int left = (ownerWindow.gameWidth - width) / 2;
    const int top = (ownerWindow.gameHeight - height - kCaptionHeight) / 2 + kCaptionHeight;
    client_ = {left, top, left + width, top + height};
    for (const DialogControlTemplate& control : dialogTemplate.controls) {
      std::unique_ptr<DialogControl> made = MakeDialogControl(control);
      if (!made) continue;
      // The far edges are converted from x + width rather than by adding a converted width, so
      // each edge lands where the same unit lands for every control: x 3 with width 3 spans pixels
      // 4 to 9, not 4 to 8.
      made->rect = {left + DialogPixels(control.x), top + DialogPixels(control.y),
                    left + DialogPixels(control.x + control.width), top + DialogPixels(control.y + control.height)};
      controls_.push_back(std::move(made));
    }
  }

  // The window procedure captures this, so the Dialog must stay in place while the window lives;
  // the destructor destroys the window. Open must come before WM_INITDIALOG, because Notify and
  // the item requests go through self_. Returns false when no window could be made.
  bool Open() {
    WindowSpec spec;
    spec.messageOnly = true;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return Procedure(window, message, wParam, lParam);
    };
    self_ = CreateWindow(spec);
    if (!self_) return false;
    SetWindowUserData(self_, this);
    FocusFirst();
    return true;
  }

  ~Dialog() override {
    if (self_) DestroyWindow(self_);
  }

  HWND self() const { return self_; }
  HWND owner() const { return owner_; }
  INT_PTR result() const { return result_; }

  // Only records the result; the modal loop sees Done and returns.
  void End(INT_PTR result) {
    result_ = result;
    done_ = true;
  }

  // Linear search by id; the first control with the id wins, and null comes back when none has it.
  DialogControl* Control(int id) const {
    const auto found = std::ranges::find_if(controls_, [id](const auto& control) { return control->id() == id; });
    return found == controls_.end() ? nullptr : found->get();
  }

  bool Done() const override { return done_; }

  // The caption and every control's text go to OverlayFont in one string, together with the font
  // size scaled to the view.
  void PrepareOverlay(const OverlayView& view) override {
    std::string texts = caption_;
    for (const auto& control : controls_) texts += control->text();
    font_ = OverlayFont(owner_, kOverlayFallbackFamily, kFontPixels * view.scale, texts);
  }

  // The ImGui window starts one caption height above the client area, so the client area itself
  // lines up with the controls' game rectangles. scale_ is kept here for Scale.
  void DrawOverlay(const OverlayView& view) override {
    scale_ = view.scale;
    if (font_) ImGui::PushFont(font_);
    const float captionPixels = static_cast<float>(kCaptionHeight) * view.scale;
    ImGui::SetNextWindowPos(ImVec2(view.X(static_cast<float>(client_.left)), view.Y(static_cast<float>(client_.top)) - captionPixels));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(client_.right - client_.left) * view.scale,
                                    static_cast<float>(client_.bottom - client_.top) * view.scale + captionPixels));
    // Requested every frame, so the dialog stays the focused ImGui window for as long as it is
    // drawn.
    ImGui::SetNextWindowFocus();
    const float fontSize = ImGui::GetFontSize();
    // The vertical padding centres the title text in the caption bar: at scale 2 the caption is 36
    // pixels and a 24-pixel font leaves (36 - 24) / 2 = 6. It is 0 when the font is taller than
    // the caption.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4 * view.scale, std::max(0.0f, (captionPixels - fontSize) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    bool open = true;
    // Only the part before ## shows as the title; the object's address gives each dialog its own
    // ImGui id even when two share a caption.
    const std::string name = caption_ + "##dialog" + std::to_string(reinterpret_cast<uintptr_t>(this));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
    ImGui::Begin(name.c_str(), &open, kFlags);
    // This pops the caption's frame padding that Begin used; the next push sets the controls'
    // padding, and PopStyleVar(2) later removes it together with the window padding.
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2 * view.scale, 1 * view.scale));
    // Keys are read inside the dialog window, before any control draws.
    TakeKeys();
    for (const auto& control : controls_) {
      if (!control->visible()) continue;
      const Rect& r = control->rect;
      control->Draw(*this, {view.X(static_cast<float>(r.left)), view.Y(static_cast<float>(r.top)),
                            view.X(static_cast<float>(r.right)), view.Y(static_cast<float>(r.bottom))});
    }
    ImGui::PopStyleVar(2);
    ImGui::End();
    if (font_) ImGui::PopFont();
    // The close box clears open; the dialog posts itself WM_CLOSE rather than acting inside the
    // frame, so the procedure sees it from the message loop.
    if (!open) PostMessage(self_, WM_CLOSE, 0, 0);
  }

  void Notify(UINT message, WPARAM wParam, LPARAM lParam) override { PostMessage(self_, message, wParam, lParam); }
  float Scale() const override { return scale_; }
  // A control that does not take the focus is ignored, so focus_ only ever points at one that
  // does.
  void Focus(const DialogControl& control) override {
    if (control.TakesFocus()) focus_ = &control;
  }
  bool HasFocus(const DialogControl& control) const override { return focus_ == &control; }

 private:
  // Item requests are served here and never reach the user procedure; the creation messages get
  // the default handling, because the user procedure first hears of the dialog through
  // WM_INITDIALOG.
  LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kItemRequest) return Serve(*reinterpret_cast<const ItemRequest*>(lParam));
    if (message == WM_NCCREATE || message == WM_CREATE) return DefWindowProc(window, message, wParam, lParam);
    const INT_PTR handled = procedure_(window, message, wParam, lParam);
    // Windows' default for a close the procedure leaves alone: the cancel command.
    if (message == WM_CLOSE && !handled) PostMessage(window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
    return handled;
  }

  // Returns 0 when the control is missing, otherwise 1, or the control's own answer for a message.
  // Only Enable and Show go on past the switch: if the change leaves the focused control unable to
  // hold the focus, the focus moves to the first control that can, and the owner is redrawn.
  LRESULT Serve(const ItemRequest& request) {
    if (request.action == ItemAction::Rect && request.id == 0) {
      *reinterpret_cast<Rect*>(request.lParam) = client_;
      return 1;
    }
    DialogControl* control = Control(request.id);
    if (!control) return 0;
    switch (request.action) {
      case ItemAction::Message:
        return control->Message(*this, request.message, request.wParam, request.lParam);
      case ItemAction::Enable:
        control->SetEnabled(request.wParam != 0);
        break;
      case ItemAction::Show:
        control->SetVisible(request.wParam != 0);
        break;
      case ItemAction::Rect:
        *reinterpret_cast<Rect*>(request.lParam) = control->rect;
        return 1;
    }
    if (focus_ == control && !Focusable(*control)) FocusFirst();
    InvalidateWindow(owner_);
    return 1;
  }

  static bool Focusable(const DialogControl& control) {
    return control.TakesFocus() && control.enabled() && control.visible();
  }

  // Leaves the focus null when no control is enabled, visible and takes the focus.
  void FocusFirst() {
    focus_ = nullptr;
    const auto found = std::ranges::find_if(controls_, [](const auto& control) { return Focusable(*control); });
    if (found != controls_.end()) focus_ = found->get();
  }

  // The ring holds the focusable controls in template order. With A, B and C focusable and the
  // focus on B (index 1), Tab gives (1 + 1) % 3 = C, and Shift+Tab gives (1 + 2) % 3 = A. Adding
  // size - 1 instead of subtracting 1 keeps the unsigned index from going below zero. A focus
  // outside the ring counts as index 0.
  void FocusNext(bool backwards) {
    std::vector<const DialogControl*> ring;
    for (const auto& control : controls_) {
      if (Focusable(*control)) ring.push_back(control.get());
    }
    if (ring.empty()) return;
    const auto at = std::ranges::find(ring, focus_);
    const size_t index = at == ring.end() ? 0 : static_cast<size_t>(at - ring.begin());
    focus_ = ring[(index + (backwards ? ring.size() - 1 : 1)) % ring.size()];
  }

  // Tab moves the focus, Return presses the default button, Escape cancels; the rest go
  // to the control with the focus, held ones repeating, except Space, which presses a
  // button once.
  void TakeKeys() {
    if (ImGui::IsKeyPressed(VK_TAB, false)) FocusNext(ImGui::GetIO().KeyShift);
    if (ImGui::IsKeyPressed(VK_RETURN, false)) PressDefault();
    if (ImGui::IsKeyPressed(VK_ESCAPE, false)) Notify(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), IDCANCEL);
    if (!focus_) return;
    // Control supplies a mutable pointer to the control with the focused one's id, for Key.
    DialogControl* focused = Control(focus_->id());
    for (const int key : kControlKeys) {
      const bool repeated = key != VK_SPACE && ModalKeyRepeated(key);
      if (focused && (ImGui::IsKeyPressed(key, false) || repeated)) focused->Key(*this, key);
    }
  }

  // The BS_DEFPUSHBUTTON bit is tested on every control, whatever its kind. With no such control
  // Return sends IDOK; a default button that is disabled or hidden makes Return do nothing.
  void PressDefault() {
    const auto found = std::ranges::find_if(controls_, [](const auto& c) { return (c->style() & BS_DEFPUSHBUTTON) != 0; });
    if (found == controls_.end()) {
      Notify(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), IDOK);
    } else if ((*found)->enabled() && (*found)->visible()) {
      Notify(WM_COMMAND, MakeWParam((*found)->id(), BN_CLICKED), (*found)->id());
    }
  }

  HWND owner_;
  HWND self_ = nullptr;
  std::string caption_;
  DialogProcedure procedure_;
  std::vector<std::unique_ptr<DialogControl>> controls_;
  // Points into controls_, which owns the control; null when no control holds the focus.
  const DialogControl* focus_ = nullptr;
  Rect client_{0, 0, 0, 0};
  ImFont* font_ = nullptr;
  // The last view scale, set by DrawOverlay; 1 before the first frame is drawn.
  float scale_ = 1.0f;
  bool done_ = false;
  INT_PTR result_ = 0;
};

// The running dialogs, innermost last. UI thread.
std::vector<Dialog*>& OpenDialogs() {
  static std::vector<Dialog*> open;
  return open;
}

// Null for a handle that is no running dialog, which makes EndDialog return false.
Dialog* Find(HWND dialog) {
  const auto found = std::ranges::find_if(OpenDialogs(), [dialog](Dialog* d) { return d->self() == dialog; });
  return found == OpenDialogs().end() ? nullptr : *found;
}

// The request lives in this frame, so it is only valid while the synchronous send runs.
LRESULT Request(HWND dialog, ItemAction action, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const ItemRequest request{action, id, message, wParam, lParam};
  return SendMessage(dialog, kItemRequest, 0, reinterpret_cast<LPARAM>(&request));
}

// Returns -1 when the owner has nothing on screen, when it already runs a modal panel and
// overPanels is false, or when the procedure is empty. The Dialog lives in this frame; it goes on
// OpenDialogs before WM_INITDIALOG, so EndDialog and DialogOf find it from inside that message. A
// dialog ended during WM_INITDIALOG skips the modal loop. It is taken off the stack before its
// address dies, and a loop that returned false, or that left the dialog not done, gives -1.
INT_PTR RunDialog(HWND owner, const DialogTemplate& dialogTemplate, DialogProcedure procedure, LPARAM initParam,
                  bool overPanels) {
  const Window* window = ui::OnScreen(owner);
  if (!window || (window->modal && !overPanels) || !procedure) return -1;
  Dialog dialog(owner, *window, dialogTemplate, std::move(procedure));
  if (!dialog.Open()) return -1;
  OpenDialogs().push_back(&dialog);
  CallWindowProcedure(dialog.self(), WM_INITDIALOG, 0, initParam);
  const bool ran = dialog.Done() || (overPanels ? RunModalOverPanels(owner, dialog) : RunModal(owner, dialog));
  std::erase(OpenDialogs(), &dialog);
  return ran && dialog.Done() ? dialog.result() : -1;
}

}  // namespace

INT_PTR DialogBox(HWND owner, const DialogTemplate& dialogTemplate, DialogProcedure procedure, LPARAM initParam) {
  return RunDialog(owner, dialogTemplate, std::move(procedure), initParam, false);
}

INT_PTR DialogBoxOverPanels(HWND owner, const DialogTemplate& dialogTemplate, DialogProcedure procedure,
                            LPARAM initParam) {
  return RunDialog(owner, dialogTemplate, std::move(procedure), initParam, true);
}

bool EndDialog(HWND dialog, INT_PTR result) {
  Dialog* found = Find(dialog);
  if (!found) return false;
  found->End(result);
  return true;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return Request(dialog, ItemAction::Message, id, message, wParam, lParam);
}

bool SetDlgItemText(HWND dialog, int id, const char* sjisText) {
  return Request(dialog, ItemAction::Message, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sjisText)) != 0;
}

// Asks for the length first and allocates one byte more for the terminator: a length of 5 gives a
// 6-byte buffer and WM_GETTEXT copies up to 5. The copied count is clamped to [0, length] before
// trimming. A missing control answers 0 to both requests, which yields an empty string.
std::string GetDlgItemText(HWND dialog, int id) {
  const LRESULT length = Request(dialog, ItemAction::Message, id, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  const LRESULT copied =
      Request(dialog, ItemAction::Message, id, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

bool EnableDlgItem(HWND dialog, int id, bool enable) {
  return Request(dialog, ItemAction::Enable, id, 0, enable ? 1 : 0, 0) != 0;
}

bool ShowDlgItem(HWND dialog, int id, bool show) { return Request(dialog, ItemAction::Show, id, 0, show ? 1 : 0, 0) != 0; }

// Searches from the innermost dialog, so the newest dialog of that owner wins.
HWND DialogOf(HWND owner) {
  const std::vector<Dialog*>& open = OpenDialogs();
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if ((*it)->owner() == owner) return (*it)->self();
  }
  return nullptr;
}

// Serve answers 0 for a missing control, which becomes nullopt.
std::optional<Rect> DialogItemRect(HWND dialog, int id) {
  Rect rect{0, 0, 0, 0};
  if (!Request(dialog, ItemAction::Rect, id, 0, 0, reinterpret_cast<LPARAM>(&rect))) return std::nullopt;
  return rect;
}

}  // namespace platform
