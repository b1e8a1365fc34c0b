#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "graphics/graphic_layer_list.h"
#include "script/command_arguments.h"
#include "script/commands/commands.h"
#include "script/text_window.h"
#include "shell/global_objects.h"

namespace {

std::string Kana(int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) text += "\x82\xa0";
  return text;
}

// Arg: characters. Skipped text freezes drawing at its first character and costs one
// frame wait at its end, so the time per character should stay the same.
void BM_SkippedText(benchmark::State& state) {
  const std::string text = Kana(state.range(0));
  auto engine = std::make_unique<ScriptEngine>();
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(kTextWindowLayerNumber);
  layer->TextRect = {0, 0, 640, 1 << 20};  // one page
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
    layer->ClearText();
    while (frame->textPos[0] < static_cast<int32_t>(text.size())) CommandStrOut(*engine, arguments);
    std::fill(std::begin(frame->textPos), std::end(frame->textPos), 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
  theSystemData.SkipMode = 0;
  engine->layerList = nullptr;
  engine->textWindowLayer = nullptr;
}
BENCHMARK(BM_SkippedText)->Arg(100)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
