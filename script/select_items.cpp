/*
 * Builds the items of a choice into a ChoiceBuild. BuildSelectItem finds the command name in
 * kItemForms, checks its minimum argument count and calls its builder. Each builder takes the next
 * id from build.nextId, adds a SelectArea through the selecter, and appends its sprites to
 * build.sprites, adding and invalidating them under ScreenLock. lastTaken and lastTextPosition
 * carry state from one item to the next for AlreadyIndicatePreceding and MouseCase2Already. Text
 * items without an explicit rectangle are collected in fallbackTexts, which CutFallbackTextRects
 * trims once all items exist. Whether a choice was taken comes from the frame's read marks, or
 * from per-select-id mark blocks in theAlreadyData.
 */
#include "script/select_items.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/sprite.h"
#include "graphics/window.h"
#include "platform/ui/message_box.h"
#include "script/frame_access.h"
#include "script/key_waits.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace {

// Bits of a mouse item's flags argument, applied by ApplyMouseFlags and, for kFlagWhileHeld, by
// MouseKeyCase.
constexpr uint32_t kFlagNoSelectCursor = 0x1;
constexpr uint32_t kFlagNoHoverLink = 0x2;
constexpr uint32_t kFlagNoDecide = 0x4;
constexpr uint32_t kFlagSkipInNavigation = 0x8;
constexpr uint32_t kFlagWhileHeld = 0x20;
// Honoured only for MouseCase, the one caller passing hoverDecides true.
constexpr uint32_t kFlagHoverDecides = 0x40;

