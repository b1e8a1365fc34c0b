/*
 * Opens a file for shared reading through TryOpen, which measures the open file and closes it
 * again when it is larger than the limit. Open repeats TryOpen for as long as showBox is set and
 * the player picks Retry.
 */
#include "shell/file_reader.h"

#include <cstdio>

#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"

namespace {

constexpr size_t kBoxTextBytes = 1024;

// Retry or Cancel; true for Retry.
bool AskRetry(const char* name, uint32_t code) {
  char text[kBoxTextBytes];
  // Here the error code is printed in decimal, unlike the hex of FileAccessErrorText.
  std::snprintf(text, sizeof text, "filename:%s\nerrorcode:%d\n\nerrorcomment:%s\n", name, static_cast<int>(code),
                platform::ErrorText(code));
  return platform::MessageBox(nullptr, text, "ReadFile Access Error",
                              platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION) == platform::IDRETRY;
}

}  // namespace

bool classFileReader::TryOpen(const char* name) {
  file_ = platform::File::OpenRead(name, platform::ShareMode::Shared);
  // A limit of 0 skips the size check.
  if (!file_.IsOpen() || maxSize_ == 0) return file_.IsOpen();
  const int64_t size = file_.Size();
  if (size < 0 || static_cast<uint64_t>(size) > maxSize_) {
    // When Size itself fails, its own last error is kept. Only a file that is too large reports
    // ERROR_OUTOFMEMORY.
    if (size >= 0) platform::SetLastError(platform::ERROR_OUTOFMEMORY);
    file_.Close();
  }
  return file_.IsOpen();
}

bool classFileReader::Open(const char* name, bool showBox) {
  if (IsOpen()) return false;
  if (name == nullptr) {
    platform::SetLastError(platform::ERROR_INVALID_PARAMETER);
    return false;
  }
  // The loop has no body. Each failure's last error is read before the box is shown.
  while (!TryOpen(name) && showBox && AskRetry(name, platform::GetLastError())) {
  }
  return IsOpen();
}

bool classFileReader::OpenUnlimited(const char* name, bool showBox) {
  // The limit stays set after this call, so later Opens on this reader use it too.
  SetLimit(kUnlimitedMaxSize);
  return Open(name, showBox);
}

int64_t classFileReader::GetSize() { return IsOpen() ? file_.Size() : 0; }
