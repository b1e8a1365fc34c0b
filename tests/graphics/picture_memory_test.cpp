// Pictures whose headers claim more than their files hold, and pictures whose memory
// cannot be had: both take the decode-error course, and the first costs next to
// nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "allocation_watch.h"
#include "graphics/image_load.h"
#include "graphics/surface.h"
#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"

namespace {

using quon_test::AllocationWatch;

// One mebibyte, 1,048,576 bytes.
constexpr size_t kMegabyte = size_t{1} << 20;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string BigEndian32(uint32_t value) {
  std::string out;
  // The most significant byte comes first, as PNG stores numbers: 13 gives 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
  return out;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  // The length counts only the data, while the CRC-32 covers type and data, following the PNG
  // chunk layout.
  return BigEndian32(static_cast<uint32_t>(data.size())) + body +
         BigEndian32(static_cast<uint32_t>(crc32(0, Bytes(body), static_cast<uInt>(body.size()))));
}

// A side x side RGB picture whose compressed image data is cut after `kept` bytes.
std::string ShortPng(uint32_t side, size_t kept) {
  // Each row is a filter byte plus 3 zero bytes a pixel. Only 4 rows are compressed, far fewer
  // than the side the header gives.
  const std::string row(3 * size_t{side} + 1, '\0');
  std::string rows;
  for (int i = 0; i < 4; ++i) rows += row;
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress(packed.data(), &packedSize, Bytes(rows), static_cast<uLong>(rows.size()));
  // std::min keeps the cut within what compress produced.
  const std::string idat(reinterpret_cast<const char*>(packed.data()), std::min<size_t>(kept, packedSize));
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", BigEndian32(side) + BigEndian32(side) + std::string("\x08\x02\x00\x00\x00", 5)) +
         PngChunk("IDAT", idat) + PngChunk("IEND", "");
}

std::string HugeBmp(uint16_t bitCount, uint32_t compression, std::string pixelData) {
  quon_test::BmpSpec spec;
  spec.width = 16384;
  spec.height = 16384;
  spec.bitCount = bitCount;
  spec.compression = compression;
  if (bitCount <= 8) spec.palette = {0xFFFFFF};
  spec.pixelData = std::move(pixelData);
  return quon_test::WriteBmp(spec);
}

struct File {
  const char* name;
  std::string bytes;
};

// 80, 74 and 84 bytes that claim 16384 x 16384 pixels.
std::vector<File> HugeClaims() {
  std::string runs;
  // In BMP RLE8 each FF 00 pair is a run of 255 pixels of index 0, so 13 pairs cover 3315 of the
  // 268,435,456 pixels claimed.
  for (int i = 0; i < 13; ++i) runs += std::string("\xFF\x00", 2);
  // 26 bytes of pixel data stand against a claim of 16384 x 16384 pixels at 3 bytes each.
  return {{"huge.bmp", HugeBmp(24, 0, std::string(26, '\x7F'))},
          {"huge.png", ShortPng(16384, 17)},
          {"huge_rle.bmp", HugeBmp(8, 1, runs)}};
}

class PictureMemory : public testing::Test {
 protected:
  PictureMemory() {
    // The same resets before and after each test keep archives and retry flags from carrying over
    // between tests.
    ResetArchivesForTest();
    ResetPictureRetryFlagsForTest();
  }
  ~PictureMemory() override {
    ResetArchivesForTest();
    ResetPictureRetryFlagsForTest();
  }

  quon_test::TempDir folder_;
  int boxes_ = 0;

 private:
  // The responder counts only boxes with this caption and answers each with Ignore.
  platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& box) {
    if (box.caption == "File Access Error") ++boxes_;
    return platform::IDIGNORE;
  }};
};

TEST_F(PictureMemory, HeadersClaimingMoreThanTheFileAllocateNothing) {
  for (const File& file : HugeClaims()) {
    {
      AllocationWatch watch;
      classSurface surface;
      EXPECT_FALSE(surface.Decode(Bytes(file.bytes), file.bytes.size())) << file.name;
      // 16384 x 16384 is 268,435,456 pixels, so even one byte each would be far over 16 MiB.
      // Staying under shows the header alone causes no large allocation.
      EXPECT_LT(watch.Bytes(), 16 * kMegabyte) << file.name;
    }
    folder_.Write(file.name, file.bytes);
    boxes_ = 0;
    // Clearing the retry flags gives each file its own chance to raise a box.
    ResetPictureRetryFlagsForTest();
    AllocationWatch watch;
    classSurface surface;
    EXPECT_FALSE(surface.LoadFile(file.name)) << file.name;
    EXPECT_EQ(boxes_, 1) << file.name << ": the decode-error box";
    EXPECT_LT(watch.Bytes(), 16 * kMegabyte) << file.name;
  }
}

TEST_F(PictureMemory, MemoryThatCannotBeHadIsADecodeError) {
  quon_test::BmpSpec bmp;
  bmp.width = 2048;
  bmp.height = 2048;
  bmp.bitCount = 1;
  bmp.palette = {0, 0xFFFFFF};
  bmp.pixelData = std::string(2048 * 2048 / 8, '\x55');
  quon_test::PngSpec png;
  png.width = 2048;
  png.height = 2048;
  png.bitDepth = 1;
  png.colorType = 0;
  png.samples.assign(2048 * 2048, 1);
  const std::string bmpFile = quon_test::WriteBmp(bmp);
  const std::string pngFile = quon_test::WritePng(png);
  const File files[] = {{"bmp", bmpFile},
                        {"png", pngFile},
                        {"qng", quon_test::WriteQng({0, 64, pngFile, "", ""})},
                        {"qng alpha", quon_test::WriteQng({0, 64, quon_test::Bmp24(1, 1, {0}), bmpFile, ""})}};
  for (const File& file : files) {
    // 2048 x 2048 at 1 bit a pixel is 524,288 bytes of file, under the 1 MiB, while the decoded
    // picture holds 4,194,304 pixels.
    AllocationWatch watch(kMegabyte);
    classSurface surface;
    EXPECT_FALSE(surface.Decode(Bytes(file.bytes), file.bytes.size())) << file.name;
  }

  // The file's own bytes cannot be had either.
  folder_.Write("big.bmp", quon_test::Bmp24(1024, 1024, std::vector<uint32_t>(1024 * 1024, 0x123456)));
  // 1024 x 1024 pixels at 3 bytes each make a file of over 3 MiB, more than the 1 MiB the watch is
  // given.
  AllocationWatch watch(kMegabyte);
  classSurface surface;
  EXPECT_FALSE(surface.LoadFile("big.bmp"));
  // The failed read raises the same single box as a failed decode.
  EXPECT_EQ(boxes_, 1);
}

}  // namespace
