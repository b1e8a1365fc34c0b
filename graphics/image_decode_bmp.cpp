/*
 * Decodes a Windows bitmap held in memory into the 0x00RRGGBB pixel plane of a DecodedPicture.
 * DecodeBmpPicture checks the header with ReadHeader, builds a 256-entry colour table and makes
 * sure the data can fill the picture before it allocates anything. It then either expands a
 * run-length stream in DecodeRle or decodes each stored row through DecodeRow, which uses the
 * Fields masks for 16 and 32-bit pixels. The plane keeps the file's first stored row first, which
 * for a top-down file means its rows are reversed. The mask plane is always left empty.
 */
#include "graphics/image_decode_bmp.h"

#include <bit>
#include <cstdlib>

#include "graphics/byte_reader.h"
#include "graphics/decoded_picture.h"
#include "graphics/surface.h"

namespace {

// The file header holds the pixel offset at byte 10, and the info header starts right after it at
// byte 14.
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kMasksOffset = kFileHeaderBytes + 40;  // within a long header, after a short one
constexpr uint32_t kCoreHeaderBytes = 12;
// These are compression values read from the info header; a core header is always treated as
// kBiRgb.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

struct BmpHeader {
  uint32_t pixelOffset;
  uint32_t infoSize;
  int32_t width;
  int32_t height;  // negative: top-down
  uint16_t bitCount;
  uint32_t compression;
  uint32_t colorsUsed;

  // The 12-byte core header keeps three-byte colour table entries.
  size_t TableEntryBytes() const { return infoSize == kCoreHeaderBytes ? 3 : 4; }
};

// One channel of a bit-field pixel, widened to 8 bits by repeating its bits.
struct ChannelField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // A channel of 8 bits or more keeps its top 8 bits. A narrower one is repeated until 8 bits are
  // filled and then shifted down: 5-bit value 22 becomes (22 << 5 | 22) = 726, and 726 >> 2 = 181,
  // close to 22 * 255 / 31.
  uint32_t Extract(uint32_t value) const {
    if (bits == 0) return 0;
    const uint32_t v = (value & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t widened = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) widened = (widened << bits) | v;
    return widened >> (filled - 8);
  }
};

// A zero mask is accepted and gives a channel that always reads 0. A gapped mask is refused:
// 0x7C00 gives run 0x1F and run + 1 = 0x20, which share no bits, while 0x5 gives run 0b101, and
// 0b101 & 0b110 is non-zero.
bool MakeField(uint32_t mask, ChannelField& field) {
  field = {};
  if (mask == 0) return true;
  field.mask = mask;
  field.shift = std::countr_zero(mask);
  const uint32_t run = mask >> field.shift;
  if ((run & (run + 1)) != 0) return false;  // the bits of a channel must be contiguous
  field.bits = std::popcount(run);
  return true;
}

struct Fields {
  ChannelField red, green, blue;

  // Packs the three channels as 0x00RRGGBB.
  uint32_t Pixel(uint32_t value) const {
    return red.Extract(value) << 16 | green.Extract(value) << 8 | blue.Extract(value);
  }
};

// The core header: 16-bit sides (always bottom-up), uncompressed, a full colour table.
void ReadCoreFields(const uint8_t* data, BmpHeader& h) {
  // The core header stores 16-bit sides at bytes 18 and 20 and the bit count at 24; the planes
  // field at 22 is skipped.
  h.width = ReadLe16(data + 18);
  h.height = ReadLe16(data + 20);
  h.bitCount = ReadLe16(data + 24);
  h.compression = kBiRgb;
  h.colorsUsed = 0;
}

void ReadInfoFields(const uint8_t* data, BmpHeader& h) {
  // The height stays signed here because its sign gives the row order.
  h.width = static_cast<int32_t>(ReadLe32(data + 18));
  h.height = static_cast<int32_t>(ReadLe32(data + 22));
  h.bitCount = ReadLe16(data + 28);
  h.compression = ReadLe32(data + 30);
  h.colorsUsed = ReadLe32(data + 46);
}

