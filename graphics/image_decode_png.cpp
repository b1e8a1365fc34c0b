#include "graphics/image_decode_png.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "graphics/decoded_picture.h"
#include "graphics/surface.h"

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t position;
  PngMagic magic;
};

// Bytes 1..3 read as "PNG" for a container's "GNP" signature.
void RestoreMagic(PngMagic magic, size_t offset, uint8_t* bytes, size_t count) {
  if (magic != PngMagic::Gnp) return;
  static constexpr char kPng[] = "PNG";
  for (size_t i = 1; i <= 3; ++i) {
    if (i >= offset && i < offset + count) bytes[i - offset] = static_cast<uint8_t>(kPng[i - 1]);
  }
}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data + source->position, count);
  RestoreMagic(source->magic, source->position, out, count);
  source->position += count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

struct PngLayout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;  // of a sample as read
  int colorType = 0;
  int passes = 1;
  int channels = 0;
  size_t rowBytes = 0;
};

// The libpng calls that may fail end in a setjmp of their own here, in functions that
// hold no objects with destructors.
bool ReadLayout(png_structp png, png_infop info, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &layout->width, &layout->height, &layout->depth, &layout->colorType, &interlace, nullptr,
               nullptr);
  if (layout->depth == 16) png_set_strip_16(png);
  if (layout->depth < 8) png_set_packing(png);
  if (layout->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (layout->colorType == PNG_COLOR_TYPE_RGB || layout->colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
      layout->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_bgr(png);
  }
  layout->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->depth = std::min(layout->depth, 8);
  layout->channels = png_get_channels(png, info);
  layout->rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Makes room for the top rows up to `rows`; the plane grows in doublings but never past
// the picture, so a file that ends early has cost memory only for what it held.
void GrowPlane(std::vector<uint32_t>& plane, size_t rows, size_t width, size_t height) {
  const size_t needed = rows * width;
  if (needed <= plane.size()) return;
  if (needed > plane.capacity()) plane.reserve(std::min(std::max(needed, 2 * plane.capacity()), width * height));
  plane.resize(needed, 0);
}

// Each row as libpng gives it, at most 4 bytes a pixel, lands at the start of its own
// row of the plane, top row first; interlaced passes come back to rows already there.
bool ReadRows(png_structp png, const PngLayout& layout, std::vector<uint32_t>& plane) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < layout.passes; ++pass) {
    for (size_t y = 0; y < layout.height; ++y) {
      GrowPlane(plane, y + 1, layout.width, layout.height);
      png_read_row(png, reinterpret_cast<png_bytep>(plane.data() + y * layout.width), nullptr);
    }
  }
  return true;
}

// 256 entries, those past the picture's own black.
std::vector<uint32_t> ColorTable(png_structp png, png_infop info, const PngLayout& layout) {
  std::vector<uint32_t> table(256, 0);
  const int entries = 1 << layout.depth;
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<uint8_t> bgrx(4 * 256, 0);
    PngReadPalette(png, info, entries, bgrx.data());
    for (int i = 0; i < entries; ++i) {
      table[i] = static_cast<uint32_t>(bgrx[4 * i + 2]) << 16 | static_cast<uint32_t>(bgrx[4 * i + 1]) << 8 |
                 bgrx[4 * i];
    }
  } else if (layout.colorType == PNG_COLOR_TYPE_GRAY) {
    for (int i = 0; i < entries; ++i) table[i] = static_cast<uint32_t>(i * 255 / (entries - 1)) * 0x010101u;
  }
  return table;
}

// Widens one row in place from its bytes as read to 0x00RRGGBB, last pixel first, since
// a pixel's bytes as read never lie past its own four.
void WidenRow(uint32_t* row, const PngLayout& layout, const std::vector<uint32_t>& table, uint32_t* mask) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(row);
  for (size_t x = layout.width; x-- > 0;) {
    if (layout.channels < 3) {
      row[x] = table[bytes[x]];
      continue;
    }
    const uint8_t* p = bytes + x * layout.channels;
    const uint32_t alpha = layout.channels == 4 ? p[3] : 255;
    row[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    if (mask != nullptr) mask[x] = (255 - alpha) * 0x010101u;
  }
}

// Rows were read top row first; the planes keep the bottom row first.
void FlipRows(std::vector<uint32_t>& plane, size_t width, size_t height) {
  if (height == 0) return;
  for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(plane.begin() + top * width, plane.begin() + (top + 1) * width, plane.begin() + bottom * width);
  }
}

void ConvertRows(const PngLayout& layout, const std::vector<uint32_t>& table, DecodedPicture& out) {
  const bool withMask = !out.mask.empty();
  for (size_t y = 0; y < layout.height; ++y) {
    WidenRow(out.pixels.data() + y * layout.width, layout, table,
             withMask ? out.mask.data() + y * layout.width : nullptr);
  }
  FlipRows(out.pixels, layout.width, layout.height);
  if (withMask) FlipRows(out.mask, layout.width, layout.height);
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// For a chunk before the picture data, libpng allocates the whole length the chunk
// claims before it reads a byte of it (its chunk limit does not cover every kind), so a
// chunk that claims more than the file holds is refused here. The picture data is read
// in pieces, and what follows it is never read.
bool HeaderChunksFit(const uint8_t* data, size_t size) {
  constexpr size_t kChunkFrame = 12;  // length, type and CRC
  for (size_t at = kSignatureBytes; size - at >= kChunkFrame;) {
    const uint8_t* chunk = data + at;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) return true;
    const uint32_t length = BigEndian32(chunk);
    if (length > size - at - kChunkFrame) return false;
    at += kChunkFrame + length;
  }
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

}  // namespace

void PngReadPalette(png_structp png, png_infop info, int count, uint8_t* destination) {
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) == 0) return;
  for (int i = 0; i < std::min(entries, count); ++i) {
    destination[4 * i] = palette[i].blue;
    destination[4 * i + 1] = palette[i].green;
    destination[4 * i + 2] = palette[i].red;
  }
}

bool DecodePngPicture(const uint8_t* data, size_t size, PngMagic magic, bool alphaToMask, DecodedPicture& out) {
  if (data == nullptr || size < kSignatureBytes) return false;
  uint8_t signature[kSignatureBytes];
  std::memcpy(signature, data, kSignatureBytes);
  RestoreMagic(magic, 0, signature, kSignatureBytes);
  if (png_sig_cmp(signature, 0, kSignatureBytes) != 0) return false;
  if (!HeaderChunksFit(data, size)) return false;

  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (reader.png == nullptr) return false;
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return false;
  png_set_user_limits(reader.png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(reader.png, kMaxChunkBytes);
  png_set_chunk_cache_max(reader.png, kMaxCachedChunks);
  PngSource source{data, size, 0, magic};
  png_set_read_fn(reader.png, &source, ReadFromMemory);

  PngLayout layout;
  if (!ReadLayout(reader.png, reader.info, &layout)) return false;
  if (layout.rowBytes > size_t{4} * layout.width) return false;
  out.width = static_cast<int32_t>(layout.width);
  out.height = static_cast<int32_t>(layout.height);
  out.pixels.clear();
  out.mask.clear();
  try {
    if (!ReadRows(reader.png, layout, out.pixels)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool withMask = alphaToMask && layout.channels == 4;
  if (withMask && !AllocatePlane(out.mask, out.pixels.size())) return false;
  ConvertRows(layout, ColorTable(reader.png, reader.info, layout), out);
  return true;
}
