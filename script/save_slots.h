#pragma once

// What a script's own save screen shows of a slot (the display settings of the
// SaveDataDisplaySet commands, not saved), the date text of a slot, and the save the
// game window's menu makes.

#include <cstdint>
#include <string>

#include "platform/ui/window_messages.h"
#include "script/script_engine.h"
#include "shell/file_helpers.h"

// -1 in a field of a comment line's font takes the info font's value.
struct SaveSlotFont {
  int32_t slot = -1;
  int32_t effect = -1;
  int32_t color = -1;
};

constexpr int kDateSelectorCount = 16;

enum SaveSlotDisplayPart : uint32_t {
  kShowThumbnail = 1,
  kShowDate = 2,
  kShowComment1 = 4,
  kShowComment2 = 8,
};

struct SaveSlotDisplay {
  uint32_t flags = kShowThumbnail | kShowDate | kShowComment1 | kShowComment2;
  SaveSlotFont infoFont{9, 2, 0x303030};
  platform::Point thumbnailAt{5, 5};
  // Also the size of the thumbnails that saves make.
  int32_t thumbnailWidth = 80;
  int32_t thumbnailHeight = 60;
  platform::Point dateAt{140, 5};
  // No text: the default format, put in the first time a date is drawn.
  ScriptText dateFormat;
  int32_t dateSelectors[kDateSelectorCount] = {1, 3, 4, 12, 13};
  platform::Point comment1At{140, 25};
  SaveSlotFont comment1Font;
  platform::Point comment2At{140, 45};
  SaveSlotFont comment2Font;
  // Empty: comment line 2 is not clipped.
  platform::Rect comment2Clip{0, 0, 0, 0};
};

extern SaveSlotDisplay theSaveSlotDisplay;

constexpr char kDefaultDateFormat[] = "%4.4d/%2.2d/%2.2d %2.2d:%2.2d";

// The field a date selector takes: 1 year, 2 year mod 100, 3 month, 4 day, 11 hour mod
// 12, 12 hour, 13 minute, 14 second; any other gives 0.
int32_t DateField(int32_t selector, const FileTimeLocal& time);

// The format is a script's text, never a printf format: "%%" and the integer
// conversions d, i, u, o, x, X with flags, width and precision take the next field of
// the selectors (up to the first 0, at most 16; 0 once they run out); everything else
// is copied as it stands. The result is bounded.
std::string FormatSaveDate(const char* format, const int32_t (&selectors)[kDateSelectorCount],
                           const FileTimeLocal& time);

// The game window's menu save (UI thread): waits until the game thread is parked, then
// saves as SaveDataSave does, except that inside a choice or a sub-menu or area script
// it copies the select-point save (slot 000); the game thread goes on afterwards. A
// failed save leaves the slot as it was and offers the "File Access Error" box. False
// when nothing was saved (also on a quit while waiting).
bool MenuSaveSlot(ScriptEngine& engine, int32_t slot, const char* comment);

// The slot's save exists and passes the whole check a load makes (header, texts, the
// state block with every section, the history block, the slot-000 copy). The menu's
// load and SaveDataLoad offer only such a slot: a damaged save counts as missing.
bool SaveSlotLoadable(int32_t slot);
