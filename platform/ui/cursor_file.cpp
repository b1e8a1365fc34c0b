/*
 * Parses the bytes of static (.cur or .ico) and animated (.ani) cursors into frames and steps, and
 * turns elapsed time into an animation step. Every read goes through Bytes, whose Has check runs
 * in 64 bits before any U16, U32, Tag or Sub. A static file takes the directory entry nearest
 * 32x32 and decodes it either as PNG through libpng's simplified API or as a bottom-up bitmap with
 * an AND mask. An animated file walks RIFF chunks, decodes each "icon" chunk in the "fram" list as
 * a static file, and builds steps from the anih header and the optional "seq " and "rate" chunks.
 * Timing counts jiffies of 1/60 s, and elapsed time wraps at the cycle, the sum of all step
 * lengths.
 */
#include "platform/ui/cursor_file.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace platform {
namespace {

constexpr uint16_t kIconType = 1;
// Values of the directory's type word: 1 for an icon, 2 for a cursor.
constexpr uint16_t kCursorType = 2;
constexpr size_t kDirectoryBytes = 6;
constexpr size_t kDirectoryEntryBytes = 16;
// The size of the classic bitmap info header; larger headers are accepted, and the palette follows
// them.
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr int kPreferredSide = 32;
constexpr size_t kPngSignatureBytes = 8;
constexpr size_t kChunkHeaderBytes = 8;
// Fields are read from offsets 4, 8 and 28 of this header, all of which lie within 36 bytes.
constexpr size_t kAnimationHeaderBytes = 36;
// All frames of one file together: an animation of small pictures, compressed as PNG,
// could otherwise make a few kilobytes of input into hundreds of megabytes.
constexpr uint64_t kMaxTotalPixels = uint64_t{4} << 20;

// A range of the input; every read is bounds-checked in 64 bits first.
struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;

  // Written as count <= size - offset so that offset + count cannot overflow. Example: size 10,
  // offset 8, count 4 fails because 4 > 2.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size && count <= size - offset; }
  // Little-endian, as every field in these formats is.
  uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8); }
  uint32_t U32(uint64_t offset) const {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
  }
  // Bitmap width and height are signed fields.
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  // Callers check Has(offset, 4) before reading a tag.
  std::string_view Tag(uint64_t offset) const { return {reinterpret_cast<const char*>(data + offset), 4}; }
  // Only for a range Has() allowed.
  Bytes Sub(uint64_t offset, uint64_t count) const { return {data + offset, static_cast<size_t>(count)}; }
};

bool ValidSide(int64_t side) { return side >= 1 && side <= kMaxCursorSide; }

uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// Where the AND mask is set the screen shows through: unchanged where the colour is
// black, inverted elsewhere. A colour cursor cannot invert, so those pixels are black,
// which shows on most pictures where an inversion would.
uint32_t MaskedPixel(uint32_t rgb, bool andBit) {
  if (!andBit) return Opaque(rgb);
  // Set mask over black gives 0, which is fully transparent. Set mask over any other colour gives
  // opaque black.
  return (rgb & 0xFFFFFFu) == 0 ? 0 : Opaque(0);
}

// All offsets count from the start of the image bytes.
struct DibLayout {
  int width = 0;
  int height = 0;
  int bits = 0;
  uint64_t paletteOffset = 0;
  uint32_t paletteEntries = 0;
  uint64_t colourOffset = 0;
  uint64_t colourRowBytes = 0;
  uint64_t maskOffset = 0;
  uint64_t maskRowBytes = 0;
};

