// Hands arbitrary bytes to the engine as a converter's result block, allocated as the
// converter allocates it, and checks that a source is taken only when the block holds
// the count it states, byte for byte and with its zero behind it.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "script/converter.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "converter result", what); }

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::unique_ptr<void, FreeBlock> block(std::malloc(size == 0 ? 1 : size));
  Check(block != nullptr, "no memory");
  if (size > 0) std::memcpy(block.get(), data, size);

  const uint8_t original[] = "source";
  auto source = std::make_unique<uint8_t[]>(sizeof original);
  std::memcpy(source.get(), original, sizeof original);
  uint32_t sourceSize = sizeof original - 1;
  const bool taken = TakeConvertedSource(block.get(), &source, &sourceSize);

  if (!taken) {
    Check(sourceSize == sizeof original - 1 && std::memcmp(source.get(), original, sizeof original) == 0,
          "a refused block changed the source");
    return 0;
  }
  const size_t usable = malloc_usable_size(block.get());
  Check(usable >= 4 && sourceSize <= usable - 4, "a count beyond the block was taken");
  const auto* bytes = static_cast<const uint8_t*>(block.get());
  const uint32_t count = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  Check(sourceSize == count, "the size is not the block's count");
  Check(std::memcmp(source.get(), bytes + 4, sourceSize) == 0, "the source is not the block's bytes");
  Check(source[sourceSize] == 0, "no zero behind the source");
  return 0;
}