bool ReadHeader(const uint8_t* data, size_t size, BmpHeader& h) {
  // These 18 bytes cover the info size at offset 14. The size check below then makes every fixed
  // field that is read lie inside the data, up to byte 26 for a core header and byte 50 for an
  // info header.
  if (size < kFileHeaderBytes + 4) return false;
  h.infoSize = ReadLe32(data + kFileHeaderBytes);
  const bool core = h.infoSize == kCoreHeaderBytes;
  if ((!core && (h.infoSize < 40 || h.infoSize > 124)) || kFileHeaderBytes + h.infoSize > size) return false;
  h.pixelOffset = ReadLe32(data + 10);
  if (core) {
    ReadCoreFields(data, h);
  } else {
    ReadInfoFields(data, h);
  }
  // The height is widened to 64 bits before llabs, so a height of INT32_MIN cannot overflow.
  const int64_t rows = std::llabs(static_cast<int64_t>(h.height));
  if (h.width < 1 || h.width > kMaxPictureSide || rows < 1 || rows > kMaxPictureSide) return false;
  if (h.pixelOffset >= size) return false;
  if (core) return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 24;
  switch (h.compression) {
    case kBiRgb:
      return h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 16 || h.bitCount == 24 ||
             h.bitCount == 32;
    case kBiRle8:
      // Run-length streams are accepted only bottom-up, so a positive height is required.
      return h.bitCount == 8 && h.height > 0;
    case kBiRle4:
      return h.bitCount == 4 && h.height > 0;
    case kBiBitfields:
      return h.bitCount == 16 || h.bitCount == 32;
    default:
      return false;
  }
}

// 256 entries, those the file lacks black.
bool ReadColorTable(const uint8_t* data, size_t size, const BmpHeader& h, std::vector<uint32_t>& table) {
  // Pictures deeper than 8 bits leave the table all black and never index it.
  table.assign(256, 0);
  if (h.bitCount > 8) return true;
  const uint32_t most = 1u << h.bitCount;
  // A count of zero, or one above 2^bitCount, means the full table: for example, a 4-bit file with
  // colorsUsed 0 reads 16 entries, which is 64 bytes with 4-byte entries.
  const uint32_t entries = (h.colorsUsed == 0 || h.colorsUsed > most) ? most : h.colorsUsed;
  const size_t offset = kFileHeaderBytes + h.infoSize;
  const size_t entryBytes = h.TableEntryBytes();
  if (offset + entryBytes * entries > size) return false;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = data + offset + entryBytes * i;
    // Entries are stored blue, green, red, with a fourth byte that is ignored.
    table[i] = static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  }
  return true;
}

// Without bit-field compression, 16-bit pixels use the 5-5-5 masks and 32-bit pixels use 8-8-8.
// 24-bit pixels also get the 8-8-8 masks but DecodeRow never uses them.
bool ReadFields(const uint8_t* data, size_t size, const BmpHeader& h, Fields& fields) {
  if (h.compression != kBiBitfields) {
    if (h.bitCount == 16) return MakeField(0x7C00, fields.red) && MakeField(0x3E0, fields.green) &&
                                 MakeField(0x1F, fields.blue);
    return MakeField(0xFF0000, fields.red) && MakeField(0xFF00, fields.green) && MakeField(0xFF, fields.blue);
  }
  // The three masks sit at byte 54, right after a 40-byte info header.
  if (kMasksOffset + 12 > size) return false;
  return MakeField(ReadLe32(data + kMasksOffset), fields.red) &&
         MakeField(ReadLe32(data + kMasksOffset + 4), fields.green) &&
         MakeField(ReadLe32(data + kMasksOffset + 8), fields.blue);
}

