#include <benchmark/benchmark.h>

#include <string>

#include "graphics/font_render.h"
#include "graphics/sprite.h"
#include "shell/global_objects.h"

namespace {

std::string Kana(int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) text += "\x82\xa0";
  return text;
}

void PrepareSprite(classSprite& sprite, int32_t effect) {
  theSystemData.FontShadowThickSize = 2;
  theSystemData.FontBorderThickSize = 2;
  sprite.Kind = SpriteText;
  sprite.Color = 0xFF0000;
  sprite.FontEffect = effect;
  sprite.ShadowColor = 0x000000;
  sprite.BorderColor = 0x0000FF;
}

// Args: effect, characters. The slot's canvas and the cached faces are reused.
void BM_RenderText(benchmark::State& state) {
  classSprite sprite;
  PrepareSprite(sprite, static_cast<int32_t>(state.range(0)));
  const std::string text = Kana(state.range(1));
  FontTable[0].RenderText(sprite, text.c_str());
  for (auto _ : state) {
    FontTable[0].RenderText(sprite, text.c_str());
    benchmark::DoNotOptimize(sprite.Source);
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_RenderText)->ArgsProduct({{1, 2, 3, 4}, {10, 100, 1000}})->Unit(benchmark::kMicrosecond);

// A font change drops the canvas to its Recreate size; the next rendering makes it anew.
void BM_FirstRenderingAfterRecreate(benchmark::State& state) {
  classSprite sprite;
  PrepareSprite(sprite, static_cast<int32_t>(state.range(0)));
  const std::string text = Kana(10);
  FontTable[0].RenderText(sprite, text.c_str());
  for (auto _ : state) {
    FontTable[0].Recreate();
    FontTable[0].RenderText(sprite, text.c_str());
    benchmark::DoNotOptimize(sprite.Source);
  }
}
BENCHMARK(BM_FirstRenderingAfterRecreate)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