// Example: width 32 at 1 bit is (32 + 31) / 32 * 4 = 4 bytes. Width 3 at 24 bits is 103 / 32 * 4 =
// 12 bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// The header of a bitmap of colour rows over AND-mask rows (so its height counts both),
// bottom row first, each row padded to four bytes.
std::optional<DibLayout> ReadDibLayout(const Bytes& image) {
  if (!image.Has(0, kInfoHeaderBytes)) return std::nullopt;
  const uint32_t headerBytes = image.U32(0);
  const int64_t width = image.I32(4);
  // Example: a 32x32 cursor stores 64. A negative (top-down) height fails ValidSide.
  const int64_t doubleHeight = image.I32(8);
  const uint16_t bits = image.U16(14);
  const uint32_t compression = image.U32(16);
  const uint32_t used = image.U32(32);
  if (headerBytes < kInfoHeaderBytes || !image.Has(0, headerBytes)) return std::nullopt;
  // Only uncompressed bitmaps are taken.
  if (!ValidSide(width) || doubleHeight % 2 != 0 || !ValidSide(doubleHeight / 2) || compression != 0) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  DibLayout layout;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(doubleHeight / 2);
  layout.bits = bits;
  layout.paletteOffset = headerBytes;
  if (bits <= 8) {
    // Example: 4 bits allows 16 entries; a used count of 0 means all 16.
    const uint32_t capacity = 1u << bits;
    if (used > capacity) return std::nullopt;
    layout.paletteEntries = used == 0 ? capacity : used;
  }
  layout.colourOffset = layout.paletteOffset + uint64_t{4} * layout.paletteEntries;
  layout.colourRowBytes = RowBytes(layout.width, bits);
  layout.maskOffset = layout.colourOffset + layout.colourRowBytes * layout.height;
  layout.maskRowBytes = RowBytes(layout.width, 1);
  // One check at the mask's end covers the palette and colour rows too, because both lie before
  // maskOffset. Sides are at most 256, so these sums stay small.
  if (!image.Has(layout.maskOffset, layout.maskRowBytes * layout.height)) return std::nullopt;
  return layout;
}

uint32_t PackedIndex(const uint8_t* row, int x, int bits) {
  const int perByte = 8 / bits;
  // Pixels are packed from the high bits. Example: 4 bits, x 3: two per byte, shift 8 - 4 * 2 = 0,
  // so the low nibble of byte 1.
  const int shift = 8 - bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1u << bits) - 1);
}

// 0x00RRGGBB of pixel x of a colour row; false for an index past the palette.
bool ColourAt(const Bytes& image, const DibLayout& layout, const uint8_t* row, int x, uint32_t* colour) {
  if (layout.bits <= 8) {
    const uint32_t index = PackedIndex(row, x, layout.bits);
    // The index is checked against the declared palette length, not the capacity.
    if (index >= layout.paletteEntries) return false;
    *colour = image.U32(layout.paletteOffset + uint64_t{4} * index) & 0xFFFFFFu;
    return true;
  }
  // 24-bit and 32-bit rows store bytes in blue, green, red (and alpha) order.
  const uint8_t* p = row + static_cast<size_t>(x) * (layout.bits / 8);
  *colour = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  // 24-bit colours keep alpha 0 here; the mask pass gives them their alpha.
  if (layout.bits == 32) *colour |= static_cast<uint32_t>(p[3]) << 24;
  return true;
}

// A 32-bit picture whose alpha is all zero predates alpha and is shaped by its mask.
bool UsesAlpha(const CursorFrame& frame, int bits) {
  // A 32-bit picture with any nonzero alpha ignores its mask completely.
  return bits == 32 && std::ranges::any_of(frame.pixels, [](uint32_t pixel) { return (pixel >> 24) != 0; });
}

std::optional<CursorFrame> DecodeDib(const Bytes& image) {
  const std::optional<DibLayout> layout = ReadDibLayout(image);
  if (!layout) return std::nullopt;
  CursorFrame frame;
  frame.width = layout->width;
  frame.height = layout->height;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    // Rows are flipped: output row 0 reads the last stored row.
    const uint64_t sourceRow = static_cast<uint64_t>(frame.height - 1 - y);
    const uint8_t* row = image.data + layout->colourOffset + sourceRow * layout->colourRowBytes;
    for (int x = 0; x < frame.width; ++x) {
      if (!ColourAt(image, *layout, row, x, &frame.pixels[static_cast<size_t>(y) * frame.width + x])) {
        return std::nullopt;
      }
    }
  }
  if (UsesAlpha(frame, layout->bits)) return frame;
  for (int y = 0; y < frame.height; ++y) {
    const uint64_t sourceRow = static_cast<uint64_t>(frame.height - 1 - y);
    const uint8_t* mask = image.data + layout->maskOffset + sourceRow * layout->maskRowBytes;
    for (int x = 0; x < frame.width; ++x) {
      uint32_t& pixel = frame.pixels[static_cast<size_t>(y) * frame.width + x];
      // For depths below 32, every colour still has alpha 0 here, so MaskedPixel sets the final
      // alpha.
      pixel = MaskedPixel(pixel, PackedIndex(mask, x, 1) != 0);
    }
  }
  return frame;
}