void DecodeRow(const uint8_t* row, const BmpHeader& h, const std::vector<uint32_t>& table, const Fields& fields,
               uint32_t* out) {
  for (int32_t x = 0; x < h.width; ++x) {
    switch (h.bitCount) {
      case 1:
        // The most significant bit comes first: pixel 10 is bit 7 - 2 = 5 of byte 1.
        out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        // The high nibble holds the even pixel.
        out[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
        break;
      case 8:
        out[x] = table[row[x]];
        break;
      case 16:
        out[x] = fields.Pixel(ReadLe16(row + 2 * x));
        break;
      case 24:
        out[x] = static_cast<uint32_t>(row[3 * x + 2]) << 16 | static_cast<uint32_t>(row[3 * x + 1]) << 8 |
                 row[3 * x];
        break;
      default:
        out[x] = fields.Pixel(ReadLe32(row + 4 * x));
        break;
    }
  }
}

// Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes for 9 bytes
// of pixels.
size_t Stride(const BmpHeader& h) { return ((static_cast<size_t>(h.width) * h.bitCount + 31) / 32) * 4; }

// The last row needs its pixels, not the padding after them.
bool PixelsInside(size_t size, const BmpHeader& h, size_t rows) {
  const size_t lastRowBytes = (static_cast<size_t>(h.width) * h.bitCount + 7) / 8;
  // For width 3 at 24 bits and 5 rows, this needs pixelOffset + 12 * 4 + 9 bytes. The sum is taken
  // in 64 bits, and rows is at least 1 because ReadHeader checked it.
  return uint64_t{h.pixelOffset} + Stride(h) * (rows - 1) + lastRowBytes <= size;
}

// Every two bytes of a run-length stream give at most 255 pixels.
bool RunsCanFill(size_t size, const BmpHeader& h, size_t rows) {
  // This cannot underflow because ReadHeader required pixelOffset < size. For example, 100 by 100
  // pixels needs at least 40 pairs, since 39 * 255 = 9945 < 10000.
  const uint64_t pairs = (size - h.pixelOffset) / 2;
  return static_cast<uint64_t>(h.width) * rows <= pairs * 255;
}

bool DecodeUncompressed(const uint8_t* data, size_t size, const BmpHeader& h, const std::vector<uint32_t>& table,
                        DecodedPicture& out) {
  Fields fields;
  if (h.bitCount >= 16 && !ReadFields(data, size, h, fields)) return false;
  const size_t stride = Stride(h);
  const size_t rows = static_cast<size_t>(out.height);
  for (size_t r = 0; r < rows; ++r) {
    // A positive height keeps file order, and a negative one reverses it.
    const size_t storageRow = h.height > 0 ? r : rows - 1 - r;
    DecodeRow(data + h.pixelOffset + stride * r, h, table, fields, out.pixels.data() + storageRow * h.width);
  }
  return true;
}

// Runs that leave the picture are cut; a stream without its end mark ends with the data.
void DecodeRle(const uint8_t* data, size_t size, const BmpHeader& h, const std::vector<uint32_t>& table,
               DecodedPicture& out) {
  const bool four = h.compression == kBiRle4;
  int64_t x = 0;
  int64_t y = 0;
  // Pixels outside the picture are dropped, but x still advances so that later pixels of the run
  // stay in place.
  auto put = [&](uint32_t index) {
    if (x < out.width && y < out.height) out.pixels[static_cast<size_t>(y) * out.width + x] = table[index];
    ++x;
  };
  size_t p = h.pixelOffset;
  // Decoding stops when fewer than two bytes remain or y has passed the last row.
  while (p + 2 <= size && y < out.height) {
    const uint8_t count = data[p];
    const uint8_t value = data[p + 1];
    p += 2;
    if (count > 0) {
      // In an RLE4 run the two nibbles of value alternate, high nibble first.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      // A delta code moves right by the first byte and on by the second, both unsigned.
      if (p + 2 > size) return;
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {
      // Absolute mode is padded to an even byte count: 5 RLE4 pixels take 3 bytes, and p then
      // advances by 4.
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (p + bytes > size) return;
      for (int i = 0; i < value; ++i) {
        put(four ? ((i & 1) ? data[p + i / 2] & 0xF : data[p + i / 2] >> 4) : data[p + i]);
      }
      p += bytes + (bytes & 1);
    }
  }
}

}  // namespace

bool DecodeBmpPicture(const uint8_t* data, size_t size, DecodedPicture& out) {
  BmpHeader h;
  // ReadHeader guarantees rows is between 1 and kMaxPictureSide, and that pixelOffset lies inside
  // the data.
  if (data == nullptr || !ReadHeader(data, size, h)) return false;
  std::vector<uint32_t> table;
  if (!ReadColorTable(data, size, h, table)) return false;
  const bool runs = h.compression == kBiRle8 || h.compression == kBiRle4;
  const size_t rows = static_cast<size_t>(std::llabs(static_cast<int64_t>(h.height)));
  // Both checks run before the allocation, so a short file never costs a full plane.
  if (runs ? !RunsCanFill(size, h, rows) : !PixelsInside(size, h, rows)) return false;
  out.width = h.width;
  out.height = static_cast<int32_t>(rows);
  out.mask.clear();
  // A run-length picture counts as decoded once its plane exists, however short its stream.
  if (!AllocatePlane(out.pixels, static_cast<size_t>(out.width) * rows)) return false;
  if (runs) {
    DecodeRle(data, size, h, table, out);
    return true;
  }
  return DecodeUncompressed(data, size, h, table, out);
}
