// The menu loop: an open menu as a modal panel over its owner window.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/codepage.h"
#include "platform/ui/menu.h"
#include "platform/ui/menu_internal.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/run_modal.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

constexpr ImU32 kFaceColour = IM_COL32(0xF0, 0xF0, 0xF0, 0xFF);
constexpr ImU32 kEdgeColour = IM_COL32(0x80, 0x80, 0x80, 0xFF);
constexpr ImU32 kTextColour = IM_COL32(0x00, 0x00, 0x00, 0xFF);
constexpr ImU32 kGreyedColour = IM_COL32(0x80, 0x80, 0x80, 0xFF);
constexpr ImU32 kSelectedColour = IM_COL32(0x33, 0x66, 0xCC, 0xFF);
constexpr ImU32 kSelectedTextColour = IM_COL32(0xFF, 0xFF, 0xFF, 0xFF);

struct OpenLevel {
  HMENU menu;
  int opener;  // the position of the item that opened it; 0 for the menu itself
  int selected = -1;
  bool initialised = false;  // WM_INITMENUPOPUP sent
};

class MenuPanel : public ModalPanel {
 public:
  MenuPanel(Window& owner, HMENU menu, UINT flags, Point at)
      : owner_(&owner), gameWidth_(owner.gameWidth), gameHeight_(owner.gameHeight), flags_(flags),
        at_(at) {
    levels_.push_back({menu, 0});
  }

  // A menu destroyed by a send or a timer ends the loop before any frame sees it.
  bool Done() const override { return done_ || !ui::Live(levels_.front().menu); }
  std::optional<int> picked() const { return picked_; }

