#pragma once

// Stored records held in memory: little-endian fields at absolute positions of a file
// image. The writer appends to the image and patches placeholders; the reader never
// reads outside the image, whatever the stored offsets, lengths and counts say.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

inline void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

inline void PutF64(uint8_t* at, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline double GetF64(const uint8_t* at) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(at[i]) << (8 * i);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Appends to a file image; positions are offsets in the whole image, as stored offsets
// are. An image that would outgrow 32-bit offsets stops growing and reports Failed.
class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t>& image) : image_(image) {}

  uint32_t Position() const { return static_cast<uint32_t>(image_.size()); }
  bool Failed() const { return failed_; }

  // Appends size bytes (zero when data is null) and returns where they start.
  uint32_t Bytes(const void* data, size_t size) {
    const uint32_t at = Position();
    if (failed_ || image_.size() + size > UINT32_MAX) {
      failed_ = true;
      return at;
    }
    if (data == nullptr) {
      image_.resize(image_.size() + size);
    } else {
      const auto* bytes = static_cast<const uint8_t*>(data);
      image_.insert(image_.end(), bytes, bytes + size);
    }
    return at;
  }
  uint32_t Zeros(size_t size) { return Bytes(nullptr, size); }
  uint32_t U32(uint32_t value) {
    uint8_t bytes[4];
    PutLe32(bytes, value);
    return Bytes(bytes, sizeof bytes);
  }
  // The text and its NUL; the length stored beside it is text.size() + 1.
  uint32_t Text(const std::string& text) { return Bytes(text.c_str(), text.size() + 1); }

  // Overwrites bytes already written (a placeholder record).
  void Patch(uint32_t at, const void* data, size_t size) {
    if (failed_ || at + size > image_.size()) {
      failed_ = true;
      return;
    }
    std::memcpy(image_.data() + at, data, size);
  }
  void PatchU32(uint32_t at, uint32_t value) {
    uint8_t bytes[4];
    PutLe32(bytes, value);
    Patch(at, bytes, sizeof bytes);
  }

 private:
  std::vector<uint8_t>& image_;
  bool failed_ = false;
};

// Bounded reads of a file image. Offsets and lengths come from the file, so every sum is
// taken in 64 bits and checked against the image before a byte is read.
//
// The bytes a reader hands out to be copied (Record, Text, Take) draw on one budget,
// the size of the image: a writer stores each part once, so the copies of a sound image
// never pass it, while entries of a damaged one that share a region are refused before
// their copies multiply what a load allocates. One reader serves one whole load.
class RecordReader {
 public:
  RecordReader(const uint8_t* image, size_t size) : image_(image), size_(size), budget_(size) {}
  explicit RecordReader(const std::vector<uint8_t>& image) : RecordReader(image.data(), image.size()) {}

  size_t Size() const { return size_; }

  bool Contains(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  // count items of itemSize bytes from offset; the product cannot overflow 64 bits
  // for 32-bit counts and sizes.
  bool ContainsArray(uint64_t offset, uint32_t count, uint32_t itemSize) const {
    return Contains(offset, static_cast<uint64_t>(count) * itemSize);
  }

  // The bytes at offset, to read in place; only after Contains(offset, length).
  const uint8_t* At(uint64_t offset) const { return image_ + offset; }

  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Contains(offset, 4)) return std::nullopt;
    return GetLe32(image_ + offset);
  }

  // The length bytes at offset, to be copied out; null when they do not lie inside the
  // image or the budget has less left.
  const uint8_t* Take(uint64_t offset, uint64_t length) {
    if (!Contains(offset, length) || length > budget_) return nullptr;
    budget_ -= length;
    return image_ + offset;
  }

  // A record that starts with its own size field: min(stored size, copy size) bytes copied
  // into the copy, the rest of the copy zero; the whole copy counts against the budget.
  // Nothing when the stored size is below 4, the stored record does not lie inside the
  // image or the budget has less than the copy left.
  template <size_t N>
  bool Record(uint64_t offset, uint8_t (&copy)[N]) {
    const std::optional<uint32_t> stored = U32(offset);
    if (!stored || *stored < 4 || !Contains(offset, *stored) || N > budget_) return false;
    budget_ -= N;
    const size_t taken = *stored < N ? *stored : N;
    std::memcpy(copy, image_ + offset, taken);
    std::memset(copy + taken, 0, N - taken);
    return true;
  }

  // A stored text of length bytes with its NUL inside them; the text ends at the first
  // NUL, and the stored length counts against the budget. Offset and length 0 both give
  // the empty text; anything else outside the image, without a NUL or over the budget
  // gives nothing.
  std::optional<std::string> Text(uint64_t offset, uint64_t length) {
    if (offset == 0 && length == 0) return std::string();
    if (length == 0 || !Contains(offset, length) || std::memchr(image_ + offset, '\0', length) == nullptr) {
      return std::nullopt;
    }
    const auto* start = reinterpret_cast<const char*>(Take(offset, length));
    if (start == nullptr) return std::nullopt;
    return std::string(start);
  }

 private:
  const uint8_t* image_;
  size_t size_;
  uint64_t budget_;
};
