#pragma once

// The entries of one folder of the disk as a scrolling list, drawn with Dear ImGui inside
// an overlay panel: the parent folder first (".."), then the sub-folders, then, when
// asked for, the files, each group in name order with the letters folded. Hidden
// entries (a leading ".") are left out. A click selects an entry; a double click enters
// a folder or opens a file. Paths and names are UTF-8. UI thread, inside the overlay's
// frame for Draw.

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
  std::string name;  // ".." for the parent
  bool folder = false;
};

enum class FolderListAction {
  None,
  Selected,  // a click: Selected() is the entry
  Entered,   // a double click on a folder or "..": Folder() is the new folder
  Opened,    // a double click on a file: Selected() is the file
};

class FolderList {
 public:
  // A folder that cannot be read lists nothing, ".." aside.
  FolderList(const std::string& folder, bool includeFiles);

  // The folder listed, absolute and without a trailing separator (but "/").
  const std::string& Folder() const { return folder_; }
  // Lists the folder instead; false, with nothing changed, when it is not one.
  bool Enter(const std::string& folder);
  // Reads the listed folder again.
  void Refresh();

  const std::vector<FolderEntry>& Entries() const { return entries_; }
  // Null when nothing is selected.
  const FolderEntry* Selected() const;
  // Every character the list shows, for the panel's font.
  std::string Texts() const;

  // Draws the list at the cursor of the current ImGui window, width x height output
  // pixels; entry i spans rowHeight from i x rowHeight below the list's top, less the
  // scroll, which a newly listed folder starts at 0. What the pointer did this frame.
  FolderListAction Draw(const char* id, float width, float height, float rowHeight);

 private:
  bool includeFiles_;
  std::string folder_;
  std::vector<FolderEntry> entries_;
  int selected_ = -1;
  bool scrollToTop_ = false;
};

// The folder of an absolute path, "/" for a path right under the root.
std::string ParentFolder(const std::string& path);
// The path of the name in the folder.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
