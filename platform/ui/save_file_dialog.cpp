/*
 * Answers save-file requests: GetSaveFileName takes the first source that applies (installed
 * responder, next scripted entry, modal chooser panel), logs the answer and writes it back into
 * the request. The panel combines a folder list, a name field and a replace question, redrawn each
 * frame while RunModal runs it. Choose resolves the typed name against the list's folder and then
 * enters a folder, shows a notice, asks whether to replace a file, or finishes. Paths stay UTF-8
 * inside the panel and return as Shift-JIS.
 */
#include "platform/ui/save_file_dialog.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/folder_list.h"
#include "platform/ui/run_modal.h"
#include "platform/ui/save_file_dialog_internal.h"
#include "platform/ui/scripted_answers.h"
#include "platform/ui/text_input.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window_internal.h"

namespace platform {

namespace ui {

// For 640x480: margin 40, panel {40,40,600,440}, buttons from y=404, name field at y=372, list
// {48,96,592,364}, cancel {500,404,592,432}, save {400,404,492,432}. The two lines above the list
// hold the title and the folder. The question is {56,180,584,300}, with yes {224,264,316,292} and
// no {324,264,416,292}.
SaveFileLayout SaveFileLayoutFor(int gameWidth, int gameHeight) {
  constexpr int kMargin = 40;
  constexpr int kPad = 8;
  constexpr int kLine = 24;
  constexpr int kButtonWidth = 92;
  constexpr int kButtonHeight = 28;
  SaveFileLayout layout;
  // The margin is min(width, height)/12, kept between 0 and 40.
  const int margin = std::clamp(std::min(gameWidth, gameHeight) / 12, 0, kMargin);
  const Rect& p = layout.panel = {margin, margin, gameWidth - margin, gameHeight - margin};
  layout.rowHeight = 20;
  const int buttonsTop = p.bottom - kPad - kButtonHeight;
  const int nameTop = buttonsTop - kPad - kLine;
  layout.list = {p.left + kPad, p.top + kPad + 2 * kLine, p.right - kPad, nameTop - kPad};
  layout.name = {p.left + kPad + 96, nameTop, p.right - kPad, nameTop + kLine};
  layout.cancel = {p.right - kPad - kButtonWidth, buttonsTop, p.right - kPad, p.bottom - kPad};
  layout.save = {layout.cancel.left - kPad - kButtonWidth, buttonsTop, layout.cancel.left - kPad, p.bottom - kPad};
  const int middleX = (p.left + p.right) / 2;
  const int middleY = (p.top + p.bottom) / 2;
  const Rect& q = layout.question = {p.left + 2 * kPad, middleY - 60, p.right - 2 * kPad, middleY + 60};
  layout.yes = {middleX - kPad / 2 - kButtonWidth, q.bottom - kPad - kButtonHeight, middleX - kPad / 2, q.bottom - kPad};
  layout.no = {middleX + kPad / 2, q.bottom - kPad - kButtonHeight, middleX + kPad / 2 + kButtonWidth, q.bottom - kPad};
  return layout;
}

}  // namespace ui

namespace {

namespace fs = std::filesystem;

constexpr char kAnswersVariable[] = "QUONGAME_SAVE_FILE_ANSWERS";
constexpr char kCancel[] = "cancel";

// A function-local static, created on first use and shared by all requests, so entries are used in
// order across the run.
ScriptedAnswers& Scripted() {
  static ScriptedAnswers answers(kAnswersVariable, '|');
  return answers;
}

ResponderSlot<SaveFileResponder>& Responder() {
  static ResponderSlot<SaveFileResponder> slot;
  return slot;
}

constexpr float kFontPixels = 16.0f;
// The panel's fixed texts; PrepareOverlay adds all of them to the font text so their glyphs exist.
constexpr char kNameLabel[] = "ファイル名:";
constexpr char kSaveLabel[] = "保存";
constexpr char kCancelLabel[] = "キャンセル";
constexpr char kReplaceQuestion[] = "は既に存在します。\n上書きしますか？";
constexpr char kYesLabel[] = "はい";
constexpr char kNoLabel[] = "いいえ";
constexpr char kNoSuchFolder[] = "フォルダーが見つかりません: ";

bool IsFolder(const std::string& path) {
  // The error_code overload turns a failure into false instead of throwing.
  std::error_code failure;
  return fs::is_directory(path, failure);
}

bool Exists(const std::string& path) {
  std::error_code failure;
  return fs::exists(path, failure);
}

// Where the suggested name's last separator ends: a 0x5C trail byte is none.
size_t NameStart(const std::string& sjis) {
  // Skips the second byte of each double-byte character. "dir\save.sav" gives 4; a name without
  // separators gives 0.
  size_t start = 0;
  for (size_t at = 0; at < sjis.size(); ++at) {
    if (IsDBCSLeadByte(static_cast<uint8_t>(sjis[at]))) {
      ++at;
    } else if (sjis[at] == '\\' || sjis[at] == '/') {
      start = at + 1;
    }
  }
  return start;
}

// The suggested name's folder when it is one, else the current folder.
std::string StartFolder(const std::string& suggested) {
  const size_t start = NameStart(suggested);
  std::string folder;
  // With no folder part, a failed mapping or a path that is not a folder, the chooser starts in
  // ".".
  if (start == 0 || MapPlayerPath(suggested.substr(0, start), folder) != ERROR_SUCCESS || !IsFolder(folder)) {
    folder = ".";
  }
  return folder;
}

class SaveFilePanel final : public ModalPanel {
 public:
  // The field starts with only the part of the suggestion after its last separator.
  SaveFilePanel(HWND owner, const SaveFileName& request)
      : owner_(owner),
        title_(ShiftJisToUtf8(request.title)),
        askReplace_((request.flags & OFN_OVERWRITEPROMPT) != 0),
        list_(StartFolder(request.file), true),
        name_(ShiftJisToUtf8(request.file.substr(NameStart(request.file)))) {}

