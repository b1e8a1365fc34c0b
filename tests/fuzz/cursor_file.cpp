// Reads arbitrary bytes as a cursor file (the cursor_cur and cursor_ani targets differ
// only in their corpora). A read either fails or gives frames whose pixels fill their
// sides, a hotspot inside each, and steps that name frames, each read in full.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/ui/cursor_file.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void CheckFrame(const platform::CursorFrame& frame) {
  using quon_fuzz::Check;
  Check(frame.width >= 1 && frame.width <= platform::kMaxCursorSide, "cursor file", "width out of range");
  Check(frame.height >= 1 && frame.height <= platform::kMaxCursorSide, "cursor file", "height out of range");
  Check(frame.pixels.size() == static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height), "cursor file",
        "pixels do not fill the picture");
  Check(frame.hotX >= 0 && frame.hotX < frame.width && frame.hotY >= 0 && frame.hotY < frame.height, "cursor file",
        "hotspot outside the picture");
  volatile uint32_t sum = 0;
  for (const uint32_t pixel : frame.pixels) sum = sum + pixel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::optional<platform::CursorFile> cursor = platform::ReadCursorFile(data, size);
  if (!cursor) return 0;
  using quon_fuzz::Check;
  Check(!cursor->frames.empty() && cursor->frames.size() <= platform::kMaxCursorFrames, "cursor file",
        "frame count out of range");
  Check(!cursor->steps.empty() && cursor->steps.size() <= platform::kMaxCursorFrames, "cursor file",
        "step count out of range");
  for (const platform::CursorFrame& frame : cursor->frames) CheckFrame(frame);
  for (const platform::CursorStep& step : cursor->steps) {
    Check(step.frame < cursor->frames.size(), "cursor file", "a step names no frame");
    Check(step.jiffies >= 1, "cursor file", "a step of no time");
  }
  for (const uint64_t ms : {uint64_t{0}, uint64_t{17}, uint64_t{1000}, uint64_t{1} << 40}) {
    Check(platform::CursorStepAt(*cursor, ms) < cursor->steps.size(), "cursor file", "step past the steps");
    Check(platform::CursorStepEndMs(*cursor, ms) > ms, "cursor file", "a step that ends before now");
  }
  return 0;
}