// Zero or negative width or height counts as empty.
bool IsRectEmpty(const platform::Rect& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// A missing text argument becomes an empty string.
const char* TextOf(const CommandArguments& arguments, uint32_t i) {
  const char* text = arguments.TextOrNull(i);
  return text != nullptr ? text : "";
}

classGraphicLayer* ChoiceLayer(ScriptEngine& engine) {
  // SelectPositionValues[0] is the layer number; [1] and [2] are the base x and y; [3] and [4] are
  // the per-item x and y steps used by AddTextChoice.
  return EngineLayer(engine, theSystemData.SelectPositionValues[0]);
}

int32_t TextWindowFontSlot(ScriptEngine& engine) {
  const classGraphicLayer* text = TextWindowLayer(engine);
  return text != nullptr ? text->FontSlot : 0;
}

// -1 names the text window's character colour.
uint32_t TextColorOf(ScriptEngine& engine, int32_t value) {
  if (value != -1) return static_cast<uint32_t>(value);
  const classGraphicLayer* text = TextWindowLayer(engine);
  return text != nullptr ? text->CharColor : 0xFFFFFF;
}

int32_t VoiceSound(KeyWaitHost& host, int32_t voiceId) {
  // A negative id, or one the host has no voice for, becomes kNoAreaSound.
  return voiceId >= 0 && host.VoiceExists(voiceId) ? voiceId : kNoAreaSound;
}

void SetSounds(ChoiceBuild& build, SelectArea& area, const CommandArguments& arguments, uint32_t hover) {
  // hover is the index of the select sound and the decide sound follows it; each is set only when
  // its argument is present.
  if (arguments.count > hover) area.selectSound = VoiceSound(build.host, arguments.Int(hover));
  if (arguments.count > hover + 1) area.decideSound = VoiceSound(build.host, arguments.Int(hover + 1));
}

// Seen through the read mark of the body's "{" with SelectIDAutoSet, else through the
// choice history of the frame's select id.
bool ItemTaken(const ChoiceBuild& build, int32_t id, uint32_t bodyIndex) {
  const ScriptFrame& frame = build.frame;
  if (theSystemData.SelectIDAutoSet != 0) {
    // No marks, or a body index outside the code, counts as not taken.
    if (frame.readMarks == nullptr || bodyIndex >= static_cast<uint32_t>(std::max(frame.codeCount, 0))) return false;
    return std::atomic_ref<uint8_t>(frame.readMarks[bodyIndex]).load(std::memory_order_relaxed) != 0;
  }
  // Without the frame's select id flag no item counts as taken.
  return frame.selectIdFlag != 0 && IsSelectChoiceTaken(frame.selectId, id);
}

SelectArea* AddItemArea(ChoiceBuild& build, int32_t id, uint32_t bodyIndex) {
  SelectArea* area = build.selecter.AddArea(id);
  area->bodyIndex = bodyIndex;
  return area;
}

int32_t TakenItemId(ChoiceBuild& build, uint32_t bodyIndex) {
  // lastTaken is kept in the build so that the item after this one can read it.
  const int32_t id = build.nextId++;
  build.lastTaken = ItemTaken(build, id, bodyIndex);
  return id;
}

classSprite* AddToChoice(ChoiceBuild& build, classGraphicLayer& layer, std::unique_ptr<classSprite> sprite) {
  // Nothing is recorded when AddSprite returns null.
  std::lock_guard lock(ScreenLock);
  classSprite* added = layer.AddSprite(std::move(sprite));
  if (added == nullptr) return nullptr;
  added->Invalidate();
  build.sprites.Append(added);
  return added;
}

classSprite* AddCellSprite(ChoiceBuild& build, classGraphicLayer& layer, classGraphicLayer& source, int32_t cell,
                           int32_t x, int32_t y, uint8_t visible) {
  // A negative cell asks for no sprite.
  if (cell < 0) return nullptr;
  auto sprite = std::make_unique<classSprite>();
  if (!sprite->SetCell(&source.Image, cell, x, y, 0, visible)) return nullptr;
  return AddToChoice(build, layer, std::move(sprite));
}

classSprite* AddChoiceText(ChoiceBuild& build, classGraphicLayer& layer, const char* text, uint32_t color,
                           int32_t x, int32_t y, uint8_t visible) {
  // The sprite is added outside the lock; only its visibility and invalidation happen under
  // ScreenLock.
  classSprite* sprite =
      layer.AddTextSprite(text, TextWindowFontSlot(build.engine), color, x, y, -1, 0xFFFFFFFF, 0xFFFFFFFF);
  if (sprite == nullptr) return nullptr;
  build.sprites.Append(sprite);
  std::lock_guard lock(ScreenLock);
  sprite->Visible = visible;
  sprite->Invalidate();
  return sprite;
}

void ShowLayerError(const ChoiceBuild& build, const char* what, const char* command, int32_t layer, int32_t id) {
  // SelectLine shows id + 1, computed in 64 bits so INT32_MAX does not overflow.
  const char* file = build.frame.fileName.Get();
  const std::string text = std::string(what) + " Not Found\n\nCommand[" + command + "]\nScripte[" +
                           (file != nullptr ? file : "") + "]\n\nGraphicLayerNumber[" + std::to_string(layer) +
                           "]\nSelectLine[" + std::to_string(int64_t{id} + 1) + "]";
  platform::MessageBox(nullptr, text.c_str(), "Graphic Layer Error", platform::MB_OK | platform::MB_ICONSTOP);
}

// The layer that carries an item's sprites and the one whose picture they show.
struct SpriteLayers {
  classGraphicLayer* layer = nullptr;
  classGraphicLayer* source = nullptr;
  bool Both() const { return layer != nullptr && source != nullptr; }
};

// command null: a missing layer only means no sprites.
SpriteLayers FindSpriteLayers(const ChoiceBuild& build, int32_t layer, int32_t source, const char* command,
                              int32_t id) {
  // Both layers are looked up even when one box will be shown; only the first missing layer is
  // reported, the display layer before the source.
  SpriteLayers found{EngineLayer(build.engine, layer), EngineLayer(build.engine, source)};
  if (command == nullptr) return found;
  if (found.layer == nullptr) {
    ShowLayerError(build, "Display Graphic Layer", command, layer, id);
  } else if (found.source == nullptr) {
    ShowLayerError(build, "Sprite Base Graphic Layer", command, source, id);
  }
  return found;
}

// Arguments of the sprites of a mouse item: layer, source layer, x, y and up to three
// cells (normal, selected, disabled; -1 none).
struct StateSprites {
  int32_t layer;
  int32_t source;
  int32_t x;
  int32_t y;
  int32_t cells[3];
};

StateSprites ReadStateSprites(const CommandArguments& arguments, uint32_t first, int cellCount) {
  // Cells not read stay -1, so a cellCount of 2 leaves the disabled cell unset.
  StateSprites read{arguments.Int(first), arguments.Int(first + 1), arguments.Int(first + 2),
                    arguments.Int(first + 3), {-1, -1, -1}};
  for (int i = 0; i < cellCount; ++i) read.cells[i] = arguments.Int(first + 4 + static_cast<uint32_t>(i));
  return read;
}

// Boxes for a missing layer only when command is given and some cell is wanted.
void AddStateSprites(ChoiceBuild& build, SelectArea& area, const StateSprites& wanted, const char* command) {
  // With every cell -1 no sprite is wanted, so a missing layer shows no box.
  const bool anyCell = std::any_of(std::begin(wanted.cells), std::end(wanted.cells), [](int32_t c) { return c >= 0; });
  const SpriteLayers layers =
      FindSpriteLayers(build, wanted.layer, wanted.source, anyCell ? command : nullptr, area.id);
  if (!layers.Both()) return;
  // A hover area is disabled only so that it never decides: it looks enabled.
  const bool disabled = area.disabled != 0 && area.kind != AreaHover;
  // Normal is visible unless disabled, selected always starts hidden, and disabled is visible only
  // when the area is disabled.
  area.normalSprite = AddCellSprite(build, *layers.layer, *layers.source, wanted.cells[0], wanted.x, wanted.y,
                                    disabled ? 0 : 1);
  area.selectedSprite = AddCellSprite(build, *layers.layer, *layers.source, wanted.cells[1], wanted.x, wanted.y, 0);
  area.disabledSprite = AddCellSprite(build, *layers.layer, *layers.source, wanted.cells[2], wanted.x, wanted.y,
                                      disabled ? 1 : 0);
}

void ApplyMouseFlags(SelectArea& area, const CommandArguments& arguments, uint32_t at, bool hoverDecides) {
  // A missing or negative flags argument leaves every flag as it was.
  if (arguments.count <= at || arguments.Int(at) < 0) return;
  const uint32_t flags = static_cast<uint32_t>(arguments.Int(at));
  if (flags & kFlagNoSelectCursor) area.showSelectCursor = 0;
  if (flags & kFlagNoHoverLink) area.noHoverLink = 1;
  if (flags & kFlagNoDecide) area.noDecide = 1;
  if (flags & kFlagSkipInNavigation) area.skipInNavigation = 1;
  if (hoverDecides && (flags & kFlagHoverDecides)) area.hoverDecides = 1;
}

void SetRectFrom(SelectArea& area, const CommandArguments& arguments, uint32_t first) {
  area.SetRect(arguments.Int(first), arguments.Int(first + 1), arguments.Int(first + 2), arguments.Int(first + 3));
}

// Case (first 0) and Case2 (first 1, after the condition).
void AddTextChoice(ChoiceBuild& build, const CommandArguments& arguments, uint32_t first, uint32_t bodyIndex) {
  // Counts the arguments after the condition, so Case and Case2 share the same offsets.
  const uint32_t given = arguments.count - first;
  const int32_t id = TakenItemId(build, bodyIndex);
  SelectArea* area = AddItemArea(build, id, bodyIndex);
  area->showSelectCursor = 1;
  const bool taken = build.lastTaken;
  const int32_t* position = theSystemData.SelectPositionValues;
  classGraphicLayer* layer = ChoiceLayer(build.engine);
  // Worked in 64 bits before Clamp32. With base (100, 200), steps (0, 30), id 2 and the cursor at
  // 0, the item lands at (100, 260).
  int64_t x0 = int64_t{position[1]} + int64_t{position[3]} * id + (layer != nullptr ? layer->CursorX : 0);
  int64_t y0 = int64_t{position[2]} + int64_t{position[4]} * id + (layer != nullptr ? layer->CursorY : 0);
  // An explicit position is used only when x and y are both given and both are non-negative.
  if (given >= 3 && arguments.Int(first + 1) >= 0 && arguments.Int(first + 2) >= 0) {
    x0 = arguments.Int(first + 1);
    y0 = arguments.Int(first + 2);
  }
  const int32_t x = Clamp32(x0);
  const int32_t y = Clamp32(y0);
  const int64_t lx = layer != nullptr ? Truncated(layer->X) : 0;
  const int64_t ly = layer != nullptr ? Truncated(layer->Y) : 0;
  const int64_t dy = position[4];
  // Seven or more arguments carry an explicit rectangle at first+3 to first+6.
  if (given >= 7) {
    SetRectFrom(*area, arguments, first + 3);
  } else if (layer != nullptr && !IsRectEmpty(layer->TextRect)) {
    // The area spans the layer's text width, from 5 pixels above the line to one step below it.
    area->SetRect(Clamp32(lx), Clamp32(ly + y - 5), Clamp32(lx + layer->TextRect.right), Clamp32(ly + y + dy));
  } else {
    const int64_t w = layer != nullptr && layer->Image.width > 0 ? layer->Image.width : theGameWindow.width;
    // With ly 0, y 260 and step 30 the area runs from 245 to 305. It overlaps the next line's
    // area, which CutFallbackTextRects later trims.
    area->SetRect(Clamp32(lx), Clamp32(ly + y - dy / 2), Clamp32(lx + w), Clamp32(ly + y + dy + dy / 2));
    build.fallbackTexts.push_back({area, ly + y});
  }
  SetSounds(build, *area, arguments, first + 7);
  // Recorded even when no layer exists, for AlreadyIndicatePreceding.
  build.lastTextPosition = {x, y};
  // Without the choice layer the item keeps its area but gets no sprites.
  if (layer == nullptr) return;
  const char* text = TextOf(arguments, first);
  const int32_t* mode = theSystemData.SelectModeValues;
  // Mode 0 makes normal and selected text sprites; a taken item uses mode[2] and mode[3] unless
  // they are -1. Mode 2 makes one plain text plus a highlight cell from layer mode[5]. Any other
  // mode adds no sprites.
  if (mode[4] == 0) {
    const int32_t normal = taken && mode[2] != -1 ? mode[2] : mode[0];
    const int32_t selected = taken && mode[3] != -1 ? mode[3] : mode[1];
    area->normalSprite = AddChoiceText(build, *layer, text, TextColorOf(build.engine, normal), x, y, 1);
    area->selectedSprite = AddChoiceText(build, *layer, text, TextColorOf(build.engine, selected), x, y, 0);
  } else if (mode[4] == 2) {
    // This text belongs to no area state, so it stays shown whether or not the item is selected.
    AddChoiceText(build, *layer, text, static_cast<uint32_t>(mode[0]), x, y, 1);
    if (classGraphicLayer* highlight = EngineLayer(build.engine, mode[5])) {
      area->selectedSprite = AddCellSprite(build, *layer, *highlight, mode[6], x, y, 0);
    }
  }
}

void BuildCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  AddTextChoice(build, arguments, 0, bodyIndex);
}

