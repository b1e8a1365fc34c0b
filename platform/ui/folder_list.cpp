/*
 * Lists one folder's entries for a Dear ImGui panel and turns clicks into selection, entry and
 * open actions. The constructor and Enter normalise the path and call Refresh. Refresh rebuilds
 * entries_ with ".." first (except at the root), then the visible names, folders before files,
 * each group in case-folded order. It also clears the selection and makes the next Draw scroll to
 * the top. Draw stores the clicked row in selected_. A double click on a folder re-enters it
 * through Enter once the rows are drawn.
 */
#include "platform/ui/folder_list.h"

#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Draw compares names against this to use ParentFolder instead of JoinPath, and to show the row
// without a trailing slash.
constexpr char kParent[] = "..";

// Absolute and lexically plain: "a/./b/../c" is "a/c"; no trailing separator.
std::string Normalised(const std::string& folder) {
  std::error_code failure;
  // When absolute fails, the text is kept as given. lexically_normal can leave a trailing
  // separator, so the loop trims it; size > 1 spares the root "/".
  std::string path = fs::absolute(fs::path(folder), failure).lexically_normal().string();
  if (failure) path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  std::error_code failure;
  // Any error counts as not a folder instead of throwing.
  return fs::is_directory(path, failure);
}

// Folders sort before files. Within a group strcasecmp orders the folded letters, and names that
// differ only in case fall back to byte order, so "Abc" precedes "abc".
bool ComesBefore(const FolderEntry& a, const FolderEntry& b) {
  if (a.folder != b.folder) return a.folder;
  const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
  return folded != 0 ? folded < 0 : a.name < b.name;
}

}  // namespace

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Cuts at the last '/': "/a/b" gives "/a", "/a" gives "/", and a path with no '/' also gives
  // "/".
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // A folder already ending in '/', such as the root, gets no second one: "/" and "x" give "/x".
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

FolderList::FolderList(const std::string& folder, bool includeFiles)
    : includeFiles_(includeFiles), folder_(Normalised(folder)) {
  Refresh();
}

bool FolderList::Enter(const std::string& folder) {
  const std::string path = Normalised(folder);
  // The check runs on the normalised path; on failure folder_ and entries_ are left as they were.
  if (!IsFolder(path)) return false;
  folder_ = path;
  Refresh();
  return true;
}

void FolderList::Refresh() {
  entries_.clear();
  // Old indices mean nothing after the rebuild, so the selection goes.
  selected_ = -1;
  scrollToTop_ = true;
  // ".." goes in before the sort, so it stays at index 0.
  if (folder_ != "/") entries_.push_back({kParent, true});
  std::error_code failure;
  std::vector<FolderEntry> found;
  // Permission-denied folders yield no entries, and any other error stops the loop while keeping
  // what was already read.
  for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, failure), end;
       !failure && it != end; it.increment(failure)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code kind;
    const bool folder = it->is_directory(kind);
    // A non-folder is kept only when files are wanted and its kind could be read.
    if (folder || (includeFiles_ && !kind)) found.push_back({name, folder});
  }
  std::ranges::sort(found, ComesBefore);
  entries_.insert(entries_.end(), found.begin(), found.end());
}

const FolderEntry* FolderList::Selected() const {
  // Range-checked because selected_ is -1 after every Refresh.
  return selected_ >= 0 && selected_ < static_cast<int>(entries_.size()) ? &entries_[selected_] : nullptr;
}

std::string FolderList::Texts() const {
  std::string texts = folder_;
  for (const FolderEntry& entry : entries_) texts += entry.name;
  return texts;
}

FolderListAction FolderList::Draw(const char* id, float width, float height, float rowHeight) {
  FolderListAction action = FolderListAction::None;
  int opened = -1;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 0));
  // Zero spacing keeps each row exactly rowHeight tall.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::BeginChild(id, ImVec2(width, height), true);
  if (scrollToTop_) ImGui::SetScrollY(0);
  scrollToTop_ = false;
  for (int index = 0; index < static_cast<int>(entries_.size()); ++index) {
    const FolderEntry& entry = entries_[index];
    // The "##index" suffix gives rows with equal text distinct ImGui ids.
    const std::string label = (entry.folder && entry.name != kParent ? entry.name + "/" : entry.name) + "##" +
                              std::to_string(index);
    if (!ImGui::Selectable(label.c_str(), index == selected_, ImGuiSelectableFlags_AllowDoubleClick,
                           ImVec2(0, rowHeight))) {
      continue;
    }
    selected_ = index;
    action = FolderListAction::Selected;
    // Only remembered here; entering waits until after EndChild, because Refresh rebuilds entries_
    // while this loop walks it.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) opened = index;
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  if (opened < 0) return action;
  // Copied, since Enter or Refresh below replaces entries_.
  const FolderEntry entry = entries_[opened];
  if (!entry.folder) return FolderListAction::Opened;
  const std::string target = entry.name == kParent ? ParentFolder(folder_) : JoinPath(folder_, entry.name);
  // A target that is no longer a folder gets a re-read of the current folder, which also drops the
  // selection.
  if (!Enter(target)) {
    // Gone meanwhile: what is there now.
    Refresh();
    return FolderListAction::None;
  }
  return FolderListAction::Entered;
}

}  // namespace platform
