/*
 * Script commands that print text or move the text cursor. The three string outputs pass their
 * arguments to TextOutputExecute, each with its own form. NameOut forwards to NameOutExecute. LF
 * breaks a line on one layer, and PF gives PageFeed the listed layer numbers. Every command here
 * returns no result.
 */
#include "graphics/graphic_layer.h"
#include "script/commands/commands.h"
#include "script/text_output.h"
#include "script/text_window.h"

CommandResult CommandStrOut(ScriptEngine& engine, const CommandArguments& arguments) {
  TextOutputExecute(engine, arguments, TextOutputForm::Timed);
  return nullptr;
}

CommandResult CommandStrOutNW(ScriptEngine& engine, const CommandArguments& arguments) {
  TextOutputExecute(engine, arguments, TextOutputForm::NoWait);
  return nullptr;
}

CommandResult CommandStrOutNWC(ScriptEngine& engine, const CommandArguments& arguments) {
  TextOutputExecute(engine, arguments, TextOutputForm::Centred);
  return nullptr;
}

CommandResult CommandNameOut(ScriptEngine& engine, const CommandArguments& arguments) {
  NameOutExecute(engine, arguments);
  return nullptr;
}

CommandResult CommandLF(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // With no argument the bound text window's layer is used; with one, the layer of that number. A
  // number that EngineLayer does not resolve gives null, and nothing happens.
  classGraphicLayer* layer = arguments.count == 0 ? TextWindowLayer(engine) : EngineLayer(engine, arguments.Int(0));
  if (layer != nullptr) layer->NewLine();
  return nullptr;
}

CommandResult CommandPF(ScriptEngine& engine, const CommandArguments& arguments) {
  int32_t layers[CommandArguments::kCapacity];
  for (uint32_t i = 0; i < arguments.count; ++i) layers[i] = arguments.Int(i);
  PageFeed(engine, layers, arguments.count);
  return nullptr;
}
