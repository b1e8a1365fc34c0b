// A converter library for the tests, chosen by the start of the source:
//   "keep:"  returns 0 and no block        "null:"  returns 1 and no block
//   "zero:"  returns 0 with a block        "empty:" returns 1 with a count of 0
//   "huge:"  returns 1 with a count past its block
//   anything else: returns 1 with "converted:" and the source.
// It counts its calls and the calls that broke the contract (zero not 0, *result not
// null), and keeps the last file name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int calls = 0;
int badCalls = 0;
std::string lastName;

void* Block(uint32_t count, std::string_view bytes) {
  auto* block = static_cast<uint8_t*>(std::malloc(4 + bytes.size()));
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(count >> (8 * i));
  std::memcpy(block + 4, bytes.data(), bytes.size());
  return block;
}

}  // namespace

extern "C" int ScriptPreConvert(const char* fileName, const uint8_t* source, uint32_t size, uint32_t zero,
                                void** result) {
  ++calls;
  if (zero != 0 || *result != nullptr) ++badCalls;
  lastName = fileName;
  const std::string_view text(reinterpret_cast<const char*>(source), size);
  if (text.starts_with("keep:")) return 0;
  if (text.starts_with("null:")) return 1;
  if (text.starts_with("zero:")) {
    *result = Block(5, "other");
    return 0;
  }
  if (text.starts_with("empty:")) {
    *result = Block(0, "");
    return 1;
  }
  if (text.starts_with("huge:")) {
    *result = Block(100, "short");
    return 1;
  }
  const std::string converted = "converted:" + std::string(text);
  *result = Block(static_cast<uint32_t>(converted.size()), converted);
  return 1;
}

extern "C" int TestConverterCalls() { return calls; }
extern "C" int TestConverterBadCalls() { return badCalls; }
extern "C" const char* TestConverterLastName() { return lastName.c_str(); }
