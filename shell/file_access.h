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

// "filename:%s\nerrorcode:%x\n\nerrorcomment:%s\n" for the path and the error code; the
// script loader's box has no final "\n".
std::string FileAccessErrorText(const char* path, uint32_t code, bool finalNewline = true);
