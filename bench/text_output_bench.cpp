// Skipped text output against the C library's iconv stepping through the same
// characters (Shift-JIS to UTF-32): both walk the text once and draw nothing.
#include <benchmark/benchmark.h>
#include <iconv.h>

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
void BM_IconvText(benchmark::State& state) {
  const std::string text = Kana(state.range(0));
  const iconv_t cd = iconv_open("UTF-32LE", "CP932");
  std::string out(text.size() * 4, '\0');
  for (auto _ : state) {
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t outLeft = out.size();
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &to, &outLeft));
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("SkippedText/ours", BM_SkippedText),
                          benchmark::RegisterBenchmark("SkippedText/iconv", BM_IconvText)}) {
    benchmark->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
