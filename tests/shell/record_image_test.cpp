// The bounded reader and the appending writer of stored records.

#include "shell/record_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The writer appends to the vector it is given, so the positions it returns count from the image's
// start: with 72 bytes already there, Zeros(8) lands at 72, Text("ab") at 80 and the word at 83,
// and the expected bytes show the word stored low byte first.
TEST(RecordWriter, PositionsAreTheImagesAndPlaceholdersArePatched) {
  std::vector<uint8_t> image(72, 0xEE);
  RecordWriter out(image);
  const uint32_t record = out.Zeros(8);
  const uint32_t text = out.Text("ab");
  const uint32_t word = out.U32(0x11223344);
  EXPECT_EQ(record, 72u);
  EXPECT_EQ(text, 80u);
  EXPECT_EQ(word, 83u) << "the text with its NUL takes 3 bytes";
  // Writing the text's position 80 into bytes 76..79 of the zeroed record fills a placeholder
  // after the thing it points at has been appended.
  out.PatchU32(record + 4, text);
  EXPECT_FALSE(out.Failed());
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 80, 0, 0, 0, 'a', 'b', 0, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 72, image.end()), expected);
  EXPECT_EQ(image[71], 0xEE) << "what was there before stays";

  // Position() is 87 here, so a four-byte patch at 85 would reach 89.
  out.PatchU32(out.Position() - 2, 0);
  EXPECT_TRUE(out.Failed()) << "a patch past the end";
  // After a failure U32 still returns the current position, 87, but the image does not grow.
  const uint32_t after = out.U32(1);
  EXPECT_EQ(after, 87u);
  EXPECT_EQ(image.size(), 87u) << "nothing more is appended once failed";
}

// Contains takes a 64-bit offset and length, and sums that pass 2^32 or 2^64, such as 0xFFFFFFFF+2
// or UINT64_MAX+1, must be refused rather than wrap to a small end; an empty range at the very
// end, 32+0, is inside, while one at 33 is not.
TEST(RecordReader, NoReadOutsideTheImage) {
  std::vector<uint8_t> image(32, 0);
  PutLe32(image.data() + 28, 0xCAFEF00D);
  const RecordReader reader(image);
  const struct {
    uint64_t offset, length;
    bool inside;
  } ranges[] = {
      {0, 32, true},   {32, 0, true},  {33, 0, false}, {28, 4, true},          {29, 4, false},
      {0xFFFFFFFF, 2, false},          {1, 0xFFFFFFFF, false},                 {UINT64_MAX, 1, false},
      {1, UINT64_MAX, false},
  };
  for (const auto& r : ranges) EXPECT_EQ(reader.Contains(r.offset, r.length), r.inside) << r.offset << "+" << r.length;
  // ContainsArray checks the product of its last two arguments from the offset: 2*16 = 32 fits the
  // 32-byte image, but 3*16 = 48 does not.
  EXPECT_TRUE(reader.ContainsArray(0, 2, 16));
  EXPECT_FALSE(reader.ContainsArray(0, 3, 16));
  EXPECT_FALSE(reader.ContainsArray(0, 0xFFFFFFFF, 0xFFFFFFFF)) << "the product is taken in 64 bits";
  // 0x10000001*16 is 0x100000010, which cut to 32 bits would be 16 and seem to fit.
  EXPECT_FALSE(reader.ContainsArray(16, 0x10000001, 16)) << "a product that wraps in 32 bits";
  EXPECT_EQ(reader.U32(28), 0xCAFEF00Du);
  // U32 gives no value unless all four bytes lie inside: 29+4 = 33 is past the end, and
  // 0xFFFFFFFE+4 must not wrap to 2.
  EXPECT_FALSE(reader.U32(29));
  EXPECT_FALSE(reader.U32(0xFFFFFFFE));
}

