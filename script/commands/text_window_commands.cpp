/*
 * Script commands that set up the text and name windows, text colours, fonts and picture-font
 * glyphs, mostly by writing fields of a graphic layer or of theSystemData. Commands that address a
 * layer pick it by argument count: a single argument means the text window's layer, and a leading
 * integer among several names a layer through EngineLayer. A count that matches no form makes the
 * command return with nothing changed. Font table writes hold FontTableLock and picture font loads
 * hold ScreenLock. Only RGB and RubyFontSet return a value.
 */
#include <cstdint>
#include <iterator>
#include <mutex>

#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer.h"
#include "graphics/window.h"
#include "platform/core/sync.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"
#include "script/text_window.h"
#include "shell/system_data.h"

namespace {

// Stored into a layer colour field when the given value lies outside the 0x00RRGGBB range.
constexpr uint32_t kNoColor = 0xFFFFFFFF;
// ORed into CharColor by the two-argument TextColorFromGlobalFlag form, which sets the value's top
// byte.
constexpr uint32_t kColorTableBit = 0xFF000000;
// WindowNameSet tries the title at most this many times and stops at the first success.
constexpr int kWindowTitleTries = 100;

bool HasInteger(const CommandArguments& arguments, uint32_t i) {
  return arguments.At(i).value == ArgumentValue::Integer;
}

// A colour that is no 0x00RRGGBB value is none.
uint32_t ColorOrNone(int32_t value) {
  const auto color = static_cast<uint32_t>(value);
  // For example, -1 casts to 0xFFFFFFFF and 0x1000000 exceeds 0xFFFFFF, so both give kNoColor,
  // while 0x00FF00 is kept.
  return color > 0xFFFFFF ? kNoColor : color;
}

// The defaults use -1 for none, so any negative value or 0x1000000 becomes -1, while 0xFFFFFF is
// kept.
int32_t DefaultColorOf(int32_t value) { return value >= 0 && value <= 0xFFFFFF ? value : -1; }

// One argument: the text window's; two: the layer with the first one's number.
classGraphicLayer* ColorTarget(ScriptEngine& engine, const CommandArguments& arguments) {
  switch (arguments.count) {
    case 1:
      return TextWindowLayer(engine);
    case 2:
      return EngineLayer(engine, arguments.Int(0));
    default:
      return nullptr;
  }
}

// Callers reach this only after ColorTarget has found a layer, so count is 1 or 2 and the index is
// never below zero.
int32_t LastInt(const CommandArguments& arguments) { return arguments.Int(arguments.count - 1); }

// field points to one of the layer's colour members, so text, shadow and border colour share this
// one path.
void SetLayerColor(ScriptEngine& engine, const CommandArguments& arguments, uint32_t classGraphicLayer::*field) {
  if (classGraphicLayer* layer = ColorTarget(engine, arguments)) layer->*field = ColorOrNone(LastInt(arguments));
}

// With five arguments or more the layer's text rectangle is set and its cursor put back.
void SetTextRectFrom(ScriptEngine& engine, const CommandArguments& arguments) {
  // Arguments past the fifth are not read.
  if (arguments.count < 5) return;
  classGraphicLayer* layer = EngineLayer(engine, arguments.Int(0));
  if (layer == nullptr) return;
  layer->TextRect = {arguments.Int(1), arguments.Int(2), arguments.Int(3), arguments.Int(4)};
  layer->ResetTextCursor();
}

// A layer number alone, or a layer number with four rectangle values after it; counts of 0 and 2
// to 4 are refused.
bool IsWindowForm(const CommandArguments& arguments) { return arguments.count == 1 || arguments.count >= 5; }

// The picture fonts are drawn by the frame thread.
void LoadPictureFont(const CommandArguments& arguments, bool (*load)(const char*)) {
  const char* file = arguments.TextOrNull(0);
  // A non-text first argument or any extra argument skips the load.
  if (file == nullptr || arguments.count != 1) return;
  // The load holds ScreenLock, so it cannot overlap the frame thread's work under the same lock.
  std::lock_guard lock(ScreenLock);
  load(file);
}

// A glyph of a picture font, put into the text window with the layer's `put`.
void PutPictureFontChar(ScriptEngine& engine, const CommandArguments& arguments,
                        bool (classGraphicLayer::*put)(int32_t)) {
  // The glyph number must be an integer and the only argument.
  if (!HasInteger(arguments, 0) || arguments.count != 1) return;
  classGraphicLayer* layer = TextWindowLayer(engine);
  if (layer == nullptr) return;
  (layer->*put)(arguments.Int(0));
  // The redraw follows the put whatever the put returned.
  RedrawAfterChange(engine);
}

}  // namespace

