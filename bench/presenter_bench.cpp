#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/window.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// One hidden window for every run; nobody draws it, so only the copy is measured.
platform::HWND BenchWindow() {
  static platform::HWND window = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    platform::WindowSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    return platform::CreateWindow(spec);
  }();
  return window;
}

std::vector<uint32_t> Frame() { return std::vector<uint32_t>(kWidth * kHeight, 0x00336699); }

void BM_PlainCopyOfAFrame(benchmark::State& state) {
  const std::vector<uint32_t> source = Frame();
  std::vector<uint32_t> target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * source.size() * sizeof(uint32_t));
}
BENCHMARK(BM_PlainCopyOfAFrame);

void PresentRect(benchmark::State& state, const platform::Rect* rect, size_t pixels) {
  platform::HWND window = BenchWindow();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  const std::vector<uint32_t> frame = Frame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::Present(window, {frame.data(), kWidth, kHeight}, rect));
  }
  state.SetBytesProcessed(state.iterations() * pixels * sizeof(uint32_t));
}

void BM_PresentFullFrame(benchmark::State& state) {
  PresentRect(state, nullptr, kWidth * kHeight);
}
BENCHMARK(BM_PresentFullFrame);

void BM_PresentSmallRect(benchmark::State& state) {
  const platform::Rect rect{100, 100, 164, 148};
  PresentRect(state, &rect, 64 * 48);
}
BENCHMARK(BM_PresentSmallRect);

}  // namespace
