/*
 * Builds archive images in a string whose first 24 bytes are left for a header, which Bytes fills
 * in only when the image is read out. Add appends a name and data and records where they went.
 * WriteIndexAt or AppendIndex writes out every record added so far and sets the header's index
 * fields, so records added later need another index write.
 */
#include "support/archive_builder.h"

namespace quon_test {
namespace {

void PutU32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

void AppendU32(std::string& out, uint32_t value) {
  out.append(4, '\0');
  PutU32(out, out.size() - 4, value);
}

}  // namespace

// The image starts as 24 zero bytes, so the first appended byte lands at offset 24.
ArchiveBuilder::ArchiveBuilder() : headerLead("QNC001" + std::string(10, '\0')), image_(kHeaderBytes, '\0') {}

uint32_t ArchiveBuilder::Append(std::string_view bytes) {
  const auto offset = static_cast<uint32_t>(image_.size());
  image_.append(bytes);
  return offset;
}

size_t ArchiveBuilder::Add(std::string_view name, std::string_view data, uint32_t reserved) {
  Record record;
  record.nameOffset = Append(std::string(name) + '\0');
  record.nameLength = static_cast<uint32_t>(name.size() + 1);
  record.dataOffset = Append(data);
  record.dataSize = static_cast<uint32_t>(data.size());
  record.reserved = reserved;
  return AddRecord(record);
}

size_t ArchiveBuilder::AddRecord(const Record& record) {
  records_.push_back(record);
  return records_.size() - 1;
}

void ArchiveBuilder::WriteIndexAt(uint32_t offset, std::string_view extra) {
  std::string index;
  for (const Record& record : records_) {
    // Five words per record, 20 bytes in all: after Add("ab", "xyz") on a fresh builder this
    // writes 24, 3, 27, 3, 0.
    for (uint32_t field : {record.nameOffset, record.nameLength, record.dataOffset, record.dataSize, record.reserved}) {
      AppendU32(index, field);
    }
  }
  index.append(extra);
  // An index reaching past the end grows the image with zeros; an index inside the image
  // overwrites the bytes already there.
  if (image_.size() < offset + index.size()) image_.resize(offset + index.size(), '\0');
  image_.replace(offset, index.size(), index);
  indexOffset = offset;
  indexSize = static_cast<uint32_t>(index.size());
}

uint32_t ArchiveBuilder::AppendIndex(std::string_view extra) {
  const auto offset = static_cast<uint32_t>(image_.size());
  WriteIndexAt(offset, extra);
  return offset;
}

size_t ArchiveBuilder::AppendAsUpdater(std::string_view name, std::string_view data) {
  const size_t number = Add(name, data);
  AppendIndex();
  return number;
}

std::string ArchiveBuilder::Bytes() const {
  std::string bytes = image_;
  std::string lead = headerLead;
  // A short lead is zero-padded and a long one cut, so it fills exactly bytes 0 to 15.
  lead.resize(16, '\0');
  bytes.replace(0, 16, lead);
  PutU32(bytes, 16, indexOffset);
  PutU32(bytes, 20, indexSize);
  return bytes;
}

}  // namespace quon_test
