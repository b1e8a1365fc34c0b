#include "graphics/displaced_copy.h"

#include <algorithm>

void DrawDisplaced(ScreenPlane& target, const ScreenPlane& source, const platform::Rect& clip, int64_t dx,
                   int64_t dy) {
  const int64_t left = std::max<int64_t>({clip.left, 0, dx});
  const int64_t right = std::min<int64_t>({clip.right, target.width, source.width + dx});
  const int64_t top = std::max<int64_t>({clip.top, 0, dy});
  const int64_t bottom = std::min<int64_t>({clip.bottom, target.height, source.height + dy});
  if (left >= right || top >= bottom) return;
  const auto count = static_cast<size_t>(right - left);
  // Rows are stored bottom-up, each left to right.
  for (int64_t y = top; y < bottom; ++y) {
    const uint32_t* from = source.pixels.data() + static_cast<size_t>(source.height - 1 - (y - dy)) * source.width +
                           static_cast<size_t>(left - dx);
    std::copy_n(from, count, &target.At(static_cast<int>(left), static_cast<int>(y)));
  }
}
