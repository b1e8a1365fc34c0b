/*
 * Produces cursor file bytes for tests. CursorImageData turns one image spec into either PNG data
 * or a bitmap made of header, palette, colour rows and a one-bit mask. WriteCur puts a directory
 * of 16-byte entries before all the image data. The RIFF helpers wrap chunks so that WriteAni can
 * emit an animated cursor.
 */
#include "support/cursor_writer.h"

#include "support/picture_writer.h"

namespace quon_test {
namespace {

constexpr uint32_t kAniIconFlag = 1;
constexpr uint32_t kAniSequenceFlag = 2;

std::string Le16(uint16_t value) {
  std::string bytes(2, '\0');
  PutLe16(bytes, 0, value);
  return bytes;
}

std::string InfoHeader(const CursorImageSpec& image) {
  std::string header(40, '\0');
  PutLe32(header, 0, 40);
  PutLe32(header, 4, static_cast<uint32_t>(image.width));
  // Height is doubled because the colour rows and the mask rows are stored one after the other.
  PutLe32(header, 8, static_cast<uint32_t>(image.height * 2));
  PutLe16(header, 12, 1);
  PutLe16(header, 14, image.bitCount);
  PutLe32(header, 32, static_cast<uint32_t>(image.palette.size()));
  return header;
}

std::string PngOf(const CursorImageSpec& image) {
  PngSpec png;
  png.width = static_cast<uint32_t>(image.width);
  png.height = static_cast<uint32_t>(image.height);
  png.colorType = 6;  // RGBA
  for (const uint32_t pixel : image.pixels) {
    // Pixels are 0xAARRGGBB words; the shifts emit red, green, blue, then alpha, as RGBA needs.
    for (const int shift : {16, 8, 0, 24}) png.samples.push_back(static_cast<uint16_t>((pixel >> shift) & 0xFF));
  }
  return WritePng(png);
}

}  // namespace

std::string CursorImageData(const CursorImageSpec& image) {
  if (image.bitCount == 0) return PngOf(image);
  std::string data = InfoHeader(image);
  for (const uint32_t colour : image.palette) data += Le32Words({colour});
  data += PackBmpRows(image.pixels, image.width, image.bitCount, false);
  // The mask always covers width times height pixels: missing entries stay 0 and extra ones are
  // dropped.
  std::vector<uint32_t> mask(static_cast<size_t>(image.width) * image.height, 0);
  for (size_t i = 0; i < image.mask.size() && i < mask.size(); ++i) mask[i] = image.mask[i];
  data += PackBmpRows(mask, image.width, 1, false);
  return data;
}

std::string WriteCur(const std::vector<CursorImageSpec>& images) {
  // Reserved word 0, resource type 2 for cursors, then the image count.
  std::string file = Le16(0) + Le16(2) + Le16(static_cast<uint16_t>(images.size()));
  std::string stored;
  uint32_t offset = static_cast<uint32_t>(CursorEntryOffset(images.size()));
  for (const CursorImageSpec& image : images) {
    const std::string data = CursorImageData(image);
    std::string entry(16, '\0');
    // Only the low byte of each dimension is kept, so 256 is stored as 0.
    entry[0] = static_cast<char>(image.width & 0xFF);
    entry[1] = static_cast<char>(image.height & 0xFF);
    PutLe16(entry, kCursorEntryHotX, image.hotX);
    PutLe16(entry, kCursorEntryHotX + 2, image.hotY);
    PutLe32(entry, kCursorEntryBytes, static_cast<uint32_t>(data.size()));
    // Data follows the whole directory in image order, each offset advancing by the previous
    // image's size.
    PutLe32(entry, kCursorEntryOffset, offset);
    file += entry;
    stored += data;
    offset += static_cast<uint32_t>(data.size());
  }
  return file + stored;
}

std::string RiffChunk(std::string_view tag, std::string_view data, int64_t length) {
  std::string chunk(tag);
  // A negative length writes the data's real size; any other value is written as given.
  chunk += Le32Words({static_cast<uint32_t>(length < 0 ? static_cast<int64_t>(data.size()) : length)});
  chunk += data;
  // Odd data gets a zero pad byte that the length does not count, so 3 data bytes make a 12-byte
  // chunk.
  if (data.size() % 2 != 0) chunk += '\0';
  return chunk;
}

std::string RiffList(std::string_view tag, std::string_view form, const std::vector<std::string>& chunks) {
  std::string data(form);
  for (const std::string& chunk : chunks) data += chunk;
  return RiffChunk(tag, data);
}

std::string AniHeader(uint32_t frames, uint32_t steps, uint32_t displayRate, uint32_t flags) {
  // Nine words, 36 bytes: header size, frame and step counts, four zero words, display rate and
  // flags.
  return Le32Words({36, frames, steps, 0, 0, 0, 0, displayRate, flags});
}

std::string Le32Words(const std::vector<uint32_t>& values) {
  std::string bytes(4 * values.size(), '\0');
  for (size_t i = 0; i < values.size(); ++i) PutLe32(bytes, 4 * i, values[i]);
  return bytes;
}

std::string WriteAni(const AniSpec& spec) {
  const auto frames = static_cast<uint32_t>(spec.frames.size());
  // Without a sequence, the steps are the frames in order. Two frames with the sequence {0, 1, 0}
  // give 3 steps and flags 3.
  const auto steps = static_cast<uint32_t>(spec.sequence.empty() ? frames : spec.sequence.size());
  const uint32_t flags = kAniIconFlag | (spec.sequence.empty() ? 0 : kAniSequenceFlag);
  std::vector<std::string> chunks{RiffChunk("anih", AniHeader(frames, steps, spec.displayRate, flags))};
  if (!spec.rates.empty()) chunks.push_back(RiffChunk("rate", Le32Words(spec.rates)));
  if (!spec.sequence.empty()) chunks.push_back(RiffChunk("seq ", Le32Words(spec.sequence)));
  std::vector<std::string> icons;
  for (const std::string& frame : spec.frames) icons.push_back(RiffChunk("icon", frame));
  chunks.push_back(RiffList("LIST", "fram", icons));
  return RiffList("RIFF", "ACON", chunks);
}

}  // namespace quon_test