void BuildCase2(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  // A zero condition adds nothing and takes no id, so the items after it keep lower numbers.
  if (arguments.Int(0) != 0) AddTextChoice(build, arguments, 1, bodyIndex);
}

void BuildMouseCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddItemArea(build, TakenItemId(build, bodyIndex), bodyIndex);
  SetRectFrom(*area, arguments, 0);
  area->showSelectCursor = 1;
  // Arguments 4 to 9 are the layer, source, x, y, normal and selected cells; sounds are at 10 and
  // 11 and flags at 12.
  if (arguments.count >= 10) AddStateSprites(build, *area, ReadStateSprites(arguments, 4, 2), "MouseCase");
  SetSounds(build, *area, arguments, 10);
  ApplyMouseFlags(*area, arguments, 12, true);
}

// MouseCase2 and MouseCase2Already: enabled, then the rectangle.
SelectArea* AddEnabledArea(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddItemArea(build, TakenItemId(build, bodyIndex), bodyIndex);
  SetRectFrom(*area, arguments, 1);
  // A disabled area also shows no select cursor.
  const bool enabled = arguments.Int(0) != 0;
  area->disabled = enabled ? 0 : 1;
  area->showSelectCursor = enabled ? 1 : 0;
  return area;
}

void BuildMouseCase2(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddEnabledArea(build, arguments, bodyIndex);
  // Three cells, at 9 to 11, including a disabled one.
  if (arguments.count >= 12) AddStateSprites(build, *area, ReadStateSprites(arguments, 5, 3), "MouseCase");
  SetSounds(build, *area, arguments, 12);
  ApplyMouseFlags(*area, arguments, 14, false);
}