  bool Done() const override { return done_; }
  // The chosen path, UTF-8; nothing for a cancel.
  const std::optional<std::string>& Answer() const { return answer_; }

  void PrepareOverlay(const OverlayView& view) override {
    std::string texts = title_ + name_ + notice_ + replacing_ + kNameLabel + kSaveLabel + kCancelLabel +
                        kReplaceQuestion + kYesLabel + kNoLabel + kNoSuchFolder + list_.Texts();
    // Built from every text this frame can show, list entries included, at the view's scale.
    font_ = OverlayFont(owner_, kOverlayFallbackFamily, kFontPixels * view.scale, texts);
  }

  // Input that follows the answer in the same pump finds nothing to act on.
  void DrawOverlay(const OverlayView& view) override {
    const Window* window = ui::OnScreen(owner_);
    if (!window || done_) return;
    const ui::SaveFileLayout layout = ui::SaveFileLayoutFor(window->gameWidth, window->gameHeight);
    // The context outlives the panel: nothing of an earlier one stays active.
    if (firstFrame_) ImGui::ClearActiveID();
    firstFrame_ = false;
    if (font_) ImGui::PushFont(font_);
    // Opaque: the question hides the list under it.
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    // While the question is up, the chooser is drawn without input and the question window comes
    // after it, on top.
    Begin("##save-file", layout.panel, view, replacing_.empty());
    DrawChooser(layout, view);
    ImGui::End();
    if (!replacing_.empty()) DrawQuestion(layout, view);
    ImGui::PopStyleColor();
    if (font_) ImGui::PopFont();
  }

 private:
  static ImVec2 At(const OverlayView& view, int x, int y) {
    return ImVec2(view.X(static_cast<float>(x)), view.Y(static_cast<float>(y)));
  }
  static ImVec2 SizeOf(const OverlayView& view, const Rect& r) {
    return ImVec2(static_cast<float>(r.right - r.left) * view.scale, static_cast<float>(r.bottom - r.top) * view.scale);
  }
  // Focusing a window ends a press in another, so only the front one is focused.
  static void Begin(const char* name, const Rect& area, const OverlayView& view, bool front) {
    ImGui::SetNextWindowPos(At(view, area.left, area.top));
    ImGui::SetNextWindowSize(SizeOf(view, area));
    if (front) ImGui::SetNextWindowFocus();
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    // NoInputs lets clicks fall through to the front window.
    ImGui::Begin(name, nullptr, kFlags | (front ? 0 : ImGuiWindowFlags_NoInputs));
  }
  static bool ButtonAt(const char* label, const Rect& area, const OverlayView& view) {
    ImGui::SetCursorScreenPos(At(view, area.left, area.top));
    return ImGui::Button(label, SizeOf(view, area));
  }
  // No key repeat, so holding Escape acts once.
  static bool Pressed(int virtualKey) { return ImGui::IsKeyPressed(virtualKey, false); }

