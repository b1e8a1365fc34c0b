// Compile time of generated text scripts: labels, calls, assignments, if/else blocks and
// jumps to labels anywhere in the file, against cutting the same text into its tokens
// with the C library's regular expressions. The per-line time should stay flat as the
// script grows: CompileGrowth sets the compiler at 100 000 lines against itself at 1 000.
#include <benchmark/benchmark.h>
#include <regex.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "brief_run.h"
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

void PerLine(benchmark::State& state, int lines) {
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void CompileOnce(const std::string& script) {
  CompiledScript compiled;
  benchmark::DoNotOptimize(CompileScript(reinterpret_cast<const uint8_t*>(script.data()), script.size(), compiled));
  benchmark::DoNotOptimize(compiled.code.data());
}

// A script that compiles shows no box; one that would is a fault of the generator.
platform::ScopedMessageBoxResponder NoBoxes() {
  return platform::ScopedMessageBoxResponder([](const platform::MessageBoxRequest&) {
    std::abort();
    return platform::IDOK;
  });
}

void BM_CompileScript(benchmark::State& state) {
  const auto noBoxes = NoBoxes();
  const int lines = static_cast<int>(state.range(0));
  const std::string script = GeneratedScript(lines);
  for (auto _ : state) CompileOnce(script);
  PerLine(state, lines);
}

constexpr int kGrowthLines = 100000;

// How the time per line grows with the script: each iteration compiles kGrowthLines
// lines, as one script of that many lines (ours) or as that many lines in scripts of 1 000
// (the reference), so that the ratio is that of the times per line.
void BM_CompileGrowth(benchmark::State& state, int linesPerScript) {
  const auto noBoxes = NoBoxes();
  const std::string script = GeneratedScript(linesPerScript);
  for (auto _ : state) {
    for (int compiled = 0; compiled < kGrowthLines; compiled += linesPerScript) CompileOnce(script);
  }
  PerLine(state, kGrowthLines);
}

// Names, numbers, texts, comments, marks and blanks.
constexpr char kToken[] =
    "^([A-Za-z_][A-Za-z_0-9]*|[0-9]+|\"[^\"]*\"|//[^\r\n]*|[][(){};,:=<>!+*/%&|-]|[ \t\r\n]+)";

void BM_RegexTokens(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string script = GeneratedScript(lines);
  regex_t token;
  if (regcomp(&token, kToken, REG_EXTENDED) != 0) {
    state.SkipWithError("the token pattern does not compile");
    return;
  }
  for (auto _ : state) {
    size_t tokens = 0;
    // Bounded by the end of the line, so that no call reads the rest of the script.
    for (size_t at = 0; at < script.size(); ++tokens) {
      const size_t lineEnd = std::min(script.find('\n', at) + 1, script.size());
      regmatch_t match{0, static_cast<regoff_t>(lineEnd - at)};
      const bool found = regexec(&token, script.c_str() + at, 1, &match, REG_STARTEND) == 0 && match.rm_eo > 0;
      at += found ? static_cast<size_t>(match.rm_eo) : 1;
    }
    benchmark::DoNotOptimize(tokens);
  }
  regfree(&token);
  PerLine(state, lines);
}

// The brief run compiles the smallest script of each kind once.
const bool registered = [] {
  const bool brief = quon_bench::BriefRun();
  for (auto* benchmark : {benchmark::RegisterBenchmark("CompileScript/ours", BM_CompileScript),
                          benchmark::RegisterBenchmark("CompileScript/regex", BM_RegexTokens)}) {
    benchmark->Arg(1000)->Unit(benchmark::kMillisecond);
    if (!brief) benchmark->Arg(10000)->Arg(100000);
  }
  // An iteration takes a good part of a repetition here, so the repetitions are more.
  const int growthLines = brief ? 2000 : kGrowthLines;
  for (auto* benchmark : {benchmark::RegisterBenchmark("CompileGrowth/ours", BM_CompileGrowth, growthLines),
                          benchmark::RegisterBenchmark("CompileGrowth/1000_lines", BM_CompileGrowth, 1000)}) {
    benchmark->Repetitions(brief ? 1 : 15)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
