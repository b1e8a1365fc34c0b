#pragma once

// The store of the read marks and choice history that outlive save games: named byte
// blocks of fixed size, kept in "Already.dat". The store does not know what the bytes
// mean; the script engine asks for a block and writes into it directly.
//
// Threads: GetBlock may run on any thread (the game thread) while Save runs on another
// (the UI thread); the list is only touched under a mutex. Block bytes are written
// without a lock, each whole (std::atomic_ref, relaxed, as Save reads them), so a Save
// that runs meanwhile stores each byte as it was either before or after the write: a
// snapshot we accept, since the next Save stores the rest.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/sync.h"

// The layout of Already.dat, little-endian: the header, then each block's name with its
// zero byte and its bytes, then the index, one record per block written.
struct AlreadyDataHeader {
  static constexpr uint32_t kBytes = 20;
  // Eleven bytes, then a zero byte.
  static constexpr char kMagic[] = "QNALREADY01";
  uint32_t entryCount = 0;
  uint32_t indexOffset = 0;

  // Writes the magic and the fields over kBytes bytes.
  void StoreInto(uint8_t* bytes) const;
  // Null unless bytes (size of them) start with the magic and hold a whole header.
  static std::optional<AlreadyDataHeader> From(const uint8_t* bytes, size_t size);
};

struct AlreadyDataIndexRecord {
  static constexpr uint32_t kBytes = 16;
  uint32_t nameOffset = 0;
  uint32_t nameLength = 0;  // with the zero byte; not used when reading
  uint32_t dataSize = 0;
  uint32_t dataOffset = 0;

  void StoreInto(uint8_t* bytes) const;
  static AlreadyDataIndexRecord From(const uint8_t* bytes);
};

// One block of the store.
struct AlreadyDataEntry {
  std::string name;
  uint32_t size;
  std::unique_ptr<uint8_t[]> data;
};

class AlreadyData {
 public:
  AlreadyData() = default;
  ~AlreadyData() { Clear(); }
  AlreadyData(const AlreadyData&) = delete;
  AlreadyData& operator=(const AlreadyData&) = delete;

  // File access gives up at the first failure, without a box.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // The save folder with its trailing backslash; null or empty for the current folder.
  void SetFolder(const char* folder) { folder_ = folder == nullptr ? "" : folder; }

  // The block of that name (letter case ignored) and size, created zero-filled when
  // there is none. It stays at its address until Clear; a block of another size is
  // another block. name must not be null.
  uint8_t* GetBlock(const char* name, uint32_t size);

  // Fills an empty store from the file; true when the store already held blocks, false
  // when the file is missing, cannot be opened or is no such file. Records that do not
  // fit in the file are skipped.
  bool Load();
  // Writes every block with a name and a non-zero size; true without touching the file
  // when the store is empty. When a Load found a file it could not take in full, that
  // file is first kept as "Already.dat.bak" (once per run).
  bool Save();
  // Frees every block; no block pointer handed out may be used afterwards.
  void Clear();

 private:
  // A block's name with its letters folded as _stricmp folds them, and its size.
  struct Key {
    std::string foldedName;
    uint32_t size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };

  std::string Path() const;
  AlreadyDataEntry* Find(const char* name, uint32_t size);
  AlreadyDataEntry& Append(const char* name, uint32_t size);
  bool ReadFile(const std::string& path, std::string& bytes);
  void TakeRecords(const AlreadyDataHeader& header, const std::string& bytes);
  bool BuildImage(std::string& image);
  bool WriteImage(const std::string& path, const std::string& image);

  bool quiet_ = false;
  std::string folder_;
  // Held while the file is written.
  platform::RecursiveLock lock_;
  // Guards entries_; never held across file access.
  std::mutex listMutex_;
  // Creation order, file order first.
  std::vector<std::unique_ptr<AlreadyDataEntry>> entries_;
  // Every entry by its key; a key names one entry, as a block is created only when
  // none has its key.
  std::unordered_map<Key, AlreadyDataEntry*, KeyHash> index_;
  // Set by a Load that found a file it could not take in full.
  bool keepOldFile_ = false;
};

// The read marks and choice history kept in "Already.dat".
extern AlreadyData theAlreadyData;
