#pragma once

// The game's resource archives ("data01.qnc" ...): a 24-byte header whose last two
// little-endian words give the offset and size of an index of 20-byte records (name
// offset, name length, data offset, data size, a word left alone). Each archive's
// index is read on its first lookup, once per run; every read opens the file anew.
//
// Records whose name or data do not lie inside the file are dropped when the index is
// read, so that a damaged archive simply holds fewer entries.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class classFileReader;

// The layout of an archive file (ArchiveFile) as the engine reads it; little-endian.
struct ArchiveHeader {
  static constexpr uint32_t kBytes = 24;
  static constexpr size_t kMagicBytes = 6;
  // "QNC001", not checked by the engine; ten bytes follow that nothing reads.
  uint8_t magic[kMagicBytes] = {};
  uint32_t indexOffset = 0;
  // The record count is indexSize / ArchiveIndexRecord::kBytes; a remainder is ignored.
  uint32_t indexSize = 0;

  static ArchiveHeader From(const uint8_t (&bytes)[kBytes]);
};

struct ArchiveIndexRecord {
  static constexpr uint32_t kBytes = 20;
  uint32_t nameOffset = 0;
  uint32_t nameLength = 0;  // the terminating zero byte included
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  // The last word is not read.

  static ArchiveIndexRecord From(const uint8_t* bytes);
};

struct ArchiveEntry {
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  std::string name;
};

class classArchive {
 public:
  static constexpr size_t kPathBytes = 260;

  // Reads the index of path; an archive that cannot be opened or read has no entries.
  void ReadIndex();
  // 1 when the first entry of that name (ASCII letters folded) was read: a new buffer of
  // size + 1 bytes with a zero byte behind the data. With a null outBuffer it only tells
  // whether the entry exists. 0 when absent or when its data can no longer be read.
  uint8_t ReadFile(const char* name, std::unique_ptr<uint8_t[]>* outBuffer, uint32_t* outSize);
  // The same into a vector sized to the data; an empty entry gives an empty vector.
  uint8_t ReadFileToVector(const char* name, std::vector<uint8_t>& out);
  void Release();

  // Written once, before indexLoaded is set; read-only afterwards.
  std::vector<ArchiveEntry> entries;
  int32_t entryCount = 0;
  char path[kPathBytes] = {};
  std::atomic<uint8_t> indexLoaded{0};

 private:
  void EnsureIndex();
  const ArchiveEntry* Find(const char* name);
  // Opens the archive and moves to the entry's data, which must still lie inside it.
  bool OpenAt(const ArchiveEntry& entry, classFileReader& reader);

  std::mutex indexMutex_;
};

constexpr size_t kArchiveSearchListSize = 10;

// The first call gives the first five archives "data01.qnc" to "data05.qnc".
void SetDefaultArchiveNames();
// Asks each archive in search order until one has the name; 0 when none has it.
uint8_t ArchiveReadFile(const char* name, std::unique_ptr<uint8_t[]>* outBuffer, uint32_t* outSize);
uint8_t ArchiveReadFileToVector(const char* name, std::vector<uint8_t>& out);

// Empties all ten archives and forgets their names, so that the next lookup sets the
// default names and reads every index again. Not for use while lookups run.
void ResetArchivesForTest();

// The ten archives, searched in order.
extern classArchive ArchiveSearchList[kArchiveSearchListSize];
