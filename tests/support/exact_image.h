#pragma once

// A copy of a file image in an allocation exactly its size, so that the address
// sanitizer catches any read past its end, and the check that a reader refuses every
// shortened copy of a good image.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "shell/record_image.h"

namespace quon_test {

class ExactImage {
 public:
  // The first size bytes of image.
  ExactImage(const std::vector<uint8_t>& image, size_t size)
      : bytes_(std::make_unique<uint8_t[]>(size)), reader_(bytes_.get(), size) {
    std::memcpy(bytes_.get(), image.data(), size);
  }
  explicit ExactImage(const std::vector<uint8_t>& image) : ExactImage(image, image.size()) {}

  // One reader for the image's one load.
  RecordReader& Reader() { return reader_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  RecordReader reader_;
};

// reads(reader): whether the reader took the image. No image cut short of the good one
// may be taken.
inline void ExpectEveryCutRefused(const std::vector<uint8_t>& good,
                                  const std::function<bool(RecordReader&)>& reads) {
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(reads(ExactImage(good, cut).Reader())) << "cut at " << cut;
  }
}

}  // namespace quon_test
