/*
 * Maps transition type numbers, starting at 1, to their kernel functions through a fixed array
 * indexed by type minus one. The kernels themselves are declared in the dissolve, ramp, tile and
 * wipe headers. Lookup is a bounds check followed by one array read.
 */
#include <array>

#include "graphics/transition.h"
#include "graphics/transition_dissolve.h"
#include "graphics/transition_ramps.h"
#include "graphics/transition_tiles.h"
#include "graphics/transition_wipes.h"

namespace {

// Entry type - 1.
constexpr std::array<TransitionKernel, kTransitionTypeCount> kKernels = {
    TransitionDither,     // 1
    TransitionCrossFade,  // 2
    TransitionWipeLeftToRight,  // 3
    TransitionWipeRightToLeft,  // 4
    TransitionWipeTopToBottom,  // 5
    TransitionWipeBottomToTop,  // 6
    TransitionBlindsVertical,  // 7
    TransitionBlindsVerticalReverse,  // 8
    TransitionBlindsHorizontal,  // 9
    TransitionBlindsHorizontalReverse,  // 10
    TransitionSoftWipeLeftToRight,  // 11
    TransitionSoftWipeRightToLeft,  // 12
    TransitionSoftWipeTopToBottom,  // 13
    TransitionSoftWipeBottomToTop,  // 14
    TransitionDiagonalA,  // 15
    TransitionDiagonalB,  // 16
    TransitionDiagonalC,  // 17
    TransitionDiagonalD,  // 18
    TransitionRandomTiles64,  // 19
    TransitionRandomTiles32,  // 20
    TransitionQuadrantSlideA,  // 21
    TransitionQuadrantSlideB,  // 22
    TransitionSplitWipeHorizontal,  // 23
    TransitionSplitWipeHorizontalReverse,  // 24
    TransitionSplitWipeVertical,  // 25
    TransitionSplitWipeVerticalReverse,  // 26
    TransitionCenterOutHorizontal,  // 27
    TransitionCenterOutVertical,  // 28
    TransitionScrollOutLeft,  // 29
    TransitionScrollOutRight,  // 30
    TransitionScrollOutUp,  // 31
    TransitionScrollOutDown,  // 32
};

}  // namespace

// Returns nullptr for a type outside 1..kTransitionTypeCount, so a caller must check the result
// before calling it.
TransitionKernel TransitionKernelFor(int32_t type) {
  if (type < 1 || type > kTransitionTypeCount) return nullptr;
  // Example: type 15 reads index 14, TransitionDiagonalA.
  return kKernels[static_cast<size_t>(type - 1)];
}