  // Outside the frame: each level opened in the last frame is told to its owner before
  // it is shown, and may change its items then.
  void PrepareOverlay(const OverlayView& view) override {
    Validate();
    for (size_t index = 0; index < levels_.size() && !done_; ++index) {
      if (levels_[index].initialised) continue;
      levels_[index].initialised = true;
      // The owner may destroy menus or run a nested loop meanwhile.
      const OpenLevel level = levels_[index];
      SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), level.opener);
      Validate();
    }
    if (done_) return;
    std::string labels;
    for (const OpenLevel& level : levels_) {
      for (const MenuItem& item : ui::Live(level.menu)->items) labels += ShiftJisToUtf8(item.text);
    }
    font_ = OverlayFont(owner_, kOverlayFallbackFamily, static_cast<float>(kMenuFontPixels) * view.scale, labels);
  }

  void DrawOverlay(const OverlayView& view) override {
    Validate();
    if (done_) return;
    if (font_) ImGui::PushFont(font_);
    const ImGuiIO& io = ImGui::GetIO();
    // One window over everything, with the focus: no other overlay item takes input
    // while the menu is open.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::SetNextWindowFocus();
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##popupmenu", nullptr, kFlags);
    TakePointer(view);
    TakeKeys();
    if (!done_) Draw(view, *ImGui::GetWindowDrawList());
    ImGui::End();
    if (font_) ImGui::PopFont();
  }

 private:
  // The levels whose owner has been told, which alone are shown and take the pointer.
  std::vector<MenuLevelLayout> Layout() const {
    std::vector<int> openItems;
    for (size_t index = 1; index < levels_.size() && levels_[index].initialised; ++index) {
      openItems.push_back(levels_[index].opener);
    }
    return LayoutMenu(levels_.front().menu, at_, flags_, openItems, gameWidth_, gameHeight_);
  }

  // Levels whose menu went, or that their opener no longer opens, close; the menu
  // itself gone ends the loop with no pick.
  void Validate() {
    if (!ui::Live(levels_.front().menu)) {
      levels_.resize(1);
      done_ = true;
      return;
    }
    for (size_t index = 1; index < levels_.size(); ++index) {
      if (SubMenuAt(levels_[index - 1].menu, levels_[index].opener) != levels_[index].menu) {
        levels_.resize(index);
        break;
      }
    }
    for (OpenLevel& level : levels_) {
      if (level.selected >= MenuItemCount(level.menu)) level.selected = -1;
    }
  }

  const MenuItem& ItemOf(const OpenLevel& level, int position) const {
    return ui::Live(level.menu)->items[static_cast<size_t>(position)];
  }

  bool Opens(const MenuItem& item) const { return item.subMenu && !item.greyed; }

  void Open(size_t level, int position, bool onFirstItem) {
    levels_.resize(level + 1);
    levels_[level].selected = position;
    const MenuItem& item = ItemOf(levels_[level], position);
    if (!Opens(item)) return;
    levels_.push_back({item.subMenu, position, onFirstItem && MenuItemCount(item.subMenu) > 0 ? 0 : -1});
  }

  void Pick(const MenuItem& item) {
    if (item.greyed) return;
    picked_ = item.id;
    done_ = true;
  }

  // The selected item of the innermost level: its sub-menu opens on its first item, or
  // it is picked.
  void Choose() {
    OpenLevel& level = levels_.back();
    if (level.selected < 0) return;
    const MenuItem& item = ItemOf(level, level.selected);
    if (Opens(item)) {
      Open(levels_.size() - 1, level.selected, true);
    } else {
      Pick(item);
    }
  }

  void Hover(const std::vector<MenuLevelLayout>& layout, MenuHit hit) {
    if (hit.level < 0) {
      // Off the menu: the innermost level keeps nothing selected.
      if (levels_.back().initialised && levels_.size() == layout.size()) levels_.back().selected = -1;
      return;
    }
    if (hit.item < 0) return;
    const size_t level = static_cast<size_t>(hit.level);
    const bool alreadyOpen = level + 1 < levels_.size() && levels_[level + 1].opener == hit.item;
    if (alreadyOpen) {
      levels_[level].selected = hit.item;
    } else {
      Open(level, hit.item, false);
    }
  }

  void TakePointer(const OverlayView& view) {
    const ImGuiIO& io = ImGui::GetIO();
    const std::vector<MenuLevelLayout> layout = Layout();
    const Point game{static_cast<int>(std::floor((io.MousePos.x - static_cast<float>(view.picture.left)) / view.scale)),
                     static_cast<int>(std::floor((io.MousePos.y - static_cast<float>(view.picture.top)) / view.scale))};
    const MenuHit hit = ImGui::IsMousePosValid() ? HitTestMenu(layout, game) : MenuHit{};
    const bool moved = !lastPointer_ || lastPointer_->x != io.MousePos.x || lastPointer_->y != io.MousePos.y;
    if (moved && lastPointer_ && ImGui::IsMousePosValid()) Hover(layout, hit);
    lastPointer_ = io.MousePos;
    for (int button = 0; button < static_cast<int>(pressed_.size()); ++button) {
      if (ImGui::IsMouseClicked(button)) pressed_[static_cast<size_t>(button)] = hit;
      if (!ImGui::IsMouseReleased(button) || !pressed_[static_cast<size_t>(button)]) continue;
      const MenuHit press = *pressed_[static_cast<size_t>(button)];
      pressed_[static_cast<size_t>(button)].reset();
      // The release of a press outside closes the menu, so that no part of the click
      // is left for the window.
      if (press.level < 0) {
        done_ = true;
      } else if (button == 0 && hit.item >= 0 && static_cast<size_t>(hit.level) < levels_.size()) {
        const MenuItem& item = ItemOf(levels_[static_cast<size_t>(hit.level)], hit.item);
        if (!item.subMenu) Pick(item);
      }
    }
  }

  void Step(int by) {
    OpenLevel& level = levels_.back();
    const int count = MenuItemCount(level.menu);
    if (count <= 0) return;
    level.selected = level.selected < 0 ? (by > 0 ? 0 : count - 1) : (level.selected + by + count) % count;
  }

  void Close() {
    if (levels_.size() > 1) {
      levels_.pop_back();
    } else {
      done_ = true;
    }
  }

  // ImGui's own repeat runs on the time between frames, which a slow machine stretches
  // past its delay: held Up and Down repeat on the time source instead.
  void TakeKeys() {
    if (ImGui::IsKeyPressed(VK_DOWN, false) || ModalKeyRepeated(VK_DOWN)) Step(1);
    if (ImGui::IsKeyPressed(VK_UP, false) || ModalKeyRepeated(VK_UP)) Step(-1);
    if (ImGui::IsKeyPressed(VK_RIGHT, false)) {
      const OpenLevel& level = levels_.back();
      if (level.selected >= 0 && Opens(ItemOf(level, level.selected))) Choose();
    }
    if (ImGui::IsKeyPressed(VK_LEFT, false) && levels_.size() > 1) Close();
    if (ImGui::IsKeyPressed(VK_RETURN, false)) Choose();
    if (ImGui::IsKeyPressed(VK_ESCAPE, false)) Close();
  }

  void Draw(const OverlayView& view, ImDrawList& list) const {
    const std::vector<MenuLevelLayout> layout = Layout();
    for (size_t index = 0; index < layout.size(); ++index) DrawLevel(view, list, layout[index], levels_[index]);
  }

  void DrawLevel(const OverlayView& view, ImDrawList& list, const MenuLevelLayout& layout,
                 const OpenLevel& level) const {
    const auto at = [&view](int x, int y) { return ImVec2(view.X(static_cast<float>(x)), view.Y(static_cast<float>(y))); };
    const Rect& frame = layout.frame;
    // A one-pixel edge round the face, in game pixels.
    list.AddRectFilled(at(frame.left, frame.top), at(frame.right, frame.bottom), kEdgeColour);
    list.AddRectFilled(at(frame.left + 1, frame.top + 1), at(frame.right - 1, frame.bottom - 1), kFaceColour);
    const float fontSize = ImGui::GetFontSize();
    for (size_t position = 0; position < layout.items.size(); ++position) {
      const MenuItem& item = ItemOf(level, static_cast<int>(position));
      const Rect& row = layout.items[position];
      const bool selected = level.selected == static_cast<int>(position);
      if (selected) list.AddRectFilled(at(row.left, row.top), at(row.right, row.bottom), kSelectedColour);
      const ImU32 colour = item.greyed ? kGreyedColour : (selected ? kSelectedTextColour : kTextColour);
      const float middle = view.Y(static_cast<float>(row.top) + kMenuRowHeight / 2.0f);
      const ImVec2 rowStart = at(row.left, row.top);
      const float textTop = middle - fontSize / 2;
      if (item.checked) {
        const float mark = fontSize * 0.75f;
        ImGui::RenderCheckMark(&list, ImVec2(rowStart.x + (kMenuCheckColumn * view.scale - mark) / 2, middle - mark / 2),
                               colour, mark);
      }
      const ImVec4 clip(rowStart.x, rowStart.y, view.X(static_cast<float>(row.right - kMenuArrowColumn)),
                        view.Y(static_cast<float>(row.bottom)));
      const std::string text = ShiftJisToUtf8(item.text);
      list.AddText(ImGui::GetFont(), fontSize, ImVec2(rowStart.x + kMenuCheckColumn * view.scale, textTop), colour,
                   text.data(), text.data() + text.size(), 0.0f, &clip);
      if (item.subMenu) {
        // The arrow's box is a font size wide; its height is scaled with it.
        constexpr float kArrowScale = 0.8f;
        ImGui::RenderArrow(&list, ImVec2(view.X(row.right - kMenuArrowColumn / 2.0f) - fontSize / 2,
                                         middle - fontSize * kArrowScale / 2),
                           colour, ImGuiDir_Right, kArrowScale);
      }
    }
  }

  HWND owner_;
  int gameWidth_;
  int gameHeight_;
  UINT flags_;
  Point at_;
  std::vector<OpenLevel> levels_;
  ImFont* font_ = nullptr;
  std::optional<ImVec2> lastPointer_;
  std::array<std::optional<MenuHit>, 3> pressed_;
  std::optional<int> picked_;
  bool done_ = false;
};

}  // namespace

bool TrackPopupMenu(HMENU menu, UINT flags, int screenX, int screenY, HWND owner) {
  Window* window = ui::OnScreen(owner);
  if (MenuItemCount(menu) <= 0 || !window || window->modal) return false;
  Point at{screenX, screenY};
  ScreenToClient(owner, &at);
  const ui::MenuLoopScope loop;
  MenuPanel panel(*window, menu, flags, at);
  SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  const bool ran = RunModal(owner, panel);
  SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  if (ran && panel.picked()) PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(*panel.picked() & 0xFFFF), 0);
  return ran;
}

}  // namespace platform