// Binds the text window to the layer numbered by the first argument; the long form also sets that
// layer's rectangle. For example, (3, 10, 20, 300, 100) binds layer 3 and gives it the rectangle
// {10, 20, 300, 100}.
CommandResult CommandTextWindowSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!IsWindowForm(arguments)) return nullptr;
  BindTextWindowLayer(engine, arguments.Int(0));
  SetTextRectFrom(engine, arguments);
  return nullptr;
}

CommandResult CommandNameWindowSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (!IsWindowForm(arguments)) return nullptr;
  // The name window number is stored only when the engine has a layer list, but the rectangle is
  // set through EngineLayer either way.
  if (engine.layerList != nullptr) engine.nameWindowLayerNumber = arguments.Int(0);
  SetTextRectFrom(engine, arguments);
  return nullptr;
}

// Numbers past the sixteenth are ignored; only integers count as numbers.
CommandResult CommandDefaultTextWindowGroup(ScriptEngine&, const CommandArguments& arguments) {
  TextWindowGroup& group = theSystemData.DefaultTextWindowGroup;
  // The group is cleared first, so a call with no arguments leaves it empty. For example, (1, "a",
  // 4) stores 1 and 4 and sets count to 2.
  group.count = 0;
  for (uint32_t i = 0; i < arguments.count; ++i) {
    if (!HasInteger(arguments, i) || group.count >= static_cast<int32_t>(std::size(group.layers))) continue;
    group.layers[group.count++] = arguments.Int(i);
  }
  return nullptr;
}

CommandResult CommandWindowNameSet(ScriptEngine&, const CommandArguments& arguments) {
  const char* title = arguments.TextOrNull(0);
  if (title == nullptr || arguments.count != 1) return nullptr;
  // SetTitle can fail, so it is retried until it succeeds or the tries run out; a final failure is
  // not reported.
  for (int attempt = 0; attempt < kWindowTitleTries; ++attempt) {
    if (theGameWindow.SetTitle(title)) break;
  }
  return nullptr;
}

CommandResult CommandTextColor(ScriptEngine& engine, const CommandArguments& arguments) {
  SetLayerColor(engine, arguments, &classGraphicLayer::CharColor);
  return nullptr;
}

CommandResult CommandTextColorFromGlobalFlag(ScriptEngine& engine, const CommandArguments& arguments) {
  classGraphicLayer* layer = ColorTarget(engine, arguments);
  if (layer == nullptr) return nullptr;
  const auto value = static_cast<uint32_t>(LastInt(arguments));
  // A single argument is stored as it stands in the text window's CharColor; with a layer number,
  // kColorTableBit is ORed in. Unlike TextColor, the value is not range-checked here.
  layer->CharColor = arguments.count == 1 ? value : value | kColorTableBit;
  return nullptr;
}

CommandResult CommandTextShadowColor(ScriptEngine& engine, const CommandArguments& arguments) {
  SetLayerColor(engine, arguments, &classGraphicLayer::ShadowColor);
  return nullptr;
}

CommandResult CommandTextBorderColor(ScriptEngine& engine, const CommandArguments& arguments) {
  SetLayerColor(engine, arguments, &classGraphicLayer::BorderColor);
  return nullptr;
}

CommandResult CommandTextAlreadyColor(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  // With no argument the colour goes back to -1; a given value is stored without a range check.
  theSystemData.TextAlreadyColor = arguments.count == 0 ? -1 : arguments.Int(0);
  return nullptr;
}

