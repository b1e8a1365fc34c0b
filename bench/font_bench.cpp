// Text rendering into a sprite's picture by effect, against FreeType rendering the same
// characters of the same face at the same height straight into a grey canvas.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "freetype_reference.h"
#include "graphics/font_render.h"
#include "graphics/sprite.h"
#include "shell/system_data.h"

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

constexpr char32_t kHiraganaA = 0x3042;  // the "\x82\xa0" that Kana repeats

// Args: effect (not drawn), characters.
void BM_FreeTypeText(benchmark::State& state) {
  FT_Face face = ReadyReferenceFace(state);
  if (face == nullptr) return;
  const std::u32string text(static_cast<size_t>(state.range(1)), kHiraganaA);
  const int width = static_cast<int>(state.range(1)) * kReferencePixels;
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * kReferencePixels);
  for (auto _ : state) {
    DrawWithFreeType(face, text, canvas, width);
    benchmark::DoNotOptimize(canvas.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// A new size, then ten characters, as the first rendering after a font change.
void BM_FreeTypeFirstRendering(benchmark::State& state) {
  FT_Face face = ReadyReferenceFace(state);
  if (face == nullptr) return;
  const std::u32string text(10, kHiraganaA);
  std::vector<uint8_t> canvas(static_cast<size_t>(10) * kReferencePixels * kReferencePixels);
  int size = kReferencePixels;
  for (auto _ : state) {
    size = size == kReferencePixels ? kReferencePixels + 1 : kReferencePixels;
    FT_Set_Pixel_Sizes(face, 0, size);
    DrawWithFreeType(face, text, canvas, 10 * kReferencePixels);
    benchmark::DoNotOptimize(canvas.data());
  }
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("RenderText/ours", BM_RenderText),
                          benchmark::RegisterBenchmark("RenderText/freetype", BM_FreeTypeText)}) {
    benchmark->ArgsProduct({{1, 2, 3, 4}, {10, 100, 1000}})->Unit(benchmark::kMicrosecond);
  }
  for (auto* benchmark :
       {benchmark::RegisterBenchmark("FirstRenderingAfterRecreate/ours", BM_FirstRenderingAfterRecreate),
        benchmark::RegisterBenchmark("FirstRenderingAfterRecreate/freetype", BM_FreeTypeFirstRendering)}) {
    benchmark->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
