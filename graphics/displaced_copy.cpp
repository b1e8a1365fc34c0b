/*
 * Clips the copy to the clip, the target and the displaced source in 64-bit arithmetic, then
 * copies whole rows.
 */
#include "graphics/displaced_copy.h"

#include <algorithm>

void DrawDisplaced(ScreenPlane& target, const ScreenPlane& source, const platform::Rect& clip, int64_t dx,
                   int64_t dy) {
  // Example: dx 10, source width 100, clip and target width 200 give target columns 10 to 110.
  const int64_t left = std::max<int64_t>({clip.left, 0, dx});
  const int64_t right = std::min<int64_t>({clip.right, target.width, source.width + dx});
  const int64_t top = std::max<int64_t>({clip.top, 0, dy});
  const int64_t bottom = std::min<int64_t>({clip.bottom, target.height, source.height + dy});
  if (left >= right || top >= bottom) return;
  const auto count = static_cast<size_t>(right - left);
  for (int64_t y = top; y < bottom; ++y) {
    std::copy_n(source.Row(y - dy) + (left - dx), count, target.Row(y) + left);
  }
}