// Record reads the record's own size from its first four bytes and copies that many into the
// 16-byte destination: 8 copies 8 and zeroes the rest, and 20 is cut to 16; a size under 4, or one
// reaching past the 24 bytes (4+25 = 29), refuses the record.
TEST(RecordReader, RecordsAreTakenAsFarAsTheirSizeSays) {
  std::vector<uint8_t> image(24, 0xAB);
  const struct {
    const char* what;
    uint32_t storedSize;
    bool taken;
    size_t copied;  // bytes of the copy that come from the image
  } cases[] = {
      {"short: the rest is zero", 8, true, 8},
      {"exact", 16, true, 16},
      {"longer: cut to the copy", 20, true, 16},
      {"below its own size field", 3, false, 0},
      {"past the image", 25, false, 0},
      {"size 0xFFFFFFFF", 0xFFFFFFFF, false, 0},
  };
  for (const auto& c : cases) {
    PutLe32(image.data() + 4, c.storedSize);
    RecordReader reader(image);
    uint8_t copy[16];
    // The 0x55 fill shows which destination bytes the reader zeroed rather than left alone.
    std::fill(std::begin(copy), std::end(copy), 0x55);
    ASSERT_EQ(reader.Record(4, copy), c.taken) << c.what;
    if (!c.taken) continue;
    EXPECT_EQ(GetLe32(copy), c.storedSize) << c.what;
    for (size_t i = 4; i < 16; ++i) EXPECT_EQ(copy[i], i < c.copied ? 0xAB : 0) << c.what << " byte " << i;
  }
  uint8_t copy[16];
  // The size field alone would need bytes up to 22+4 = 26.
  EXPECT_FALSE(RecordReader(image).Record(22, copy)) << "no room for the size field";
}

TEST(RecordReader, TextsNeedTheirNulInsideTheirLength) {
  // Bytes 0, 4 and 7 are NULs, and a text is returned only when a NUL lies within its length: 1+4
  // ends on the NUL at 4, while 1+3 stops short of it. A zero length reads as empty at offset 0
  // but is refused at 5, and 8+4 reaches past the 11 bytes.
  const std::string bytes("\0abc\0de\0fgh", 11);
  const struct {
    uint64_t offset, length;
    std::optional<std::string> text;
  } cases[] = {
      {0, 0, ""},          {1, 4, "abc"},          {1, 7, "abc"},         {5, 3, "de"},
      {1, 3, std::nullopt}, {8, 3, std::nullopt},  {8, 4, std::nullopt},  {5, 0, std::nullopt},
      {0xFFFFFFFF, 2, std::nullopt},                {11, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    RecordReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(reader.Text(c.offset, c.length), c.text) << c.offset << "+" << c.length;
  }
}

// Texts, records and taken bytes together copy no more than the image holds, however
// often they name one region; a read refused for its bounds costs nothing.
TEST(RecordReader, CopiesDrawOnOneBudgetOfTheImageSize) {
  // Traced against the 24-byte budget: the first text spends 8, the refused Take spends nothing,
  // the repeated text spends 8 more, and the record of stored size 8 spends the last 8. The second
  // record, the third text and Take(0, 1) are therefore refused.
  std::vector<uint8_t> image(24, 0);
  const std::string text = "abcdefg";
  std::copy(text.begin(), text.end(), image.begin());
  PutLe32(image.data() + 8, 8);
  RecordReader reader(image);
  EXPECT_EQ(reader.Text(0, 8), text);
  EXPECT_EQ(reader.Take(30, 1), nullptr) << "outside the image";
  EXPECT_EQ(reader.Text(0, 8), text) << "the same region again";
  uint8_t record[8];
  EXPECT_TRUE(reader.Record(8, record));
  EXPECT_FALSE(reader.Record(8, record)) << "the budget is spent";
  EXPECT_EQ(reader.Text(0, 8), std::nullopt);
  EXPECT_EQ(reader.Take(0, 1), nullptr);
  EXPECT_EQ(reader.Text(0, 0), "") << "no text costs nothing";
  EXPECT_TRUE(reader.Contains(0, 24)) << "bounds checks and reads in place cost nothing";
  EXPECT_EQ(reader.U32(8), 8u);

  // A new reader has its own budget, and Take returns a pointer into the image itself. Once the
  // whole image is spent, a zero-length take still succeeds.
  RecordReader fresh(image);
  EXPECT_EQ(fresh.Take(0, 24), image.data()) << "the whole image once";
  EXPECT_EQ(fresh.Take(0, 0), image.data());
  EXPECT_EQ(fresh.Take(0, 1), nullptr);
}

}  // namespace
