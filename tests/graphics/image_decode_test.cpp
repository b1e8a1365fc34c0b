/*
 * Decodes BMP, PNG and the container format into classSurface and compares the results pixel by
 * pixel. Files are built in memory by the writer helpers, and the expected colours and masks are
 * listed top row first, left to right. Damage tests patch one header field of a good file and
 * expect the decode to fail with no image plane. Every truncation of the good files is also
 * decoded, to check that a cut file either fails or leaves planes holding every pixel of the size
 * it reports. The cell-table and container-header tests read the parsed fields directly.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/picture_format.h"
#include "graphics/surface.h"
#include "support/picture_writer.h"
#include "surface_helpers.h"

namespace {

using quon_test::BmpSpec;
using quon_test::CellRecord;
using quon_test::Colours;
using quon_test::Grey;
using quon_test::PackBmpRows;
using quon_test::PngSpec;
using quon_test::PutLe32;
using quon_test::QngSpec;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;
// Read row by row from the top: red, green, blue, then white, black, grey.
const std::vector<uint32_t> kPicture = {kRed, kGreen, kBlue, kWhite, kBlack, Grey(128)};  // 3 x 2
// The palette uses the same colours, so index n decodes to kPicture[n] and the index list {0..5}
// gives kPicture back.
const std::vector<uint32_t> kPalette = kPicture;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool Decode(classSurface& surface, const std::string& file) { return surface.Decode(Bytes(file), file.size()); }

// Reads the mask plane in the same order as Colours, so the two lists line up.
std::vector<uint32_t> MaskColours(const classSurface& surface) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < surface.height; ++y) {
    for (int32_t x = 0; x < surface.width; ++x) out.push_back(quon_test::MaskAt(surface, x, y));
  }
  return out;
}

// A decode either fails or leaves planes that hold every pixel of its size.
void ExpectSound(const std::string& file, const std::string& what) {
  classSurface surface;
  if (!Decode(surface, file)) return;
  if (surface.imagePixels == nullptr) return;
  ASSERT_GT(surface.width, 0) << what;
  ASSERT_GT(surface.height, 0) << what;
  // The sum only makes every pixel of both planes be read; its value is discarded.
  uint32_t sum = 0;
  for (uint32_t pixel : Colours(surface)) sum += pixel;
  if (surface.maskPixels != nullptr) {
    for (uint32_t pixel : MaskColours(surface)) sum += pixel;
  }
  (void)sum;
}

void ExpectEveryTruncationSound(const std::string& file) {
  // Every prefix from 0 bytes up to one byte short of the whole file.
  for (size_t size = 0; size < file.size(); ++size) ExpectSound(file.substr(0, size), std::to_string(size) + " bytes");
}

// Always 3 pixels wide. A negative height tells PackBmpRows to store the rows top-down. masks are
// the bit fields used with compression 3, and infoSize lets the same fields sit inside a larger
// header.
std::string Bmp(int32_t height, uint16_t bitCount, uint32_t compression, std::vector<uint32_t> palette,
                const std::vector<uint32_t>& values, std::vector<uint32_t> masks = {}, uint32_t infoSize = 40) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = height;
  spec.bitCount = bitCount;
  spec.compression = compression;
  spec.palette = std::move(palette);
  spec.masks = std::move(masks);
  spec.infoSize = infoSize;
  spec.pixelData = PackBmpRows(values, 3, bitCount, height < 0);
  return WriteBmp(spec);
}

// The 12-byte core header: 16-bit sides, three-byte colour entries, the full table.
std::string CoreBmp(uint16_t bitCount, std::vector<uint32_t> palette, const std::vector<uint32_t>& values) {
  // A 14-byte file header and the 12-byte core header make 26 bytes. The core header has 16-bit
  // width, height, planes and bit count at 18, 20, 22 and 24.
  std::string bytes(26, '\0');
  bytes.replace(0, 2, "BM");
  PutLe32(bytes, 14, 12);
  quon_test::PutLe16(bytes, 18, 3);
  quon_test::PutLe16(bytes, 20, 2);
  quon_test::PutLe16(bytes, 22, 1);
  quon_test::PutLe16(bytes, 24, bitCount);
  // The core header has no colour count, so the table is padded to the full 2^bitCount entries,
  // for example 256 at 8 bits.
  if (bitCount <= 8) palette.resize(size_t{1} << bitCount, 0);
  for (uint32_t colour : palette) {
    // Each entry is stored as blue, green, red.
    bytes += {static_cast<char>(colour), static_cast<char>(colour >> 8), static_cast<char>(colour >> 16)};
  }
  // The pixel offset and the file size are filled in once the parts before them are known.
  PutLe32(bytes, 10, static_cast<uint32_t>(bytes.size()));
  bytes += PackBmpRows(values, 3, bitCount, false);
  PutLe32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Writers that leave out the padding of the last row stored.
std::string WithoutLastPadding(std::string file, size_t padding) {
  // At 24 bits a 3-pixel row is 9 bytes padded to 12, and at 1 bit it is 1 byte padded to 4, so 3
  // bytes of padding are dropped in both uses.
  file.resize(file.size() - padding);
  return file;
}

std::string Rle(uint16_t bitCount, const std::string& stream) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bitCount = bitCount;
  // Compression 1 is RLE8 and 2 is RLE4; the stream is stored as the pixel data unchanged, with
  // the bottom row decoded first.
  spec.compression = bitCount == 8 ? 1 : 2;
  spec.palette = kPalette;
  spec.pixelData = stream;
  return WriteBmp(spec);
}

TEST(ImageDecodeBmp, DepthsAndCompressions) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<uint32_t> expected;
  };
  // The 16-bit expectations repeat each field's top bits into its low ones. In 0x4210 every 5-bit
  // field is 16 and becomes 132. In 0x8410 the 6-bit green is 32, which becomes 130 (0x82).
  const Case cases[] = {
      {"1 bit", Bmp(2, 1, 0, {kBlack, kWhite}, {1, 0, 1, 0, 1, 0}), {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {"4 bits", Bmp(2, 4, 0, kPalette, {0, 1, 2, 3, 4, 5}), kPicture},
      {"8 bits", Bmp(2, 8, 0, kPalette, {0, 1, 2, 3, 4, 5}), kPicture},
      {"8 bits, index past the table", Bmp(2, 8, 0, kPalette, {0, 1, 2, 3, 4, 200}),
       {kRed, kGreen, kBlue, kWhite, kBlack, kBlack}},
      {"16 bits 5-5-5", Bmp(2, 16, 0, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210}),
       {kRed, kGreen, kBlue, kWhite, kBlack, Grey(132)}},
      {"16 bits 5-6-5 fields", Bmp(2, 16, 3, {}, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x8410}, {0xF800, 0x07E0, 0x1F}),
       {kRed, kGreen, kBlue, kWhite, kBlack, 0x848284}},
      {"16 bits, fields in a 124-byte header",
       Bmp(2, 16, 3, {}, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x8410}, {0xF800, 0x07E0, 0x1F}, 124),
       {kRed, kGreen, kBlue, kWhite, kBlack, 0x848284}},
      {"24 bits", Bmp(2, 24, 0, {}, kPicture), kPicture},
      {"24 bits top-down", Bmp(-2, 24, 0, {}, kPicture), kPicture},
      {"24 bits, last row without padding", WithoutLastPadding(Bmp(2, 24, 0, {}, kPicture), 3), kPicture},
      {"1 bit top-down, last row without padding",
       WithoutLastPadding(Bmp(-2, 1, 0, {kBlack, kWhite}, {1, 0, 1, 0, 1, 0}), 3),
       {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {"core header, 1 bit", CoreBmp(1, {kBlack, kWhite}, {1, 0, 1, 0, 1, 0}),
       {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
      {"core header, 4 bits", CoreBmp(4, kPalette, {0, 1, 2, 3, 4, 5}), kPicture},
      {"core header, 8 bits", CoreBmp(8, kPalette, {0, 1, 2, 3, 4, 5}), kPicture},
      {"core header, 24 bits", CoreBmp(24, {}, kPicture), kPicture},
      {"32 bits", Bmp(2, 32, 0, {}, kPicture), kPicture},
      {"32 bits, swapped fields", Bmp(2, 32, 3, {}, {0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 0, 0x808080},
                                      {0xFF, 0xFF00, 0xFF0000}),
       kPicture},
      {"RLE8", Rle(8, std::string("\x00\x03\x03\x04\x05\x00\x00\x00\x02\x05\x01\x04\x00\x00\x00\x01", 16)),
       {Grey(128), Grey(128), kBlack, kWhite, kBlack, Grey(128)}},
      {"RLE4", Rle(4, std::string("\x03\x34\x00\x00\x00\x03\x01\x20\x00\x00\x00\x01", 12)),
       {kRed, kGreen, kBlue, kWhite, kBlack, kWhite}},
      {"RLE delta", Rle(8, std::string("\x00\x02\x01\x01\x01\x00\x00\x01", 8)),
       {kBlack, kRed, kBlack, kBlack, kBlack, kBlack}},
      {"RLE runs past the row are cut", Rle(8, std::string("\xFF\x02\x00\x00\x01\x00", 6)),
       {kRed, kBlack, kBlack, kBlue, kBlue, kBlue}},
      {"RLE without its end mark", Rle(8, std::string("\x03\x01", 2)), {kBlack, kBlack, kBlack, kGreen, kGreen, kGreen}},
  };
  // Every case must decode as an opaque 3 x 2 picture; the truncation sweep then runs on that same
  // file.
  for (const Case& c : cases) {
    classSurface surface;
    ASSERT_TRUE(Decode(surface, c.file)) << c.what;
    EXPECT_EQ(surface.kind, SurfaceOpaque) << c.what;
    EXPECT_EQ(surface.width, 3) << c.what;
    EXPECT_EQ(surface.height, 2) << c.what;
    EXPECT_EQ(Colours(surface), c.expected) << c.what;
    ExpectEveryTruncationSound(c.file);
  }
}

TEST(ImageDecodeBmp, DamagedFilesFail) {
  // The good file has a 24-byte colour table after the 40-byte header, so pixels start at 78. Each
  // 3-byte row is padded to 4, so the pixels take 8 bytes and end at 86.
  const std::string good = Bmp(2, 8, 0, kPalette, {0, 1, 2, 3, 4, 5});
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    bool word;  // else a 16-bit field
  };
  // Pointing the pixels at 80 leaves 6 of the 8 bytes needed. At depth 24 the rows need 12 bytes
  // each, 24 in all, but only 8 are stored.
  const Case cases[] = {
      {"pixels past the end", 10, 0xFFFFFF00, true},
      {"pixels cut by the end", 10, 14 + 40 + 24 + 2, true},
      {"info size 12 over a long header: height 0", 14, 12, true},
      {"info size 13", 14, 13, true},
      {"info size past the file", 14, 124 + 200, true},
      {"width 0", 18, 0, true},
      {"negative width", 18, static_cast<uint32_t>(-3), true},
      {"huge width", 18, 20000, true},
      {"height 0", 22, 0, true},
      {"most negative height", 22, 0x80000000, true},
      {"huge height", 22, 0x7FFFFFFF, true},
      {"depth 0", 28, 0, false},
      {"depth 3", 28, 3, false},
      {"depth 64", 28, 64, false},
      {"depth 24 with too few pixels", 28, 24, false},
      {"unknown compression", 30, 9, true},
      {"fields at 8 bits", 30, 3, true},
  };
  for (const Case& c : cases) {
    std::string file = good;
    // The bit count at offset 28 is a 16-bit field; the others are 32-bit.
    if (c.word) {
      PutLe32(file, c.offset, c.value);
    } else {
      quon_test::PutLe16(file, c.offset, static_cast<uint16_t>(c.value));
    }
    classSurface surface;
    EXPECT_FALSE(Decode(surface, file)) << c.what;
    EXPECT_EQ(surface.imagePixels, nullptr) << c.what;
  }

  std::string fewColours = good;
  fewColours.resize(14 + 40 + 16);
  PutLe32(fewColours, 46, 0);  // 256 entries wanted, 4 present
  // A fresh surface for each check, so no result carries over from an earlier decode.
  EXPECT_FALSE(Decode(*std::make_unique<classSurface>(), fewColours)) << "colour table past the end";
  EXPECT_FALSE(Decode(*std::make_unique<classSurface>(),
                      Bmp(2, 32, 3, {}, kPicture, {0xF0F, 0xF0, 0xF000})))
      << "fields with gaps";
  EXPECT_FALSE(Decode(*std::make_unique<classSurface>(), CoreBmp(16, {}, kPicture))) << "core header at 16 bits";
  const std::string core8 = CoreBmp(8, kPalette, {0, 1, 2, 3, 4, 5});
  // 626 bytes end inside the 768-byte core colour table.
  EXPECT_FALSE(Decode(*std::make_unique<classSurface>(), core8.substr(0, 26 + 3 * 200)))
      << "core colour table past the end";
  const std::string topDownRle = Rle(8, std::string("\x03\x01\x00\x01", 4));
  std::string flipped = topDownRle;
  // The same RLE stream that decodes bottom-up must fail once the height says top-down.
  PutLe32(flipped, 22, static_cast<uint32_t>(-2));
  EXPECT_FALSE(Decode(*std::make_unique<classSurface>(), flipped)) << "top-down RLE";
}

TEST(ImageDecodeBmp, DecodeChecksTheSizeFirst) {
  classSurface surface;
  // A null buffer and inputs too short for their signature fail, as does an unknown signature.
  EXPECT_FALSE(surface.Decode(nullptr, 10));
  EXPECT_FALSE(surface.Decode(Bytes("B"), 1));
  EXPECT_FALSE(surface.Decode(Bytes("QN"), 2));
  EXPECT_FALSE(surface.Decode(Bytes("\x89PN"), 3));
  EXPECT_FALSE(surface.Decode(Bytes("GIF89a"), 6));
}

TEST(ImageDecodeBmp, EncodeBmpWritesAThumbnail) {
  classSurface surface;
  quon_test::Paint(surface, 3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0xFF1011});
  std::vector<uint8_t> out;
  ASSERT_TRUE(surface.EncodeBmp(out));
  std::string expected(54, '\0');
  expected.replace(0, 2, "BM");
  // 54 header bytes plus two rows of 12 bytes give 78.
  PutLe32(expected, 2, 78);
  PutLe32(expected, 10, 54);
  PutLe32(expected, 14, 40);
  PutLe32(expected, 18, 3);
  PutLe32(expected, 22, 2);
  quon_test::PutLe16(expected, 26, 1);
  quon_test::PutLe16(expected, 28, 24);
  // Each pixel is written blue, green, red; the 9 bytes of a row are padded to 12.
  expected += std::string("\x0C\x0B\x0A\x0F\x0E\x0D\x11\x10\xFF\0\0\0", 12);  // bottom row first
  expected += std::string("\x03\x02\x01\x06\x05\x04\x09\x08\x07\0\0\0", 12);
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);

  classSurface back;
  // The written file decodes back to the same colours.
  ASSERT_TRUE(back.Decode(out.data(), out.size()));
  EXPECT_EQ(Colours(back), Colours(surface));
  EXPECT_FALSE(classSurface().EncodeBmp(out)) << "no image plane";
}

// PNG colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
std::string Png(int colorType, int depth, uint32_t width, uint32_t height, std::vector<uint16_t> samples,
                std::vector<uint32_t> palette = {}, bool interlaced = false) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitDepth = depth;
  spec.colorType = colorType;
  spec.interlaced = interlaced;
  spec.palette = std::move(palette);
  spec.samples = std::move(samples);
  return quon_test::WritePng(spec);
}

std::vector<uint16_t> Widen16(const std::vector<uint16_t>& samples) {
  std::vector<uint16_t> out;
  // Multiplying by 257 copies the byte into both halves, so 255 becomes 65535 and the high byte
  // keeps the 8-bit value.
  for (uint16_t v : samples) out.push_back(static_cast<uint16_t>(v * 257));
  return out;
}

// The alphas are 255, 64 and 0. The mask holds 255 minus alpha, so the expected masks are 0, 191
// (Grey(191)) and 255.
const std::vector<uint16_t> kRgbaSamples = {255, 0, 0, 255, 0, 255, 0, 64, 0, 0, 255, 0};  // 3 x 1

TEST(ImageDecodePng, ColourTypesAndDepths) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> mask;  // empty: no mask plane
  };
  // Grey below 8 bits is scaled to the full range: 2-bit 1 is 85 and 4-bit 5 is 85. A palette
  // index past the table decodes to black.
  const Case cases[] = {
      {"RGBA", Png(6, 8, 3, 1, kRgbaSamples), {kRed, kGreen, kBlue}, {0, Grey(191), kWhite}},
      {"16-bit RGBA", Png(6, 16, 3, 1, Widen16(kRgbaSamples)), {kRed, kGreen, kBlue}, {0, Grey(191), kWhite}},
      {"RGB", Png(2, 8, 3, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255}), {kRed, kGreen, kBlue}, {}},
      {"16-bit RGB", Png(2, 16, 3, 1, Widen16({255, 0, 0, 0, 255, 0, 0, 0, 255})), {kRed, kGreen, kBlue}, {}},
      {"1-bit grey", Png(0, 1, 3, 1, {1, 0, 1}), {kWhite, kBlack, kWhite}, {}},
      {"2-bit grey", Png(0, 2, 4, 1, {0, 1, 2, 3}), {0, Grey(85), Grey(170), Grey(255)}, {}},
      {"4-bit grey", Png(0, 4, 3, 1, {0, 5, 15}), {0, Grey(85), Grey(255)}, {}},
      {"8-bit grey", Png(0, 8, 3, 1, {0, 100, 255}), {0, Grey(100), Grey(255)}, {}},
      {"16-bit grey", Png(0, 16, 3, 1, Widen16({0, 100, 255})), {0, Grey(100), Grey(255)}, {}},
      {"grey with alpha", Png(4, 8, 2, 1, {100, 255, 200, 64}), {Grey(100), Grey(200)}, {0, Grey(191)}},
      {"palette", Png(3, 8, 3, 1, {2, 0, 1}, {kRed, kGreen, kBlue}), {kBlue, kRed, kGreen}, {}},
      {"2-bit palette", Png(3, 2, 4, 1, {3, 2, 1, 0}, {kRed, kGreen, kBlue, kWhite}), {kWhite, kBlue, kGreen, kRed}, {}},
      {"1-bit palette", Png(3, 1, 3, 1, {1, 0, 1}, {kRed, kBlue}), {kBlue, kRed, kBlue}, {}},
      {"palette shorter than the depth", Png(3, 4, 3, 1, {0, 1, 9}, {kRed, kBlue}), {kRed, kBlue, kBlack}, {}},
  };
  for (const Case& c : cases) {
    classSurface surface;
    ASSERT_TRUE(Decode(surface, c.file)) << c.what;
    EXPECT_EQ(Colours(surface), c.colours) << c.what;
    if (c.mask.empty()) {
      EXPECT_EQ(surface.kind, SurfaceOpaque) << c.what;
      EXPECT_EQ(surface.maskPixels, nullptr) << c.what;
    } else {
      EXPECT_EQ(surface.kind, SurfaceMasked) << c.what;
      EXPECT_EQ(MaskColours(surface), c.mask) << c.what;
    }
  }
}

TEST(ImageDecodePng, InterlacedEqualsPlain) {
  std::vector<uint16_t> samples;
  // A fixed seed gives the same samples on every run. The odd 9 x 7 size leaves the interlace
  // passes partly filled.
  srand(3);
  for (int i = 0; i < 9 * 7 * 4; ++i) samples.push_back(static_cast<uint16_t>(rand() % 256));
  classSurface plain, interlaced;
  ASSERT_TRUE(Decode(plain, Png(6, 8, 9, 7, samples)));
  ASSERT_TRUE(Decode(interlaced, Png(6, 8, 9, 7, samples, {}, true)));
  EXPECT_EQ(Colours(interlaced), Colours(plain));
  EXPECT_EQ(MaskColours(interlaced), MaskColours(plain));
}

TEST(ImageDecodePng, DamagedFilesFail) {
  const std::string good = Png(6, 8, 3, 1, kRgbaSamples);
  ExpectEveryTruncationSound(good);
  // 8 bytes hold only the signature and 33 end just after the header chunk; all three cuts must
  // fail.
  for (size_t size : {size_t{8}, size_t{33}, good.size() - 20}) {
    classSurface surface;
    EXPECT_FALSE(Decode(surface, good.substr(0, size))) << size << " bytes";
  }
  struct Case {
    const char* what;
    size_t offset;
    char value;
    bool fixCrc;
  };
  // Each case changes one byte of the header chunk: width at 16 to 19, height at 20 to 23, depth
  // at 24, colour type at 25.
  const Case cases[] = {{"bad signature", 6, 'x', false}, {"bad header CRC", 20, 0x7F, false},
                        {"giant width", 16, 0x7F, true},  {"giant height", 20, 0x01, true},
                        {"depth 3", 24, 3, true},         {"depth 64", 24, 64, true},
                        {"colour type 7", 25, 7, true},   {"width 0", 19, 0, true}};
  for (const Case& c : cases) {
    std::string file = good;
    file[c.offset] = c.value;
    if (c.fixCrc) {
      // The header chunk's CRC covers its type and 13 data bytes, offsets 12 to 28, and is stored
      // big-endian at 29. Rewriting it leaves the changed field as the only fault.
      const uint32_t crc = static_cast<uint32_t>(crc32(0, Bytes(file) + 12, 17));
      for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
    classSurface surface;
    EXPECT_FALSE(Decode(surface, file)) << c.what;
  }
}

std::string Cells(std::initializer_list<bool> zeroes) {
  std::string out;
  int32_t n = 1;
  // Each true gives an all-zero record; each false gives a record with an increasing x, an 8 x 8
  // size and a duration of 100.
  for (bool zero : zeroes) out += zero ? CellRecord(0, 0, 0, 0) : CellRecord(n++, 0, 8, 8, 100);
  return out;
}

TEST(CellTable, GroupsAreCutAtZeroRecords) {
  struct Case {
    const char* what;
    std::string table;
    uint32_t records;
    std::vector<int32_t> first, count;
  };
  // A zero record counts as a record but closes the group; two zeros in a row leave an empty
  // group, and a trailing zero opens none. Records are 32 bytes, so 70 bytes hold two and 31 hold
  // none.
  const Case cases[] = {
      {"A B 0 C", Cells({false, false, true, false}), 4, {0, 3}, {2, 1}},
      {"A B 0 C D E 0", Cells({false, false, true, false, false, false, true}), 7, {0, 3}, {2, 3}},
      {"A 0 0 B: one empty group", Cells({false, true, true, false}), 4, {0, 2, 3}, {1, 0, 1}},
      {"0 A", Cells({true, false}), 2, {0, 1}, {0, 1}},
      {"70 bytes: two records", Cells({false, false}) + "123456", 2, {0}, {2}},
      {"31 bytes: none", std::string(31, '\x01'), 0, {}, {}},
  };
  for (const Case& c : cases) {
    classSurface surface;
    surface.ParseCellTable(Bytes(c.table), c.table.size());
    const CellTable& t = surface.cellTable;
    EXPECT_EQ(t.recordCount, c.records) << c.what;
    EXPECT_EQ(t.records.size(), c.records) << c.what;
    EXPECT_EQ(t.groupCount, static_cast<int32_t>(c.first.size())) << c.what;
    EXPECT_EQ(t.groupFirstRecord, c.first) << c.what;
    EXPECT_EQ(t.groupRecordCount, c.count) << c.what;
  }
  classSurface surface;
  const std::string one = CellRecord(-1, 2, 3, 4, 5, 6, 2);
  surface.ParseCellTable(Bytes(one), one.size());
  const FrameRecord& r = surface.cellTable.records.at(0);
  EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.w, r.h, r.duration, r.mode, r.kind}),
            (std::vector<int32_t>{-1, 2, 3, 4, 5, 6, 2}));
  // Freeing empties both the records and the groups.
  surface.FreeCellTable();
  EXPECT_EQ(surface.cellTable.groupCount, 0);
  EXPECT_TRUE(surface.cellTable.records.empty());
}

std::string Gnp(std::string png) {
  // Replaces the three letters after the first byte of the PNG signature, giving the variant the
  // container accepts for its parts.
  png.replace(1, 3, "GNP");
  return png;
}

// The header's fields at their stored offsets; bytes past the stated header size read as
// zero, and a file shorter than that size has no header.
TEST(ImageDecodeQng, HeaderFields) {
  // The writer lays the parts one after another from the header size: image at 64 with 5 bytes,
  // alpha at 69 with 3, and cells at 72 with 6.
  std::string bytes = quon_test::WriteQng({2, 64, "image", "alp", "cells!"});
  QngHeader header;
  ASSERT_TRUE(ReadQngHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header));
  EXPECT_EQ(kQngHeaderSize, 64u);
  EXPECT_EQ(header.KeyFlag, 2);
  EXPECT_EQ(header.HeaderSize, 64u);
  EXPECT_EQ(header.ImageOffset, 64u);
  EXPECT_EQ(header.ImageSize, 5u);
  EXPECT_EQ(header.AlphaOffset, 69u);
  EXPECT_EQ(header.AlphaSize, 3u);
  EXPECT_EQ(header.CellTableOffset, 72u);
  EXPECT_EQ(header.CellTableSize, 6u);

  // With a stated size of 48, the image fields at 40 and 44 are still read, while the alpha and
  // cell fields from 48 on read as zero.
  quon_test::PutLe32(bytes, 8, 48);
  ASSERT_TRUE(ReadQngHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header));
  EXPECT_EQ(header.ImageSize, 5u);
  EXPECT_EQ(header.AlphaOffset, 0u);
  EXPECT_EQ(header.CellTableSize, 0u);

  // 63 bytes is one short of the 64-byte header.
  const std::string shortFile = quon_test::WriteQng({0, 64, "", "", ""}).substr(0, 63);
  EXPECT_FALSE(ReadQngHeader(reinterpret_cast<const uint8_t*>(shortFile.data()), shortFile.size(), header));
}

TEST(ImageDecodeQng, ContainerParts) {
  const std::string bmp = quon_test::Bmp24(3, 2, {0xFF00FF, 2, 3, 4, 5, 6});
  const std::string alphaBmp = quon_test::Bmp24(2, 1, {0x808080, 0xFFFFFF});
  const std::string png = Png(2, 8, 3, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255});
  struct Case {
    const char* what;
    QngSpec spec;
    bool ok;
    SurfaceKind kind;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> mask;
    int32_t groups;
  };
  // Below 48 the image fields read as zero, so no part is found. Sizes above 64 read only 64. Key
  // flag 2 makes a colour-keyed surface. An alpha part smaller than the image fills its own pixels
  // of the mask and leaves the rest 0. A part of unknown kind leaves the surface empty, but a cut
  // BMP part fails.
  const Case cases[] = {
      {"header size 40 hides the parts", {0, 40, bmp, "", ""}, true, SurfaceEmpty, {}, {}, 0},
      {"header size 0 hides the parts", {2, 0, bmp, "", ""}, true, SurfaceEmpty, {}, {}, 0},
      {"header size 1000 reads 64", {0, 1000, bmp, "", ""}, true, SurfaceOpaque, {0xFF00FF, 2, 3, 4, 5, 6}, {}, 0},
      {"GNP image", {0, 64, Gnp(png), "", ""}, true, SurfaceOpaque, {kRed, kGreen, kBlue}, {}, 0},
      {"key flag 2", {2, 64, bmp, "", ""}, true, SurfaceColorKey, {0xFF00FF, 2, 3, 4, 5, 6}, {}, 0},
      {"only cells", {0, 64, "", "", Cells({false, true, false})}, true, SurfaceEmpty, {}, {}, 2},
      {"alpha without image", {0, 64, "", alphaBmp, ""}, false, SurfaceEmpty, {}, {}, 0},
      {"image, smaller alpha and cells",
       {0, 64, bmp, alphaBmp, Cells({false})},
       true,
       SurfaceMasked,
       {0xFF00FF, 2, 3, 4, 5, 6},
       {Grey(128), kWhite, 0, 0, 0, 0},
       1},
      {"GNP alpha", {0, 64, png, Gnp(Png(0, 8, 3, 1, {0, 64, 255})), ""}, true, SurfaceMasked,
       {kRed, kGreen, kBlue}, {0, Grey(64), kWhite}, 0},
      {"image of another kind is skipped", {0, 64, "GIF89a", "", ""}, true, SurfaceEmpty, {}, {}, 0},
      {"broken image part", {0, 64, bmp.substr(0, 40), "", ""}, false, SurfaceEmpty, {}, {}, 0},
      {"31-byte cell table", {0, 64, "", "", std::string(31, '\x01')}, true, SurfaceEmpty, {}, {}, 0},
  };
  for (const Case& c : cases) {
    classSurface surface;
    const std::string file = quon_test::WriteQng(c.spec);
    EXPECT_EQ(Decode(surface, file), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(surface.kind, c.kind) << c.what;
    EXPECT_EQ(surface.cellTable.groupCount, c.groups) << c.what;
    if (c.colours.empty()) {
      EXPECT_EQ(surface.imagePixels, nullptr) << c.what;
    } else {
      EXPECT_EQ(Colours(surface), c.colours) << c.what;
    }
    if (!c.mask.empty()) {
      EXPECT_EQ(MaskColours(surface), c.mask) << c.what;
    }
    ExpectEveryTruncationSound(file);
  }
}

// Stored games hold containers whose parts are stated longer than the file: a part is
// cut at the end of the file, and what is whole of it decodes. A part that starts at
// or past the end is missing.
TEST(ImageDecodeQng, PartsAgainstTheEndOfTheFile) {
  const std::string bmp = quon_test::Bmp24(1, 1, {1});
  const std::string good = quon_test::WriteQng({0, 64, bmp, "", Cells({false})});
  const std::string withPng = quon_test::WriteQng({0, 64, Png(2, 8, 1, 1, {0, 0, 255}), "", ""});
  struct Case {
    const char* what;
    const std::string& file;
    size_t offset;
    uint32_t value;
    bool ok;
    std::vector<uint32_t> colours;
    int32_t groups;
  };
  // Header fields: image offset and size at 40 and 44, alpha at 48 and 52, cells at 56 and 60.
  const size_t end = good.size();
  // Sizes past the end are cut to the file, so the image and cells still decode; sizing the image
  // over the cells still leaves the cell table readable. An offset at or past the end, including
  // one that wraps, fails.
  const Case cases[] = {
      {"image size past the end", good, 44, 0x7FFFFFFF, true, {1}, 1},
      {"image over the cells to the end", good, 44, static_cast<uint32_t>(end - 64), true, {1}, 1},
      {"PNG image size past the end", withPng, 44, 0xFFFFFFFF, true, {kBlue}, 0},
      {"cell size past the end", good, 60, 0xFFFFFFFF, true, {1}, 1},
      {"image offset past the end", good, 40, 0xFFFFFF00, false, {}, 0},
      {"image offset at the end", good, 40, static_cast<uint32_t>(end), false, {}, 0},
      {"image offset wraps", good, 40, 0xFFFFFFF0, false, {}, 0},
      {"cell offset past the end", good, 56, 10000, false, {}, 0},
      {"alpha offset past the end", good, 48, 0xFFFFFFFF, false, {}, 0},
  };
  for (const Case& c : cases) {
    std::string file = c.file;
    PutLe32(file, c.offset, c.value);
    // Gives the alpha part a nonzero size, so that its offset is the only thing wrong.
    if (c.offset == 48) PutLe32(file, 52, 8);
    classSurface surface;
    EXPECT_EQ(Decode(surface, file), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(Colours(surface), c.colours) << c.what;
    EXPECT_EQ(surface.cellTable.groupCount, c.groups) << c.what;
  }
  classSurface surface;
  // The header sizes the part correctly, but the BMP inside it is 4 bytes short, so the decode
  // fails.
  EXPECT_FALSE(Decode(surface, quon_test::WriteQng({0, 64, bmp.substr(0, bmp.size() - 4), "", ""})))
      << "an image cut by the end of the file";
  // The header size at offset 8 needs 12 bytes.
  EXPECT_FALSE(Decode(surface, good.substr(0, 11))) << "no room for the header size";
  std::string shortHeader = good.substr(0, 30);
  EXPECT_FALSE(Decode(surface, shortHeader)) << "header larger than the file";
}

}  // namespace
