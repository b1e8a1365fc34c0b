// Compile time of generated text scripts: labels, calls, assignments, if/else blocks and
// jumps to labels anywhere in the file. The per-line time should stay flat as the
// script grows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"

namespace {

std::string GeneratedScript(int lines) {
  std::string script;
  const int labels = (lines + 4) / 5;
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    const std::string flag = std::to_string(i % 100);
    switch (i % 5) {
      case 0: script += "L" + std::to_string(i / 5) + ":\r\n"; break;
      case 1:
        script += "Flag[" + flag + "] = Flag[" + std::to_string((i + 1) % 100) + "] + " + n + " * 2; // sum\r\n";
        break;
      case 2:
        script += "if(Flag[" + flag + "] < " + n + "){ StrOut(\"text " + n + "\"); }else{ Wait(" + flag + "); }\r\n";
        break;
      case 3: script += "ScriptJump(L" + std::to_string(static_cast<int>((i * 7919LL) % labels)) + ");\r\n"; break;
      default: script += "\tGraphicLoad(" + flag + ", \"bg" + n + ".png\", 0, 0);\r\n"; break;
    }
  }
  return script;
}

void BM_CompileScript(benchmark::State& state) {
  const platform::ScopedMessageBoxResponder noBoxes([](const platform::MessageBoxRequest&) {
    std::abort();
    return platform::IDOK;
  });
  const int lines = static_cast<int>(state.range(0));
  const std::string script = GeneratedScript(lines);
  for (auto _ : state) {
    CompiledScript compiled;
    benchmark::DoNotOptimize(
        CompileScript(reinterpret_cast<const uint8_t*>(script.data()), script.size(), compiled));
    benchmark::DoNotOptimize(compiled.code.data());
  }
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_CompileScript)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
