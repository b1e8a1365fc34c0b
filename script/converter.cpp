/*
 * Loads an optional converter library from the game folder and lets its ScriptPreConvert export
 * replace a script's bytes before they are compiled. The library handle lives in a function-local
 * static shared by load, free and lookup. ConverterPreConvert looks up the export on each call and
 * does nothing when it is absent. The converter's result block is freed with free, and
 * TakeConvertedSource copies its count-prefixed bytes into a new buffer one byte longer than the
 * count.
 */
#include "script/converter.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/plugin.h"

namespace {

using PreConvertFunction = int (*)(const char* fileName, const uint8_t* source, uint32_t size, uint32_t zero,
                                   void** result);

constexpr char kConverterName[] = "Text2qns.so";
constexpr uint32_t kCountBytes = 4;

platform::Plugin& Converter() {
  static platform::Plugin converter;
  return converter;
}

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};

uint32_t GetU32(const uint8_t* p) {
  // Little-endian; byte 3 is widened before the shift by 24 so that a high bit does not overflow a
  // signed int. The bytes 05 00 00 00 give 5.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void ConverterLoad() { Converter().OpenInGameFolder(kConverterName); }

void ConverterFree() { Converter().Close(); }

void ConverterPreConvert(const char* fileName, std::unique_ptr<uint8_t[]>* source, uint32_t* size) {
  auto* convert = reinterpret_cast<PreConvertFunction>(Converter().Symbol("ScriptPreConvert"));
  if (convert == nullptr) return;
  void* result = nullptr;
  const int converted = convert(fileName, source->get(), *size, 0, &result);
  // The block is owned right after the call, so it is freed on every path out, including a zero
  // return.
  const std::unique_ptr<void, FreeBlock> block(result);
  if (converted == 0 || block == nullptr) return;
  TakeConvertedSource(block.get(), source, size);
}

bool TakeConvertedSource(const void* block, std::unique_ptr<uint8_t[]>* source, uint32_t* size) {
  // The block's own size bounds the count it states.
  const size_t blockSize = malloc_usable_size(const_cast<void*>(block));
  if (blockSize < kCountBytes) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const uint32_t count = GetU32(bytes);
  // The count is compared with the space after the prefix, so a count of 10 needs a usable size of
  // at least 14.
  if (count > blockSize - kCountBytes) return false;
  // make_unique value-initialises the array, so the extra byte is the zero behind the new source.
  auto replacement = std::make_unique<uint8_t[]>(size_t{count} + 1);
  std::memcpy(replacement.get(), bytes + kCountBytes, count);
  *source = std::move(replacement);
  *size = count;
  return true;
}
