/*
 * Declares the handlers that the command table's rows call, grouped by what the commands act on.
 * Each takes the engine and the resolved arguments and returns a CommandResult, where nullptr
 * means no record and a constructed record means a value, even one that holds none. The inline
 * helpers build integer results and gate getters by their argument count; the text, empty and mask
 * helpers are defined out of line with the handlers.
 */
#pragma once

// The command handlers that the table's rows call, by group.

#include <optional>
#include <utility>

#include "script/command_arguments.h"
#include "script/script_engine.h"

// Inline: every assignment of an integer ends here.
inline CommandResult IntegerResult(int32_t value) {
  // Built through the explicit constructor, so the result is present and compares unequal to
  // nullptr, even for the value 0.
  ScriptValue record;
  record.kind = ScriptValueKind::Integer;
  record.intValue = value;
  return CommandResult(std::move(record));
}
// A present record of kind Text, its text set from the given one.
CommandResult TextResult(const char* text);
// A present record of default kind, which differs from the no-record nullptr.
CommandResult EmptyResult();

// A getter's value; nothing when it is given arguments, as no form of it takes any.
inline CommandResult ValueIfNoArguments(const CommandArguments& arguments, CommandResult value) {
  // The value is already built by the caller; any argument discards it and gives no record, so a
  // getter called with arguments returns null rather than its value.
  return arguments.count == 0 ? std::move(value) : nullptr;
}

// Whether the count is one a command's forms take, from fewest to most.
inline bool CountBetween(const CommandArguments& arguments, uint32_t fewest, uint32_t most) {
  // Both ends count: fewest 1 and most 3 accept 1, 2 and 3 arguments and refuse 0 and 4; with
  // fewest above most no count passes.
  return arguments.count >= fewest && arguments.count <= most;
}

// The argument's integer; nothing when it is missing or of another kind, which reads
// as absent.
std::optional<int32_t> IntegerArgument(const CommandArguments& arguments, uint32_t i);

// The getters of the key-wait and choice function masks: with one argument the mask is
// set first; the mask is returned.
CommandResult SetAndGetMask(WaitFunctionMask& mask, const CommandArguments& arguments);

// Takes any arguments and returns nothing.
CommandResult CommandCDPlayTime(ScriptEngine& engine, const CommandArguments& arguments);

