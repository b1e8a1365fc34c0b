/*
 * Formats a slot's date for a script's save screen and makes the save that the game window's menu
 * asks for. FormatSaveDate turns the selectors into date fields through DateField, then walks the
 * script's format text, rebuilding each integer conversion it finds from checked parts and filling
 * it with the next field in order. MenuSaveSlot parks the game thread for the length of the save
 * and chooses between copying the select-point save and writing the running state.
 * SaveSlotLoadable runs the load's whole check on the slot's file name.
 */
#include "script/save_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "script/game_thread_parking.h"
#include "script/save_data.h"

SaveSlotDisplay theSaveSlotDisplay;

namespace {

// Bounds of what one conversion and the whole text may produce.
constexpr int kMaxFieldWidth = 64;
constexpr size_t kMaxDateBytes = 1024;

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIntegerConversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X';
}

// The digits at p as a number, capped; p moves past them.
int ReadCount(const char*& p) {
  int value = 0;
  // Capping at each digit keeps the sum small: the value never exceeds 64 before the multiply, so
  // "99999" ends as 64 and cannot overflow.
  for (; IsDigit(*p); ++p) value = std::min(value * 10 + (*p - '0'), kMaxFieldWidth);
  return value;
}

// One integer conversion from its "%" on, rebuilt from checked parts; null when the
// text there is not one, which is then copied as it stands.
const char* FormatConversion(const char* percent, int32_t value, std::string& out) {
  const char* p = percent + 1;
  std::string spec = "%";
  while (IsFlag(*p)) spec += *p++;
  if (IsDigit(*p)) spec += std::to_string(ReadCount(p));
  if (*p == '.') {
    ++p;
    spec += '.';
    spec += std::to_string(ReadCount(p));
  }
  // Anything else after the flags, width and precision, such as "%s" or a lone "%", is refused
  // here, and the caller then copies the "%" as plain text without taking a field.
  if (!IsIntegerConversion(*p)) return nullptr;
  spec += *p;
  // Width and precision are at most 64 each, so no field needs more than this buffer; snprintf
  // cuts to its size in any case.
  char field[2 * kMaxFieldWidth + 16];
  if (*p == 'd' || *p == 'i') {
    std::snprintf(field, sizeof field, spec.c_str(), value);
  } else {
    // The unsigned conversions get the value as uint32_t to match their argument type: -1 with
    // "%x" gives "ffffffff".
    std::snprintf(field, sizeof field, spec.c_str(), static_cast<uint32_t>(value));
  }
  out += field;
  return p + 1;
}

}  // namespace

int32_t DateField(int32_t selector, const FileTimeLocal& time) {
  switch (selector) {
    case 1: return time.year;
    case 2: return time.year % 100;
    case 3: return time.month;
    case 4: return time.day;
    // Gives 0 for both midnight and noon.
    case 11: return time.hour % 12;
    case 12: return time.hour;
    case 13: return time.minute;
    case 14: return time.second;
    default: return 0;
  }
}

std::string FormatSaveDate(const char* format, const int32_t (&selectors)[kDateSelectorCount],
                           const FileTimeLocal& time) {
  int32_t fields[kDateSelectorCount] = {};
  int fieldCount = 0;
  // Fields stop at the first 0 selector: the default {1, 3, 4, 12, 13} gives five fields, and
  // later conversions take 0.
  while (fieldCount < kDateSelectorCount && selectors[fieldCount] != 0) {
    fields[fieldCount] = DateField(selectors[fieldCount], time);
    ++fieldCount;
  }
  std::string out;
  int next = 0;
  // The loop stops once the text reaches kMaxDateBytes; a last conversion may go past that, and
  // the resize below trims it.
  for (const char* p = format; p != nullptr && *p != '\0' && out.size() < kMaxDateBytes;) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    if (p[0] == '%') {
      const int32_t value = next < kDateSelectorCount ? fields[next] : 0;
      if (const char* after = FormatConversion(p, value, out)) {
        ++next;
        p = after;
        continue;
      }
    }
    out += *p++;
  }
  if (out.size() > kMaxDateBytes) out.resize(kMaxDateBytes);
  return out;
}

bool MenuSaveSlot(ScriptEngine& engine, int32_t slot, const char* comment) {
  const GameThreadHold hold(engine);
  if (!hold.Held()) return false;
  // selectState 1 or 2 counts as inside a choice; a top frame with systemScript 1 is a sub-menu or
  // area script. In either case the slot gets a copy of slot 000 instead of the running state.
  const bool inChoice = engine.selectState == 1 || engine.selectState == 2;
  const bool inSystemScript = engine.frameTop != nullptr && engine.frameTop->systemScript == 1;
  return PlayerSave(slot, inChoice || inSystemScript ? SaveCopyOfSelectPoint : SaveDataWriteSlotComment, engine,
                    comment);
}

bool SaveSlotLoadable(int32_t slot) { return SaveFileLoadable(SaveSlotFileName(slot).c_str()); }
