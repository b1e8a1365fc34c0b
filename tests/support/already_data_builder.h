#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quon_test {

// Lays out an "Already.dat" image: the 20-byte header, the body bytes in the order they
// were placed, then the index. Count and index offset follow the records unless
// overridden; records may point anywhere, so damaged files are built the same way.
class AlreadyDataBuilder {
 public:
  struct Record {
    uint32_t nameOffset;
    uint32_t nameLength;
    uint32_t dataSize;
    uint32_t dataOffset;
  };

  // Places the name with its zero byte and then the data, as the store writes an
  // entry, and adds its record. Returns the record's index.
  size_t Add(std::string_view name, std::string_view data);
  // Places raw bytes in the body; returns their offset in the file.
  uint32_t Place(std::string_view bytes);
  size_t AddRecord(const Record& record);
  Record& record(size_t index) { return records_[index]; }

  AlreadyDataBuilder& SetCount(uint32_t count);
  AlreadyDataBuilder& SetIndexOffset(uint32_t offset);

  std::string Build() const;

 private:
  std::string body_;
  std::vector<Record> records_;
  std::optional<uint32_t> count_;
  std::optional<uint32_t> indexOffset_;
};

// The four little-endian bytes of the value.
std::string U32(uint32_t value);

}  // namespace quon_test
