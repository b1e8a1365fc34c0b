/*
 * Builds picture files byte by byte for the tests: BMP files from a header spec and packed rows,
 * PNG files through libpng written into a string, and QNG containers whose 64-byte header points
 * at up to three appended parts, with 32-byte cell records to fill the cells part. The
 * little-endian putters grow the string as needed, so a field can be written at any offset, and an
 * offset can be patched in once the sizes before it are known. Bmp24 joins PackBmpRows and
 * WriteBmp for the plain 24-bit case.
 */
#include "support/picture_writer.h"

#include <png.h>

#include <cstdlib>

namespace quon_test {

// Zero-fills any gap up to the field first, so writing at bytes.size() appends; least significant
// byte first, e.g. 0x11223344 gives 44 33 22 11.
void PutLe32(std::string& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, '\0');
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

void PutLe16(std::string& bytes, size_t offset, uint16_t value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2, '\0');
  bytes[offset] = static_cast<char>(value);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

std::string WriteBmp(const BmpSpec& spec) {
  // Sized for the file header plus the whole info header, so fields past the standard 40 bytes
  // stay zero; masks and palette then extend the string through PutLe32.
  std::string bytes(14 + spec.infoSize, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe32(bytes, 14, spec.infoSize);
  PutLe32(bytes, 18, static_cast<uint32_t>(spec.width));
  PutLe32(bytes, 22, static_cast<uint32_t>(spec.height));
  PutLe16(bytes, 26, 1);
  PutLe16(bytes, 28, spec.bitCount);
  PutLe32(bytes, 30, spec.compression);
  // The palette's length goes into the colours-used field; an empty palette leaves 0 there.
  PutLe32(bytes, 46, static_cast<uint32_t>(spec.palette.size()));
  // Masks start at the fixed offset 54, the end of a 40-byte info header.
  for (size_t i = 0; i < spec.masks.size(); ++i) PutLe32(bytes, 54 + 4 * i, spec.masks[i]);
  for (uint32_t colour : spec.palette) {
    const size_t at = bytes.size();
    // Each entry is appended as four bytes blue, green, red, 0, with the top byte masked off.
    PutLe32(bytes, at, colour & 0xFFFFFF);
  }
  // The pixel-data offset is the size reached after headers, masks and palette, so it must be
  // written before pixelData is appended.
  PutLe32(bytes, 10, static_cast<uint32_t>(bytes.size()));
  bytes += spec.pixelData;
  // The file size field is written last, once everything is in.
  PutLe32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

std::string PackBmpRows(const std::vector<uint32_t>& values, int32_t width, uint16_t bitCount, bool topDown) {
  // The row count comes from the value count; values past the last whole row are dropped.
  const int32_t rows = static_cast<int32_t>(values.size()) / width;
  // Rows are rounded up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes, the last 3 zero.
  const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  std::string out;
  for (int32_t r = 0; r < rows; ++r) {
    // Bottom-up storage: output row r takes source row rows - 1 - r.
    const int32_t y = topDown ? r : rows - 1 - r;
    std::string row(stride, '\0');
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = values[static_cast<size_t>(y) * width + x];
      if (bitCount < 8) {
        const int bit = x * bitCount;
        // Sub-byte depths pack the leftmost pixel into the high bits: at 4 bits, x = 0 shifts by 4
        // into the high nibble and x = 1 by 0 into the low one.
        row[bit / 8] = static_cast<char>(row[bit / 8] | v << (8 - bitCount - bit % 8));
      } else {
        // Byte-sized depths store the value's bytes low first, so 0x00RRGGBB at 24 bits gives
        // blue, green, red.
        for (int b = 0; b < bitCount / 8; ++b) row[x * (bitCount / 8) + b] = static_cast<char>(v >> (8 * b));
      }
    }
    out += row;
  }
  return out;
}

std::string Bmp24(int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  // The height is not passed on; rows come from colours.size() / width.
  spec.pixelData = PackBmpRows(colours, width, 24, false);
  return WriteBmp(spec);
}

namespace {

// libpng's write callback: appends to the string registered as the io pointer by png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Samples per pixel; grey and palette pictures both take one.
int ChannelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

std::string WritePng(const PngSpec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any write error, and the test process aborts instead of returning a
  // partial file.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (uint32_t colour : spec.palette) {
    palette.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                       static_cast<png_byte>(colour)});
  }
  // PLTE is set only for a non-empty palette, and before png_write_info so it goes out with the
  // header chunks.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);

  const size_t perRow = spec.width * static_cast<size_t>(ChannelsOf(spec.colorType));
  // Bytes per row rounded up: width 3 RGB at 16 bits is 9 samples, 144 bits, 18 bytes; width 10
  // grey at 1 bit is 10 bits, 2 bytes.
  const size_t stride = (perRow * spec.bitDepth + 7) / 8;
  std::vector<png_byte> rows(stride * spec.height, 0);
  std::vector<png_bytep> pointers;
  for (uint32_t y = 0; y < spec.height; ++y) {
    png_bytep row = rows.data() + y * stride;
    pointers.push_back(row);
    for (size_t i = 0; i < perRow; ++i) {
      const uint16_t v = spec.samples[y * perRow + i];
      if (spec.bitDepth == 16) {
        // 16-bit samples are stored high byte first, as PNG requires.
        row[2 * i] = static_cast<png_byte>(v >> 8);
        row[2 * i + 1] = static_cast<png_byte>(v);
      } else if (spec.bitDepth == 8) {
        row[i] = static_cast<png_byte>(v);
      } else {
        const size_t bit = i * spec.bitDepth;
        // Depths under 8 pack high bits first, as PackBmpRows does.
        row[bit / 8] = static_cast<png_byte>(row[bit / 8] | v << (8 - spec.bitDepth - bit % 8));
      }
    }
  }
  // png_write_image writes every interlace pass itself from these full rows.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string WriteQng(const QngSpec& spec) {
  // A zeroed 64-byte header; after "QNG" the bytes up to the flag stay zero, as do the pointers of
  // empty parts.
  std::string bytes(64, '\0');
  bytes.replace(0, 3, "QNG");
  PutLe16(bytes, 6, spec.keyFlag);
  PutLe32(bytes, 8, spec.headerSize);
  const std::string* parts[] = {&spec.image, &spec.alpha, &spec.cells};
  for (size_t i = 0; i < 3; ++i) {
    if (parts[i]->empty()) continue;
    // Part i gets its offset at 40 + 8i and size at 44 + 8i; with a 100-byte image, no alpha and
    // 32 bytes of cells, the image sits at 64 and the cells at 164, and an empty part takes no
    // space.
    PutLe32(bytes, 40 + 8 * i, static_cast<uint32_t>(bytes.size()));
    PutLe32(bytes, 44 + 8 * i, static_cast<uint32_t>(parts[i]->size()));
    bytes += *parts[i];
  }
  return bytes;
}

std::string CellRecord(int32_t x, int32_t y, int32_t w, int32_t h, int32_t duration, int32_t mode, int32_t kind) {
  std::string bytes;
  // Eight little-endian i32 fields, 32 bytes, the seventh always zero.
  const int32_t fields[] = {x, y, w, h, duration, mode, 0, kind};
  for (int32_t field : fields) PutLe32(bytes, bytes.size(), static_cast<uint32_t>(field));
  return bytes;
}

}  // namespace quon_test