bool IsPng(const Bytes& image) {
  // png_sig_cmp returns 0 when the signature matches.
  return image.Has(0, kPngSignatureBytes) && png_sig_cmp(image.data, 0, kPngSignatureBytes) == 0;
}

// Frees libpng's state on every return path of DecodePng.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

std::optional<CursorFrame> DecodePng(const Bytes& image) {
  PngImage png;
  // Reads only the header, so sides are checked before any pixel buffer is allocated.
  if (!png_image_begin_read_from_memory(&png.image, image.data, image.size)) return std::nullopt;
  if (!ValidSide(png.image.width) || !ValidSide(png.image.height)) return std::nullopt;
  // BGRA byte order puts blue at p[0] and alpha at p[3], which the loop below packs into
  // 0xAARRGGBB.
  png.image.format = PNG_FORMAT_BGRA;
  CursorFrame frame;
  frame.width = static_cast<int>(png.image.width);
  frame.height = static_cast<int>(png.image.height);
  std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(png.image));
  // A row stride of 0 lets libpng use the packed default for the format.
  if (!png_image_finish_read(&png.image, nullptr, bgra.data(), 0, nullptr)) return std::nullopt;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint8_t* p = bgra.data() + 4 * i;
    frame.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                      static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  return frame;
}

// A directory entry's side: 0 stands for 256.
int EntrySide(uint8_t side) { return side == 0 ? kMaxCursorSide : side; }

// Sum of the width and height differences from 32. Example: 48x48 and 16x16 both score 32.
int DistanceFromPreferred(const Bytes& file, uint64_t entry) {
  return std::abs(EntrySide(file.data[entry]) - kPreferredSide) +
         std::abs(EntrySide(file.data[entry + 1]) - kPreferredSide);
}

std::optional<CursorFrame> ReadStaticCursor(const Bytes& file) {
  if (!file.Has(0, kDirectoryBytes)) return std::nullopt;
  const uint16_t type = file.U16(2);
  const uint16_t count = file.U16(4);
  // The reserved first word must be 0.
  if (file.U16(0) != 0 || (type != kCursorType && type != kIconType) || count == 0) return std::nullopt;
  if (!file.Has(kDirectoryBytes, uint64_t{kDirectoryEntryBytes} * count)) return std::nullopt;
  uint64_t entry = kDirectoryBytes;
  for (uint64_t i = 1; i < count; ++i) {
    const uint64_t other = kDirectoryBytes + i * kDirectoryEntryBytes;
    // A strict < keeps the earlier of two entries that score the same.
    if (DistanceFromPreferred(file, other) < DistanceFromPreferred(file, entry)) entry = other;
  }
  const uint32_t imageBytes = file.U32(entry + 8);
  const uint32_t imageOffset = file.U32(entry + 12);
  if (!file.Has(imageOffset, imageBytes)) return std::nullopt;
  const Bytes image = file.Sub(imageOffset, imageBytes);
  std::optional<CursorFrame> frame = IsPng(image) ? DecodePng(image) : DecodeDib(image);
  if (!frame) return std::nullopt;
  // An icon's entry holds planes and depth there, not a hotspot.
  if (type == kCursorType) {
    // The hotspot is clamped into the picture. Example: x 40 on a 32-wide frame becomes 31.
    frame->hotX = std::min<int>(file.U16(entry + 4), frame->width - 1);
    frame->hotY = std::min<int>(file.U16(entry + 6), frame->height - 1);
  }
  return frame;
}

// A Bytes slot with null data means its chunk has not been seen.
struct AnimationParts {
  Bytes header;
  Bytes rates;
  Bytes sequence;
  std::vector<CursorFrame> frames;
  bool framesSeen = false;
  uint64_t totalPixels = 0;
};

