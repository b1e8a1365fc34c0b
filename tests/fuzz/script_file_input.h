#pragma once

// What the script fuzz targets share: the input as a script file in the scratch folder,
// with every box answered at once.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"

namespace quon_fuzz {

inline constexpr char kScriptFileName[] = "fuzz.qns";

// For its lifetime the scratch folder is the current folder and holds the bytes as
// kScriptFileName.
class ScriptFileInput {
 public:
  ScriptFileInput(const uint8_t* data, size_t size) : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    AnswerBoxes();
    if (previous_ < 0 || chdir(ScratchFolder().c_str()) != 0) std::abort();
    std::ofstream(kScriptFileName, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ~ScriptFileInput() {
    if (fchdir(previous_) != 0) std::abort();
    close(previous_);
  }
  ScriptFileInput(const ScriptFileInput&) = delete;
  ScriptFileInput& operator=(const ScriptFileInput&) = delete;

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

  int previous_;
};

}  // namespace quon_fuzz
