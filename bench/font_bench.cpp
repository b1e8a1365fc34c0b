// Text rendering into a sprite's picture by effect, against FreeType rendering the same
// characters of the same face at the same height straight into a grey canvas.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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
// The face the default font slot maps to, at the slot's height, opened once.
constexpr char kFamily[] = "IPAGothic";
constexpr int kPixels = 24;
constexpr char32_t kHiraganaA = 0x3042;  // the "\x82\xa0" that Kana repeats

FT_Face ReferenceFace() {
  static FT_Face face = [] {
    FT_Library library = nullptr;
    FT_Face made = nullptr;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FT_Init_FreeType(&library) == 0) {
      FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &made);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return made;
  }();
  return face;
}

// Each character rendered in grey and laid into the canvas at the pen.
void DrawWithFreeType(FT_Face face, int64_t characters, std::vector<uint8_t>& canvas, int width) {
  std::fill(canvas.begin(), canvas.end(), 0);
  int pen = 0;
  for (int64_t i = 0; i < characters; ++i) {
    if (FT_Load_Char(face, kHiraganaA, FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int rows = std::min<int>(bitmap.rows, kPixels);
    for (int y = 0; y < rows; ++y) {
      for (unsigned x = 0; x < bitmap.width && pen + static_cast<int>(x) < width; ++x) {
        uint8_t& to = canvas[static_cast<size_t>(y) * width + pen + x];
        to = std::max(to, bitmap.buffer[y * bitmap.pitch + x]);
      }
    }
    pen += static_cast<int>(face->glyph->advance.x >> 6);
  }
}

FT_Face ReadyFace(benchmark::State& state) {
  FT_Face face = ReferenceFace();
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, kPixels) != 0) {
    state.SkipWithError("no FreeType face for the default font");
    return nullptr;
  }
  return face;
}

// Args: effect (not drawn), characters.
void BM_FreeTypeText(benchmark::State& state) {
  FT_Face face = ReadyFace(state);
  if (face == nullptr) return;
  const int width = static_cast<int>(state.range(1)) * kPixels;
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * kPixels);
  for (auto _ : state) {
    DrawWithFreeType(face, state.range(1), canvas, width);
    benchmark::DoNotOptimize(canvas.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

// A new size, then ten characters, as the first rendering after a font change.
void BM_FreeTypeFirstRendering(benchmark::State& state) {
  FT_Face face = ReadyFace(state);
  if (face == nullptr) return;
  std::vector<uint8_t> canvas(static_cast<size_t>(10) * kPixels * kPixels);
  int size = kPixels;
  for (auto _ : state) {
    size = size == kPixels ? kPixels + 1 : kPixels;
    FT_Set_Pixel_Sizes(face, 0, size);
    DrawWithFreeType(face, 10, canvas, 10 * kPixels);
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
