/*
 * Sets up, for key waits and choices, the selectable system areas their mask asks for and the
 * area-script areas, and pushes the script that a wait leaves for. AddWaitSystemAreas hands out
 * consecutive ids from nextId and reports them, so the caller can tell which function was decided.
 * LeaveWaitFor rewinds the frame to the wait, so the wait runs again when that script returns.
 */
#include "script/wait_functions.h"

#include "script/key_waits.h"
#include "script/script_engine.h"
#include "script/script_loader.h"
#include "script/selecter.h"
#include "shell/system_data.h"

SystemArea AutoAreaRecord() {
  return theSystemData.AutoMode != 0 ? SystemArea::AutoModeExecute : SystemArea::AutoMode;
}

WaitSystemAreas AddWaitSystemAreas(uint32_t mask, int32_t& nextId, ScriptEngine& engine, classSelecter& selecter,
                                   WaitSprites& sprites) {
  const SystemData& data = theSystemData;
  WaitSystemAreas added;
  // Stores the id in its slot, so a function the mask leaves out stays nullopt, and advances
  // nextId for the next area.
  const auto take = [&nextId](std::optional<int32_t>& slot) {
    slot = nextId++;
    return *slot;
  };
  const auto add = [&](SystemArea which, int32_t id) {
    // Each system area is added with the same fixed arguments; the returned pointer is kept only
    // for the auto and already-read areas.
    return AddSelectArea(engine.areas.System(which), id, 1, 0, engine, selecter, sprites, 0);
  };
  if (mask & kWaitBacklogArea) {
    const int32_t id = take(added.backlogId);
    add(SystemArea::HistoryMode, id);
    if (mask & kWaitBacklogKeys) SetKeysOf(*selecter.AddArea(id), data.HistoryModeKeys);
    if (mask & kWaitWheelBacklog) selecter.AddArea(id)->SetMouseButton(AreaWheelUp);
  }
  if (mask & kWaitWindowErase) {
    const int32_t id = take(added.eraseId);
    add(SystemArea::WindowErase, id);
    if (mask & kWaitWindowEraseKeys) SetKeysOf(*selecter.AddArea(id), data.WindowEraseKeys);
  }
  if (mask & kWaitSkipArea) add(SystemArea::Skip, take(added.skipId));
  if (mask & kWaitAutoArea) {
    added.autoAreaShows = AutoAreaRecord();
    added.autoArea = add(added.autoAreaShows, take(added.autoId));
  }
  if (mask & kWaitAlreadySkipArea) added.alreadyArea = add(SystemArea::AlreadySkip, take(added.alreadyId));
  return added;
}

uint8_t IndicationOnly(const AreaScriptRecord& record) {
  const char* script = record.Script();
  return script != nullptr && script[0] == '\0' ? 1 : 0;
}

SelectArea* AddAreaScriptArea(const AreaScriptRecord& record, int32_t id, ScriptEngine& engine,
                              classSelecter& selecter, WaitSprites& sprites) {
  SelectArea* area = AddSelectArea(record.area, id, 1, 0, engine, selecter, sprites, IndicationOnly(record));
  if (area != nullptr && record.hoverDecides == 1) area->hoverDecides = 1;
  return area;
}

AreaScriptRecord* AreaScriptAt(ScriptEngine& engine, int32_t index) {
  int32_t k = 0;
  for (AreaScriptRecord& record : engine.areas.scripts) {
    // Every record is counted, empty or not, so the index is the list position; a record at the
    // index without a script gives null instead of searching on.
    if (k++ != index) continue;
    const char* script = record.Script();
    return script != nullptr && script[0] != '\0' ? &record : nullptr;
  }
  return nullptr;
}

bool SubMenuOffered(const ScriptEngine& engine, const ScriptFrame* frame) {
  return engine.subMenuScript.Get() != nullptr && frame != nullptr && frame->subMenuEnabled == 1;
}

void LeaveWaitFor(ScriptEngine& engine, ScriptFrame& frame, KeyWaitHost& host, const char* script) {
  frame.next = frame.ip;
  host.WriteSnapshot(engine);
  if (ScriptFramePushFile(engine, script) && engine.frameTop != &frame) MarkTopSystemScript(engine);
}
