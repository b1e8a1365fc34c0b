// Loads arbitrary bytes as a script file and runs it for a bounded number of
// instructions, so that code, operands and a pool that the running script rewrites are
// never read outside their arrays.
#include <cstdint>
#include <memory>

#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_file_input.h"
#include "shell/global_objects.h"

namespace {

constexpr int kInstructionLimit = 2000;

void ClearRequests() {
  theSystemData.QuitRequested = 0;
  theSystemData.LoadRequested = 0;
  theSystemData.TitleRequested = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quon_fuzz::ScriptFileInput input(data, size);
  // AppClosing makes ScriptRun come back after every instruction.
  theSystemData.AppClosing = 1;
  ClearRequests();
  auto engine = std::make_unique<ScriptEngine>();
  ScriptFramePushFile(*engine, quon_fuzz::kScriptFileName);
  for (int step = 0; step < kInstructionLimit && engine->frameTop != nullptr; ++step) {
    ScriptRun(*engine);
    ScriptFrame* top = engine->frameTop;
    if (top->ip >= top->codeCount || top->ip < 0) ScriptFramePop(*engine, top);
    ClearRequests();
  }
  engine.reset();
  theAlreadyData.Clear();
  return 0;
}
