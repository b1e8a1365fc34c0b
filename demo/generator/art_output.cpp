/*
 * Turns a Canvas into PNG bytes with libpng, writing into a vector through a write callback, wraps
 * such a PNG and a cell table in the QNG container, and writes named files into the Output folder.
 * EncodeQng always encodes with alpha. Both encoders return byte vectors that Output::Write puts
 * at folder/name, and a failed write clears Output::ok rather than ending the run.
 */
#include "demo/generator/art_output.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<uint8_t> EncodePng(const Canvas& canvas, bool withAlpha) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on an error; the partial bytes are dropped and an empty vector
  // returned, which Write counts as a failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = withAlpha ? 4 : 3;
  // One row buffer is reused for every row; without alpha the canvas's alpha is dropped.
  std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * channels);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const Rgba& p = canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
      uint8_t* d = &row[static_cast<size_t>(x) * channels];
      d[0] = p.r;
      d[1] = p.g;
      d[2] = p.b;
      if (withAlpha) d[3] = p.a;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// Little-endian at a fixed offset, overwriting what is there: 64 becomes 40 00 00 00. at + 4 must
// not pass the end.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> EncodeQng(const Canvas& canvas, const std::vector<Frame>& frames) {
  const std::vector<uint8_t> png = EncodePng(canvas, true);
  std::vector<uint8_t> file(64 + png.size(), 0);
  std::memcpy(file.data(), "QNG", 3);
  // The PNG's start (64) goes at offsets 8 and 40 and its length at 44. Offset 56 is written
  // before the table is appended, so it holds header plus PNG, which is where the table starts;
  // offset 60 holds 32 bytes per frame.
  PutU32(file, 8, 64);
  PutU32(file, 40, 64);
  PutU32(file, 44, static_cast<uint32_t>(png.size()));
  std::copy(png.begin(), png.end(), file.begin() + 64);
  PutU32(file, 56, static_cast<uint32_t>(file.size()));
  PutU32(file, 60, static_cast<uint32_t>(frames.size() * 32));
  for (const Frame& f : frames) {
    // The eight fields go in this fixed order; the cast keeps negative values as their
    // two's-complement bits.
    for (int32_t field : {f.x, f.y, f.w, f.h, f.duration, f.mode, f.reserved, f.kind}) {
      const size_t at = file.size();
      file.resize(at + 4);
      PutU32(file, at, static_cast<uint32_t>(field));
    }
  }
  return file;
}

void Output::Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  // Empty bytes, as from a failed encode, and short writes are reported the same way; the run goes
  // on.
  if (bytes.empty() || file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fprintf(stderr, "demo_art: cannot write %s\n", path.c_str());
    ok = false;
  }
  if (file != nullptr && std::fclose(file) != 0) ok = false;
}
