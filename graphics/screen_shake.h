#pragma once

// Screen shakes: the whole picture jumps by a few pixels for 4 or 12 frames and comes
// back to rest. Game thread; a shake blocks it until it ends and keeps nothing after.
// In software the shake draws the picture on screen at each offset over black and shows
// it itself while transitionRunning holds the frame thread off; in 3D it moves the
// layer list's camera and the frame thread draws.

#include <cstdint>
#include <vector>

class classWindow;

// Offsets are 64-bit so that the negation of an amplitude near the i32 limits is exact.
struct ShakeOffset {
  int64_t x;
  int64_t y;
  bool operator==(const ShakeOffset&) const = default;
};

// The frames of shake type 1..6 with amplitude b (positive y downwards); empty for any
// other type.
std::vector<ShakeOffset> ShakeFrames(int32_t type, int32_t b);

// Milliseconds a frame of type 1..6 lasts at least: a itself when not negative, else the
// type's default; with TransitionWaitType 1 a is the whole shake's length instead.
uint32_t ShakeFrameTime(int32_t type, int32_t a, int32_t transitionWaitType);

// The six kernels, types 1 to 6 in this order: each shows its frames, a frame lasting
// ShakeFrameTime (type, a), and leaves the picture at rest; true.
bool ShakeVertical(classWindow& window, int32_t a, int32_t b);
bool ShakeHorizontal(classWindow& window, int32_t a, int32_t b);
bool ShakeDiagonalA(classWindow& window, int32_t a, int32_t b);
bool ShakeDiagonalB(classWindow& window, int32_t a, int32_t b);
bool ShakePatternA(classWindow& window, int32_t a, int32_t b);
bool ShakePatternB(classWindow& window, int32_t a, int32_t b);

// Runs shake type 1..6; false, with nothing moved, for another type, with TransitionSkip
// set, or for a window without layers. In software the scene is composed again after
// (also when nothing ran) and the freeze of DrawStop is lifted. The player cannot cut a
// shake short; a quit or a closing application ends it within 100 ms.
bool RunEffect(classWindow& window, int32_t type, int32_t a, int32_t b);
