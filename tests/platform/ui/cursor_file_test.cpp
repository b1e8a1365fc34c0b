/*
 * Checks that ReadCursorFile turns the bytes of a static cursor file or an animated RIFF ACON file
 * into a CursorFile of frames and steps. Each frame has a size, a hotspot and 32-bit pixels with
 * alpha in the top byte; each step has a frame index and a length in jiffies. It also checks that
 * CursorStepAt and CursorStepEndMs map elapsed milliseconds onto those steps. Inputs are built
 * with the quon_test writers and read through Read. Damaged inputs come from patching one
 * little-endian word of a file that reads, or from cutting it short, and each must give no cursor.
 */
#include "platform/ui/cursor_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cursor_writer.h"
#include "support/picture_writer.h"

namespace platform {
namespace {

using quon_test::AniSpec;
using quon_test::CursorImageSpec;

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00000000;

// Passes the string's bytes and length unchanged to ReadCursorFile, so tests can build whole files
// as std::string.
std::optional<CursorFile> Read(const std::string& bytes) {
  return ReadCursorFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A picture with different corners, so that flipped or mirrored rows show.
std::vector<uint32_t> Corners(int width, int height, uint32_t background, uint32_t topLeft, uint32_t bottomRight) {
  // The count is widened to size_t before multiplying, so the product is not done in int. For a
  // 1x1 picture, front and back are one pixel, so bottomRight overwrites topLeft.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, background);
  pixels.front() = topLeft;
  pixels.back() = bottomRight;
  return pixels;
}

// A picture of one colour with a mark at the top left, for the size picks.
CursorImageSpec Plain(int side, uint32_t colour) {
  CursorImageSpec image;
  image.width = side;
  image.height = side;
  image.bitCount = 32;
  // Only pixel 0 is white, so pixels[1] (or pixels[5] on a 4x4) holds the picture's own colour and
  // tells which picture the reader took.
  image.pixels = Corners(side, side, colour, kOpaqueWhite, colour);
  return image;
}

std::string PlainCursor(int side, uint32_t colour) { return quon_test::WriteCur({Plain(side, colour)}); }

TEST(CursorFileTest, MonochromeCursorKeepsItsMaskAndHotspot) {
  CursorImageSpec image;
  image.bitCount = 1;
  image.hotX = 3;
  image.hotY = 5;
  image.palette = {0x000000, 0xFFFFFF};
  image.pixels.assign(32 * 32, 0);
  // A mask of 1 is see-through everywhere until cleared below. With index 0 it reads as clear;
  // with index 1 it is the inverting case.
  image.mask.assign(32 * 32, 1);
  // Row 0: black, white; row 31 (last): see-through, inverted.
  image.mask[0] = 0;
  image.pixels[1] = 1;
  image.mask[1] = 0;
  image.pixels[32 * 32 - 1] = 1;
  const std::optional<CursorFile> cursor = Read(quon_test::WriteCur({image}));
  ASSERT_TRUE(cursor);
  ASSERT_EQ(cursor->frames.size(), 1u);
  ASSERT_EQ(cursor->steps.size(), 1u);
  const CursorFrame& frame = cursor->frames[0];
  EXPECT_EQ(frame.width, 32);
  EXPECT_EQ(frame.height, 32);
  EXPECT_EQ(frame.hotX, 3);
  EXPECT_EQ(frame.hotY, 5);
  ASSERT_EQ(frame.pixels.size(), 32u * 32u);
  // Where the mask is 0, the palette colour comes through opaque: index 0 black, index 1 white.
  EXPECT_EQ(frame.pixels[0], kOpaqueBlack);
  EXPECT_EQ(frame.pixels[1], kOpaqueWhite);
  // Pixel 2 kept mask 1 with index 0, so every channel is zero.
  EXPECT_EQ(frame.pixels[2], kClear);
  // Where the screen would be inverted a colour cursor shows black.
  EXPECT_EQ(frame.pixels[32 * 32 - 1], kOpaqueBlack);
}

// The same 8x2 picture (red top left, blue bottom right on green, one see-through
// pixel) at every depth the reader takes.
TEST(CursorFileTest, EveryDepthGivesTheSamePixels) {
  constexpr int kWidth = 8;
  constexpr int kHeight = 2;
  // The see-through pixel is black where the mask shapes it, as the files store them.
  const std::vector<uint32_t> palette{0x00FF00, 0xFF0000, 0x0000FF, 0x000000};
  // Index 0 is the green background, 1 the red top left, 2 the blue bottom right; pixel 3 takes
  // index 3, the stored black.
  std::vector<uint32_t> indices = Corners(kWidth, kHeight, 0, 1, 2);
  indices[3] = 3;
  std::vector<uint32_t> colours = Corners(kWidth, kHeight, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF);
  colours[3] = kOpaqueBlack;
  std::vector<uint8_t> mask(kWidth * kHeight, 0);
  mask[3] = 1;
  std::vector<uint32_t> expected = colours;
  expected[3] = kClear;
  std::vector<uint32_t> expectedWithAlpha = colours;
  // When alpha marks the pixel, its stored colour bits 0x123456 survive and only the alpha is 0;
  // the reader does not blacken them.
  expectedWithAlpha[3] = 0x00123456;

  struct Case {
    const char* name;
    uint16_t bitCount;
    bool indexed;
    bool alpha;  // the see-through pixel by its alpha rather than the mask
  };
  const Case cases[] = {
      {"4-bit", 4, true, false}, {"8-bit", 8, true, false}, {"24-bit", 24, false, false},
      {"32-bit with alpha", 32, false, true}, {"32-bit without alpha", 32, false, false}, {"PNG", 0, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CursorImageSpec image;
    image.width = kWidth;
    image.height = kHeight;
    image.bitCount = test.bitCount;
    if (test.indexed) image.palette = palette;
    image.pixels = test.indexed ? indices : colours;
    if (!test.indexed && !test.alpha) {
      // Clearing the top byte leaves no alpha in the stored pixels. For 32-bit this is an all-zero
      // alpha channel, which must read as opaque with the mask deciding the see-through pixel, as
      // expected shows.
      for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
    }
    if (test.alpha) {
      // Alpha cases get no mask, so only this alpha of 0 can make the pixel see-through.
      image.pixels[3] = 0x00123456;
    } else {
      image.mask = mask;
    }
    const std::optional<CursorFile> cursor = Read(quon_test::WriteCur({image}));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->frames[0].pixels, test.alpha ? expectedWithAlpha : expected);
  }
}

TEST(CursorFileTest, PartialAlphaIsKept) {
  // Pixel 5 is row 1, column 1 of the 4x4, clear of the white mark. Alpha 0x80 must come through
  // unchanged both from a 32-bit bitmap and from PNG (bitCount 0).
  CursorImageSpec image = Plain(4, 0x80FF0000);
  for (const uint16_t bitCount : {uint16_t{32}, uint16_t{0}}) {
    image.bitCount = bitCount;
    const std::optional<CursorFile> cursor = Read(quon_test::WriteCur({image}));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->frames[0].pixels[5], 0x80FF0000u) << bitCount;
  }
}

TEST(CursorFileTest, ThePictureNearest32x32IsTaken) {
  struct Case {
    std::vector<int> sides;
    int taken;
  };
  // Each picture's colour carries its side in the low byte, read back from pixels[1]. 64 and 48
  // give 48 (16 away against 32). 48 and 16 tie at 16 away and give 48. A lone 256 is taken
  // however far it is from 32.
  const Case cases[] = {{{16, 32}, 32}, {{32, 16}, 32}, {{64, 48}, 48}, {{16, 64}, 16}, {{48, 16}, 48}, {{256}, 256}};
  for (const Case& test : cases) {
    std::vector<CursorImageSpec> images;
    for (const int side : test.sides) images.push_back(Plain(side, 0xFF000000u | static_cast<uint32_t>(side)));
    const std::optional<CursorFile> cursor = Read(quon_test::WriteCur(images));
    ASSERT_TRUE(cursor) << test.taken;
    EXPECT_EQ(cursor->frames[0].width, test.taken);
    EXPECT_EQ(cursor->frames[0].pixels[1], 0xFF000000u | static_cast<uint32_t>(test.taken));
  }
}

TEST(CursorFileTest, HotspotIsHeldInsideThePicture) {
  CursorImageSpec image = Plain(16, kOpaqueBlack);
  // Both lie outside the 16x16 picture (16 is one past the last row) and must come back as 15, the
  // last column and row.
  image.hotX = 40;
  image.hotY = 16;
  const std::optional<CursorFile> cursor = Read(quon_test::WriteCur({image}));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->frames[0].hotX, 15);
  EXPECT_EQ(cursor->frames[0].hotY, 15);
}

// Three frames of 4x4, told apart by their colour, hotspots (1, 2) (2, 3) (3, 0).
AniSpec ThreeFrames() {
  AniSpec spec;
  for (int i = 0; i < 3; ++i) {
    // Frame i gets colour low byte i+1 and hotspot (i+1, (i+2) mod 4), so both the frames and
    // their order can be checked after reading.
    CursorImageSpec image = Plain(4, 0xFF000000u | static_cast<uint32_t>(i + 1));
    image.hotX = static_cast<uint16_t>(i + 1);
    image.hotY = static_cast<uint16_t>((i + 2) % 4);
    spec.frames.push_back(quon_test::WriteCur({image}));
  }
  return spec;
}

// Flattens the steps to (frame, jiffies) pairs so a whole case compares in one EXPECT_EQ.
std::vector<std::pair<size_t, uint32_t>> StepsOf(const CursorFile& cursor) {
  std::vector<std::pair<size_t, uint32_t>> steps;
  for (const CursorStep& step : cursor.steps) steps.emplace_back(step.frame, step.jiffies);
  return steps;
}

TEST(CursorFileTest, AnimatedCursorGivesFramesAndSteps) {
  struct Case {
    const char* name;
    uint32_t displayRate;
    std::vector<uint32_t> rates;
    std::vector<uint32_t> sequence;
    std::vector<std::pair<size_t, uint32_t>> steps;
  };
  // Rates are indexed by step, not by frame: with sequence 2,0,2,1 and rates 1..4, frame 2 lasts 1
  // jiffy and then 3. A rate of 0, whether per step or in the header, becomes 1 jiffy. Without a
  // sequence, the steps run the frames in order.
  const Case cases[] = {
      {"frames in order at the header's rate", 10, {}, {}, {{0, 10}, {1, 10}, {2, 10}}},
      {"a rate per step", 10, {5, 0, 7}, {}, {{0, 5}, {1, 1}, {2, 7}}},
      {"a sequence", 4, {}, {2, 0, 2, 1}, {{2, 4}, {0, 4}, {2, 4}, {1, 4}}},
      {"a sequence with rates", 4, {1, 2, 3, 4}, {2, 0, 2, 1}, {{2, 1}, {0, 2}, {2, 3}, {1, 4}}},
      {"rate 0 is one jiffy", 0, {}, {}, {{0, 1}, {1, 1}, {2, 1}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AniSpec spec = ThreeFrames();
    spec.displayRate = test.displayRate;
    spec.rates = test.rates;
    spec.sequence = test.sequence;
    const std::optional<CursorFile> cursor = Read(quon_test::WriteAni(spec));
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(cursor->frames[i].pixels[1], 0xFF000000u | (i + 1));
      EXPECT_EQ(cursor->frames[i].hotX, static_cast<int>(i + 1));
      EXPECT_EQ(cursor->frames[i].hotY, static_cast<int>((i + 2) % 4));
    }
    EXPECT_EQ(StepsOf(*cursor), test.steps);
  }
}

TEST(CursorFileTest, StepsFollowTheirTimes) {
  CursorFile cursor;
  cursor.frames.resize(2);
  cursor.steps = {{1, 6}, {0, 3}};  // 100 ms, then 50 ms
  // The two steps make a repeating 150 ms cycle. 250 ms is 100 into the second cycle, so step 1;
  // 300 starts the third cycle at step 0. For 1000: 1000 mod 150 = 100, step 1, which ends at 1000
  // - 100 + 150 = 1050.
  const std::pair<uint64_t, size_t> stepAt[] = {{0, 0}, {99, 0}, {100, 1}, {149, 1}, {150, 0}, {250, 1}, {300, 0}};
  for (const auto& [ms, step] : stepAt) EXPECT_EQ(CursorStepAt(cursor, ms), step) << ms;
  const std::pair<uint64_t, uint64_t> endAt[] = {{0, 100}, {99, 100}, {100, 150}, {150, 250}, {1000, 1050}};
  for (const auto& [ms, end] : endAt) EXPECT_EQ(CursorStepEndMs(cursor, ms), end) << ms;
  // A jiffy is 16 2/3 ms: the third step of 1 jiffy each starts at 34 ms, not 32.
  cursor.steps = {{0, 1}, {1, 1}, {0, 1}};
  EXPECT_EQ(CursorStepAt(cursor, 33), 1u);
  EXPECT_EQ(CursorStepAt(cursor, 34), 2u);
  // Step 1 runs from 16 2/3 ms, so 17 lies inside it and its end is the third step's start.
  EXPECT_EQ(CursorStepEndMs(cursor, 17), 34u);
}

// Overwrites one little-endian word in a copy of the file, leaving the caller's bytes as they
// were.
std::string Patched32(std::string bytes, size_t offset, uint32_t value) {
  quon_test::PutLe32(bytes, offset, value);
  return bytes;
}

std::string Patched16(std::string bytes, size_t offset, uint16_t value) {
  quon_test::PutLe16(bytes, offset, value);
  return bytes;
}

// Wraps the chunks in a RIFF form of type ACON, the outer shape of an animated cursor.
std::string AniOf(const std::vector<std::string>& chunks) { return quon_test::RiffList("RIFF", "ACON", chunks); }

// Puts each cursor file in an icon chunk inside a LIST of type fram, the frame list an ACON form
// holds.
std::string Frames(const std::vector<std::string>& icons) {
  std::vector<std::string> chunks;
  for (const std::string& icon : icons) chunks.push_back(quon_test::RiffChunk("icon", icon));
  return quon_test::RiffList("LIST", "fram", chunks);
}

TEST(CursorFileTest, DamagedFilesGiveNoCursor) {
  using quon_test::AniHeader;
  using quon_test::CursorEntryOffset;
  using quon_test::Le32Words;
  using quon_test::RiffChunk;
  // A 2x2 one-picture cursor. The patches below use the icon header (type at 2, count at 4) and
  // the bitmap header at the picture's start: size, width +4, height +8, bit count +14,
  // compression +16, colours used +32.
  const std::string cur = PlainCursor(2, kOpaqueBlack);
  const size_t entry = CursorEntryOffset(0);
  const size_t image = CursorEntryOffset(1);  // the picture follows the one-entry table
  CursorImageSpec indexed = Plain(2, 0);
  indexed.bitCount = 8;
  indexed.palette = {0x000000, 0xFFFFFF};
  // Index 5 lies beyond the two-entry palette. This file is the index-past-the-palette case, and
  // it reads once pixel 3 becomes 1 at the end.
  indexed.pixels = {0, 1, 1, 5};
  const std::string oneFrame = Frames({cur});
  const std::string header = RiffChunk("anih", AniHeader(1, 1, 1, 1));
  std::string tooManyFrames;
  {
    // One more frame than kMaxCursorFrames, each a 1x1 cursor, under a header whose frame and step
    // counts match them.
    std::vector<std::string> icons(kMaxCursorFrames + 1, PlainCursor(1, kOpaqueBlack));
    tooManyFrames = AniOf({RiffChunk("anih", AniHeader(kMaxCursorFrames + 1, kMaxCursorFrames + 1, 1, 1)),
                           Frames(icons)});
  }
  // The stored height covers the colour rows and the mask together. So 3 is refused as odd, and
  // 514 means 257 rows, over the same 256 limit that width 257 breaks. A negative height, meaning
  // top-down rows, is refused too.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"icon type 3", Patched16(cur, 2, 3)},
      {"no pictures", Patched16(cur, 4, 0)},
      {"table past the end", Patched16(cur, 4, 0xFFFF)},
      {"picture offset past the end", Patched32(cur, entry + quon_test::kCursorEntryOffset, 0xFFFFFFF0)},
      {"picture size past the end", Patched32(cur, entry + quon_test::kCursorEntryBytes, 0xFFFFFFF0)},
      {"offset and size wrap in 32 bits",
       Patched32(Patched32(cur, entry + quon_test::kCursorEntryOffset, 0xFFFFFF00), entry + quon_test::kCursorEntryBytes,
                 0x200)},
      {"header size past the picture", Patched32(cur, image, 0x10000)},
      {"header size below 40", Patched32(cur, image, 12)},
      {"width 0", Patched32(cur, image + 4, 0)},
      {"width 257", Patched32(cur, image + 4, 257)},
      {"negative width", Patched32(cur, image + 4, 0xFFFFFFFE)},
      {"height 0", Patched32(cur, image + 8, 0)},
      {"odd height", Patched32(cur, image + 8, 3)},
      {"height 2x257", Patched32(cur, image + 8, 514)},
      {"top-down", Patched32(cur, image + 8, 0xFFFFFFFC)},
      {"16 bits", Patched16(cur, image + 14, 16)},
      {"2 bits", Patched16(cur, image + 14, 2)},
      {"compressed", Patched32(cur, image + 16, 3)},
      {"mask cut off", cur.substr(0, cur.size() - 1)},
      {"palette over its depth", Patched32(quon_test::WriteCur({indexed}), image + 32, 257)},
      {"palette past the picture", Patched32(quon_test::WriteCur({indexed}), image + 32, 255)},
      {"index past the palette", quon_test::WriteCur({indexed})},
      {"PNG cut off", [&] {
         CursorImageSpec spec = Plain(4, kOpaqueBlack);
         spec.bitCount = 0;
         const std::string png = quon_test::WriteCur({spec});
         // The entry's byte count is cut so the picture ends 20 bytes before the file does,
         // leaving the PNG data incomplete.
         return Patched32(png, entry + quon_test::kCursorEntryBytes, static_cast<uint32_t>(png.size() - image - 20));
       }()},
      {"PNG over 256", [] {
         // A PNG picture is held to the same 256 limit on its side as a bitmap.
         CursorImageSpec spec = Plain(257, kOpaqueBlack);
         spec.bitCount = 0;
         return quon_test::WriteCur({spec});
       }()},
      {"form size past the end", Patched32(AniOf({header, oneFrame}), 4, 0x7FFFFFFF)},
      {"form size below its type", Patched32(AniOf({header, oneFrame}), 4, 2)},
      {"not ACON", Patched32(AniOf({header, oneFrame}), 8, 0x45564157)},
      {"chunk past the form", AniOf({header, RiffChunk("LIST", "fram", 0x1000)})},
      {"chunk header cut", AniOf({header, oneFrame, "rat"})},
      {"no anih", AniOf({oneFrame})},
      {"anih short", AniOf({RiffChunk("anih", AniHeader(1, 1, 1, 1).substr(0, 32)), oneFrame})},
      {"two anih", AniOf({header, header, oneFrame})},
      {"no frames", AniOf({header})},
      {"two frame lists", AniOf({header, oneFrame, oneFrame})},
      {"frame count over the icons", AniOf({RiffChunk("anih", AniHeader(2, 2, 1, 1)), oneFrame})},
      {"frame count 0", AniOf({RiffChunk("anih", AniHeader(0, 0, 1, 1)), Frames({})})},
      {"damaged icon", AniOf({header, Frames({Patched16(cur, 4, 0)})})},
      {"sequence entry past the frames",
       AniOf({RiffChunk("anih", AniHeader(1, 2, 1, 3)), RiffChunk("seq ", Le32Words({0, 1})), oneFrame})},
      {"sequence shorter than the steps",
       AniOf({RiffChunk("anih", AniHeader(1, 3, 1, 3)), RiffChunk("seq ", Le32Words({0, 0})), oneFrame})},
      {"sequence of 0 steps", AniOf({RiffChunk("anih", AniHeader(1, 0, 1, 3)), RiffChunk("seq ", ""), oneFrame})},
      {"rates shorter than the steps",
       AniOf({RiffChunk("anih", AniHeader(2, 2, 1, 1)), RiffChunk("rate", Le32Words({3})), Frames({cur, cur})})},
      {"steps over 1024",
       AniOf({RiffChunk("anih", AniHeader(1, 1025, 1, 3)), RiffChunk("seq ", Le32Words(std::vector<uint32_t>(1025, 0))),
              oneFrame})},
      {"frames over 1024", tooManyFrames},
      {"nested ACON list", AniOf({header, oneFrame, quon_test::RiffList("LIST", "ACON", {header, oneFrame})})},
      {"nested RIFF", AniOf({header, oneFrame, quon_test::RiffList("RIFF", "ACON", {header, oneFrame})})},
      {"nested ACON as an icon", AniOf({header, Frames({AniOf({header, oneFrame})})})},
  };
  // Every case must fail; the streamed name tells which one read.
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(Read(bytes)) << name;

  // Each of them damages a file that reads: the same files undamaged.
  EXPECT_TRUE(Read(cur));
  // The header and one-frame list that the ANI cases damage read when put together plainly.
  EXPECT_TRUE(Read(AniOf({header, oneFrame})));
  indexed.pixels[3] = 1;
  EXPECT_TRUE(Read(quon_test::WriteCur({indexed})));
}

TEST(CursorFileTest, EveryCutOfAFileGivesNoCursor) {
  CursorImageSpec png = Plain(4, kOpaqueBlack);
  png.bitCount = 0;
  AniSpec ani = ThreeFrames();
  ani.rates = {1, 2, 3};
  const std::string files[] = {PlainCursor(3, kOpaqueBlack), quon_test::WriteCur({png}), quon_test::WriteAni(ani)};
  for (const std::string& file : files) {
    ASSERT_TRUE(Read(file));
    // Every proper prefix, down to the empty string, must fail. So no read may go past the given
    // size or accept a partial picture, chunk or step table.
    for (size_t size = 0; size < file.size(); ++size) EXPECT_FALSE(Read(file.substr(0, size))) << size;
  }
}

TEST(CursorFileTest, OtherChunksAreSkipped) {
  const std::string cur = PlainCursor(2, kOpaqueBlack);
  // An INFO list before the header, an unknown chunk between, and a non-icon chunk inside the
  // frame list are all passed over; only the icon chunk becomes a frame.
  const std::string bytes =
      AniOf({quon_test::RiffList("LIST", "INFO", {quon_test::RiffChunk("INAM", "odd")}),
             quon_test::RiffChunk("anih", quon_test::AniHeader(1, 1, 1, 1)), quon_test::RiffChunk("xtra", "x"),
             quon_test::RiffList("LIST", "fram", {quon_test::RiffChunk("note", "y"), quon_test::RiffChunk("icon", cur)})});
  const std::optional<CursorFile> cursor = Read(bytes);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->frames.size(), 1u);
}

}  // namespace
}  // namespace platform