// Expressions and values.
CommandResult CommandEvaluate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRandom(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSin(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCos(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTan(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandStringLength(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFlagReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandNumberToString(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIndex(ScriptEngine& engine, const CommandArguments& arguments);

// Flow.
CommandResult CommandIf(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCase(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptCall(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptJump(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandReturn(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRestart(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandScriptExit(ScriptEngine& engine, const CommandArguments& arguments);

// The data files.
CommandResult CommandSystemDataWrite(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadyDataWrite(ScriptEngine& engine, const CommandArguments& arguments);

// Settings.
CommandResult CommandTextSpeedSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextSpeedGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoSpeedSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoSpeedGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeCharactorWaitSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeCharactorWaitGet(ScriptEngine& engine, const CommandArguments& arguments);
// Also the row TransitionModeSet.
CommandResult CommandTransitionMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTransitionModeGet(ScriptEngine& engine, const CommandArguments& arguments);
// Also the row TransitionSkipSet.
CommandResult CommandTransitionSkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTransitionSkipGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSkipScrollSpeed(ScriptEngine& engine, const CommandArguments& arguments);
// Also the row FullScreenModeSet.
CommandResult CommandFullScreenMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFullScreenModeGet(ScriptEngine& engine, const CommandArguments& arguments);

// The system around the scenario: questions, the pointer, the clock, the window icon.
CommandResult CommandDefaultKeyinSoundStopSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultKeyinSoundStopGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadyNoWaitModeSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadyNoWaitModeGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandConfirmation(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandNowScriptStateGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCursorShow(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCursorHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCursorLoad(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCursorAutoHide(ScriptEngine& engine, const CommandArguments& arguments);
// The game window takes the normal cursor as its own and shows it at once (also after a
// load that brought back the cursor names).
void ShowNormalCursorNow();
CommandResult CommandMouseXPointGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseYPointGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMousePointSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandWindowIconChange(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDebugModeCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandExclusiveCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandYear(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMonth(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDay(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHour(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMinute(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSecond(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMillisecond(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandWeek(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandPlayTime(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandPlayTimeReset(ScriptEngine& engine, const CommandArguments& arguments);

// Files: copies out of the archives, tests for files, opening with the desktop.
CommandResult CommandFileExtract(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFileExtractDialog(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFileExistCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFileExistCheckFromQNC(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandExecute(ScriptEngine& engine, const CommandArguments& arguments);

// Text windows, fonts and colours.
CommandResult CommandTextWindowSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandNameWindowSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultTextWindowGroup(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandWindowNameSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextColorFromGlobalFlag(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextShadowColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextBorderColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextAlreadyColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRGB(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandRubyFontSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFontSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultFontSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultFontEffect(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultTextShadowColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDefaultTextBorderColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicFontSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicFont(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandOriginalFontSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandOriginalFont(ScriptEngine& engine, const CommandArguments& arguments);

// Text boxes and text input.
CommandResult CommandTextBoxSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextBoxDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextBoxStringGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextBoxStringSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandStrIn(ScriptEngine& engine, const CommandArguments& arguments);

// Skip, auto and already-read modes.
CommandResult CommandScriptSkipMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSkipModeSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSkipModeReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSkipModeCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadySkipModeSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadySkipModeReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadySkipModeCheck(ScriptEngine& engine, const CommandArguments& arguments);
// ScriptSkipReset and AllSkipModeReset.
CommandResult CommandAllSkipModeReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandModeExclusive(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSkipModeCancelLKey(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAutoModeCancelLKey(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAlreadySkipModeCancelLKey(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIconSetAutoMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIconSetAlreadySkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIconSetSkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandIconSetAlready(ScriptEngine& engine, const CommandArguments& arguments);

// Voices and sound groups.
CommandResult CommandSoundLoad(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundLoadStream(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundDeleteToFade(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundPlayLoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundPlay(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundPlayOneOnly(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundStop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundStopToFade(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundLoopSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundLoopGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundVolume(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundVolumeToFade(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundStopALL(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundPlayWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundPlayCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundSilentSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundSilentGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupVolumeSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupVolumeSetToFade(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupVolumeGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupSilentSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupSilentSetToFade(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupSilentGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupAutomodeSkipSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupAutomodeSkipGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSoundGroupRestrainTarget(ScriptEngine& engine, const CommandArguments& arguments);

// Text output.
CommandResult CommandStrOut(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandStrOutNW(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandStrOutNWC(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandNameOut(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandLF(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandPF(ScriptEngine& engine, const CommandArguments& arguments);

// Graphic layers.
CommandResult CommandGraphicLoad(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicLoadADD(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicLoadSUB(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicLoadHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicLoadHideADD(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicLoadHideSUB(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScroll(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScrollLoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScrollWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicCopy(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicCopy2(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicMove(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicFilter(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicTransmittance(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicTransmittanceScroll(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicTransmittanceScrollWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicShow(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicVisible(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRefresh(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicSwap(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicCache(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicCacheDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicTextRect(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicTextNoWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicPositionX(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicPositionY(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicAddColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicSubColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicSepia(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicMonochrome(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicNegaposi(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScale(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScaleCenter(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicScaleScroll(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRotate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRotateCenter(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRotateScroll(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRotateScrollLoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicRasterScroll(ScriptEngine& engine, const CommandArguments& arguments);

// Sprites.
CommandResult CommandSpriteCreate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteCreateHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteShow(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteMove(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSpriteMotionWait(ScriptEngine& engine, const CommandArguments& arguments);

// Click areas and system keys.
CommandResult CommandAreaSetHistoryMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetSkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetAlreadySkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetAutoMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetAutoModeExecute(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetWindowErase(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryNext(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryPrev(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryPageNext(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryPagePrev(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryLast(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryHead(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryExit(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryMouseR(ScriptEngine& engine, const CommandArguments& arguments);
// This and the vertical form also shift the bar's top and bottom by its sprite y after filling,
// except when called without arguments.
CommandResult CommandAreaSetHistoryScrollBarH(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryScrollBarV(ScriptEngine& engine, const CommandArguments& arguments);
// This and the next return 1 or 0 for the area's enabled state only without arguments; with any
// they give no record.
CommandResult CommandAreaSetSkipCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetAlreadySkipCheck(ScriptEngine& engine, const CommandArguments& arguments);
// Argument 0 the id, 1 the script, 2 on the area values; returns no record.
CommandResult CommandAreaSetMouseLeftScript(ScriptEngine& engine, const CommandArguments& arguments);
// As the mouse-left form, then sets the keep-voices flag and makes the area decide on hover.
CommandResult CommandAreaSetMouseAreaScript(ScriptEngine& engine, const CommandArguments& arguments);
// Always the empty script; 6, 11 and 12 arguments are turned into supported area counts, 13 and
// more are refused with a box.
CommandResult CommandAreaSetIndicate(ScriptEngine& engine, const CommandArguments& arguments);
// As the indication form, then marks the record for the backlog viewer only.
CommandResult CommandAreaSetHistoryIndicate(ScriptEngine& engine, const CommandArguments& arguments);
// Also the row KeySetScript.
CommandResult CommandAreaSetKeyInScript(ScriptEngine& engine, const CommandArguments& arguments);
// Zero arguments clear the script and restore the kept pop-up menu; one or two set the script and
// low-byte flags and remove the menu; more do nothing.
CommandResult CommandSubMenuScript(ScriptEngine& engine, const CommandArguments& arguments);
// Sets the page size with one argument, returns it with zero or one, and gives no record with
// more.
CommandResult CommandAreaSetHistoryPageSize(ScriptEngine& engine, const CommandArguments& arguments);
// These seven rebuild one global system key list each from all argument integers, unchanged
// without arguments, and always return no record.
CommandResult CommandSystemKeySetDecide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetSelectPrev(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetSelectNext(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetWindowErase(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetHistoryMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetKeyInSkip(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSystemKeySetSkip(ScriptEngine& engine, const CommandArguments& arguments);

// Save, load and sub-menu switches.
CommandResult CommandSaveEnableMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandLoadEnableMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSubMenuEnableMode(ScriptEngine& engine, const CommandArguments& arguments);

CommandResult CommandSaveDataCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDelete(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataCopy(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataThumbnailChange(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataCommentChange(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataSave(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataLoad(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandGraphicCreateSaveData(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToFont(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToGraphic(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToDate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToComment1(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToComment2(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToComment1Font(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSaveDataDisplaySetToComment2Font(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSavePopMenu(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandLoadPopMenu(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandFontPopMenu(ScriptEngine& engine, const CommandArguments& arguments);

// Key waits.
CommandResult CommandKeyWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyVoiceWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitNA(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitTTE(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitTTELoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTTE(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitGraphicShow(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitGraphicHide(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitIcon(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitIconPositionSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitIconNumber(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitFunctionSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandKeyWaitFunctionGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTextWindowInvisible(ScriptEngine& engine, const CommandArguments& arguments);

// MIDI music and the CD player's state.
CommandResult CommandMIDIPlay(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMIDIStop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDPlayMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCD(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDNameSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDSilentSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandCDSilentGet(ScriptEngine& engine, const CommandArguments& arguments);
// CDNameSet runs once per program; tests start it afresh.
void ResetCDNameSetForTest();

// Movies.
CommandResult CommandMoviePlay(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMovieVolume(ScriptEngine& engine, const CommandArguments& arguments);

// Screen shakes.
CommandResult CommandEffect(ScriptEngine& engine, const CommandArguments& arguments);

// Choices and the looks of their items.
CommandResult CommandSelect(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseSelect(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectTTE(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectTTELoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseSelectTTE(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseSelectTTELoop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectTransitionSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectFunctionSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectFunctionGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseSelectFunctionSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandMouseSelectFunctionGet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectID(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSelectPosition(ScriptEngine& engine, const CommandArguments& arguments);

// Snow and cherry blossoms.
CommandResult CommandSnowEffect(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSakuraEffect(ScriptEngine& engine, const CommandArguments& arguments);

// Screen freeze, transitions, waits and timers.
CommandResult CommandDrawStop(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandDrawStart(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTransition(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandUserTransition(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTimerStart(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTimerWait(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandTimerGet(ScriptEngine& engine, const CommandArguments& arguments);

// The backlog.
CommandResult CommandHistoryMode(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistoryRecord(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistoryReset(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistoryTextColor(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistoryWindowSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistorySoundGroupSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistorySoundIconSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistorySoundNumberSet(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandHistoryExitToNext(ScriptEngine& engine, const CommandArguments& arguments);
