#pragma once

// A layer list's pictures and sprites as pixman images, composed with pixman in the
// order the compositor draws them: the reference the composition benchmarks compare
// with. Opaque pictures are copied, masked ones (black opaque, white clear) blended
// over, premultiplied, and sprites copied at their places.

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "graphics/graphic_layer_list.h"

// The picture's image and mask planes as premultiplied ARGB.
std::vector<uint32_t> PremultipliedArgb(const classSurface& picture);

class PixmanScene {
 public:
  explicit PixmanScene(const classGraphicLayerList& list);
  ~PixmanScene();
  PixmanScene(const PixmanScene&) = delete;
  PixmanScene& operator=(const PixmanScene&) = delete;

  // Every layer at its position, clipped to clip.
  void Compose(pixman_image_t* target, const platform::Rect& clip) const;

  // A 32-bit image over the surface's image plane.
  static pixman_image_t* ImageOf(classSurface& surface);

 private:
  struct Drawn {
    pixman_image_t* image;
    pixman_op_t op;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
  };
  void AddPicture(classSurface& picture, int32_t x, int32_t y);

  std::vector<std::vector<uint32_t>> premultiplied_;
  std::vector<Drawn> drawn_;
};
