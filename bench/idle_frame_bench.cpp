// The CPU the built game uses while it waits for the player, as a share of one core over
// a fixed stretch: at the first key wait of the demo's first scene, where the key-wait
// icon animates (ours), against the title's choice, where nothing moves (the
// reference), in each drawing mode. The game runs in a child process on an X server of
// its own (Xvfb, whose OpenGL is Mesa's software one), as a player's desktop shows it,
// and its threads' time on the CPU, the GL driver's among them, is read over the
// stretch.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "game/test_frames.h"
#include "game_run.h"
#include "x_display.h"

namespace {
namespace fs = std::filesystem;

constexpr auto kStartUpLimit = std::chrono::seconds(60);
// The fades and the text of the page are over by then.
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kIdle = std::chrono::seconds(4);

enum class Wait { Title, KeyWait };

// A click on the title's first button, はじめから (start.qns), which starts the first scene.
constexpr char kStartClicked[] = "click 320 270\n";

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

// Seconds on the CPU during kIdle at the wait, or a negative value when the game never
// got there.
double IdleCpuSeconds(int32_t graphicMode, Wait wait) {
  quon_test::TempDir folder(false);
  const e2e::XDisplay display(folder.path());
  if (!display.Started()) return -1;
  const fs::path game = folder.path() / "game";
  e2e::CopyDemo(game);
  if (graphicMode != 0 && !e2e::WriteSystemDatWithGraphicMode(game, graphicMode)) return -1;
  const fs::path frames = folder.path() / "frames";
  // The wait measured gets no input and waits for ever; its frame is written as it
  // begins.
  const bool atKeyWait = wait == Wait::KeyWait;
  const std::string steps = std::string(atKeyWait ? kStartClicked : "") + "none\n";
  const e2e::GameChild child = e2e::StartProgramWith(QUONGAME_BINARY, game, steps, frames, display.Environment());
  if (child.pid == 0) return -1;
  const fs::path waitFrame = frames / TestFrames::FileName(atKeyWait ? 2 : 1);
  const auto startUpEnds = std::chrono::steady_clock::now() + kStartUpLimit;
  while (!fs::exists(waitFrame) && std::chrono::steady_clock::now() < startUpEnds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double seconds = -1;
  if (fs::exists(waitFrame)) {
    std::this_thread::sleep_for(kSettle);
    const uint64_t before = CpuNanoseconds(child.pid);
    std::this_thread::sleep_for(kIdle);
    seconds = static_cast<double>(CpuNanoseconds(child.pid) - before) / 1e9;
  }
  kill(child.pid, SIGKILL);
  e2e::FinishGame(child, std::chrono::seconds(5));
  return seconds;
}

// The time reported is the CPU time over the idle stretch, and cpu_share that time as a
// share of one core; the ratio is the key wait's CPU against the title's.
void BM_IdleWait(benchmark::State& state, int32_t graphicMode, Wait wait) {
  if (const std::string missing = e2e::MissingProgram({"Xvfb"}); !missing.empty()) {
    state.SkipWithError((missing + " is not installed (scripts/install-deps installs it)").c_str());
    return;
  }
  for (auto _ : state) {
    const double seconds = IdleCpuSeconds(graphicMode, wait);
    if (seconds < 0) {
      state.SkipWithError("the game did not reach the wait");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["cpu_share"] = seconds / std::chrono::duration<double>(kIdle).count();
  }
}

const bool registered = [] {
  for (const auto& [mode, graphicMode] : {std::pair{"software", 0}, std::pair{"3d", 1}}) {
    const std::string name = std::string("IdleWait/") + mode;
    for (auto* benchmark : {benchmark::RegisterBenchmark((name + "/ours").c_str(), BM_IdleWait, graphicMode, Wait::KeyWait),
                            benchmark::RegisterBenchmark((name + "/title").c_str(), BM_IdleWait, graphicMode, Wait::Title)}) {
      benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
