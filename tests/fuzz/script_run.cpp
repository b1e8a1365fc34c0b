// Loads arbitrary bytes as a script file and runs it for a bounded number of
// instructions, so that code, operands and a pool that the running script rewrites are
// never read outside their arrays.
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/ui/message_box.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "shell/global_objects.h"
#include "fuzz_support.h"

namespace {

constexpr char kFileName[] = "fuzz.qns";
constexpr int kInstructionLimit = 2000;

const std::filesystem::path& GameFolder() {
  // Boxes give up at once: Ignore for the file box, OK for the others.
  static const bool answered = (platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& box) {
                                  return (box.flags & 0xF) == platform::MB_ABORTRETRYIGNORE ? platform::IDIGNORE
                                                                                            : platform::IDOK;
                                }),
                                true);
  (void)answered;
  return quon_fuzz::ScratchFolder();
}

void ClearRequests() {
  theSystemData.QuitRequested = 0;
  theSystemData.LoadRequested = 0;
  theSystemData.TitleRequested = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int previous = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0 || chdir(GameFolder().c_str()) != 0) std::abort();
  std::ofstream(kFileName, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  // AppClosing makes ScriptRun come back after every instruction.
  theSystemData.AppClosing = 1;
  ClearRequests();
  auto engine = std::make_unique<ScriptEngine>();
  ScriptFramePushFile(*engine, kFileName);
  for (int step = 0; step < kInstructionLimit && engine->frameTop != nullptr; ++step) {
    ScriptRun(*engine);
    ScriptFrame* top = engine->frameTop;
    if (top->ip >= top->codeCount || top->ip < 0) ScriptFramePop(*engine, top);
    ClearRequests();
  }
  engine.reset();
  theAlreadyData.Clear();

  if (fchdir(previous) != 0) std::abort();
  close(previous);
  return 0;
}