  void DrawChooser(const ui::SaveFileLayout& layout, const OverlayView& view) {
    const Rect& p = layout.panel;
    ImGui::SetCursorScreenPos(At(view, p.left + 8, p.top + 6));
    ImGui::TextUnformatted(title_.c_str());
    ImGui::SetCursorScreenPos(At(view, p.left + 8, p.top + 30));
    // A notice replaces the folder line until a folder is entered or a name is chosen.
    ImGui::TextUnformatted(notice_.empty() ? list_.Folder().c_str() : notice_.c_str());
    ImGui::SetCursorScreenPos(At(view, layout.list.left, layout.list.top));
    const ImVec2 listSize = SizeOf(view, layout.list);
    switch (list_.Draw("##folders", listSize.x, listSize.y, static_cast<float>(layout.rowHeight) * view.scale)) {
      case FolderListAction::Selected:
        // Selecting a file copies its name into the field; selecting a folder leaves the field
        // alone.
        if (!list_.Selected()->folder) name_ = list_.Selected()->name;
        break;
      case FolderListAction::Entered:
        notice_.clear();
        break;
      case FolderListAction::Opened:
        // Opening runs Choose on the entry, which enters a folder or picks a file.
        name_ = list_.Selected()->name;
        Choose();
        break;
      case FolderListAction::None:
        break;
    }
    ImGui::SetCursorScreenPos(At(view, p.left + 8, layout.name.top + 4));
    ImGui::TextUnformatted(kNameLabel);
    DrawNameField(layout, view);
    if (ButtonAt(kSaveLabel, layout.save, view)) Choose();
    // Escape cancels only when no question is open; otherwise DrawQuestion treats it as "no".
    if (ButtonAt(kCancelLabel, layout.cancel, view) || (replacing_.empty() && Pressed(VK_ESCAPE))) Finish(std::nullopt);
  }

  // The field keeps the keyboard whenever nothing else is being pressed.
  void DrawNameField(const ui::SaveFileLayout& layout, const OverlayView& view) {
    ImGui::SetCursorScreenPos(At(view, layout.name.left, layout.name.top));
    ImGui::SetNextItemWidth(SizeOf(view, layout.name).x);
    const ImGuiID id = ImGui::GetID("##name");
    // Only while no item is active and no mouse button is held, so a click on a button or a row is
    // not interrupted.
    if (replacing_.empty() && ImGui::GetActiveID() == 0 && !ImGui::IsAnyMouseDown()) ImGui::SetKeyboardFocusHere();
    if (ImGui::InputText("##name", &name_, ImGuiInputTextFlags_EnterReturnsTrue)) Choose();
    if (ImGui::GetActiveID() == id) {
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      // The field's screen rectangle is passed on while the field is active.
      ui::SetTextInputCaret({static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x),
                             static_cast<int>(max.y)});
    }
  }

  void DrawQuestion(const ui::SaveFileLayout& layout, const OverlayView& view) {
    const Rect& q = layout.question;
    Begin("##replace", q, view, true);
    ImGui::SetCursorScreenPos(At(view, q.left + 12, q.top + 12));
    ImGui::PushTextWrapPos(view.X(static_cast<float>(q.right - 12)));
    // Only the file's name is shown, not its folder.
    ImGui::TextUnformatted((fs::path(replacing_).filename().string() + " " + kReplaceQuestion).c_str());
    ImGui::PopTextWrapPos();
    if (ButtonAt(kYesLabel, layout.yes, view)) {
      Finish(replacing_);
    } else if (ButtonAt(kNoLabel, layout.no, view) || Pressed(VK_ESCAPE)) {
      // "No" closes the question and keeps the typed name.
      replacing_.clear();
    }
    ImGui::End();
  }

