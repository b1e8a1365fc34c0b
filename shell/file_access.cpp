/*
 * Runs a file operation in rounds of up to ten tries. After a round fails, the last error is
 * turned into a box whose buttons depend on the mode, and the player's answer decides whether
 * another round starts. Abort ends the process where it stands. A quiet caller stops after its
 * first failure, with no box. CopyToBackup and RemoveAbandonedWrites are small steps around the
 * same stored files.
 */
#include "shell/file_access.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kTriesPerRound = 10;
constexpr uint32_t kRetryDelayMs = 100;

// One round of tries; false when every try failed (or the first, when quiet).
bool TryRound(bool quiet, const std::function<bool()>& attempt) {
  for (int tryNumber = 1; tryNumber <= kTriesPerRound; ++tryNumber) {
    if (attempt()) return true;
    // Quiet callers return here, so only callers that show the box ever pause between tries.
    if (quiet) return false;
    // No pause follows the tenth try, so a failed round goes straight on to the box.
    if (tryNumber < kTriesPerRound) platform::Sleep(kRetryDelayMs);
  }
  return false;
}

}  // namespace

bool CopyToBackup(const std::string& path, const std::string& backup) {
  // The last error is read only when the copy failed, because || stops at a successful copy.
  return platform::CopyFile(path.c_str(), backup.c_str(), false) ||
         platform::GetLastError() == platform::ERROR_FILE_NOT_FOUND;
}

void RemoveAbandonedWrites(const char* saveFolder) {
  platform::RemoveAbandonedReplaceFiles(".");
  if (saveFolder != nullptr && saveFolder[0] != '\0') platform::RemoveAbandonedReplaceFiles(saveFolder);
}

std::string FileAccessErrorText(const char* path, uint32_t code, bool finalNewline) {
  std::string text = "filename:";
  text += path;
  char number[16];
  // The code is shown in hex: 32 gives "20".
  std::snprintf(number, sizeof number, "%x", code);
  text += "\nerrorcode:";
  text += number;
  text += "\n\nerrorcomment:";
  text += platform::ErrorText(code);
  if (finalNewline) text += "\n";
  return text;
}

bool RetryFileAccess(const char* path, FileAccessMode mode, bool quiet, const std::function<bool()>& attempt) {
  const uint32_t buttons = mode == FileAccessMode::Read ? platform::MB_ABORTRETRYIGNORE : platform::MB_RETRYCANCEL;
  for (;;) {
    if (TryRound(quiet, attempt)) return true;
    if (quiet) return false;
    // The error is read before MessageBox runs, since the box's own calls could replace it.
    const std::string text = FileAccessErrorText(path, platform::GetLastError());
    const int answer =
        platform::MessageBox(nullptr, text.c_str(), "File Access Error", buttons | platform::MB_ICONEXCLAMATION);
    // std::_Exit skips the destructors of the global objects and the atexit handlers.
    if (answer == platform::IDABORT) std::_Exit(EXIT_FAILURE);
    // Ignore, Cancel or closing the box all give up with false.
    if (answer != platform::IDRETRY) return false;
  }
}
