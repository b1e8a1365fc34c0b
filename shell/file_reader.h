#pragma once

// A file opened for shared reading, with an optional size limit and, on request, the
// "ReadFile Access Error" retry box when it cannot be opened.

#include <cstdint>

#include "platform/core/file.h"

class classFileReader {
 public:
  // The largest size OpenUnlimited accepts.
  static constexpr uint64_t kUnlimitedMaxSize = 0x7FFFFFFF;

  classFileReader() = default;
  classFileReader(const classFileReader&) = delete;
  classFileReader& operator=(const classFileReader&) = delete;

  // False at once when already open. A file larger than the limit is refused with
  // ERROR_OUTOFMEMORY. With showBox each failure asks Retry or Cancel.
  bool Open(const char* name, bool showBox);
  // Sets the limit to kUnlimitedMaxSize, then opens.
  bool OpenUnlimited(const char* name, bool showBox);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }

  // 0 = no limit.
  void SetLimit(uint64_t maxSize) { maxSize_ = maxSize; }

  // The number of bytes read; 0 when closed.
  uint32_t Read(void* buffer, uint32_t n) { return file_.Read(buffer, n); }
  bool Seek(int64_t offset, platform::SeekOrigin origin) { return file_.Seek(offset, origin); }
  // 0 when closed, -1 on error.
  int64_t GetSize();

 private:
  bool TryOpen(const char* name);

  platform::File file_;
  uint64_t maxSize_ = 0;
};
