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
