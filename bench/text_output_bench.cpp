// Skipped text output against FreeType rendering the same characters alone. Both are
// timed in CPU time of the process: skipped text ends in a wait for one frame, which
// costs time but no work.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "freetype_reference.h"
#include "graphics/graphic_layer_list.h"
#include "script/command_arguments.h"
#include "script/commands/commands.h"
#include "script/text_window.h"
#include "shell/system_data.h"

namespace {

// The hiragana run from U+3041 to U+3093, in Shift-JIS 0x829F to 0x82F1.
constexpr int kHiraganaCount = 0x53;

// The run over and over, as many characters as asked.
std::string Hiragana(int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) {
    text += '\x82';
    text += static_cast<char>(0x9F + i % kHiraganaCount);
  }
  return text;
}

std::u32string HiraganaCodePoints(int64_t count) {
  std::u32string text;
  for (int64_t i = 0; i < count; ++i) text += static_cast<char32_t>(0x3041 + i % kHiraganaCount);
  return text;
}

double ProcessSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Arg: characters, on one page of the text window.
void BM_SkippedText(benchmark::State& state) {
  const std::string text = Hiragana(state.range(0));
  auto engine = std::make_unique<ScriptEngine>();
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(kTextWindowLayerNumber);
  layer->TextRect = {0, 0, 640, 1 << 20};
  engine->layerList = &list;
  BindTextWindowLayer(*engine, kTextWindowLayerNumber);
  ScriptFrame* frame = ScriptFramePush(*engine);
  frame->skipMode = 1;
  theSystemData.SkipMode = 1;
  CommandArguments arguments;
  arguments.count = 1;
  arguments.items[0].kind = ScriptOperandKind::TextConstant;
  arguments.items[0].value = ArgumentValue::Text;
  arguments.items[0].text = text.c_str();
  for (auto _ : state) {
    const double start = ProcessSeconds();
    layer->ClearText();
    while (frame->textPos[0] < static_cast<int32_t>(text.size())) CommandStrOut(*engine, arguments);
    std::fill(std::begin(frame->textPos), std::end(frame->textPos), 0);
    state.SetIterationTime(ProcessSeconds() - start);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  theSystemData.SkipMode = 0;
  engine->layerList = nullptr;
  engine->textWindowLayer = nullptr;
}

void BM_FreeTypeText(benchmark::State& state) {
  FT_Face face = ReadyReferenceFace(state);
  if (face == nullptr) return;
  const std::u32string text = HiraganaCodePoints(state.range(0));
  const int width = static_cast<int>(state.range(0)) * kReferencePixels;
  std::vector<uint8_t> canvas(static_cast<size_t>(width) * kReferencePixels);
  for (auto _ : state) {
    const double start = ProcessSeconds();
    DrawWithFreeType(face, text, canvas, width);
    benchmark::DoNotOptimize(canvas.data());
    state.SetIterationTime(ProcessSeconds() - start);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("SkippedText/ours", BM_SkippedText),
                          benchmark::RegisterBenchmark("SkippedText/freetype", BM_FreeTypeText)}) {
    benchmark->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