void BuildMouseCase2Already(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddEnabledArea(build, arguments, bodyIndex);
  StateSprites wanted = ReadStateSprites(arguments, 5, 3);
  // lastTaken was just set for this item by AddEnabledArea. When it is true, cells 12 to 14
  // replace 9 to 11; the minimum of 15 guarantees they exist.
  if (build.lastTaken) {
    for (uint32_t i = 0; i < 3; ++i) wanted.cells[i] = arguments.Int(12 + i);
  }
  AddStateSprites(build, *area, wanted, nullptr);
  SetSounds(build, *area, arguments, 15);
}

void BuildMouseKeyCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  const int32_t button = arguments.Int(0);
  // A button outside the range adds nothing and takes no id.
  if (button < AreaButtonLeft || button > AreaWheelDown) return;
  SelectArea* area = AddItemArea(build, TakenItemId(build, bodyIndex), bodyIndex);
  area->SetMouseButton(button);
  if (arguments.count >= 5) {
    area->rect = {arguments.Int(1), arguments.Int(2), arguments.Int(3), arguments.Int(4)};
    // An explicit rectangle keeps the item out of navigation; otherwise the area covers every
    // point.
    area->skipInNavigation = 1;
  } else {
    area->rect = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  }
  if (arguments.count >= 11) AddStateSprites(build, *area, ReadStateSprites(arguments, 5, 2), nullptr);
  SetSounds(build, *area, arguments, 11);
  // The flags sit at 13, and only the while-held bit is used.
  if (arguments.count >= 14 && arguments.Int(13) >= 0 && (arguments.Int(13) & kFlagWhileHeld)) area->whileHeld = 1;
}

void BuildKeyTableCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  uint32_t keys[SelectArea::kMaxKeys] = {};
  // Keys beyond kMaxKeys are dropped.
  const uint32_t count = std::min<uint32_t>(arguments.count, SelectArea::kMaxKeys);
  for (uint32_t i = 0; i < count; ++i) keys[i] = static_cast<uint32_t>(arguments.Int(i));
  AddItemArea(build, TakenItemId(build, bodyIndex), bodyIndex)->SetKeySequence(std::span<const uint32_t>(keys, count));
}

SelectArea* AddHoverArea(ChoiceBuild& build, uint32_t bodyIndex, AreaRect rect) {
  // Hover areas take their id without a taken check, so lastTaken keeps the value of the previous
  // item.
  SelectArea* area = AddItemArea(build, build.nextId++, bodyIndex);
  area->SetRect(rect.left, rect.top, rect.right, rect.bottom);
  area->kind = AreaHover;
  area->disabled = 1;
  area->skipInNavigation = 1;
  return area;
}

void BuildIndicateCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddHoverArea(
      build, bodyIndex, {arguments.Int(0), arguments.Int(1), arguments.Int(2), arguments.Int(3)});
  if (arguments.count >= 10) AddStateSprites(build, *area, ReadStateSprites(arguments, 4, 2), nullptr);
  if (arguments.count >= 11) area->selectSound = VoiceSound(build.host, arguments.Int(10));
}

constexpr AreaRect kEverywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

void BuildIndicateUsualCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddHoverArea(build, bodyIndex, kEverywhere);
  if (arguments.count >= 5) {
    // Arguments: layer, source, x, y and cell; only a selected sprite is made, shown while the
    // pointer is anywhere.
    const SpriteLayers layers = FindSpriteLayers(build, arguments.Int(0), arguments.Int(1), nullptr, area->id);
    if (layers.Both()) {
      area->selectedSprite = AddCellSprite(build, *layers.layer, *layers.source, arguments.Int(4), arguments.Int(2),
                                           arguments.Int(3), 0);
    }
  }
  if (arguments.count >= 6) area->selectSound = VoiceSound(build.host, arguments.Int(5));
}

