#pragma once

// What the script fuzz targets share: the input as a script file in the scratch folder,
// with every box answered at once.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"

namespace quon_fuzz {

inline constexpr char kScriptFileName[] = "fuzz.qns";

// For its lifetime the scratch folder is the current folder and holds the bytes as
// kScriptFileName.
class ScriptFileInput {
 public:
  ScriptFileInput(const uint8_t* data, size_t size) : folder_(ScratchFolder()) {
    AnswerBoxes();
    std::ofstream(kScriptFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

 private:
  // Boxes give up at once: Ignore for the file box, OK for the others.
  static void AnswerBoxes() {
    static const bool answered = (platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& box) {
                                    return (box.flags & 0xF) == platform::MB_ABORTRETRYIGNORE ? platform::IDIGNORE
                                                                                              : platform::IDOK;
                                  }),
                                  true);
    (void)answered;
  }

  InFolder folder_;
};

}  // namespace quon_fuzz
