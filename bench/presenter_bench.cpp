// The presenter's copy of a finished frame into its front buffer, against the C
// library's memcpy of the same pixels.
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

// The rows of the rectangle (all of the frame without one) copied as the presenter's
// front buffer would take them.
void BM_Memcpy(benchmark::State& state, const platform::Rect* rect) {
  const platform::Rect whole{0, 0, kWidth, kHeight};
  const platform::Rect& area = rect != nullptr ? *rect : whole;
  const std::vector<uint32_t> source = Frame();
  std::vector<uint32_t> target(source.size());
  const size_t rowBytes = static_cast<size_t>(area.right - area.left) * sizeof(uint32_t);
  for (auto _ : state) {
    for (int y = area.top; y < area.bottom; ++y) {
      const size_t at = static_cast<size_t>(y) * kWidth + area.left;
      std::memcpy(&target[at], &source[at], rowBytes);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (area.bottom - area.top) * static_cast<int64_t>(rowBytes));
}

void BM_Present(benchmark::State& state, const platform::Rect* rect) {
  platform::HWND window = BenchWindow();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  const std::vector<uint32_t> frame = Frame();
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::Present(window, {frame.data(), kWidth, kHeight}, rect));
  }
  const int64_t pixels = rect != nullptr ? (rect->right - rect->left) * (rect->bottom - rect->top) : kWidth * kHeight;
  state.SetBytesProcessed(state.iterations() * pixels * static_cast<int64_t>(sizeof(uint32_t)));
}

constexpr platform::Rect kSmallRect{100, 100, 164, 148};

const bool registered = [] {
  benchmark::RegisterBenchmark("PresentFullFrame/ours", BM_Present, nullptr);
  benchmark::RegisterBenchmark("PresentFullFrame/memcpy", BM_Memcpy, nullptr);
  benchmark::RegisterBenchmark("PresentSmallRect/ours", BM_Present, &kSmallRect);
  benchmark::RegisterBenchmark("PresentSmallRect/memcpy", BM_Memcpy, &kSmallRect);
  return true;
}();

}  // namespace
