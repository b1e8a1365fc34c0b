#include "script/text_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/saturating_math.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/ui/message_box.h"
#include "script/history.h"
#include "script/key_waits.h"
#include "script/skipping.h"
#include "script/text_window.h"
#include "shell/system_data.h"

TextOutputState theTextOutputState;

void TextOutputHost::UpdateScreen() { theGameWindow.UpdateScreenLocked(); }
void TextOutputHost::WaitFrame() { theFrameThread.WaitFrame(); }
void TextOutputHost::PageBreakKeyWait(ScriptEngine& engine) { KeyWaitRun(engine); }
void TextOutputHost::HistoryStore(ScriptEngine& engine) { HistoryStoreTextWindows(engine); }

namespace {

TextOutputHost theDefaultTextOutputHost;
TextOutputHost* theTextOutputHost = &theDefaultTextOutputHost;

constexpr size_t kEscapeInsideBytes = 255;
constexpr size_t kKeepTogetherBytes = 255;
constexpr uint32_t kNoAlreadyColor = 0xFFFFFFFF;
constexpr uint32_t kSleepSliceMs = 100;
constexpr char kIdeographicSpace[] = "\x81\x40";

int32_t CharLength(const char* at) { return static_cast<int32_t>(platform::NextChar(at) - at); }

int32_t TextLength(const char* text) { return SaturateToInt(static_cast<int64_t>(std::strlen(text))); }

platform::TextExtent Measure(int32_t slot, const char* text) {
  platform::TextExtent size{0, 0};
  if (!FontSlotAt(slot).MeasureText(text, size)) return {0, 0};
  return size;
}

// Slices keep a long text speed from holding off a quit or a load.
void SleepTextSpeed(int32_t speed) {
  uint32_t left = static_cast<uint32_t>(speed);
  while (left > 0 && !theSystemData.RequestPending()) {
    const uint32_t slice = std::min(left, kSleepSliceMs);
    platform::Sleep(slice);
    left -= slice;
  }
}

// A LineHeadManageCharacter list is compared pair by pair, so a stray single byte at
// its end never matches.
bool IsLineHeadManaged(const char* at) {
  if (CharLength(at) != 2) return false;
  const char* list = theSystemData.LineHeadManageCharacter.get();
  if (list == nullptr) return false;
  for (; list[0] != '\0' && list[1] != '\0'; list += 2) {
    if (list[0] == at[0] && list[1] == at[1]) return true;
  }
  return false;
}

bool IsIdeographicSpace(const char* at) { return at[0] == kIdeographicSpace[0] && at[1] == kIdeographicSpace[1]; }

// The code from its "@" to its first ")", or up to a CR, LF or the end of the text.
struct Escape {
  int32_t length = 0;
  std::string inside;  // at most kEscapeInsideBytes, cut on a character boundary
};

bool ScanEscape(const char* text, std::string_view opening, Escape& escape) {
  if (std::strncmp(text, opening.data(), opening.size()) != 0) return false;
  const char* at = text + opening.size();
  escape.inside.clear();
  bool insideFull = false;
  while (*at != '\0' && *at != ')' && *at != '\r' && *at != '\n') {
    const int32_t length = CharLength(at);
    insideFull = insideFull || escape.inside.size() + static_cast<size_t>(length) > kEscapeInsideBytes;
    if (!insideFull) escape.inside.append(at, length);
    at += length;
  }
  if (*at == ')') ++at;
  escape.length = static_cast<int32_t>(at - text);
  return true;
}

int32_t NumberOf(const std::string& text) { return platform::strtol(text.c_str(), nullptr, 0); }

// Saved around the ruby, which is put above the line: it neither moves the text cursor
// nor, by a wrap of its own, fills the page.
struct CursorState {
  int32_t cursorX, cursorY, lastPutX, lastPutY;
  uint8_t pageFull;

