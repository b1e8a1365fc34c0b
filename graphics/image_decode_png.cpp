#include "graphics/image_decode_png.h"

#include <algorithm>
#include <cstring>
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

bool ReadRows(png_structp png, png_bytep* slots, png_uint_32 height, int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, slots[height - 1 - y], nullptr);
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

void ConvertRows(const std::vector<uint8_t>& rows, size_t stride, const PngLayout& layout,
                 const std::vector<uint32_t>& table, bool alphaToMask, DecodedPicture& out) {
  const bool withMask = alphaToMask && layout.channels == 4;
  if (withMask) out.mask.assign(out.pixels.size(), 0);
  for (size_t r = 0; r < layout.height; ++r) {
    const uint8_t* row = rows.data() + r * stride;
    uint32_t* pixels = out.pixels.data() + r * layout.width;
    for (size_t x = 0; x < layout.width; ++x) {
      if (layout.channels < 3) {
        pixels[x] = table[row[x]];
        continue;
      }
      const uint8_t* p = row + x * layout.channels;
      pixels[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      if (withMask) out.mask[r * layout.width + x] = static_cast<uint32_t>(255 - p[3]) * 0x010101u;
    }
  }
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
  const size_t stride = (layout.rowBytes + 3) & ~size_t{3};
  std::vector<uint8_t> rows(stride * layout.height, 0);
  std::vector<png_bytep> slots(layout.height);
  for (size_t r = 0; r < layout.height; ++r) slots[r] = rows.data() + r * stride;
  if (!ReadRows(reader.png, slots.data(), layout.height, layout.passes)) return false;

  out.width = static_cast<int32_t>(layout.width);
  out.height = static_cast<int32_t>(layout.height);
  out.pixels.assign(static_cast<size_t>(layout.width) * layout.height, 0);
  out.mask.clear();
  ConvertRows(rows, stride, layout, ColorTable(reader.png, reader.info, layout), alphaToMask, out);
  return true;
}
