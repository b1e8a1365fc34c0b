#pragma once

// The click areas that key waits, choices and the backlog viewer offer: sixteen fixed
// system areas, and numbered areas or key bindings that run a script when chosen.
// Scripts fill them on the game thread; nothing here draws or waits.

#include <cstdint>
#include <list>
#include <memory>
#include <span>

#include "shell/key_code_list.h"

namespace platform {
struct Menu;  // defined by the menu code
}  // namespace platform

// Seventeen i32, in this order.
struct AreaRecord {
  int32_t enabled = 0;
  // The area exists during a wait only while this layer exists and is visible; the
  // rectangle is relative to the layer's position.
  int32_t layer = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  // The layer whose picture holds the state cells; -1 none.
  int32_t spriteLayer = 0;
  // Where the state sprites go on the area's layer.
  int32_t spriteX = 0;
  int32_t spriteY = 0;
  // Cell groups of the normal, selected (pointer over it) and disabled states; -1 none.
  int32_t normalGroup = 0;
  int32_t selectedGroup = 0;
  int32_t extra = 0;  // kept for the script, used by nothing
  int32_t disabledGroup = 0;
  // Sound ids, -1 none: played when the area becomes selected, when it is decided and
  // when it is clicked while disabled.
  int32_t selectSound = 0;
  int32_t decideSound = 0;
  int32_t refusedSound = 0;
  int32_t flags = 0;
};
static_assert(sizeof(AreaRecord) == 17 * sizeof(int32_t));

// Flag bits of an area script record. The wait that leaves for the record's script
// leaves the voices playing:
constexpr uint32_t kAreaKeepsVoices = 1u << 0;
// A backlog indication area: only the backlog viewer offers it.
constexpr uint32_t kAreaHistoryIndicate = 1u << 31;

inline bool HasAreaFlag(const AreaRecord& record, uint32_t bit) {
  return (static_cast<uint32_t>(record.flags) & bit) != 0;
}
inline void SetAreaFlag(AreaRecord& record, uint32_t bit) {
  record.flags = static_cast<int32_t>(static_cast<uint32_t>(record.flags) | bit);
}

// Disabled, every field from the layer to the last sound -1, flags 0.
void ResetAreaRecord(AreaRecord& record);

// The fixed records, in this order.
enum class SystemArea : int {
  HistoryMode,  // opens the backlog
  Skip,
  AlreadySkip,
  AutoMode,
  AutoModeExecute,  // the auto area while auto mode is on
  WindowErase,
  HistoryNext,
  HistoryPageNext,
  HistoryPrev,
  HistoryPagePrev,
  HistoryLast,
  HistoryHead,
  HistoryExit,
  HistoryMouseR,
  HistoryScrollBarH,
  HistoryScrollBarV,
};
constexpr int kSystemAreaCount = 16;

// A numbered area or key binding that runs a script.
struct AreaScriptRecord {
  explicit AreaScriptRecord(int32_t recordId) : id(recordId) { ResetAreaRecord(area); }

  // Null: none; an empty text: the area highlights but never decides.
  const char* Script() const { return script_.get(); }
  // A copy of the text; null gives none.
  void SetScript(const char* text);

  AreaRecord area;
  int32_t id;
  KeyCodeList keys;  // the keys that choose it
  // 1: decides as soon as the pointer is over the area.
  uint8_t hoverDecides = 0;

 private:
  std::unique_ptr<char[]> script_;
};

// In order of creation; ids are unique. Records are only added.
class AreaScriptList {
 public:
  // Null when no record has this id.
  AreaScriptRecord* Find(int32_t id);
  // Appends a new record at the end when no record has this id.
  AreaScriptRecord& FindOrAppend(int32_t id);

  size_t size() const { return records_.size(); }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  std::list<AreaScriptRecord> records_;
};

struct ClickAreas {
  AreaRecord& System(SystemArea which) { return system[static_cast<int>(which)]; }
  const AreaRecord& System(SystemArea which) const { return system[static_cast<int>(which)]; }

  AreaRecord system[kSystemAreaCount];
  AreaScriptList scripts;
  // The game window's pop-up menu as it was when SubMenuScript first ran, put back when
  // a script clears the sub-menu script.
  platform::Menu* keptPopupMenu = nullptr;
  bool popupMenuKept = false;
};

// Fills the area part of a record from the area arguments of a command. The supported
// counts are 0 (only disables), 5 (the rectangle), 11, 12, 14, 15 and 16 (the state
// sprites, the extra integer, the sounds). Any other count enables the rectangle when at
// least five values came, and shows a box naming commandName and the count.
void AreaParamSet(AreaRecord& record, std::span<const int32_t> values, const char* commandName);

// As AreaParamSet for a count the command itself does not support, whatever the count:
// the rectangle at most, and the box.
void AreaParamRefuse(AreaRecord& record, std::span<const int32_t> values, const char* commandName);
