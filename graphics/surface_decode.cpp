/*
 * Turns picture bytes into a surface's planes. Decode releases the surface and dispatches on the
 * detected format. The BMP and PNG paths decode into a DecodedPicture and hand it to TakeImage or
 * SetMaskFrom. The container path reads a header whose image, alpha and cell parts are decoded in
 * that order. The mask decoders need an image plane to be there already. EncodeBmp goes the other
 * way and writes the image plane as a 24-bit BMP.
 */
#include <algorithm>

#include "graphics/decoded_picture.h"
#include "graphics/image_decode_bmp.h"
#include "graphics/image_decode_png.h"
#include "graphics/picture_format.h"
#include "graphics/surface.h"

namespace {

struct QngPart {
  size_t offset;
  size_t size;  // 0: no part
};

// A part stated past the end of the file keeps what the file holds of it, so that a
// picture that is whole still decodes; a part that starts at or past the end is
// missing, and the file is refused.
bool PartAt(uint32_t offset, uint32_t size, size_t fileSize, QngPart& part) {
  // In a 120-byte file, a part at offset 100 with size 50 keeps 20 bytes, a part at offset 130
  // fails, and a part of size 0 passes whatever its offset.
  part = {offset, size};
  if (size == 0) return true;
  if (offset >= fileSize) return false;
  part.size = std::min<size_t>(size, fileSize - offset);
  return true;
}

}  // namespace

bool classSurface::Decode(const uint8_t* data, size_t size) {
  Release();
  // Release runs before the format is even checked, so the earlier planes and file names are gone
  // whatever follows.
  if (data == nullptr) return false;
  switch (PictureFormatOf(data, size)) {
    case PictureFormat::Bmp:
      return DecodeBmp(data, size);
    case PictureFormat::Qng:
      return DecodeQng(data, size);
    case PictureFormat::Png:
      return DecodePng(data, size);
    default:
      return false;
  }
}

bool classSurface::DecodeBmp(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  return DecodeBmpPicture(data, size, picture) && TakeImage(picture);
}

bool classSurface::DecodeBmpMask(const uint8_t* data, size_t size) {
  DecodedPicture picture;
  return imagePixels != nullptr && DecodeBmpPicture(data, size, picture) && SetMaskFrom(picture);
}

bool classSurface::DecodePngImage(const uint8_t* data, size_t size, bool gnp) {
  DecodedPicture picture;
  return DecodePngPicture(data, size, gnp ? PngMagic::Gnp : PngMagic::Png, true, picture) && TakeImage(picture);
}

bool classSurface::DecodePngMaskPlane(const uint8_t* data, size_t size, bool gnp) {
  DecodedPicture picture;
  return imagePixels != nullptr &&
         DecodePngPicture(data, size, gnp ? PngMagic::Gnp : PngMagic::Png, false, picture) && SetMaskFrom(picture);
}

bool classSurface::DecodePng(const uint8_t* data, size_t size) { return DecodePngImage(data, size, false); }

bool classSurface::DecodePngMask(const uint8_t* data, size_t size) { return DecodePngMaskPlane(data, size, false); }

bool classSurface::DecodeQngPart(const uint8_t* part, size_t size, bool intoMask) {
  const PictureFormat format = PictureFormatOf(part, size);
  switch (format) {
    case PictureFormat::Bmp:
      return intoMask ? DecodeBmpMask(part, size) : DecodeBmp(part, size);
    case PictureFormat::Png:
    case PictureFormat::Gnp:
      return intoMask ? DecodePngMaskPlane(part, size, format == PictureFormat::Gnp)
                      : DecodePngImage(part, size, format == PictureFormat::Gnp);
    default:
      // A part in a format this code does not decode counts as success and leaves the surface as
      // it was.
      return true;
  }
}

bool classSurface::DecodeQng(const uint8_t* data, size_t size) {
  QngHeader header;
  if (!ReadQngHeader(data, size, header)) return false;
  QngPart image, alpha, cells;
  if (!PartAt(header.ImageOffset, header.ImageSize, size, image) ||
      !PartAt(header.AlphaOffset, header.AlphaSize, size, alpha) ||
      !PartAt(header.CellTableOffset, header.CellTableSize, size, cells)) {
    return false;
  }
  // Decoding the image goes through Create, which releases the surface, so the image must come
  // before the alpha part.
  if (image.size != 0 && !DecodeQngPart(data + image.offset, image.size, false)) return false;
  // An alpha part with no image plane to attach to fails the whole file, even when the image part
  // was absent or skipped.
  if (alpha.size != 0 && !(imagePixels != nullptr && DecodeQngPart(data + alpha.offset, alpha.size, true))) {
    return false;
  }
  // The cell table's result is not checked, so a bad table does not fail the picture.
  if (cells.size != 0) ParseCellTable(data + cells.offset, cells.size);
  // This is set last, so it overrides the masked kind an alpha part gave.
  if (header.KeyFlag == kQngColorKeyFlag) kind = SurfaceColorKey;
  return true;
}

bool classSurface::EncodeBmp(std::vector<uint8_t>& out) const {
  if (imagePixels == nullptr) return false;
  // Rows pad to 4 bytes: width 5 gives 15 bytes, rounded up to 16. Working in uint64 keeps the
  // products from overflowing.
  const uint64_t rowSize = (uint64_t{3} * width + 3) & ~uint64_t{3};
  const uint64_t fileSize = 54 + rowSize * height;
  // BMP stores its file size in 32 bits, so larger files are refused.
  if (fileSize > UINT32_MAX) return false;
  // assign zero-fills, which leaves the reserved, compression and other unset header fields at 0.
  out.assign(fileSize, 0);
  uint8_t* p = out.data();
  auto put32 = [](uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
  };
  // A file header is followed by a 40-byte info header: file size at 2, pixel offset at 10, header
  // size at 14, width and height at 18 and 22, one plane at 26, and 24 bits per pixel at 28.
  p[0] = 'B';
  p[1] = 'M';
  put32(p + 2, static_cast<uint32_t>(fileSize));
  put32(p + 10, 54);
  put32(p + 14, 40);
  put32(p + 18, static_cast<uint32_t>(width));
  put32(p + 22, static_cast<uint32_t>(height));
  p[26] = 1;
  p[28] = 24;
  for (int32_t row = 0; row < height; ++row) {
    uint8_t* to = p + 54 + rowSize * row;
    // A positive BMP height means bottom-up rows, the plane's own order, so rows copy straight
    // across; each pixel's bytes go out blue, green, red.
    const uint32_t* from = imagePixels + static_cast<size_t>(row) * width;
    for (int32_t x = 0; x < width; ++x) {
      to[3 * x] = static_cast<uint8_t>(from[x]);
      to[3 * x + 1] = static_cast<uint8_t>(from[x] >> 8);
      to[3 * x + 2] = static_cast<uint8_t>(from[x] >> 16);
    }
  }
  return true;
}