// One empty frame of delay milliseconds, then the frames of the cell group.
classSprite* AddDelayedCellSprite(ChoiceBuild& build, const SpriteLayers& layers, int32_t cell, int32_t x, int32_t y,
                                  int32_t delay) {
  if (cell < 0) return nullptr;
  auto sprite = std::make_unique<classSprite>();
  if (!sprite->SetCell(&layers.source->Image, cell, x, y, 0, 1)) return nullptr;
  // Prepends an empty frame. A delay of 500 before cell frames of 100 and 100 gives 500, 100, 100;
  // a negative delay becomes 0. The lead frame copies the first frame's mode.
  std::vector<FrameRecord> frames(1);
  frames[0].duration = std::max(delay, 0);
  frames[0].mode = sprite->Frames.empty() ? 0 : sprite->Frames[0].mode;
  frames.insert(frames.end(), sprite->Frames.begin(), sprite->Frames.end());
  sprite->SetFrames(&layers.source->Image, x, y, 0, 1, frames.data(), static_cast<int32_t>(frames.size()));
  return AddToChoice(build, *layers.layer, std::move(sprite));
}

void BuildIndicateUsualTimeCase(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  SelectArea* area = AddHoverArea(build, bodyIndex, kEverywhere);
  if (arguments.count >= 6) {
    const SpriteLayers layers = FindSpriteLayers(build, arguments.Int(1), arguments.Int(2), nullptr, area->id);
    if (layers.Both()) {
      area->selectedSprite =
          AddDelayedCellSprite(build, layers, arguments.Int(5), arguments.Int(3), arguments.Int(4), arguments.Int(0));
    }
  }
  if (arguments.count >= 7) area->selectSound = VoiceSound(build.host, arguments.Int(6));
}

void AddPlainText(ChoiceBuild& build, const CommandArguments& arguments, bool centred) {
  classGraphicLayer* layer = ChoiceLayer(build.engine);
  // Plain texts are drawn only in mode 0.
  if (layer == nullptr || theSystemData.SelectModeValues[4] != 0) return;
  classSprite* sprite = AddChoiceText(build, *layer, TextOf(arguments, 0),
                                      TextColorOf(build.engine, theSystemData.SelectModeValues[0]), arguments.Int(1),
                                      arguments.Int(2), 1);
  if (sprite == nullptr || !centred) return;
  std::lock_guard lock(ScreenLock);
  sprite->Invalidate();
  // Invalidated before and after the move so both the old and the new spots redraw; X 400 with
  // width 120 moves to 340.
  sprite->X = Clamp32(int64_t{sprite->X} - sprite->Width / 2);
  sprite->Invalidate();
}

void BuildIndicateString(ChoiceBuild& build, const CommandArguments& arguments, uint32_t) {
  AddPlainText(build, arguments, false);
}

void BuildIndicateStringC(ChoiceBuild& build, const CommandArguments& arguments, uint32_t) {
  AddPlainText(build, arguments, true);
}

void BuildAlreadyIndicatePreceding(ChoiceBuild& build, const CommandArguments& arguments, uint32_t) {
  // Takes an id even when it draws nothing.
  const int32_t id = build.nextId++;
  platform::Point at = build.lastTextPosition;
  uint32_t cells = 2;
  // Four arguments place cells 2 or 3 at the last text position; six place cells 4 or 5 at x and y
  // from 2 and 3. The taken cell is the later one, so a taken item with four arguments draws cell
  // 3.
  if (arguments.count == 6) {
    at = {arguments.Int(2), arguments.Int(3)};
    cells = 4;
  } else if (arguments.count != 4) {
    return;
  }
  const SpriteLayers layers =
      FindSpriteLayers(build, arguments.Int(0), arguments.Int(1), "AlreadyIndicatePreceding", id);
  if (!layers.Both()) return;
  const int32_t cell = arguments.Int(build.lastTaken ? cells + 1 : cells);
  AddCellSprite(build, *layers.layer, *layers.source, cell, at.x, at.y, 1);
}

void BuildKeyOverPrev(ChoiceBuild& build, const CommandArguments&, uint32_t bodyIndex) {
  SelectArea* area = AddItemArea(build, build.nextId++, bodyIndex);
  // An empty rectangle gives the area no spot on screen; it is set apart only by its flag.
  area->SetRect(0, 0, 0, 0);
  area->decideOnPrevWrap = 1;
}