// Calls take(tag, data) for each chunk of the range in order; false when a chunk does
// not fit or take refuses one. The pad byte after an odd chunk may be missing at the end.
template <typename Take>
bool ForEachChunk(const Bytes& range, Take take) {
  uint64_t offset = 0;
  while (offset < range.size) {
    // Each chunk is a 4-byte tag followed by a 4-byte little-endian length.
    if (!range.Has(offset, kChunkHeaderBytes)) return false;
    const uint32_t bytes = range.U32(offset + 4);
    if (!range.Has(offset + kChunkHeaderBytes, bytes)) return false;
    if (!take(range.Tag(offset), range.Sub(offset + kChunkHeaderBytes, bytes))) return false;
    // Odd lengths skip a pad byte. Clamping to the end lets a last chunk without its pad end the
    // loop cleanly.
    offset = std::min<uint64_t>(offset + kChunkHeaderBytes + bytes + (bytes & 1), range.size);
  }
  return true;
}

bool TakeFrame(AnimationParts& parts, std::string_view tag, const Bytes& data) {
  // Chunks other than "icon" inside the frame list are skipped.
  if (tag != "icon") return true;
  // The frame count is checked before decoding; the pixel total is checked after.
  if (parts.frames.size() == kMaxCursorFrames) return false;
  std::optional<CursorFrame> frame = ReadStaticCursor(data);
  if (!frame) return false;
  parts.totalPixels += frame->pixels.size();
  if (parts.totalPixels > kMaxTotalPixels) return false;
  parts.frames.push_back(std::move(*frame));
  return true;
}

// Each kind of chunk once; an "ACON" inside the form is refused.
bool TakeAnimationChunk(AnimationParts& parts, std::string_view tag, const Bytes& data) {
  const auto once = [](Bytes& slot, const Bytes& chunk) {
    if (slot.data != nullptr) return false;
    slot = chunk;
    return true;
  };
  // A header shorter than 36 bytes is refused, so later fixed-offset reads stay in range.
  if (tag == "anih") return data.size >= kAnimationHeaderBytes && once(parts.header, data);
  if (tag == "rate") return once(parts.rates, data);
  if (tag == "seq ") return once(parts.sequence, data);
  if (tag == "RIFF") return false;
  // Unknown chunks are skipped.
  if (tag != "LIST") return true;
  if (!data.Has(0, 4)) return false;
  const std::string_view form = data.Tag(0);
  if (form == "ACON") return false;
  if (form != "fram") return true;
  if (parts.framesSeen) return false;
  parts.framesSeen = true;
  // The list's contents begin after its 4-byte form type.
  return ForEachChunk(data.Sub(4, data.size - 4),
                      [&](std::string_view inner, const Bytes& chunk) { return TakeFrame(parts, inner, chunk); });
}

std::optional<std::vector<CursorStep>> AnimationSteps(const AnimationParts& parts) {
  // The caller has already checked that the header exists.
  const uint32_t frameCount = parts.header.U32(4);
  // Without a sequence, each frame shows once in order, and the header's step count is not used.
  const uint32_t stepCount = parts.sequence.data != nullptr ? parts.header.U32(8) : frameCount;
  const uint32_t defaultJiffies = parts.header.U32(28);
  // The header's frame count must match the frames actually decoded.
  if (frameCount == 0 || frameCount != parts.frames.size()) return std::nullopt;
  if (stepCount == 0 || stepCount > kMaxCursorFrames) return std::nullopt;
  if (parts.sequence.data != nullptr && !parts.sequence.Has(0, uint64_t{4} * stepCount)) return std::nullopt;
  if (parts.rates.data != nullptr && !parts.rates.Has(0, uint64_t{4} * stepCount)) return std::nullopt;
  std::vector<CursorStep> steps(stepCount);
  for (uint32_t i = 0; i < stepCount; ++i) {
    steps[i].frame = parts.sequence.data != nullptr ? parts.sequence.U32(uint64_t{4} * i) : i;
    if (steps[i].frame >= frameCount) return std::nullopt;
    const uint32_t jiffies = parts.rates.data != nullptr ? parts.rates.U32(uint64_t{4} * i) : defaultJiffies;
    // A rate of 0 becomes 1 jiffy, so a cursor with any steps has a cycle of at least 1.
    steps[i].jiffies = std::max<uint32_t>(jiffies, 1);
  }
  return steps;
}

