/*
 * Assembles an "Already.dat" image in memory. Place and Add append to a body whose offsets already
 * count the 20-byte header, while records are kept apart. Build writes header, body, then index,
 * taking count and index offset from the records and body unless they were set.
 */
#include "support/already_data_builder.h"

namespace quon_test {
namespace {

constexpr uint32_t kHeaderSize = 20;

}  // namespace

std::string U32(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

size_t AlreadyDataBuilder::Add(std::string_view name, std::string_view data) {
  const uint32_t nameOffset = Place(std::string(name) + '\0');
  const uint32_t dataOffset = Place(data);
  const auto nameLength = static_cast<uint32_t>(name.size() + 1);
  return AddRecord({nameOffset, nameLength, static_cast<uint32_t>(data.size()), dataOffset});
}

uint32_t AlreadyDataBuilder::Place(std::string_view bytes) {
  // The first placed byte lands at 20, so Add("a", "xy") puts the name at 20 and the data at 22.
  const auto offset = static_cast<uint32_t>(kHeaderSize + body_.size());
  body_ += bytes;
  return offset;
}

size_t AlreadyDataBuilder::AddRecord(const Record& record) {
  records_.push_back(record);
  return records_.size() - 1;
}

AlreadyDataBuilder& AlreadyDataBuilder::SetCount(uint32_t count) {
  count_ = count;
  return *this;
}

AlreadyDataBuilder& AlreadyDataBuilder::SetIndexOffset(uint32_t offset) {
  indexOffset_ = offset;
  return *this;
}

std::string AlreadyDataBuilder::Build() const {
  // Twelve bytes: the eleven letters plus the literal's terminating zero.
  std::string image("QNALREADY01", 12);
  image += U32(count_.value_or(static_cast<uint32_t>(records_.size())));
  image += U32(indexOffset_.value_or(static_cast<uint32_t>(kHeaderSize + body_.size())));
  image += body_;
  for (const Record& record : records_) {
    // Here data size comes before data offset.
    image += U32(record.nameOffset) + U32(record.nameLength) + U32(record.dataSize) + U32(record.dataOffset);
  }
  return image;
}

}  // namespace quon_test
