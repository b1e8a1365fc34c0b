/*
 * Turns each visible layer's picture, and then each of its visible sprites, into one entry of
 * drawn_ holding a pixman image, an operator, a position and a size, in list order; Compose
 * replays those entries in that same order. Pictures without a mask are wrapped in place over the
 * surface's own pixels and copied with SRC. Masked pictures are first converted into a
 * premultiplied copy that premultiplied_ keeps alive, and are then blended with OVER. The
 * destructor drops every image, while the surfaces themselves must outlive the scene.
 */
#include "pixman_scene.h"

#include <algorithm>

std::vector<uint32_t> PremultipliedArgb(const classSurface& picture) {
  const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
  std::vector<uint32_t> argb(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    // A mask byte of 0 gives alpha 255 (opaque) and 255 gives 0 (clear); mask 0x80 gives alpha
    // 127, and a channel of 200 becomes 200 * 127 / 255 = 99.
    const uint32_t alpha = 255 - (picture.maskPixels[i] & 0xFF);
    uint32_t value = alpha << 24;
    // The three colour bytes are scaled; the image's top byte is ignored.
    for (int shift = 0; shift < 24; shift += 8) value |= (((picture.imagePixels[i] >> shift) & 0xFF) * alpha / 255) << shift;
    argb[i] = value;
  }
  return argb;
}

PixmanScene::PixmanScene(const classGraphicLayerList& list) {
  for (classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) {
    // A hidden layer's sprites are skipped with it.
    if (!layer->Visible) continue;
    AddPicture(layer->Image, static_cast<int32_t>(layer->X), static_cast<int32_t>(layer->Y));
    for (classSprite* sprite : layer->Sprites) {
      if (sprite == nullptr || !sprite->Visible || sprite->Source == nullptr) continue;
      // Sprite positions are relative to their layer, whose coordinates are truncated to integers.
      AddPicture(*sprite->Source, static_cast<int32_t>(layer->X) + sprite->X,
                 static_cast<int32_t>(layer->Y) + sprite->Y);
    }
  }
}

PixmanScene::~PixmanScene() {
  for (const Drawn& drawn : drawn_) pixman_image_unref(drawn.image);
}

pixman_image_t* PixmanScene::ImageOf(classSurface& surface) {
  // pixman reads the surface's pixels in place with a stride of width * 4 bytes; x8 ignores the
  // top byte.
  return pixman_image_create_bits(PIXMAN_x8r8g8b8, surface.width, surface.height, surface.imagePixels,
                                  surface.width * 4);
}

void PixmanScene::AddPicture(classSurface& picture, int32_t x, int32_t y) {
  if (picture.imagePixels == nullptr) return;
  if (picture.maskPixels == nullptr) {
    drawn_.push_back({ImageOf(picture), PIXMAN_OP_SRC, x, y, picture.width, picture.height});
    return;
  }
  // Growing premultiplied_ moves the inner vectors, which keeps their buffers, so argb.data()
  // stays valid for the image.
  std::vector<uint32_t>& argb = premultiplied_.emplace_back(PremultipliedArgb(picture));
  pixman_image_t* image =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, picture.width, picture.height, argb.data(), picture.width * 4);
  drawn_.push_back({image, PIXMAN_OP_OVER, x, y, picture.width, picture.height});
}

void PixmanScene::Compose(pixman_image_t* target, const platform::Rect& clip) const {
  for (const Drawn& drawn : drawn_) {
    // Intersects the clip with the picture: with a clip of 0..640, a picture at x = -20 of width
    // 100 draws 0..80 from source x 20.
    const int32_t left = std::max(clip.left, drawn.x);
    const int32_t top = std::max(clip.top, drawn.y);
    const int32_t right = std::min(clip.right, drawn.x + drawn.width);
    const int32_t bottom = std::min(clip.bottom, drawn.y + drawn.height);
    if (left >= right || top >= bottom) continue;
    pixman_image_composite32(drawn.op, drawn.image, nullptr, target, left - drawn.x, top - drawn.y, 0, 0, left, top,
                             right - left, bottom - top);
  }
}
