#pragma once

// The items of a choice block: each Case-family command read by the choice engine
// becomes an input area of the choice's selecter with its sprites, a timed entry, or a
// plain text. Game thread only.

#include <cstdint>
#include <vector>

#include "platform/ui/window_messages.h"
#include "script/command_arguments.h"
#include "script/script_engine.h"

class classSelecter;
class KeyWaitHost;
class WaitSprites;
struct SelectArea;

enum SelectTimedEventKind : uint32_t {
  SelectTimedEnd = 1,
  SelectTimedOnce = 2,
  SelectTimedRepeat = 3,
};

// One timed entry of a running choice.
struct SelectTimedEvent {
  uint32_t kind = SelectTimedEnd;
  // Milliseconds after the wait began.
  uint32_t due = 0;
  uint32_t interval = 0;
  // Code indices of the block's "{" and of its matching "}".
  uint32_t blockStart = 0;
  uint32_t blockEnd = 0;
};

// A choice holds no more timed entries than this.
constexpr size_t kMaxSelectTimedEvents = 256;

// What the items of one choice build up while the block is scanned.
struct ChoiceBuild {
  ChoiceBuild(ScriptEngine& engine, ScriptFrame& frame, classSelecter& selecter, WaitSprites& sprites,
              KeyWaitHost& host)
      : engine(engine), frame(frame), selecter(selecter), sprites(sprites), host(host) {}

  ScriptEngine& engine;
  ScriptFrame& frame;
  classSelecter& selecter;
  WaitSprites& sprites;
  KeyWaitHost& host;
  // The next id to hand out: items first, then the system functions.
  int32_t nextId = 0;
  std::vector<SelectTimedEvent> events;
  // Of the last text item and of the last item that knows whether it was taken.
  platform::Point lastTextPosition{0, 0};
  bool lastTaken = false;

  // A text choice whose hit rectangle was made from its position alone.
  struct FallbackText {
    SelectArea* area;
    int64_t textTop;
  };
  std::vector<FallbackText> fallbackTexts;
};

// True when name is the exact stored name of an item command; the item is then built
// from its arguments. bodyIndex is the code index of the word after the instruction.
bool BuildSelectItem(ChoiceBuild& build, const char* name, const CommandArguments& arguments, uint32_t bodyIndex);

// Text choices placed one step apart with rectangles from their positions alone get
// rectangles two steps tall: where two of them overlap, each keeps the half on its own
// side of the line midway between their texts.
void CutFallbackTextRects(ChoiceBuild& build);

// The choice history of the select ids, kept in theAlreadyData.
bool IsSelectChoiceTaken(int32_t selectId, int32_t item);
void MarkSelectChoiceTaken(int32_t selectId, int32_t count, int32_t item, uint8_t value);
