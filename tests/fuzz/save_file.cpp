// Reads arbitrary bytes as a save slot for the menus, then replaces its comment in
// place. The readers give texts of at most 255 bytes and only a thumbnail the decoder
// takes; the comment change either leaves the file byte for byte or gives a file whose
// comment reads back.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "graphics/decoded_picture.h"
#include "graphics/image_decode_bmp.h"
#include "script/save_data.h"

namespace {

// A save of many layers is larger than 1 MB.
constexpr size_t kMaxInput = 4 << 20;
constexpr char kSlotFile[] = "savedata.001";

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "save file", what); }

std::string ReadSlot() {
  std::ifstream in(kSlotFile, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(kSlotFile, std::ios::binary | std::ios::trunc) << input;

  SaveFileInfo info;
  Check(ReadSaveSlotInfo(1, info), "an existing file does not open");
  Check(info.comment.size() <= kSaveTextBytes && info.text.size() <= kSaveTextBytes, "a text too long");
  if (!info.thumbnail.empty()) {
    DecodedPicture picture;
    Check(DecodeBmpPicture(info.thumbnail.data(), info.thumbnail.size(), picture), "a thumbnail that does not decode");
  }

  if (AppendSaveSlotComment(1, "fuzz")) {
    Check(ReadSaveSlotComment(1) == "fuzz", "the new comment does not read back");
  } else {
    Check(ReadSlot() == input, "a refused comment change touched the file");
  }
  return 0;
}
