/*
 * Script commands for MIDI and CD audio. They check argument counts and then pass the work to the
 * MIDI functions or the shared CD player, keeping the track and play mode on the engine. CD stores
 * a track and an optional mode, then plays or stops; while skipping, it stops and forgets the old
 * track. CDNameSet searches for a drive at most once per run, behind an atomic flag that the test
 * helper clears. CDWait waits on a whole-window click area for what remains of its time.
 */
#include <atomic>

#include "graphics/window.h"
#include "script/commands/commands.h"
#include "script/key_waits.h"
#include "script/selecter.h"
#include "script/skipping.h"
#include "sound/cd_player.h"
#include "sound/midi.h"

namespace {

// Only this value selects looping; any other value, 0 or 2 alike, stores mode 0.
constexpr int32_t kLoop = 1;

// Whether CDNameSet has run in this program, successfully or not.
std::atomic<bool> cdNameSetDone{false};

}  // namespace

CommandResult CommandMIDIPlay(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 1) MidiPlay(theGameWindow.hwnd, arguments.Text(0));
  return nullptr;
}

CommandResult CommandMIDIStop(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) MidiStop();
  return nullptr;
}

CommandResult CommandCDPlayMode(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  engine.cdPlayMode = arguments.Int(0) == kLoop ? 1 : 0;
  theCDPlayer.SetPlayMode(static_cast<uint32_t>(engine.cdPlayMode));
  return nullptr;
}

CommandResult CommandCD(ScriptEngine& engine, const CommandArguments& arguments) {
  if (arguments.count != 1 && arguments.count != 2) return nullptr;
  engine.cdTrack = arguments.Int(0);
  if (arguments.count == 2) engine.cdPlayMode = arguments.Int(1) == kLoop ? 1 : 0;
  const bool skipping = IsSkipping(engine);
  // Track 0 means stop: a forgetting stop while skipping, a plain stop otherwise.
  if (engine.cdTrack != 0) {
    // While skipping, the old track is stopped and forgotten before the new one plays.
    if (skipping) theCDPlayer.StopAndForget();
    theCDPlayer.Play(engine.cdTrack, static_cast<uint32_t>(engine.cdPlayMode));
  } else if (skipping) {
    theCDPlayer.StopAndForget();
  } else {
    theCDPlayer.Stop();
  }
  return nullptr;
}

CommandResult CommandCDNameSet(ScriptEngine&, const CommandArguments& arguments) {
  // exchange sets the flag and returns its old value, so only the first one-argument call
  // searches; later calls return even after a failed search. A call with the wrong count never
  // reaches exchange, so it leaves the flag clear.
  if (arguments.count != 1 || cdNameSetDone.exchange(true)) return nullptr;
  theCDPlayer.FindDriveByVolumeName(arguments.Text(0));
  return nullptr;
}

// No CD audio plays, so the wait lasts its whole time unless the player clicks.
CommandResult CommandCDWait(ScriptEngine&, const CommandArguments& arguments) {
  const int32_t ms = arguments.Int(0);
  if (arguments.count != 1 || ms < 1) return nullptr;
  // Time already elapsed shortens the wait: ms 3000 with 1200 elapsed waits 1800, and 3000 or more
  // elapsed returns at once.
  const uint32_t elapsed = theCDPlayer.GetElapsed(2);
  if (elapsed >= static_cast<uint32_t>(ms)) return nullptr;
  classSelecter selecter(&theGameWindow);
  // One area covers the whole window, so a click anywhere ends the wait early.
  selecter.AddArea(0)->SetRect(0, 0, theGameWindow.width, theGameWindow.height);
  CurrentKeyWaitHost().Wait(selecter, static_cast<uint32_t>(ms) - elapsed);
  return nullptr;
}

CommandResult CommandCDSilentSet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count >= 1) theCDPlayer.SetSilent(arguments.Int(0) != 0 ? 1 : 0);
  return nullptr;
}

CommandResult CommandCDSilentGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theCDPlayer.Silent() == 1 ? 1 : 0));
}

void ResetCDNameSetForTest() { cdNameSetDone = false; }
