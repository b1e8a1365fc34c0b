// The CPU the built game uses while it waits at the demo's first key wait, in the 3D
// mode (ours) against the software mode: the game runs in a child process, headless,
// and its threads' time on the CPU is read over a fixed stretch of the wait.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game/test_frames.h"
#include "game_run.h"

namespace {
namespace fs = std::filesystem;

constexpr auto kStartUpLimit = std::chrono::seconds(60);
// The opening fade and the first text are over by then.
constexpr auto kSettle = std::chrono::seconds(2);
constexpr auto kIdle = std::chrono::seconds(5);

// Nanoseconds on the CPU of every thread of the process so far (what the kernel's
// scheduler counts: the first field of each thread's schedstat).
uint64_t CpuNanoseconds(pid_t pid) {
  uint64_t total = 0;
  std::error_code gone;
  for (const fs::directory_entry& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", gone)) {
    std::ifstream in(task.path() / "schedstat");
    uint64_t onCpu = 0;
    if (in >> onCpu) total += onCpu;
  }
  return total;
}

// Seconds on the CPU during kIdle at the first wait, or a negative value when the game
// never got there.
double IdleCpuSeconds(int32_t graphicMode) {
  quon_test::TempDir folder(false);
  const fs::path game = folder.path() / "game";
  e2e::CopyDemo(game);
  if (graphicMode != 0 && !e2e::WriteSystemDatWithGraphicMode(game, graphicMode)) return -1;
  const fs::path frames = folder.path() / "frames";
  // The first wait gets no input and waits for ever; its frame is written first.
  const e2e::GameChild child = e2e::StartGame(game, "none\n", frames);
  if (child.pid == 0) return -1;
  const fs::path firstFrame = frames / TestFrames::FileName(1);
  const auto startUpEnds = std::chrono::steady_clock::now() + kStartUpLimit;
  while (!fs::exists(firstFrame) && std::chrono::steady_clock::now() < startUpEnds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double seconds = -1;
  if (fs::exists(firstFrame)) {
    std::this_thread::sleep_for(kSettle);
    const uint64_t before = CpuNanoseconds(child.pid);
    std::this_thread::sleep_for(kIdle);
    seconds = static_cast<double>(CpuNanoseconds(child.pid) - before) / 1e9;
  }
  kill(child.pid, SIGKILL);
  e2e::FinishGame(child, std::chrono::seconds(5));
  return seconds;
}

// The time reported is the CPU time over the idle stretch; the ratio of the two modes
// is the ratio of their CPU use.
void BM_IdleFirstWait(benchmark::State& state, int32_t graphicMode) {
  for (auto _ : state) {
    const double seconds = IdleCpuSeconds(graphicMode);
    if (seconds < 0) {
      state.SkipWithError("the game did not reach its first wait");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["cpu_share"] = seconds / std::chrono::duration<double>(kIdle).count();
  }
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("IdleFirstWait/ours", BM_IdleFirstWait, 1),
                          benchmark::RegisterBenchmark("IdleFirstWait/software", BM_IdleFirstWait, 0)}) {
    benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
