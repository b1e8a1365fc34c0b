#pragma once

// The installer's log of the files it put into the install folder, which the updater
// extends with the files it creates.

#include <string>

namespace updater {

constexpr char kSetupLogName[] = "Setup.log";

// Appends "F", a TAB, the created file's path (Shift-JIS) and a line end to the install
// folder's log and makes it durable; false, and no log made, when there is none.
bool AppendSetupLog(const std::string& createdPath, const std::string& installFolder);

// True when the name (a path under the install folder, as the player's names are mapped)
// is an existing file, never a folder.
bool FileExists(const std::string& path);

}  // namespace updater