  static CursorState Of(const classGraphicLayer& layer) {
    return {layer.CursorX, layer.CursorY, layer.LastPutX, layer.LastPutY, layer.PageFull};
  }
  void RestoreTo(classGraphicLayer& layer) const {
    layer.CursorX = cursorX;
    layer.CursorY = cursorY;
    layer.LastPutX = lastPutX;
    layer.LastPutY = lastPutY;
    layer.PageFull = pageFull;
  }
};

// What the text had taken stays with its frame while the script that the page-break
// wait left for runs with drawing unfrozen.
void PauseText(ScriptFrame& frame, bool drawingFrozen) {
  const TextOutputState& state = theTextOutputState;
  frame.pausedText = {1, static_cast<uint8_t>(drawingFrozen ? 1 : 0), state.TextFreezeTaken,
                      state.TextAlreadyColorActive};
}

// That script's own texts have set the state meanwhile.
void ResumePausedText(ScriptFrame& frame) {
  PausedText& paused = frame.pausedText;
  if (paused.paused == 0) return;
  TextOutputState& state = theTextOutputState;
  state.TextFreezeTaken = paused.freezeTaken;
  state.TextAlreadyColorActive = paused.alreadyColorActive;
  state.TextWheelMark = theGameWindow.wheelNotches;
  if (paused.drawingFrozen != 0) theGameWindow.transitionRunning = 1;
  paused = {};
}

// The key wait, the page feed of the text window and a fresh page on the full layer;
// the voice text pending before the wait stays with the rest of the sentence. False
// when the wait left for a sub-menu or area script: the page stays, and the same break
// comes again when the text goes on after that script.
bool BreakPage(classGraphicLayer& layer, ScriptEngine& engine) {
  TextOutputHost& host = CurrentTextOutputHost();
  ScriptFrame* const frame = engine.frameTop;
  host.UpdateScreen();
  const bool wasFrozen = theGameWindow.transitionRunning.exchange(0) != 0;
  host.WaitFrame();
  const std::string voice = HistoryPendingVoiceText(engine);
  host.PageBreakKeyWait(engine);
  if (engine.frameTop != frame) {
    HistorySetPendingVoiceText(engine, voice);
    if (frame != nullptr) PauseText(*frame, wasFrozen);
    return false;
  }
  const int32_t textWindow = engine.textWindowLayerNumber;
  PageFeed(engine, &textWindow, 1);
  // Another layer than the text window is cleared too, so that its next page is not
  // drawn over the last one.
  layer.ClearText();
  HistorySetPendingVoiceText(engine, voice);
  host.UpdateScreen();
  if (wasFrozen) theGameWindow.transitionRunning = 1;
  return true;
}

int32_t PutOne(classGraphicLayer& layer, const char* text) {
  if (const int32_t length = ParseRubyEscape(layer, text)) return length;
  if (const int32_t length = ParseKeepTogetherEscape(layer, text)) return length;
  if (const int32_t length = ParseGraphicFontEscape(layer, text)) return length;
  layer.PutCharacterCurrentFont(text);
  return CharLength(text);
}

// A text of the instruction: where it goes and its position in the frame's textPos.
struct TextTarget {
  bool textWindow = false;
  int32_t layerNumber = 0;
  const char* text = "";
  int32_t* position = nullptr;
};

struct TextTargets {
  TextTarget items[kScriptTextPositions];
  uint32_t count = 0;
};

TextTargets TargetsOf(const CommandArguments& arguments, ScriptFrame& frame) {
  TextTargets targets;
  if (arguments.count == 1) {
    targets.items[0] = {true, 0, arguments.Text(0), &frame.textPos[0]};
    targets.count = 1;
    return targets;
  }
  targets.count = std::min<uint32_t>(arguments.count / 2, kScriptTextPositions);
  for (uint32_t i = 0; i < targets.count; ++i) {
    targets.items[i] = {false, arguments.Int(2 * i), arguments.Text(2 * i + 1), &frame.textPos[i]};
  }
  return targets;
}

classGraphicLayer* LayerOf(ScriptEngine& engine, const TextTarget& target) {
  return target.textWindow ? TextWindowLayer(engine) : EngineLayer(engine, target.layerNumber);
}

// The text from its position on; "" once complete (also for a position that a changed
// variable left outside its text).
const char* RemainingText(const TextTarget& target) {
  const int32_t position = *target.position;
  if (position < 0 || position >= TextLength(target.text)) return "";
  return target.text + position;
}

bool IsFirstStep(const TextTargets& targets) {
  return std::all_of(targets.items, targets.items + targets.count,
                     [](const TextTarget& target) { return *target.position == 0; });
}

bool AllComplete(const TextTargets& targets) {
  return std::all_of(targets.items, targets.items + targets.count,
                     [](const TextTarget& target) { return *RemainingText(target) == '\0'; });
}

void ShowLayerNotFound(const char* text) {
  const std::string message =
      std::string("String Output Graphic Layer Not Found\n\nCommand   :StrOutNWC()\nOutputText:") + text;
  platform::MessageBox(nullptr, message.c_str(), "No Graphic Layer", platform::MB_ICONEXCLAMATION);
}

void CentreOnLine(classGraphicLayer& layer, const char* text) {
  const int64_t width = Measure(layer.FontSlot, text).cx;
  const int64_t cursor = layer.CursorX;
  layer.CursorX = SaturateToInt(cursor + (int64_t{layer.TextRect.right} - cursor - width) / 2);
  layer.LastPutX = layer.CursorX;
}

// The text window by its number: after TextWindowSet of a missing layer there is no
// window to centre in, though the text still goes to the layer bound before.
classGraphicLayer* CentringLayerOf(const ScriptEngine& engine, const TextTarget& target) {
  return EngineLayer(engine, target.textWindow ? engine.textWindowLayerNumber : target.layerNumber);
}

void CentreTexts(ScriptEngine& engine, const TextTargets& targets) {
  for (uint32_t i = 0; i < targets.count; ++i) {
    const TextTarget& target = targets.items[i];
    if (classGraphicLayer* layer = CentringLayerOf(engine, target)) {
      CentreOnLine(*layer, target.text);
    } else {
      ShowLayerNotFound(target.text);
    }
  }
}

void BeginText(const ScriptEngine& engine, int32_t speed, bool noWait) {
  TextOutputState& state = theTextOutputState;
  const bool instant = IsSkipping(engine) || speed == 0 || (engine.readMark == 1 && engine.alreadyNoWaitMode == 1) ||
                       noWait;
  // A freeze still taken belongs to a text that never came to its end (a request
  // stopped the script, or a pushed frame printed meanwhile); lifted here, drawing
  // cannot stay frozen for good.
  if (state.TextFreezeTaken == 1) theGameWindow.transitionRunning = 0;
  state.TextFreezeTaken = 0;
  if (instant && theGameWindow.transitionRunning == 0) {
    theGameWindow.transitionRunning = 1;
    state.TextFreezeTaken = 1;
  }
  state.TextWheelMark = theGameWindow.wheelNotches;
  state.TextAlreadyColorActive =
      engine.readMark == 1 && static_cast<uint32_t>(theSystemData.TextAlreadyColor) != kNoAlreadyColor;
}

void StepTarget(ScriptEngine& engine, const TextTarget& target) {
  const char* text = RemainingText(target);
  classGraphicLayer* layer = LayerOf(engine, target);
  const bool recolour = theTextOutputState.TextAlreadyColorActive == 1 && layer != nullptr;
  const uint32_t ownColor = layer != nullptr ? layer->CharColor : 0;
  if (recolour) layer->CharColor = static_cast<uint32_t>(theSystemData.TextAlreadyColor);
  *target.position += StrOutStep(layer, text, engine);
  if (recolour) layer->CharColor = ownColor;
}

// A wheel notch counts as one decide press: the mark follows the notches once counted.
void DelayAfterStep(const ScriptEngine& engine, int32_t speed, bool noWait) {
  TextOutputState& state = theTextOutputState;
  if (IsSkipping(engine) || speed == 0 || state.TextFreezeTaken == 1 || noWait) return;
  CurrentTextOutputHost().UpdateScreen();
  SleepTextSpeed(speed);
  const int32_t notches = theGameWindow.wheelNotches;
  if (notches != state.TextWheelMark) {
    state.TextWheelMark = notches;
    theGameWindow.decide.presses.fetch_add(1);
  }
}

void RunTextStep(ScriptEngine& engine, ScriptFrame& frame, const CommandArguments& arguments,
                 const TextTargets& targets, TextOutputForm form) {
  ResumePausedText(frame);
  const classGraphicLayer* textWindow = TextWindowLayer(engine);
  const bool noWait = arguments.count == 1 && textWindow != nullptr && textWindow->TextNoWait != 0;
  const int32_t speed = form == TextOutputForm::Timed ? std::max(theSystemData.TextSpeed.load(), 0) : 0;
  if (IsFirstStep(targets)) {
    if (form == TextOutputForm::Centred) CentreTexts(engine, targets);
    BeginText(engine, speed, noWait);
  }
  for (uint32_t i = 0; i < targets.count; ++i) {
    StepTarget(engine, targets.items[i]);
    // The page-break wait left for a script; the text goes on when that script ends.
    if (frame.pausedText.paused != 0) return;
  }
  const bool unfreeze = AllComplete(targets) && theTextOutputState.TextFreezeTaken == 1;
  if (unfreeze) {
    theGameWindow.transitionRunning = 0;
    CurrentTextOutputHost().WaitFrame();
  }
  DelayAfterStep(engine, speed, noWait);
  if (unfreeze) theTextOutputState.TextFreezeTaken = 0;
  theSystemData.AutoModeCharacterCount = static_cast<int32_t>(
      static_cast<uint32_t>(theSystemData.AutoModeCharacterCount) +
      static_cast<uint32_t>(theSystemData.AutoModeCharactorWait));
}

}  // namespace

