/*
 * Implements the trackbar dialog control. Its messages set the range, position, page and ticks.
 * Keys and the mouse change the position through Move, which clamps it and sends WM_HSCROLL only
 * when the position really changes. Each Draw puts an invisible ImGui button over the box to take
 * presses, follows a press or drag, and then paints the channel, ticks, thumb and focus frame. The
 * same Geometry is used for hit-testing and painting, so the thumb that is drawn is the one that
 * is hit.
 */
#include "platform/ui/trackbar.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/virtual_keys.h"

namespace platform {
namespace {

// In game pixels.
constexpr float kThumbHalfWidth = 5.0f;
constexpr float kThumbHalfHeight = 8.0f;

class Trackbar : public DialogControl {
 public:
  using DialogControl::DialogControl;

  LRESULT Message(DialogHost& host, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case TBM_GETPOS:
        return position_;
      case TBM_SETPOS:
        // lParam is narrowed to int and clamped, so a position beyond either end lands on that
        // end.
        position_ = Clamp(static_cast<int>(lParam));
        return 0;
      case TBM_SETRANGE:
        // For example, MakeLParam(-10, 50) reads its low word as int16 -10 and its high word as
        // 50. A maximum below the minimum is raised to it, which collapses the range to one
        // position. The current position is then clamped into the new range.
        minimum_ = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam)));
        maximum_ = std::max(minimum_, static_cast<int>(static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam)))));
        position_ = Clamp(position_);
        return 0;
      case TBM_SETTIC: {
        const int tic = static_cast<int>(lParam);
        // The ends already get ticks, so only interior values are kept. The same tic sent twice is
        // stored twice.
        if (tic <= minimum_ || tic >= maximum_) return 0;
        tics_.push_back(tic);
        return 1;
      }
      case TBM_SETPAGESIZE: {
        const int old = page_;
        // The page is taken as given, with no clamping.
        page_ = static_cast<int>(lParam);
        return old;
      }
      default:
        return DialogControl::Message(host, message, wParam, lParam);
    }
  }

  bool Key(DialogHost& host, int virtualKey) override {
    switch (virtualKey) {
      case VK_LEFT:
      // Up acts like Left and decreases the position. Every handled key returns true, even at an
      // end where Move changes nothing.
      case VK_UP: Move(host, position_ - 1, TB_LINEUP); return true;
      case VK_RIGHT:
      case VK_DOWN: Move(host, position_ + 1, TB_LINEDOWN); return true;
      case VK_PRIOR: Move(host, position_ - page_, TB_PAGEUP); return true;
      case VK_NEXT: Move(host, position_ + page_, TB_PAGEDOWN); return true;
      case VK_HOME: Move(host, minimum_, TB_TOP); return true;
      case VK_END: Move(host, maximum_, TB_BOTTOM); return true;
      default: return false;
    }
  }

  bool TakesFocus() const override { return true; }

  void Draw(DialogHost& host, const DialogItemBox& box) override {
    const float scale = host.Scale();
    const Geometry g = GeometryOf(box, scale);
    ImGui::SetCursorScreenPos(ImVec2(box.left, box.top));
    // The control's id scopes the "##track" label, so several trackbars in one dialog keep
    // separate ImGui items.
    ImGui::PushID(id());
    ImGui::BeginDisabled(!enabled());
    ImGui::InvisibleButton("##track", ImVec2(box.right - box.left, box.bottom - box.top));
    // A disabled trackbar takes no presses but is still painted below.
    if (enabled()) Follow(host, g);
    ImGui::EndDisabled();
    ImGui::PopID();
    Paint(host, box, g, scale);
  }

 private:
  // All values are in screen pixels. The channel ends are inset by the thumb's half-width, so the
  // thumb stays inside the box at either end of the range.
  struct Geometry {
    float channelLeft;
    float channelRight;
    float channelY;
    float thumbHalf;
  };

  Geometry GeometryOf(const DialogItemBox& box, float scale) const {
    const float half = kThumbHalfWidth * scale;
    // For example, scale 2 on a box spanning 0..200 with top 0 gives half 10, a channel from 10 to
    // 190 and channelY 16. A box narrower than the thumb gets a channel of zero width.
    return {box.left + half, std::max(box.left + half, box.right - half), box.top + kThumbHalfHeight * scale, half};
  }

  float XOf(const Geometry& g, int position) const {
    // An empty range puts the thumb at the left end and avoids dividing by zero.
    if (maximum_ == minimum_) return g.channelLeft;
    // For example, with a channel from 10 to 110, range 0..100 and position 25, the thumb centre
    // is 10 + 100 * 25 / 100 = 35.
    return g.channelLeft +
           (g.channelRight - g.channelLeft) * static_cast<float>(position - minimum_) / static_cast<float>(maximum_ - minimum_);
  }

  int PositionAt(const Geometry& g, float x) const {
    if (g.channelRight <= g.channelLeft) return minimum_;
    const float share = std::clamp((x - g.channelLeft) / (g.channelRight - g.channelLeft), 0.0f, 1.0f);
    // This is the inverse of XOf, rounded to the nearest position. x = 60 on a channel from 10 to
    // 110 with range 0..100 gives share 0.5 and position 50. A point past either end clamps to
    // that end.
    return minimum_ + static_cast<int>(std::lround(share * static_cast<float>(maximum_ - minimum_)));
  }

  // A press on the thumb starts a drag; one beside it steps by the page toward it.
  void Follow(DialogHost& host, const Geometry& g) {
    const float mouseX = ImGui::GetIO().MousePos.x;
    // This is true only on the frame of the press. Returning here keeps that frame from also
    // tracking the drag.
    if (ImGui::IsItemActivated()) {
      host.Focus(*this);
      const float thumb = XOf(g, position_);
      // A press within half the thumb's width of its centre starts a drag; anything farther away
      // pages toward the press.
      dragging_ = std::fabs(mouseX - thumb) <= g.thumbHalf;
      if (!dragging_) {
        if (mouseX < thumb) {
          Move(host, position_ - page_, TB_PAGEUP);
        } else {
          Move(host, position_ + page_, TB_PAGEDOWN);
        }
      }
      return;
    }
    if (!dragging_) return;
    // On each frame the button is held, the thumb jumps to the position nearest the mouse.
    // TB_THUMBTRACK carries that position in the high word and is sent only when the position
    // changes.
    if (ImGui::IsItemActive()) {
      const int at = PositionAt(g, mouseX);
      if (at != position_) {
        position_ = at;
        host.Notify(WM_HSCROLL, MakeWParam(TB_THUMBTRACK, position_), id());
      }
    } else {
      // On release, TB_THUMBPOSITION is sent once, even when the drag did not move the thumb.
      dragging_ = false;
      host.Notify(WM_HSCROLL, MakeWParam(TB_THUMBPOSITION, position_), id());
    }
  }

  void Paint(DialogHost& host, const DialogItemBox& box, const Geometry& g, float scale) const {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 line = ImGui::GetColorU32(enabled() ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    list->AddRectFilled(ImVec2(g.channelLeft, g.channelY - 2 * scale), ImVec2(g.channelRight, g.channelY + 2 * scale),
                        ImGui::GetColorU32(ImGuiCol_FrameBg));
    const float ticTop = g.channelY + (kThumbHalfHeight + 2) * scale;
    // The tick marks are cut off at the box's bottom edge.
    const float ticBottom = std::min(box.bottom, ticTop + 3 * scale);
    // The list is copied so that tics_ keeps only the interior ticks, and the two ends are added
    // on every paint.
    std::vector<int> tics = tics_;
    tics.push_back(minimum_);
    tics.push_back(maximum_);
    for (const int tic : tics) {
      // Each x is rounded to a whole pixel so the tick lines land on pixel columns.
      const float x = std::round(XOf(g, tic));
      list->AddLine(ImVec2(x, ticTop), ImVec2(x, ticBottom), line, std::max(1.0f, scale));
    }
    const float thumb = XOf(g, position_);
    list->AddRectFilled(ImVec2(thumb - g.thumbHalf, g.channelY - kThumbHalfHeight * scale),
                        ImVec2(thumb + g.thumbHalf, g.channelY + kThumbHalfHeight * scale),
                        ImGui::GetColorU32(dragging_ ? ImGuiCol_SliderGrabActive : ImGuiCol_SliderGrab));
    // The focus frame is drawn around the whole item box in the text colour.
    if (host.HasFocus(*this)) list->AddRect(ImVec2(box.left, box.top), ImVec2(box.right, box.bottom), line);
  }

  void Move(DialogHost& host, int to, int code) {
    const int clamped = Clamp(to);
    if (clamped == position_) return;
    position_ = clamped;
    // The high word is 0 for every code except the drag codes sent from Follow.
    host.Notify(WM_HSCROLL, MakeWParam(code, 0), id());
  }

  int Clamp(int position) const { return std::clamp(position, minimum_, maximum_); }

  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int page_ = 20;
  std::vector<int> tics_;
  bool dragging_ = false;
};

}  // namespace

std::unique_ptr<DialogControl> MakeTrackbar(const DialogControlTemplate& control) {
  return std::make_unique<Trackbar>(control);
}

}  // namespace platform
