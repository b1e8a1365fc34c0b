#pragma once

// The browser in which the player picks a folder (or, when asked, a file) over a
// window, starting at a given folder.
//
// Who answers, first that applies: the in-process responder (tests); the browser drawn
// over the owner window, run modally on the UI thread; else nobody, which cancels.

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/scripted_answers.h"
#include "platform/ui/window_handle.h"

namespace platform {

// Texts are Shift-JIS; paths use "/" separators.
struct BrowseInfo {
  HWND owner = nullptr;
  std::string title;
  // In: where the browser opens (one that is no folder opens the home folder); out: the
  // chosen path.
  std::string folder;
  // Files are listed and may be chosen too.
  bool includeFiles = false;
};

// True with folder set to the choice; false when the player cancelled.
bool BrowseForFolder(BrowseInfo& request);

// The chosen path (Shift-JIS), or nothing for a cancel.
using FolderBrowserResponder = std::function<std::optional<std::string>(const BrowseInfo& request)>;
FolderBrowserResponder SetFolderBrowserResponder(FolderBrowserResponder responder);
using ScopedFolderBrowserResponder = ScopedResponder<FolderBrowserResponder, SetFolderBrowserResponder>;

}  // namespace platform
