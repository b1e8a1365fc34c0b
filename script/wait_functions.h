#pragma once

// The system functions that key waits and choices both offer by their WaitFunctionMask:
// the areas of the backlog, window erase, skip, auto and already-read skip, the area
// scripts, and leaving the wait for the sub-menu or an area script. What each wait then
// does with a decision is its own. Game thread only.

#include <cstdint>
#include <optional>

#include "script/click_areas.h"

class ScriptEngine;
struct ScriptFrame;
class KeyWaitHost;
class classSelecter;
struct SelectArea;
class WaitSprites;

// The record the auto area shows: AutoModeExecute while auto mode is on, else AutoMode.
SystemArea AutoAreaRecord();

// The ids of the functions offered (none: not offered) and the areas whose sprites
// follow their modes.
struct WaitSystemAreas {
  std::optional<int32_t> backlogId;
  std::optional<int32_t> eraseId;
  std::optional<int32_t> skipId;
  std::optional<int32_t> autoId;
  std::optional<int32_t> alreadyId;
  SelectArea* autoArea = nullptr;
  // The record whose sprites the auto area shows.
  SystemArea autoAreaShows = SystemArea::AutoMode;
  SelectArea* alreadyArea = nullptr;
};

// Ids from nextId on, one per function the mask offers, in the order backlog (with the
// backlog keys and the wheel turned up where the mask says), window erase (with the
// erase keys), skip, auto, already-read skip.
WaitSystemAreas AddWaitSystemAreas(uint32_t mask, int32_t& nextId, ScriptEngine& engine, classSelecter& selecter,
                                   WaitSprites& sprites);

// The area of an area-script record under the id: with an empty script it only
// highlights; it decides on being pointed at when the record says so. Null as
// AddSelectArea gives it.
SelectArea* AddAreaScriptArea(const AreaScriptRecord& record, int32_t id, ScriptEngine& engine,
                              classSelecter& selecter, WaitSprites& sprites);
// An area-script record whose script is an empty text only highlights.
uint8_t IndicationOnly(const AreaScriptRecord& record);
// Record `index` of the area-script list (counted from 0), when it names a script.
AreaScriptRecord* AreaScriptAt(ScriptEngine& engine, int32_t index);

// A sub-menu script is set and the frame allows sub-menus.
bool SubMenuOffered(const ScriptEngine& engine, const ScriptFrame* frame);

// The wait runs again when the script ends: the frame's next instruction is the wait
// itself, the snapshot save is written and the script is pushed as a system script.
void LeaveWaitFor(ScriptEngine& engine, ScriptFrame& frame, KeyWaitHost& host, const char* script);
