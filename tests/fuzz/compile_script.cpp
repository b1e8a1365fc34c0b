// Compiles arbitrary bytes as a text script, every box answered at once, and checks that
// whatever compiles is a script the loader's verifier accepts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"
#include "script/script_loader.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

template <typename T>
std::unique_ptr<T[]> HeapCopy(const std::vector<T>& items) {
  auto copy = std::make_unique<T[]>(items.size());
  std::copy(items.begin(), items.end(), copy.get());
  return copy;
}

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
  frame.code = HeapCopy(compiled.code);
  frame.codeCount = static_cast<int32_t>(compiled.code.size());
  frame.operands = HeapCopy(compiled.operands);
  frame.operandCount = static_cast<int32_t>(compiled.operands.size());
  frame.data = HeapCopy(compiled.data);
  frame.dataSize = static_cast<int32_t>(compiled.data.size());
  if (!ScriptFrameVerify(frame, compiled.tempCount)) {
    std::fprintf(stderr, "compile script: output of %zu source bytes fails the verifier\n", size);
    std::abort();
  }
  return 0;
}
