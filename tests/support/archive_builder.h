#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quon_test {

// Builds archive images byte by byte: a 24-byte header ("QNC001", ten reserved bytes,
// index offset, index size) followed by whatever is appended. Names, data and index go
// where they are appended or written; every header and record field can be set to any
// value afterwards, so damaged archives are as easy to make as sound ones.
class ArchiveBuilder {
 public:
  static constexpr uint32_t kHeaderBytes = 24;
  static constexpr uint32_t kRecordBytes = 20;

  struct Record {
    uint32_t nameOffset = 0;
    uint32_t nameLength = 0;  // zero byte included
    uint32_t dataOffset = 0;
    uint32_t dataSize = 0;
    uint32_t reserved = 0;  // the fifth word
  };

  ArchiveBuilder();

  // Appends bytes to the image and returns their offset.
  uint32_t Append(std::string_view bytes);
  // Appends the name with a zero byte, then the data, and adds a record for them.
  // Returns the record's number.
  size_t Add(std::string_view name, std::string_view data, uint32_t reserved = 0);
  // Adds a record as given, pointing wherever it says.
  size_t AddRecord(const Record& record);
  Record& record(size_t number) { return records_[number]; }

  // Writes every record, then the extra bytes, at the offset (the image grows when
  // needed) and points the header at them.
  void WriteIndexAt(uint32_t offset, std::string_view extra = {});
  // The same at the end of the image; returns the index offset.
  uint32_t AppendIndex(std::string_view extra = {});
  // As the updater adds an entry to a finished archive: name and data appended, then a
  // new index with every record, the header rewritten; the old index stays behind.
  size_t AppendAsUpdater(std::string_view name, std::string_view data);

  // The first 16 header bytes (magic and reserved bytes) and the two index fields, to
  // be set at will.
  std::string headerLead;
  uint32_t indexOffset = 0;
  uint32_t indexSize = 0;

  // The image with the header written.
  std::string Bytes() const;

 private:
  std::string image_;
  std::vector<Record> records_;
};

}  // namespace quon_test
