/*
 * Fills click-area records from a script command's integer parameters, and keeps a list of area
 * scripts found by id. AreaParamSet takes the rectangle from the first five values, then reads
 * sprite, extra and sound fields by how many values came; a count that fits no form shows an error
 * box. AreaParamRefuse does the rectangle step and shows the box whatever the count.
 */
#include "script/click_areas.h"

#include <algorithm>
#include <string>

#include "platform/ui/message_box.h"
#include "shell/system_data.h"

void ResetAreaRecord(AreaRecord& record) {
  // The first and last fields become 0 and each field between them -1.
  record = AreaRecord{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
}

void AreaScriptRecord::SetScript(const char* text) { script_ = CopyText(text); }

AreaScriptRecord* AreaScriptList::Find(int32_t id) {
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [id](const AreaScriptRecord& record) { return record.id == id; });
  // Null when no record has the id.
  return found != records_.end() ? &*found : nullptr;
}

AreaScriptRecord& AreaScriptList::FindOrAppend(int32_t id) {
  // A duplicate id returns the record already there, so this way never adds the same id twice.
  if (AreaScriptRecord* record = Find(id); record != nullptr) return *record;
  return records_.emplace_back(id);
}

namespace {

// Steps every count takes: disabled; with any values the rest reset; with five the
// rectangle, enabled.
void FillRectangle(AreaRecord& record, std::span<const int32_t> values) {
  // Zero values only disables the area, keeping its other fields; one to four values reset the
  // whole record and leave it disabled.
  record.enabled = 0;
  if (values.empty()) return;
  ResetAreaRecord(record);
  if (values.size() < 5) return;
  record.enabled = 1;
  record.layer = values[0];
  record.left = values[1];
  record.top = values[2];
  record.right = values[3];
  record.bottom = values[4];
}

void FillSprites(AreaRecord& record, std::span<const int32_t> values) {
  // Reads indices 5 to 10, so it needs at least 11 values; FillForm calls it only for counts of 11
  // or more.
  record.spriteLayer = values[5];
  record.spriteX = values[6];
  record.spriteY = values[7];
  record.normalGroup = values[8];
  record.selectedGroup = values[9];
  record.disabledGroup = values[10];
}

// first is 11 when index 11 holds no extra and 12 when it does: with 14 values the sounds are 11
// to 13, with 15 or 16 they are 12 to 14.
void FillSounds(AreaRecord& record, std::span<const int32_t> values, size_t first) {
  record.selectSound = values[first];
  record.decideSound = values[first + 1];
  record.refusedSound = values[first + 2];
}

// False for a count that is none of the forms.
bool FillForm(AreaRecord& record, std::span<const int32_t> values) {
  // Counts 0 and 5 need nothing beyond what FillRectangle did.
  switch (values.size()) {
    case 0:
    case 5:
      return true;
    case 11:
    case 14:
      FillSprites(record, values);
      if (values.size() == 14) FillSounds(record, values, 11);
      return true;
    case 12:
    case 15:
    case 16:
      FillSprites(record, values);
      record.extra = values[11];
      if (values.size() >= 15) FillSounds(record, values, 12);
      return true;
    default:
      return false;
  }
}

// The box has no owner window; the count is written in decimal, so 7 values give "parameter
// counts:7".
void ShowCountBox(const char* commandName, size_t count) {
  const std::string text = std::string("Command parameter counts no support\n\nCommand         :") + commandName +
                           "()\nparameter counts:" + std::to_string(static_cast<int32_t>(count));
  platform::MessageBox(nullptr, text.c_str(), "error", platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

}  // namespace

void AreaParamSet(AreaRecord& record, std::span<const int32_t> values, const char* commandName) {
  FillRectangle(record, values);
  // An unsupported count still keeps the rectangle step: 7 values leave the record reset, enabled
  // and holding the rectangle before the box is shown.
  if (!FillForm(record, values)) ShowCountBox(commandName, values.size());
}

void AreaParamRefuse(AreaRecord& record, std::span<const int32_t> values, const char* commandName) {
  FillRectangle(record, values);
  // Every count is reported, even one AreaParamSet accepts.
  ShowCountBox(commandName, values.size());
}
