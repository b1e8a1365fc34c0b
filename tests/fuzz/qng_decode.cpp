// Decodes arbitrary bytes as a graphic container, the whole input or behind a valid
// header that points at the rest. A decode either fails or leaves planes that hold every
// pixel of the surface's size and a cell table whose groups lie inside its records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/surface.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSurface(const classSurface& surface) {
  const size_t pixels = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height);
  volatile uint32_t sum = 0;
  for (const uint32_t* plane : {surface.imagePixels, surface.maskPixels}) {
    if (plane == nullptr) continue;
    for (size_t i = 0; i < pixels; ++i) sum = sum + plane[i];
  }
  const CellTable& cells = surface.cellTable;
  Check(cells.records.size() == cells.recordCount);
  Check(cells.groupFirstRecord.size() == static_cast<size_t>(cells.groupCount));
  for (int32_t g = 0; g < cells.groupCount; ++g) {
    Check(cells.groupFirstRecord[g] >= 0 && cells.groupRecordCount[g] >= 0);
    Check(static_cast<uint32_t>(cells.groupFirstRecord[g] + cells.groupRecordCount[g]) <= cells.recordCount);
  }
}

// A header whose image, alpha and cell parts split the input in three.
std::vector<uint8_t> Wrapped(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(64, 0);
  std::memcpy(file.data(), "QNG", 3);
  file[8] = 64;
  const uint32_t third = static_cast<uint32_t>(size / 3);
  const uint32_t parts[3][2] = {{64, third}, {64 + third, third}, {64 + 2 * third, static_cast<uint32_t>(size - 2 * third)}};
  for (int p = 0; p < 3; ++p) {
    for (int half = 0; half < 2; ++half) {
      for (int b = 0; b < 4; ++b) file[40 + 8 * p + 4 * half + b] = static_cast<uint8_t>(parts[p][half] >> (8 * b));
    }
  }
  file.insert(file.end(), data, data + size);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  classSurface surface;
  if (surface.DecodeQng(data, size)) CheckSurface(surface);
  const std::vector<uint8_t> wrapped = Wrapped(data, size);
  classSurface inner;
  if (inner.DecodeQng(wrapped.data(), wrapped.size())) CheckSurface(inner);
  return 0;
}
