// Compiles arbitrary bytes as a text script, every box answered at once, and checks that
// whatever compiles is a script the loader's verifier accepts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"
#include "script/script_loader.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

void AnswerBoxes() {
  static const platform::ScopedMessageBoxResponder responder([](const platform::MessageBoxRequest& request) {
    return (request.flags & 0xF) == platform::MB_RETRYCANCEL ? platform::IDRETRY : platform::IDOK;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnswerBoxes();
  CompiledScript compiled;
  if (!CompileScript(data, std::min(size, kMaxInput), compiled)) return 0;
  ScriptFrame frame;
  FillFrame(frame, compiled);
  if (!ScriptFrameVerify(frame, compiled.tempCount)) {
    std::fprintf(stderr, "compile script: output of %zu source bytes fails the verifier\n", size);
    std::abort();
  }
  return 0;
}