void BuildKeyOverNext(ChoiceBuild& build, const CommandArguments&, uint32_t bodyIndex) {
  SelectArea* area = AddItemArea(build, build.nextId++, bodyIndex);
  area->SetRect(0, 0, 0, 0);
  area->decideOnNextWrap = 1;
}

// A block after the item: the entry runs it. Without one the item only takes its id.
void AddTimedEntry(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex, uint32_t kind) {
  // The id is taken even when no entry is added.
  ++build.nextId;
  const ScriptOperand* brace = OperandAtCode(build.frame, bodyIndex);
  int32_t close = 0;
  // The body must start with a "{" word whose target, the block's end, lies after it.
  if (!IsWord(build.frame, brace, "{") || !WordTarget(build.frame, *brace, &close)) return;
  // Entries past kMaxSelectTimedEvents are dropped.
  if (close <= static_cast<int32_t>(bodyIndex) || build.events.size() >= kMaxSelectTimedEvents) return;
  SelectTimedEvent entry;
  entry.kind = kind;
  // A negative due time becomes 0; for a repeat the same argument, at least 1, is the interval, so
  // -5 gives due 0 and interval 1.
  entry.due = static_cast<uint32_t>(std::max(arguments.Int(0), 0));
  // An interval of 0 would run the block again and again without a wait between.
  if (kind == SelectTimedRepeat) entry.interval = static_cast<uint32_t>(std::max(arguments.Int(0), 1));
  entry.blockStart = bodyIndex;
  entry.blockEnd = static_cast<uint32_t>(close);
  build.events.push_back(entry);
}

void BuildTimeInterrupt(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  AddTimedEntry(build, arguments, bodyIndex, SelectTimedOnce);
}

void BuildIntervalInterrupt(ChoiceBuild& build, const CommandArguments& arguments, uint32_t bodyIndex) {
  AddTimedEntry(build, arguments, bodyIndex, SelectTimedRepeat);
}

struct ItemForm {
  const char* name;
  // Builders may read arguments 0 to minimum-1 without checking the count.
  uint32_t minimum;
  // An item with fewer arguments than its minimum still takes its id when this is set;
  // it makes no area and no sprite.
  bool shortTakesId;
  // Receives the code index of the item's body.
  void (*build)(ChoiceBuild&, const CommandArguments&, uint32_t);
};

// Searched in order by exact name; the first match decides.
constexpr ItemForm kItemForms[] = {
    {"Case", 1, true, BuildCase},
    {"Case2", 2, true, BuildCase2},
    {"MouseCase", 4, true, BuildMouseCase},
    {"MouseCase2", 5, true, BuildMouseCase2},
    {"MouseCase2Already", 15, true, BuildMouseCase2Already},
    {"MouseKeyCase", 1, true, BuildMouseKeyCase},
    {"KeyTableCase", 1, false, BuildKeyTableCase},
    {"IndicateCase", 4, true, BuildIndicateCase},
    {"IndicateUsualCase", 0, true, BuildIndicateUsualCase},
    {"IndicateUsualTimeCase", 0, true, BuildIndicateUsualTimeCase},
    {"IndicateString", 3, false, BuildIndicateString},
    {"IndicateStringC", 3, false, BuildIndicateStringC},
    {"AlreadyIndicatePreceding", 0, true, BuildAlreadyIndicatePreceding},
    {"KeyOverPrev", 0, true, BuildKeyOverPrev},
    {"KeyOverNext", 0, true, BuildKeyOverNext},
    {"TimeInterrupt", 1, false, BuildTimeInterrupt},
    {"IntervalInterrupt", 1, false, BuildIntervalInterrupt},
};

// Names both the 4-byte size block and the marks block of one select id.
std::string SelectBlockName(int32_t selectId) { return ".SELECT:" + std::to_string(selectId); }

// Little-endian, byte by byte: bytes 05 00 00 00 give 5.
uint32_t LoadSize(const uint8_t* block) {
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) {
    size = (size << 8) | std::atomic_ref<const uint8_t>(block[i]).load(std::memory_order_relaxed);
  }
  return size;
}

