#pragma once

// Pointer pictures from the bytes of a cursor file: a static cursor (".cur": a directory
// of device-independent bitmaps with an AND mask, or of PNG pictures) or an animated one
// (".ani": a RIFF "ACON" form of such cursors with the order and times they show in).
// A pure reader: bytes in, pictures out, nothing else touched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// The largest side a cursor picture may have, and the most frames or steps an animated
// cursor may have.
constexpr int kMaxCursorSide = 256;
constexpr size_t kMaxCursorFrames = 1024;

// One picture: 0xAARRGGBB pixels, top row first, and the point of it that the pointer's
// position names, inside the picture.
struct CursorFrame {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;
};

// One step of the animation: which frame shows, and for how many 1/60 s (at least 1).
struct CursorStep {
  size_t frame = 0;
  uint32_t jiffies = 1;
};

// A static cursor has one frame and one step.
struct CursorFile {
  std::vector<CursorFrame> frames;
  std::vector<CursorStep> steps;
};

// The file's cursor; nullopt when the bytes are no cursor this reader takes or any
// offset, size, count, palette entry, mask or chunk in them lies out of bounds. Of a
// directory's pictures the one whose size is nearest 32x32 is taken (the first of equals).
std::optional<CursorFile> ReadCursorFile(const uint8_t* bytes, size_t size);

// Which step shows elapsedMs after the cursor was first shown; the steps repeat.
size_t CursorStepAt(const CursorFile& cursor, uint64_t elapsedMs);
// Milliseconds from the cursor's first showing to the end of the step that shows at
// elapsedMs: when the picture may change next.
uint64_t CursorStepEndMs(const CursorFile& cursor, uint64_t elapsedMs);

}  // namespace platform