// One integer has its low three bytes turned round; a text gives its first three bytes
// the same way, none past its end.
CommandResult CommandRGB(ScriptEngine&, const CommandArguments& arguments) {
  uint32_t bytes[3] = {};
  // A single integer, such as 0x112233, gives bytes 0x33, 0x22 and 0x11 and returns 0x332211. A
  // single text, such as "AB", gives 0x41, 0x42 and 0, so 0x414200.
  if (arguments.count == 1) {
    if (const char* text = arguments.TextOrNull(0)) {
      for (size_t i = 0; i < std::size(bytes) && text[i] != '\0'; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
    } else {
      const auto value = static_cast<uint32_t>(arguments.Int(0));
      for (size_t i = 0; i < std::size(bytes); ++i) bytes[i] = (value >> (8 * i)) & 0xFF;
    }
    return IntegerResult(static_cast<int32_t>(bytes[0] << 16 | bytes[1] << 8 | bytes[2]));
  }
  // Any count other than 1 or 3 returns 0.
  if (arguments.count != 3) return IntegerResult(0);
  const auto r = static_cast<uint32_t>(arguments.Int(0));
  const auto g = static_cast<uint32_t>(arguments.Int(1));
  const auto b = static_cast<uint32_t>(arguments.Int(2));
  // Red goes in the low byte and blue in the high one, so (0x10, 0x20, 0x30) gives 0x302010.
  // Values above 0xFF are not masked and spill into higher bytes.
  return IntegerResult(static_cast<int32_t>(r + (g << 8) + (b << 16)));
}

CommandResult CommandRubyFontSet(ScriptEngine&, const CommandArguments& arguments) {
  // More than one argument returns no value; no argument only reads the current ruby font.
  if (arguments.count > 1) return nullptr;
  if (arguments.count == 1) theSystemData.RubyFont = arguments.Int(0);
  return IntegerResult(theSystemData.RubyFont);
}

CommandResult CommandFontSet(ScriptEngine& engine, const CommandArguments& arguments) {
  // Both the layer number and the font slot must be integers; the slot is stored without a check
  // against kFontSlotCount.
  if (arguments.count != 2 || !HasInteger(arguments, 0) || !HasInteger(arguments, 1)) return nullptr;
  if (classGraphicLayer* layer = EngineLayer(engine, arguments.Int(0))) layer->FontSlot = arguments.Int(1);
  return nullptr;
}

// Forms: slot, face, height, [width,] weight [, advance, line].
CommandResult CommandDefaultFontSet(ScriptEngine&, const CommandArguments& arguments) {
  const uint32_t count = arguments.count;
  if (count < 4 || count > 7) return nullptr;
  const int32_t slot = arguments.Int(0);
  // The slot indexes FontTable, so a value outside 0 to kFontSlotCount - 1 is refused before the
  // lock is taken.
  if (slot < 0 || static_cast<size_t>(slot) >= kFontSlotCount) return nullptr;
  const bool withWidth = count == 5 || count == 7;
  const int32_t height = arguments.Int(2);
  const int32_t width = withWidth ? arguments.Int(3) : 0;
  const uint32_t weightAt = withWidth ? 4 : 3;
  // The lock covers the whole update, so LogFont, the recreated font and the metrics change
  // together.
  std::lock_guard lock(FontTableLock);
  classFont& font = FontTable[slot];
  font.LogFont.lfHeight = height;
  font.LogFont.lfWidth = width;
  font.LogFont.lfWeight = arguments.Int(weightAt);
  SetLogFontFace(font.LogFont, arguments.Text(1));
  // Recreate runs after face, size and weight are all set, so it builds from the finished LogFont.
  font.Recreate();
  font.CharWidth = height;
  font.LineHeight = width != 0 ? width : height;
  if (count >= 6) {
    font.CharWidth = arguments.Int(weightAt + 1);
    font.LineHeight = arguments.Int(weightAt + 2);
  }
  return nullptr;
}

CommandResult CommandDefaultFontEffect(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  // The value is stored one higher, with the addition done unsigned: 0 stores 1, -1 stores 0, and
  // 0x7FFFFFFF becomes the lowest int32_t with no signed overflow.
  theSystemData.DefaultFontEffect = static_cast<int32_t>(static_cast<uint32_t>(arguments.Int(0)) + 1);
  return nullptr;
}

CommandResult CommandDefaultTextShadowColor(ScriptEngine&, const CommandArguments& arguments) {
  // Any other count leaves the default unchanged.
  if (arguments.count == 1) theSystemData.DefaultTextShadowColor = DefaultColorOf(arguments.Int(0));
  return nullptr;
}

CommandResult CommandDefaultTextBorderColor(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 1) theSystemData.DefaultTextBorderColor = DefaultColorOf(arguments.Int(0));
  return nullptr;
}

CommandResult CommandGraphicFontSet(ScriptEngine&, const CommandArguments& arguments) {
  LoadPictureFont(arguments, GraphicFontSurfaceLoad);
  return nullptr;
}

CommandResult CommandGraphicFont(ScriptEngine& engine, const CommandArguments& arguments) {
  PutPictureFontChar(engine, arguments, &classGraphicLayer::PutGraphicFontChar);
  return nullptr;
}

CommandResult CommandOriginalFontSet(ScriptEngine&, const CommandArguments& arguments) {
  LoadPictureFont(arguments, OriginalFontSurfaceLoad);
  return nullptr;
}

CommandResult CommandOriginalFont(ScriptEngine& engine, const CommandArguments& arguments) {
  PutPictureFontChar(engine, arguments, &classGraphicLayer::PutOriginalFontCharCurrentFont);
  return nullptr;
}
