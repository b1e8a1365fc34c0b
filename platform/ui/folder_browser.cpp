/*
 * Picks a folder, or a file when the request includes files, by showing a modal panel over the
 * owner window, unless an installed responder answers the request instead. The responder is tried
 * first; otherwise the panel is shown only on the UI thread for an on-screen owner, and RunModal
 * draws it until Done. Each frame, PrepareOverlay gets a font for every text the panel shows, and
 * DrawOverlay draws the title, folder, list and buttons. OK, Cancel, Escape or opening an entry
 * sets the answer and ends the modal. A chosen UTF-8 path is turned back into Shift-JIS and stored
 * in request.folder, and every call logs its outcome to stderr.
 */
#include "platform/ui/folder_browser.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/codepage.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/folder_list.h"
#include "platform/ui/overlay.h"
#include "platform/ui/run_modal.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// In game pixels; multiplied by view.scale wherever it is drawn.
constexpr float kFontPixels = 16.0f;
constexpr char kOkLabel[] = "OK";
// キャンセル
constexpr char kCancelLabel[] = "\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xb3\xe3\x82\xbb\xe3\x83\xab";

// A function-local static, so the slot exists from its first use.
ResponderSlot<FolderBrowserResponder>& Responder() {
  static ResponderSlot<FolderBrowserResponder> slot;
  return slot;
}

std::string StartFolder(const std::string& sjisFolder) {
  std::string mapped;
  // Starts in the mapped form of the player's folder; an empty or unmappable folder falls back to
  // HOME, else to "/".
  if (!sjisFolder.empty() && MapPlayerPath(sjisFolder, mapped) == ERROR_SUCCESS) return mapped;
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "/";
}

// The Shift-JIS form with the separators kept as "/".
std::string ShiftJisWithSlashes(const std::string& utf8Path) {
  // Uses the direct Shift-JIS form when there is one; otherwise falls back to ToShiftJisPath's
  // form.
  if (std::optional<std::string> sjis = Utf8ToShiftJis(utf8Path)) return *sjis;
  return ToShiftJisPath(utf8Path);
}

class FolderBrowserPanel final : public ModalPanel {
 public:
  FolderBrowserPanel(const BrowseInfo& request)
      : owner_(request.owner), title_(ShiftJisToUtf8(request.title)), list_(StartFolder(request.folder), request.includeFiles) {}

  bool Done() const override { return done_; }
  const std::optional<std::string>& Answer() const { return answer_; }

  void PrepareOverlay(const OverlayView& view) override {
    // Passes the scaled size and every text the panel draws, joined into one string.
    font_ = OverlayFont(owner_, kOverlayFallbackFamily, kFontPixels * view.scale,
                        title_ + kOkLabel + kCancelLabel + list_.Folder() + list_.Texts());
  }

  void DrawOverlay(const OverlayView& view) override {
    const Window* window = ui::OnScreen(owner_);
    // Once finished, or with the owner gone, the panel draws nothing.
    if (!window || done_) return;
    const float width = static_cast<float>(window->gameWidth) * view.scale;
    const float height = static_cast<float>(window->gameHeight) * view.scale;
    const float row = kFontPixels * 1.4f * view.scale;
    if (font_) ImGui::PushFont(font_);
    ImGui::SetNextWindowPos(ImVec2(view.X(0), view.Y(0)));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // Asked again every frame, so the panel keeps the focus over other overlay items.
    ImGui::SetNextWindowFocus();
    ImGui::Begin("##folder-browser", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoNav);
    ImGui::TextUnformatted(title_.c_str());
    ImGui::TextUnformatted(list_.Folder().c_str());
    const float buttons = row * 1.6f;
    // The list takes what height remains after the button band and four rows; an entry the list
    // reports as opened becomes the answer at once.
    if (list_.Draw("##entries", width - 16 * view.scale, height - buttons - 4 * row, row) == FolderListAction::Opened) {
      Finish(JoinPath(list_.Folder(), list_.Selected()->name));
    }
    const float buttonWidth = 90 * view.scale;
    // Places both buttons side by side at the bottom right, with a 16-pixel margin scaled to the
    // view.
    ImGui::SetCursorScreenPos(ImVec2(view.X(0) + width - 2 * buttonWidth - 16 * view.scale, view.Y(0) + height - buttons));
    if (ImGui::Button(kOkLabel, ImVec2(buttonWidth, row))) Finish(Chosen());
    ImGui::SameLine();
    // Escape, without key repeat, cancels just as the button does.
    if (ImGui::Button(kCancelLabel, ImVec2(buttonWidth, row)) || ImGui::IsKeyPressed(VK_ESCAPE, false)) {
      Finish(std::nullopt);
    }
    ImGui::End();
    if (font_) ImGui::PopFont();
  }

 private:
  // The selected entry, else the folder shown.
  std::string Chosen() const {
    const FolderEntry* selected = list_.Selected();
    // With nothing selected or ".." selected, the answer is the folder shown, not its parent.
    if (selected == nullptr || selected->name == "..") return list_.Folder();
    return JoinPath(list_.Folder(), selected->name);
  }

  void Finish(std::optional<std::string> answer) {
    answer_ = std::move(answer);
    done_ = true;
  }

  HWND owner_;
  std::string title_;
  FolderList list_;
  ImFont* font_ = nullptr;
  std::optional<std::string> answer_;
  bool done_ = false;
};

std::optional<std::string> ShowBrowser(const BrowseInfo& request) {
  FolderBrowserPanel panel(request);
  // A failed RunModal and a cancel both give no choice.
  if (!RunModal(request.owner, panel) || !panel.Answer()) return std::nullopt;
  return ShiftJisWithSlashes(*panel.Answer());
}

std::optional<std::string> Choose(const BrowseInfo& request) {
  // An installed responder answers even off the UI thread, and the panel is never shown.
  if (const std::shared_ptr<const FolderBrowserResponder> responder = Responder().Current()) return (*responder)(request);
  if (!ui::OnUiThread() || !ui::OnScreen(request.owner)) return std::nullopt;
  return ShowBrowser(request);
}

}  // namespace

bool BrowseForFolder(BrowseInfo& request) {
  const std::optional<std::string> choice = Choose(request);
  std::fprintf(stderr, "folder browser \"%s\" at \"%s\": %s\n", ShiftJisToUtf8(request.title).c_str(),
               ShiftJisToUtf8(request.folder).c_str(), choice ? ShiftJisToUtf8(*choice).c_str() : "cancel");
  if (!choice) return false;
  // Written only when something was chosen; a cancel leaves request.folder as it was.
  request.folder = *choice;
  return true;
}

FolderBrowserResponder SetFolderBrowserResponder(FolderBrowserResponder responder) {
  // Returns the responder that was installed before.
  return Responder().Install(std::move(responder));
}

}  // namespace platform
