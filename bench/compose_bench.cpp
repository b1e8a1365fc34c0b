#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "graphics/graphic_layer_list.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr platform::Rect kScreen = {0, 0, kWidth, kHeight};

// N full-screen layers, every other one with a mask plane of mixed clear, opaque and
// partial pixels.
void FillScene(classGraphicLayerList& list, int64_t count) {
  srand(7);
  for (int64_t n = 0; n < count; ++n) {
    classGraphicLayer* layer = list.CreateLayer(static_cast<int32_t>(n));
    classSurface& picture = layer->Image;
    picture.Create(kWidth, kHeight, 32);
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    for (size_t i = 0; i < pixels; ++i) picture.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
    if (n % 2 == 1) {
      picture.CreateMaskPlane();
      for (size_t i = 0; i < pixels; ++i) {
        const int pick = rand() % 4;
        const uint32_t mask = pick == 0 ? 0 : pick == 1 ? 0xFF : static_cast<uint32_t>(rand()) & 0xFF;
        picture.maskPixels[i] = mask * 0x010101u;
      }
      picture.kind = SurfaceMasked;
    }
    layer->Visible = 1;
  }
}

void BM_ComposeLayers(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, state.range(0));
  classSurface target;
  target.Create(kWidth, kHeight, 32);
  for (auto _ : state) {
    list.ComposeAll(target, kScreen);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComposeLayers)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// The dirty rectangle: the whole screen or a sixteenth of it (a quarter of each side).
void BM_ComposeDirtyArea(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 16);
  classSurface target;
  target.Create(kWidth, kHeight, 32);
  const int32_t divisor = static_cast<int32_t>(state.range(0));
  const platform::Rect clip = {0, 0, kWidth / divisor, kHeight / divisor};
  for (auto _ : state) {
    list.ComposeAll(target, clip);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
}
BENCHMARK(BM_ComposeDirtyArea)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A rotated layer that only moves reuses its work picture: one blit per frame, against
// a plain layer of the same drawn size.
void BM_ComposeRotatedMoving(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 1);
  classGraphicLayer* layer = list.First;
  const bool rotated = state.range(0) != 0;
  if (rotated) layer->Angle = 250;
  classSurface target;
  target.Create(kWidth, kHeight, 32);
  double x = 0;
  for (auto _ : state) {
    layer->X = x;
    x = x > 10 ? 0 : x + 1;
    list.ComposeAll(target, kScreen);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
  state.counters["builds"] = static_cast<double>(layer->WorkPictureBuilds());
}
BENCHMARK(BM_ComposeRotatedMoving)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
