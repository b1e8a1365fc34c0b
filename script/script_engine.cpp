/*
 * Keeps script frames in a doubly linked stack, caller toward frameBottom and callee toward
 * frameTop, and mirrors the top frame's skipMode and systemScript into atomics after each change.
 * Push inherits settings from the frame below, pop unlinks from any position, and the destructor
 * pops every frame before clearing the variables.
 */
#include "script/script_engine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

void ScriptText::Set(const char* text) {
  if (text == nullptr) {
    text_.reset();
    return;
  }
  // The size counts the NUL so the copy keeps its terminator; an empty text gives a one-byte
  // buffer, still apart from the null of no text.
  const size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  text_ = std::move(copy);
}

void ScriptFrame::Clear() {
  ip = 0;
  next = 0;
  fileName.Reset();
  code.reset();
  codeCount = 0;
  operands.reset();
  operandCount = 0;
  data.reset();
  dataSize = 0;
  temps.reset();
  tempCount = 0;
  std::fill(std::begin(textPos), std::end(textPos), 0);
  pausedText = {};
  selectId = 0;
  selectIdFlag = 0;
  operandMarks = {};
}

ScriptEngine::ScriptEngine() { ScriptEngineInit(*this); }

ScriptEngine::~ScriptEngine() {
  runGate.reset();
  while (frameTop != nullptr) ScriptFramePop(*this, frameTop);
  HistoryClear(*this);
  subMenuScript.Reset();
  subMenuScriptFlags = 0;
  tempGlobalString.Reset();
  generalString.Reset();
  indexText.Reset();
  for (ScriptText& text : String) text.Reset();
  loadTransitionPending = 0;
  keyWaitShowCount = 0;
  keyWaitHideCount = 0;
}

ScriptFrame* ScriptFramePush(ScriptEngine& engine) {
  auto* frame = new (std::nothrow) ScriptFrame;
  if (frame == nullptr) return nullptr;
  if (ScriptFrame* below = engine.frameTop; below != nullptr) {
    frame->skipMode = below->skipMode;
    frame->subMenuEnabled = below->subMenuEnabled;
    frame->systemScript = below->systemScript;
    frame->caller = below;
    below->callee = frame;
  } else {
    engine.frameBottom = frame;
  }
  engine.frameTop = frame;
  PublishFrameTop(engine);
  return frame;
}

bool ScriptFramePop(ScriptEngine& engine, ScriptFrame* frame) {
  ScriptFrame* found = engine.frameTop;
  while (found != nullptr && found != frame) found = found->caller;
  if (found == nullptr) return false;
  if (frame->caller != nullptr) {
    frame->caller->callee = frame->callee;
  } else {
    engine.frameBottom = frame->callee;
  }
  if (frame->callee != nullptr) {
    frame->callee->caller = frame->caller;
  } else {
    engine.frameTop = frame->caller;
  }
  // Published before the frame is freed, so the atomics already describe the new top when its
  // memory goes.
  PublishFrameTop(engine);
  frame->Clear();
  delete frame;
  return true;
}

void PublishFrameTop(ScriptEngine& engine) {
  const ScriptFrame* top = engine.frameTop;
  engine.topSkipMode = top != nullptr ? top->skipMode : 0;
  engine.topSystemScript = top != nullptr ? top->systemScript : 0;
}

void MarkTopSystemScript(ScriptEngine& engine) {
  if (engine.frameTop == nullptr) return;
  engine.frameTop->systemScript = 1;
  PublishFrameTop(engine);
}

bool ScriptEngineInit(ScriptEngine& engine) {
  // An existing gate is kept, so a load does not replace the event the UI thread resets.
  if (engine.runGate == nullptr) engine.runGate = std::make_unique<platform::Event>(true, true);
  engine.selectTransitionType = 2;
  engine.selectTransitionSteps = -1;
  engine.keyWaitIconOn = 0;
  HistoryClear(engine);
  return true;
}