std::optional<CursorFile> ReadAnimatedCursor(const Bytes& file) {
  // RIFF layout: the tag at 0 (checked by the caller), the size at 4, and the form type at 8.
  if (!file.Has(0, 12) || file.Tag(8) != "ACON") return std::nullopt;
  const uint32_t formBytes = file.U32(4);
  // The size includes the 4-byte form type, so the chunks span formBytes - 4 bytes from offset 12.
  if (formBytes < 4 || !file.Has(kChunkHeaderBytes, formBytes)) return std::nullopt;
  AnimationParts parts;
  const bool read = ForEachChunk(file.Sub(12, formBytes - 4), [&](std::string_view tag, const Bytes& data) {
    return TakeAnimationChunk(parts, tag, data);
  });
  if (!read || parts.header.data == nullptr) return std::nullopt;
  std::optional<std::vector<CursorStep>> steps = AnimationSteps(parts);
  if (!steps) return std::nullopt;
  return CursorFile{std::move(parts.frames), std::move(*steps)};
}

uint64_t CycleJiffies(const CursorFile& cursor) {
  uint64_t total = 0;
  for (const CursorStep& step : cursor.steps) total += step.jiffies;
  return total;
}

// Rounds down. Example: 50 ms is 3 jiffies, and 16 ms is 0.
uint64_t JiffiesAt(uint64_t ms) { return ms * 60 / 1000; }

// The first millisecond at which the jiffy count reaches jiffies.
uint64_t MsAtJiffies(uint64_t jiffies) { return (jiffies * 1000 + 59) / 60; }

// The step at the jiffy count, and the jiffy count at which it ends.
std::pair<size_t, uint64_t> StepAndEnd(const CursorFile& cursor, uint64_t elapsedMs) {
  const uint64_t cycle = CycleJiffies(cursor);
  // A zero cycle happens only with no steps; the maximum value stands for "never".
  if (cycle == 0) return {0, std::numeric_limits<uint64_t>::max()};
  const uint64_t now = JiffiesAt(elapsedMs);
  // Start of the current cycle. Example: steps of 6 and 6 (cycle 12) at jiffy 15 start from 12;
  // step 0 then ends at 18, after 15, so step 0 is chosen.
  uint64_t end = now - now % cycle;
  for (size_t i = 0; i < cursor.steps.size(); ++i) {
    end += cursor.steps[i].jiffies;
    if (now < end) return {i, end};
  }
  return {0, end};
}

}  // namespace

std::optional<CursorFile> ReadCursorFile(const uint8_t* bytes, size_t size) {
  // Null bytes are refused before any read.
  if (bytes == nullptr) return std::nullopt;
  const Bytes file{bytes, size};
  // A RIFF tag selects the animated reader; anything else is read as a directory.
  if (file.Has(0, 4) && file.Tag(0) == "RIFF") return ReadAnimatedCursor(file);
  std::optional<CursorFrame> frame = ReadStaticCursor(file);
  if (!frame) return std::nullopt;
  CursorFile cursor;
  cursor.frames.push_back(std::move(*frame));
  // One step of one jiffy gives a cycle of 1, and Animated sees a single step and never advances
  // it.
  cursor.steps.push_back({0, 1});
  return cursor;
}

size_t CursorStepAt(const CursorFile& cursor, uint64_t elapsedMs) { return StepAndEnd(cursor, elapsedMs).first; }

uint64_t CursorStepEndMs(const CursorFile& cursor, uint64_t elapsedMs) {
  const uint64_t end = StepAndEnd(cursor, elapsedMs).second;
  // The sentinel is passed through unscaled, because jiffies * 1000 would overflow.
  return end == std::numeric_limits<uint64_t>::max() ? end : MsAtJiffies(end);
}

}  // namespace platform