void StoreSize(uint8_t* block, uint32_t size) {
  for (int i = 0; i < 4; ++i) {
    std::atomic_ref<uint8_t>(block[i]).store(static_cast<uint8_t>(size >> (8 * i)), std::memory_order_relaxed);
  }
}

// Never 4 bytes long, so that it is not the size block of the same name.
constexpr uint32_t kMinMarksSize = 5;

}  // namespace

bool BuildSelectItem(ChoiceBuild& build, const char* name, const CommandArguments& arguments, uint32_t bodyIndex) {
  for (const ItemForm& form : kItemForms) {
    if (std::strcmp(form.name, name) != 0) continue;
    if (arguments.count < form.minimum) {
      // A short item either takes its id or does nothing.
      if (form.shortTakesId) ++build.nextId;
    } else {
      form.build(build, arguments, bodyIndex);
    }
    // True for every known name, even when the item was too short to build; false only for unknown
    // names.
    return true;
  }
  return false;
}

void CutFallbackTextRects(ChoiceBuild& build) {
  auto& texts = build.fallbackTexts;
  // Stable, so texts with equal tops keep item order.
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.textTop < b.textTop; });
  for (size_t i = 1; i < texts.size(); ++i) {
    AreaRect& above = texts[i - 1].area->rect;
    AreaRect& below = texts[i].area->rect;
    // Lines at the same top, or areas that do not overlap, are left alone. Tops 260 and 290 with
    // step 30 give middle 290: the upper area ends at 289 and the lower starts at 290.
    if (texts[i].textTop == texts[i - 1].textTop || above.bottom < below.top) continue;
    const int64_t step = int64_t{theSystemData.SelectPositionValues[4]};
    const int64_t middle = (texts[i - 1].textTop + texts[i].textTop + step) / 2;
    above.bottom = Clamp32(middle - 1);
    below.top = Clamp32(middle);
  }
}

bool IsSelectChoiceTaken(int32_t selectId, int32_t item) {
  const std::string name = SelectBlockName(selectId);
  const uint32_t size = LoadSize(theAlreadyData.GetBlock(name.c_str(), 4));
  // A size of 4 or less means no marks block exists; item must lie below the stored size.
  if (item < 0 || size <= 4 || size <= static_cast<uint32_t>(item)) return false;
  const uint8_t* marks = theAlreadyData.GetBlock(name.c_str(), size);
  return marks != nullptr && std::atomic_ref<const uint8_t>(marks[item]).load(std::memory_order_relaxed) != 0;
}

void MarkSelectChoiceTaken(int32_t selectId, int32_t count, int32_t item, uint8_t value) {
  // item may equal count.
  if (item < 0 || count < 0 || item > count) return;
  const std::string name = SelectBlockName(selectId);
  uint8_t* head = theAlreadyData.GetBlock(name.c_str(), 4);
  uint32_t size = LoadSize(head);
  const uint32_t wanted = static_cast<uint32_t>(count);
  // Grows to count. Below 5, including the first use at size 0, the block is made at least 5
  // bytes; otherwise the new block receives the old bytes.
  if (size < wanted) {
    if (size < kMinMarksSize) {
      size = std::max(wanted, kMinMarksSize);
      theAlreadyData.GetBlock(name.c_str(), size);
    } else {
      // The old block stays in the store; the new one starts as its copy.
      const uint8_t* old = theAlreadyData.GetBlock(name.c_str(), size);
      uint8_t* grown = theAlreadyData.GetBlock(name.c_str(), wanted);
      for (uint32_t i = 0; i < size; ++i) {
        std::atomic_ref<uint8_t>(grown[i]).store(std::atomic_ref<const uint8_t>(old[i]).load(std::memory_order_relaxed),
                                                 std::memory_order_relaxed);
      }
      size = wanted;
    }
    // The size is stored only once the marks block of that size exists.
    StoreSize(head, size);
  }
  // An item at or past the final size is not marked: with a stored size of 6, count 6 and item 6,
  // nothing is written.
  if (size < kMinMarksSize || size <= static_cast<uint32_t>(item)) return;
  uint8_t* marks = theAlreadyData.GetBlock(name.c_str(), size);
  std::atomic_ref<uint8_t>(marks[item]).store(value, std::memory_order_relaxed);
}
