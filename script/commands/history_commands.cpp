/*
 * Implements the script commands for the message history: opening the history view, storing layers
 * into it, clearing it, and setting its text colors, window layer, voice groups, sound icon, sound
 * number and exit behaviour. Settings go into the engine's HistoryState or into the global system
 * data. Most commands ignore calls with an unexpected argument count.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/graphic_layer.h"
#include "script/commands/commands.h"
#include "script/history.h"
#include "script/history_view.h"
#include "script/text_window.h"
#include "shell/system_data.h"
#include "sound/sound_locks.h"

CommandResult CommandHistoryMode(ScriptEngine& engine, const CommandArguments& arguments) {
  // The view opens only when there are no arguments.
  if (arguments.count == 0) HistoryView(engine);
  return nullptr;
}

// Layers past the sixteenth are not looked at.
CommandResult CommandHistoryRecord(ScriptEngine& engine, const CommandArguments& arguments) {
  std::vector<int32_t> layers = IntegersFrom(arguments, 0);
  if (layers.size() > static_cast<size_t>(kHistoryRecordLayers)) layers.resize(kHistoryRecordLayers);
  // An empty layer list stores nothing.
  if (!layers.empty()) HistoryStore(engine, layers);
  return nullptr;
}

CommandResult CommandHistoryReset(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count == 0) HistoryClear(engine);
  return nullptr;
}

CommandResult CommandHistoryTextColor(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1 && arguments.count != 2) return nullptr;
  HistoryState& history = engine.history;
  history.firstColor = arguments.Int(0);
  // One argument changes only the first color and keeps the second; either form turns colors on.
  if (arguments.count == 2) history.secondColor = arguments.Int(1);
  history.colorsEnabled = 1;
  return nullptr;
}

CommandResult CommandHistoryWindowSet(ScriptEngine& engine, const CommandArguments& arguments) {
  HistoryState& history = engine.history;
  if (arguments.count == 0) {
    // No arguments turn the history window off without touching its layer or rectangle.
    history.windowOn = 0;
    return nullptr;
  }
  if (CountBetween(arguments, 2, 4)) return nullptr;
  history.windowOn = 1;
  history.windowLayer = arguments.Int(0);
  classGraphicLayer* layer = EngineLayer(engine, history.windowLayer);
  // The rectangle is set only with five or more arguments and an existing layer. One argument just
  // turns the window on with that layer.
  if (arguments.count >= 5 && layer != nullptr) {
    layer->TextRect = {arguments.Int(1), arguments.Int(2), arguments.Int(3), arguments.Int(4)};
  }
  return nullptr;
}

// The list keeps the first 32 groups; the sound manager keeps each group once, however
// often the command runs.
CommandResult CommandHistorySoundGroupSet(ScriptEngine& engine, const CommandArguments& arguments) {
  std::vector<int32_t>& groups = engine.history.voiceGroups;
  if (arguments.count > 0) {
    groups.clear();
    const uint32_t count = std::min<uint32_t>(arguments.count, kHistoryVoiceGroups);
    // Each group is cut to its low byte. Example: 300 becomes 44.
    for (uint32_t i = 0; i < count; ++i) groups.push_back(arguments.Int(i) & 0xFF);
  }
  // With no arguments the stored list is sent again unchanged.
  std::lock_guard lock(SoundLock);
  engine.soundManager.VoiceGroupsAdd(groups.data(), static_cast<int32_t>(groups.size()));
  return nullptr;
}

CommandResult CommandHistorySoundIconSet(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 3) return nullptr;
  HistoryState& history = engine.history;
  history.iconOn = 1;
  history.iconLayer = arguments.Int(0);
  history.iconNormalGroup = arguments.Int(1);
  history.iconSelectedGroup = arguments.Int(2);
  return nullptr;
}

CommandResult CommandHistorySoundNumberSet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  HistorySoundSetting& number = theSystemData.HistorySoundNumber;
  // No arguments turn the sound number off and keep the old value.
  number.on = arguments.count == 1 ? 1 : 0;
  if (arguments.count == 1) number.value = arguments.Int(0);
  return nullptr;
}

CommandResult CommandHistoryExitToNext(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (arguments.count == 1) theSystemData.HistoryExitToNext = arguments.Int(0) != 0 ? 1 : 0;
  // The setting is returned after any change, so the no-argument form just reads it.
  return IntegerResult(theSystemData.HistoryExitToNext);
}
