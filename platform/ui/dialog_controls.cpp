/*
 * Gives every dialog control its base behaviour and provides the two built-in kinds, static text
 * and push button, along with the registry that maps class names to factories. A control's enabled
 * and visible states come from its template style, and its text is stored in UTF-8 while the text
 * messages convert to and from Shift-JIS. MakeDialogControl looks up the template's class name in
 * the registry. The registry starts with STATIC, BUTTON and the trackbar and grows through
 * RegisterDialogControlKind.
 */
#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/core/codepage.h"
#include "platform/ui/dialog_control.h"
#include "platform/ui/trackbar.h"

namespace platform {
namespace {

ImVec2 Min(const DialogItemBox& box) { return ImVec2(box.left, box.top); }
ImVec2 Max(const DialogItemBox& box) { return ImVec2(box.right, box.bottom); }

class StaticControl : public DialogControl {
 public:
  using DialogControl::DialogControl;

  // The text is clipped to the box and greyed when disabled; a border is drawn only with
  // WS_BORDER.
  void Draw(DialogHost&, const DialogItemBox& box) override {
    const ImU32 colour = ImGui::GetColorU32(enabled() ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(Min(box), Max(box), true);
    list->AddText(Min(box), colour, text().c_str());
    list->PopClipRect();
    if (style() & WS_BORDER) list->AddRect(Min(box), Max(box), ImGui::GetColorU32(ImGuiCol_Border));
  }
};

// A push button: a click or Space while it has the focus sends WM_COMMAND BN_CLICKED.
class ButtonControl : public DialogControl {
 public:
  using DialogControl::DialogControl;

  void Draw(DialogHost& host, const DialogItemBox& box) override {
    ImGui::SetCursorScreenPos(Min(box));
    ImGui::PushID(id());
    ImGui::BeginDisabled(!enabled());
    // The focused button and the default button get a frame that grows with the scale but is never
    // under one pixel.
    const bool focused = host.HasFocus(*this) || (style() & BS_DEFPUSHBUTTON);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, focused ? std::max(1.0f, host.Scale()) : 0.0f);
    const bool clicked = ImGui::Button(text().c_str(), ImVec2(box.right - box.left, box.bottom - box.top));
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    ImGui::PopID();
    // A click also takes the focus, so Tab continues from this button.
    if (clicked) {
      host.Focus(*this);
      Click(host);
    }
  }

  bool Key(DialogHost& host, int virtualKey) override {
    // Only Space presses the button; Windows' VK_SPACE equals ' '.
    if (virtualKey != ' ') return false;
    Click(host);
    return true;
  }

  bool TakesFocus() const override { return true; }

 private:
  void Click(DialogHost& host) { host.Notify(WM_COMMAND, MakeWParam(id(), BN_CLICKED), id()); }
};

// Case-folded ordering makes "static" and "STATIC" the same key, so registering under another case
// replaces the existing kind.
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, DialogControlFactory, NameLess>& Kinds() {
  static std::map<std::string, DialogControlFactory, NameLess> kinds = {
      {"STATIC", [](const DialogControlTemplate& t) { return std::make_unique<StaticControl>(t); }},
      {"BUTTON", [](const DialogControlTemplate& t) { return std::make_unique<ButtonControl>(t); }},
      {kTrackbarClass, [](const DialogControlTemplate& t) { return MakeTrackbar(t); }},
  };
  return kinds;
}

}  // namespace

// A control is disabled when WS_DISABLED is set and hidden unless WS_VISIBLE is set.
DialogControl::DialogControl(const DialogControlTemplate& control)
    : id_(control.id),
      text_(control.text),
      style_(control.style),
      enabled_(!(control.style & WS_DISABLED)),
      visible_((control.style & WS_VISIBLE) != 0) {}

LRESULT DialogControl::Message(DialogHost&, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      const char* sjis = reinterpret_cast<const char*>(lParam);
      // A null text clears the control.
      SetText(sjis ? ShiftJisToUtf8(sjis) : std::string());
      return 1;
    }
    case WM_GETTEXTLENGTH:
      // The Shift-JIS length; 0 when the text does not convert.
      return static_cast<LRESULT>(Utf8ToShiftJis(text_).value_or(std::string()).size());
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      // A null or zero-sized buffer is left untouched.
      if (!buffer || wParam == 0) return 0;
      const std::string sjis = Utf8ToShiftJis(text_).value_or(std::string());
      // At most wParam - 1 bytes are copied, leaving room for the terminator: with wParam 4 and a
      // 6-byte text, 3 bytes are copied and 3 is returned.
      const size_t copied = std::min<size_t>(sjis.size(), wParam - 1);
      std::memcpy(buffer, sjis.data(), copied);
      buffer[copied] = '\0';
      return static_cast<LRESULT>(copied);
    }
    default:
      return 0;
  }
}

bool DialogControl::Key(DialogHost&, int) { return false; }

void RegisterDialogControlKind(std::string className, DialogControlFactory factory) {
  Kinds().insert_or_assign(std::move(className), std::move(factory));
}

std::unique_ptr<DialogControl> MakeDialogControl(const DialogControlTemplate& control) {
  const auto found = Kinds().find(control.className);
  return found == Kinds().end() ? nullptr : found->second(control);
}

}  // namespace platform