bool HangLineHead(classGraphicLayer& layer, const char* text) {
  if (layer.LastPutX == layer.CursorX || !IsLineHeadManaged(text)) return false;
  if (IsLineHeadManaged(text + 2)) return false;
  layer.CursorX = layer.LastPutX;
  layer.CursorY = layer.LastPutY;
  layer.PageFull = 0;
  return true;
}

void SetTextOutputHost(TextOutputHost* host) { theTextOutputHost = host != nullptr ? host : &theDefaultTextOutputHost; }

TextOutputHost& CurrentTextOutputHost() { return *theTextOutputHost; }

void TextOutputExecute(ScriptEngine& engine, const CommandArguments& arguments, TextOutputForm form) {
  // The page-break wait may push a frame; the positions stay with this one.
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr) return;
  RunTextStep(engine, *frame, arguments, TargetsOf(arguments, *frame), form);
}

void NameOutExecute(ScriptEngine& engine, const CommandArguments& arguments) {
  ScriptFrame* frame = engine.frameTop;
  if (frame == nullptr) return;
  TextTargets targets = TargetsOf(arguments, *frame);
  if (arguments.count != 1) {
    for (uint32_t i = 0; i < targets.count; ++i) *targets.items[i].position = TextLength(targets.items[i].text);
    return;
  }
  targets.items[0].textWindow = false;
  targets.items[0].layerNumber = engine.nameWindowLayerNumber;
  RunTextStep(engine, *frame, arguments, targets, TextOutputForm::Centred);
}