  // What the name says: a folder is entered; a file in a missing folder is refused;
  // an existing file is asked about first when the request says so.
  void Choose() {
    std::string name = name_;
    // Backslashes become slashes before the path is built.
    std::ranges::replace(name, '\\', '/');
    if (name.empty()) return;
    // A leading slash makes the name absolute; otherwise it is joined to the list's folder and
    // normalized, so "../a.sav" in "saves" becomes "a.sav".
    const std::string path =
        fs::path(name.front() == '/' ? name : JoinPath(list_.Folder(), name)).lexically_normal().string();
    if (IsFolder(path)) {
      list_.Enter(path);
      name_.clear();
      notice_.clear();
      return;
    }
    // A trailing slash left after normalization names a folder that does not exist.
    if (path.ends_with('/') || !IsFolder(ParentFolder(path))) {
      notice_ = kNoSuchFolder + ParentFolder(path);
      return;
    }
    // An existing file is asked about only under OFN_OVERWRITEPROMPT; otherwise it is chosen as
    // is.
    if (askReplace_ && Exists(path)) {
      replacing_ = path;
      return;
    }
    Finish(path);
  }

  void Finish(std::optional<std::string> answer) {
    answer_ = std::move(answer);
    // Clears any open question, so nothing is drawn over the finished panel.
    replacing_.clear();
    done_ = true;
  }

  HWND owner_;
  std::string title_;
  bool askReplace_;
  FolderList list_;
  std::string name_;
  std::string notice_;
  // The existing file the question is about; empty while none is asked.
  std::string replacing_;
  ImFont* font_ = nullptr;
  bool firstFrame_ = true;
  bool done_ = false;
  std::optional<std::string> answer_;
};

// The chooser over the owner window, on the UI thread.
std::optional<std::string> ShowChooser(const SaveFileName& request) {
  SaveFilePanel panel(request.owner, request);
  // The player types into the name field; an edit control may have it on already.
  const bool textInputWasOn = TextInputActive();
  if (!textInputWasOn) ui::StartTextInput();
  const bool answered = RunModal(request.owner, panel);
  // Stopped only when this call started it, leaving an edit control's input on.
  if (!textInputWasOn) ui::StopTextInput();
  // A false RunModal (WM_QUIT, no window on screen, or a modal panel already running) counts as a
  // cancel.
  if (!answered || !panel.Answer()) return std::nullopt;
  return ToShiftJisPath(*panel.Answer());
}

struct Choice {
  std::optional<std::string> path;  // Shift-JIS
  std::string source;               // for the log
};

Choice Choose(const SaveFileName& request) {
  // The responder's answer is final, a cancel included; no question is asked.
  if (const std::shared_ptr<const SaveFileResponder> responder = Responder().Current()) {
    return {(*responder)(request), "from the test responder"};
  }
  if (const std::optional<std::string> entry = Scripted().Next()) {
    const std::string source = std::string("from ") + kAnswersVariable;
    // Entries are already trimmed, so " cancel " in any case, or an empty entry, cancels.
    if (strcasecmp(entry->c_str(), kCancel) == 0 || entry->empty()) return {std::nullopt, source};
    return {ToShiftJisPath(*entry), source};
  }
  // The chooser needs the UI thread and an owner window on screen; otherwise the request is
  // cancelled.
  if (!ui::OnUiThread() || !ui::OnScreen(request.owner)) return {std::nullopt, "no window to show the chooser over"};
  return {ShowChooser(request), "from the chooser"};
}

// One write, so that the lines of two threads do not interleave.
void Log(const SaveFileName& request, const Choice& choice) {
  // The path is quoted and shown in UTF-8; a cancel is written as the bare word.
  const std::string answer = choice.path ? "\"" + ShiftJisToUtf8(*choice.path) + "\"" : std::string(kCancel);
  const std::string line = "save-file dialog \"" + ShiftJisToUtf8(request.title) + "\" suggesting \"" +
                           ShiftJisToUtf8(request.file) + "\": " + answer + " (" + choice.source + ")\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

bool GetSaveFileName(SaveFileName& request) {
  const Choice choice = Choose(request);
  Log(request, choice);
  // On a cancel, request.file keeps the suggestion.
  if (!choice.path) return false;
  request.file = *choice.path;
  return true;
}

SaveFileResponder SetSaveFileResponder(SaveFileResponder responder) {
  // Returns the responder that was installed before.
  return Responder().Install(std::move(responder));
}

void ResetSaveFileAnswersForTest() { Scripted().Reset(); }

}  // namespace platform
