/*
 * A one-line edit box registered under "EDIT". ImGui's InputText edits a fixed buffer, which is
 * kept in step with the base text. A text set by WM_SETTEXT is copied into the buffer on the next
 * draw, and every edit is written back through SetText, so the next draw finds them equal.
 */
#include "platform/ui/dialog_edit.h"

#include <imgui.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace platform {
namespace {

class DialogEdit : public DialogControl {
 public:
  using DialogControl::DialogControl;

  void Draw(DialogHost& host, const DialogItemBox& box) override {
    // A text given by a message since the last frame replaces what the box shows.
    if (text() != shown_) {
      // Cut to kDialogEditBytes bytes, so the copy with its terminator fits buffer_.
      shown_ = text().substr(0, kDialogEditBytes);
      std::memcpy(buffer_.data(), shown_.c_str(), shown_.size() + 1);
    }
    ImGui::SetCursorScreenPos(ImVec2(box.left, box.top));
    ImGui::PushID(id());
    ImGui::BeginDisabled(!enabled());
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, (style() & WS_BORDER) ? std::max(1.0f, host.Scale()) : 0.0f);
    ImGui::SetNextItemWidth(box.right - box.left);
    if (ImGui::InputText("##edit", buffer_.data(), buffer_.size())) {
      shown_ = buffer_.data();
      SetText(shown_);
    }
    // Clicking into the box gives it the dialog's focus, so the dialog's keys follow it.
    if (ImGui::IsItemActivated()) host.Focus(*this);
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    ImGui::PopID();
  }

  bool TakesFocus() const override { return true; }

 private:
  std::array<char, kDialogEditBytes + 1> buffer_{};
  std::string shown_;
};

}  // namespace

void RegisterDialogEdit() {
  RegisterDialogControlKind("EDIT", [](const DialogControlTemplate& control) { return std::make_unique<DialogEdit>(control); });
}

}  // namespace platform
