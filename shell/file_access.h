#pragma once

// The retry rule of the stored files (System.dat, Already.dat): up to 10 tries 100 ms
// apart, then the "File Access Error" box. A quiet caller gives up at the first failure
// without a box.

#include <cstdint>
#include <functional>
#include <string>

enum class FileAccessMode {
  Read,   // Abort (ends the process at once), Retry, Ignore
  Write,  // Retry, Cancel
};

// Runs attempt until it returns true (then true) or the player or the quiet flag gives
// up (then false). attempt leaves the reason in the last error.
bool RetryFileAccess(const char* path, FileAccessMode mode, bool quiet, const std::function<bool()>& attempt);

// Copies the stored file to backup (replacing an older copy) before the file is
// replaced; a missing file leaves nothing to keep and counts as kept. The reason of a
// failure is left in the last error.
bool CopyToBackup(const std::string& path, const std::string& backup);

// Removes the temporary files that writes of killed runs left in the game folder and in
// the save folder (with its trailing backslash; null or empty when there is none).
void RemoveAbandonedWrites(const char* saveFolder);

// "filename:%s\nerrorcode:%x\n\nerrorcomment:%s\n" for the path and the error code; the
// script loader's box has no final "\n".
std::string FileAccessErrorText(const char* path, uint32_t code, bool finalNewline = true);