int32_t StrOutStep(classGraphicLayer* layer, const char* text, ScriptEngine& engine) {
  if (text == nullptr || text[0] == '\0') return 0;
  if (layer == nullptr) return TextLength(text);
  const bool hung = HangLineHead(*layer, text);
  if (layer->PageFull != 0 && !BreakPage(*layer, engine)) return 0;
  int32_t consumed = PutOne(*layer, text);
  if (hung) {
    while (IsIdeographicSpace(text + consumed)) consumed += 2;
  }
  return consumed;
}

int32_t ParseRubyEscape(classGraphicLayer& layer, const char* text) {
  Escape escape;
  if (!ScanEscape(text, "@r(", escape)) return 0;
  const char* inside = escape.inside.c_str();
  while (*inside == ' ') ++inside;
  const char* comma = inside;
  while (*comma != '\0' && *comma != ',') comma = platform::NextChar(comma);
  // Without a "," there is no ruby to put.
  if (*comma == '\0') return escape.length;
  const int32_t count = NumberOf(std::string(inside, comma));
  const char* ruby = comma + 1;
  const int32_t rubySlot = theSystemData.RubyFont;
  const platform::TextExtent size = Measure(rubySlot, ruby);
  const classGraphicLayer::FontMetrics metrics = classGraphicLayer::MetricsOf(layer.FontSlot);
  const int64_t cell = metrics.charWidth == 0 ? metrics.lineHeight : metrics.charWidth;
  const CursorState saved = CursorState::Of(layer);
  layer.CursorY = SaturateToInt(int64_t{layer.CursorY} - size.cy);
  layer.CursorX = SaturateToInt(int64_t{layer.CursorX} - (cell * count) / 2 - int64_t{size.cx} / 2);
  for (const char* at = ruby; *at != '\0'; at = platform::NextChar(at)) layer.PutCharacterWithFont(at, rubySlot);
  saved.RestoreTo(layer);
  return escape.length;
}

int32_t ParseKeepTogetherEscape(classGraphicLayer& layer, const char* text) {
  Escape escape;
  if (!ScanEscape(text, "@m(", escape)) return 0;
  const int32_t count = NumberOf(escape.inside);
  std::string kept;
  const char* at = text + escape.length;
  for (int32_t taken = 0; taken < count && *at != '\0'; ++taken) {
    const int32_t length = CharLength(at);
    if (kept.size() + static_cast<size_t>(length) > kKeepTogetherBytes) break;
    kept.append(at, length);
    at += length;
  }
  if (kept.empty()) return escape.length;
  const int64_t width = Measure(layer.FontSlot, kept.c_str()).cx;
  if (int64_t{layer.CursorX} + width >= layer.TextRect.right) layer.NewLine();
  return escape.length;
}

int32_t ParseGraphicFontEscape(classGraphicLayer& layer, const char* text) {
  Escape escape;
  if (!ScanEscape(text, "@gf(", escape)) return 0;
  if (escape.length < 5) return escape.length;
  const int32_t glyph = NumberOf(escape.inside);
  if (glyph >= 0) layer.PutGraphicFontChar(glyph);
  return escape.length;
}

void PageFeed(ScriptEngine& engine, const int32_t* layers, uint32_t count) {
  CurrentTextOutputHost().HistoryStore(engine);
  if (count == 0) {
    if (engine.layerList != nullptr) {
      for (classGraphicLayer* layer = engine.layerList->First; layer != nullptr; layer = layer->Next) {
        layer->ClearText();
      }
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      if (classGraphicLayer* layer = EngineLayer(engine, layers[i])) layer->ClearText();
    }
  }
  if (!IsSkipping(engine)) CurrentTextOutputHost().UpdateScreen();
}
