/*
 * Implements a dialog control that keeps a range, a position and a step, changes them through
 * Message, and draws them as a filled bar with ImGui. RegisterProgressBar registers a factory
 * under the class name. After each message the position lies inside the range.
 */
#include "platform/ui/progress_bar.h"

#include <imgui.h>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

class ProgressBar : public DialogControl {
 public:
  using DialogControl::DialogControl;

  LRESULT Message(DialogHost& host, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Captured before the switch so that PBM_SETPOS and PBM_STEPIT can return the previous
    // position.
    const int old = position_;
    switch (message) {
      case PBM_SETRANGE: {
        // The previous range is packed like lParam, minimum in the low word and maximum in the
        // high word.
        const LRESULT previous = static_cast<LRESULT>(MakeWParam(minimum_, maximum_));
        minimum_ = LowWord(static_cast<uintptr_t>(lParam));
        // A maximum below the minimum is raised to it, keeping lo <= hi for std::clamp: minimum 50
        // with maximum 10 becomes 50..50, with position 50.
        maximum_ = std::max(minimum_, HighWord(static_cast<uintptr_t>(lParam)));
        position_ = std::clamp(position_, minimum_, maximum_);
        return previous;
      }
      case PBM_SETPOS:
        position_ = std::clamp(static_cast<int>(wParam), minimum_, maximum_);
        return old;
      case PBM_SETSTEP: {
        const int previous = step_;
        step_ = static_cast<int>(wParam);
        return previous;
      }
      case PBM_STEPIT:
        position_ = std::clamp(position_ + step_, minimum_, maximum_);
        return old;
      case PBM_GETPOS:
        return position_;
      default:
        return DialogControl::Message(host, message, wParam, lParam);
    }
  }

  void Draw(DialogHost& host, const DialogItemBox& box) override {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // At least 1, so an empty range does not divide by zero; the position then equals the minimum
    // and nothing is filled.
    const float span = static_cast<float>(std::max(1, maximum_ - minimum_));
    // Range 0..100 at position 25 in a box from x=10 to x=210 fills up to x=60.
    const float filled = box.left + (box.right - box.left) * static_cast<float>(position_ - minimum_) / span;
    list->AddRectFilled(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), ImGui::GetColorU32(ImGuiCol_FrameBg));
    list->AddRectFilled(ImVec2(box.left, box.top), ImVec2(filled, box.bottom),
                        ImGui::GetColorU32(ImGuiCol_PlotHistogram));
    // The border thickness follows the host's scale but is never thinner than 1.
    if (style() & WS_BORDER) {
      list->AddRect(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), ImGui::GetColorU32(ImGuiCol_Border), 0.0f,
                    0, std::max(1.0f, host.Scale()));
    }
  }

 private:
  // Defaults: range 0..100 and step 10.
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int step_ = 10;
};

}  // namespace

void RegisterProgressBar() {
  RegisterDialogControlKind(kProgressBarClass,
                            [](const DialogControlTemplate& control) { return std::make_unique<ProgressBar>(control); });
}

}  // namespace platform
