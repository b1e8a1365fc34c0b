/*
 * These tests check the script command table against fixed lists and exercise how the interpreter
 * uses it. kNames gives the expected name of each row in order, and kInterruptNames gives the rows
 * flagged as allowed while an interrupt runs. RowOf maps a name back to its row, and the other
 * tests use it to compare rows that share a handler, to check that the fuzz dictionary holds a
 * call for every name, and to swap in counting handlers. The fixture tests show that
 * FindCommandRow caches a resolved row in the operand's extra field, that loading a file clears
 * that field, and that interrupt mode skips rows without the flag.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "script/commands/commands.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script_run_support.h"
#include "support/qns_writer.h"

namespace quon_test {
namespace {

// The expected name of every table row, index for index, so a reorder, insertion or rename in
// CommandTable fails the first test. "If" and "if" are separate rows.
const char* const kNames[] = {
    "StrOut", "StrOutNW", "StrOutNWC", "NameOut", "=", "If", "if", "Random", "LF", "PF", "KeyWaitTTELoop",
    "KeyWaitTTE", "KeyWait", "KeyVoiceWait", "KeyWaitNA", "RubyFontSet", "GraphicScroll",
    "GraphicScrollLoop", "GraphicScrollWait", "GraphicCopy", "GraphicCopy2", "GraphicLoadHide",
    "GraphicLoadHideADD", "GraphicLoadHideSUB", "GraphicLoad", "GraphicLoadADD", "GraphicLoadSUB",
    "GraphicMove", "GraphicFilter", "GraphicTransmittance", "GraphicTransmittanceScroll",
    "GraphicTransmittanceScrollWait", "GraphicDelete", "GraphicShow", "GraphicHide", "GraphicSwap",
    "GraphicCache", "GraphicCacheDelete", "GraphicTextRect", "GraphicVisible", "GraphicRefresh",
    "GraphicTextNoWait", "GraphicPositionX", "GraphicPositionY", "GraphicAddColor", "GraphicSubColor",
    "GraphicSepia", "GraphicMonochrome", "GraphicNegaposi", "KeyWaitGraphicShow", "KeyWaitGraphicHide",
    "GraphicScale", "GraphicScaleCenter", "GraphicScaleScroll", "GraphicRotate", "GraphicRotateCenter",
    "GraphicRotateScroll", "GraphicRotateScrollLoop", "GraphicRasterScroll", "FontSet", "TextWindowSet",
    "NameWindowSet", "WindowNameSet", "ScriptCall", "ScriptJump", "DrawStop", "DrawStart", "Transition",
    "UserTransition", "SoundLoad", "SoundLoadStream", "SoundDelete", "SoundDeleteToFade", "SoundPlayLoop",
    "SoundPlay", "SoundPlayOneOnly", "SoundStop", "SoundStopToFade", "SoundLoopSet", "SoundLoopGet",
    "SoundVolume", "SoundVolumeToFade", "SoundStopALL", "SoundPlayWait", "SoundPlayCheck", "SoundSilentSet",
    "SoundSilentGet", "TextBoxSet", "TextBoxDelete", "TextBoxStringGet", "TextBoxStringSet",
    "TextWindowInvisible", "HistoryMode", "TextColor", "TextColorFromGlobalFlag", "TextShadowColor",
    "TextBorderColor", "TextAlreadyColor", "RGB", "TimerStart", "TimerWait", "TimerGet", "sin", "cos", "tan",
    "Return", "Restart", "KeyWaitFunctionSet", "KeyWaitFunctionGet", "SelectMode", "SelectPosition",
    "SelectTransitionSet", "SelectTTELoop", "SelectTTE", "SelectFunctionSet", "SelectFunctionGet",
    "SelectID", "Select", "Case", "Case2", "TTE", "MouseSelectTTELoop", "MouseSelectTTE",
    "MouseSelectFunctionSet", "MouseSelectFunctionGet", "MouseSelect", "MouseCase", "MouseCase2",
    "MouseCase2Already", "MouseKeyCase", "KeyCase", "KeyTableCase", "IndicateUsualCase", "IndicateCase",
    "IndicateUsualTimeCase", "TimeInterrupt", "IntervalInterrupt", "AlreadyIndicatePreceding",
    "IndicateString", "IndicateStringC", "KeyOverPrev", "KeyOverNext", "GraphicFontSet", "GraphicFont",
    "OriginalFontSet", "OriginalFont", "Wait", "Effect", "SnowEffect", "SakuraEffect", "Snow",
    "StringLength", "FlagReset", "ScriptSkipMode", "ScriptSkipReset", "AllSkipModeReset", "SkipModeReset",
    "AutoModeReset", "AlreadySkipModeReset", "SkipModeSet", "AutoModeSet", "AlreadySkipModeSet",
    "SkipModeCheck", "AutoModeCheck", "AlreadySkipModeCheck", "ModeExclusive", "SkipModeCancelLKey",
    "AutoModeCancelLKey", "AlreadySkipModeCancelLKey", "StrIn", "MouseXPointGet", "MouseYPointGet",
    "MousePointSet", "CDPlayMode", "CD", "CDNameSet", "Year", "Month", "Day", "Hour", "Minute", "Second",
    "Millisecond", "Week", "PlayTime", "PlayTimeReset", "NumberToString", "SaveEnableMode", "LoadEnableMode",
    "CDWait", "SavePopMenu", "LoadPopMenu", "SaveDataCheck", "SaveDataDelete", "GraphicCreateSaveData",
    "SaveDataSave", "SaveDataLoad", "SaveDataCopy", "SaveDataThumbnailChange", "SaveDataCommentChange",
    "ScriptExit", "CDPlayTime", "CDSilentSet", "CDSilentGet", "SoundGroupSet", "SoundGroupVolumeSet",
    "SoundGroupVolumeSetToFade", "SoundGroupVolumeGet", "SoundGroupSilentSet", "SoundGroupSilentSetToFade",
    "SoundGroupSilentGet", "SoundGroupAutomodeSkipSet", "SoundGroupAutomodeSkipGet",
    "SoundGroupRestrainTarget", "FontPopMenu", "TextSpeedSet", "TextSpeedGet", "AutoSpeedSet",
    "AutoSpeedGet", "AutoModeCharactorWaitSet", "AutoModeCharactorWaitGet", "TransitionMode",
    "TransitionModeSet", "TransitionModeGet", "TransitionSkip", "TransitionSkipSet", "TransitionSkipGet",
    "FullScreenMode", "FullScreenModeSet", "FullScreenModeGet", "KeyWaitIcon", "KeyWaitIconPositionSet",
    "KeyWaitIconNumber", "SkipScrollSpeed", "HistoryTextColor", "HistoryReset", "HistoryRecord",
    "HistoryWindowSet", "HistorySoundGroupSet", "HistorySoundIconSet", "HistorySoundNumberSet",
    "HistoryExitToNext", "MIDIPlay", "MIDIStop", "SpriteCreate", "SpriteCreateHide", "SpriteShow",
    "SpriteHide", "SpriteMove", "SpriteDelete", "SpriteMotionWait", "MoviePlay", "MovieVolumeSet",
    "MovieVolumeGet", "AreaSetHistoryMode", "AreaSetSkip", "AreaSetAlreadySkip", "AreaSetAutoMode",
    "AreaSetAutoModeExecute", "AreaSetWindowErase", "AreaSetHistoryNext", "AreaSetHistoryPrev",
    "AreaSetHistoryPageNext", "AreaSetHistoryPagePrev", "AreaSetHistoryPageSize", "AreaSetHistoryLast",
    "AreaSetHistoryHead", "AreaSetHistoryExit", "AreaSetHistoryMouseR", "AreaSetHistoryIndicate",
    "AreaSetHistoryScrollBarH", "AreaSetHistoryScrollBarV", "AreaSetSkipCheck", "AreaSetAlreadySkipCheck",
    "AreaSetMouseLeftScript", "AreaSetIndicate", "AreaSetMouseAreaScript", "AreaSetKeyInScript",
    "KeySetScript", "SystemKeySetDecide", "SystemKeySetSelectPrev", "SystemKeySetSelectNext",
    "SystemKeySetWindowErase", "SystemKeySetHistoryMode", "SystemKeySetKeyInSkip", "SystemKeySetSkip",
    "IconSetAutoMode", "IconSetAlreadySkip", "IconSetSkip", "IconSetAlready", "SubMenuScript",
    "SubMenuEnableMode", "DefaultFontSet", "DefaultTextWindowGroup", "DefaultFontEffect",
    "DefaultTextShadowColor", "DefaultTextBorderColor", "DefaultKeyinSoundStopSet",
    "DefaultKeyinSoundStopGet", "AlreadyNoWaitModeSet", "AlreadyNoWaitModeGet", "SaveDataDisplaySetToFont",
    "SaveDataDisplaySetToGraphic", "SaveDataDisplaySetToDate", "SaveDataDisplaySetToComment1",
    "SaveDataDisplaySetToComment2", "SaveDataDisplaySetToComment1Font", "SaveDataDisplaySetToComment2Font",
    "Confirmation", "NowScriptStateGet", "SystemDataWrite", "AlreadyDataWrite", "CursorShow", "CursorHide",
    "CursorLoad", "CursorAutoHide", "Index", "FileExtract", "FileExtractDialog", "FileExistCheck",
    "FileExistCheckFromQNC", "WindowIconChange", "DebugModeCheck", "Execute", "ExclusiveCheck",
};

// The names whose rows must have allowedInInterrupt set. Order here is irrelevant because the test
// turns the list into a set.
const char* const kInterruptNames[] = {
    "=", "If", "if", "Random", "RubyFontSet", "GraphicScroll", "GraphicScrollLoop", "GraphicCopy",
    "GraphicCopy2", "GraphicLoadHide", "GraphicLoadHideADD", "GraphicLoadHideSUB", "GraphicLoad",
    "GraphicLoadADD", "GraphicLoadSUB", "GraphicMove", "GraphicFilter", "GraphicTransmittance",
    "GraphicTransmittanceScroll", "GraphicDelete", "GraphicShow", "GraphicHide", "GraphicSwap",
    "GraphicCache", "GraphicCacheDelete", "GraphicTextRect", "GraphicVisible", "GraphicRefresh",
    "GraphicTextNoWait", "GraphicPositionX", "GraphicPositionY", "GraphicAddColor", "GraphicSubColor",
    "GraphicSepia", "GraphicMonochrome", "GraphicNegaposi", "GraphicScale", "GraphicScaleCenter",
    "GraphicScaleScroll", "GraphicRotate", "GraphicRotateCenter", "GraphicRotateScroll",
    "GraphicRotateScrollLoop", "GraphicRasterScroll", "FontSet", "WindowNameSet", "ScriptCall", "DrawStop",
    "DrawStart", "SoundLoad", "SoundLoadStream", "SoundDelete", "SoundDeleteToFade", "SoundPlayLoop",
    "SoundPlay", "SoundPlayOneOnly", "SoundStop", "SoundStopToFade", "SoundLoopSet", "SoundLoopGet",
    "SoundVolume", "SoundVolumeToFade", "SoundStopALL", "SoundPlayCheck", "SoundSilentSet", "SoundSilentGet",
    "TimerStart", "TimerGet", "sin", "cos", "tan", "SelectTransitionSet", "SnowEffect", "SakuraEffect",
    "Snow", "StringLength", "FlagReset", "MouseXPointGet", "MouseYPointGet", "MousePointSet", "CDPlayMode",
    "CD", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond", "Week", "PlayTime",
    "PlayTimeReset", "NumberToString", "SaveDataCheck", "SaveDataDelete", "GraphicCreateSaveData",
    "SaveDataCopy", "SaveDataThumbnailChange", "SaveDataCommentChange", "CDPlayTime", "CDSilentSet",
    "CDSilentGet", "SoundGroupSet", "SoundGroupVolumeSet", "SoundGroupVolumeGet", "SoundGroupSilentSet",
    "SoundGroupSilentGet", "SoundGroupAutomodeSkipSet", "SoundGroupAutomodeSkipGet",
    "SoundGroupRestrainTarget", "TextSpeedSet", "TextSpeedGet", "AutoSpeedSet", "AutoSpeedGet",
    "AutoModeCharactorWaitSet", "AutoModeCharactorWaitGet", "TransitionMode", "TransitionModeSet",
    "TransitionModeGet", "TransitionSkip", "TransitionSkipSet", "TransitionSkipGet", "FullScreenMode",
    "FullScreenModeSet", "FullScreenModeGet", "KeyWaitIcon", "KeyWaitIconPositionSet", "KeyWaitIconNumber",
    "SkipScrollSpeed", "MIDIPlay", "MIDIStop", "SpriteCreate", "SpriteCreateHide", "SpriteShow",
    "SpriteHide", "SpriteMove", "SpriteDelete", "MovieVolumeSet", "MovieVolumeGet", "CursorShow",
    "CursorHide", "CursorLoad", "CursorAutoHide", "Index", "WindowIconChange", "DebugModeCheck",
};

// Linear search by exact, case-sensitive name over the real rows only, stopping before the
// sentinel at kCommandCount; returns -1 when nothing matches.
int RowOf(const std::string& name) {
  for (int row = 0; row < kCommandCount; ++row) {
    if (name == CommandTable[row].name) return row;
  }
  return -1;
}

TEST(CommandTable, NamesAndInterruptRowsInOrder) {
  // Fails at compile time if a row is added to or removed from the table without updating kNames.
  static_assert(std::size(kNames) == kCommandCount);
  const std::set<std::string> interrupt(std::begin(kInterruptNames), std::end(kInterruptNames));
  // A set drops duplicates, so this checks that the list has 146 distinct names and that no name
  // was entered twice by mistake.
  ASSERT_EQ(interrupt.size(), 146u);
  for (int row = 0; row < kCommandCount; ++row) {
    EXPECT_STREQ(CommandTable[row].name, kNames[row]) << row;
    // The flag is stored as 0 or 1, so a row counts as allowed exactly when its name is in the
    // set; a stray 2 would also fail.
    EXPECT_EQ(CommandTable[row].allowedInInterrupt, interrupt.count(kNames[row]) ? 1u : 0u) << kNames[row];
    EXPECT_NE(CommandTable[row].handler, nullptr) << kNames[row];
  }
  // The table holds kCommandCount + 1 rows, and the extra one is a sentinel with an empty name and
  // no handler.
  EXPECT_STREQ(CommandTable[kCommandCount].name, "");
  EXPECT_EQ(CommandTable[kCommandCount].handler, nullptr);
}

// Aliases must point at the same handler function, so a fix made in one spelling also applies to
// the other.
TEST(CommandTable, SharedRowsShareOneHandler) {
  const std::pair<const char*, const char*> pairs[] = {
      {"If", "if"},
      {"SnowEffect", "Snow"},
      {"ScriptSkipReset", "AllSkipModeReset"},
      {"TransitionMode", "TransitionModeSet"},
      {"TransitionSkip", "TransitionSkipSet"},
      {"FullScreenMode", "FullScreenModeSet"},
      {"MovieVolumeSet", "MovieVolumeGet"},
      {"AreaSetKeyInScript", "KeySetScript"},
  };
  for (const auto& [first, second] : pairs) {
    EXPECT_EQ(CommandTable[RowOf(first)].handler, CommandTable[RowOf(second)].handler) << first;
  }
  // Rows 118 and 119 ("Case", "Case2") use the same handler as row 126 ("MouseCase").
  for (int row : {118, 119}) EXPECT_EQ(CommandTable[row].handler, CommandTable[126].handler) << row;
  // Rows 126 through 141, from "MouseCase" to "KeyOverNext", all share row 118's handler, which
  // gives 18 rows on one handler in total.
  for (int row = 126; row <= 141; ++row) EXPECT_EQ(CommandTable[row].handler, CommandTable[118].handler) << row;
  // Guards against the shared handler being a generic default that every row would match.
  EXPECT_NE(CommandTable[RowOf("If")].handler, CommandTable[118].handler);
}

// The script fuzz targets reach a command only through its name, so their dictionary
// offers every one as a call ("=" is the assignment, which the dictionary has as a mark).
TEST(CommandTable, FuzzDictionaryCallsEveryCommand) {
  // QUON_FIXTURES is a string literal, and the path is built by literal concatenation.
  std::ifstream in(QUON_FIXTURES "/fuzz/script_run.dict");
  ASSERT_TRUE(in) << "no dictionary";
  std::set<std::string> entries;
  // Each dictionary line is stored whole, so an entry only matches if the line has no trailing
  // space or carriage return.
  for (std::string line; std::getline(in, line);) entries.insert(line);
  for (int row = 0; row < kCommandCount; ++row) {
    const std::string name = CommandTable[row].name;
    // For example, "StrOut" must appear as the line "StrOut(" with its double quotes included, and
    // "=" as the quoted line "=" with no parenthesis.
    EXPECT_TRUE(entries.count("\"" + name + (name == "=" ? "" : "(") + "\"")) << name;
  }
}

TEST_F(ScriptRunTest, CommandTableLookupIsCachedAndClearedByALoad) {
  QnsWriter writer;
  // Command returns the operand's pool index, and the loaded frame keeps the same indices, so the
  // index can be used on frame->operands later.
  const uint32_t random = writer.Command("Random");
  const uint32_t unknown = writer.Command("NoSuchCommand");
  // Flag[1] is emitted just before the Random instruction and receives its result, as the check
  // after the run shows.
  writer.Emit(writer.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 1));
  // Both bounds are 3, so the expected result of 3 does not depend on the random draw.
  writer.Instruction(random, {writer.IntConstant(3), writer.IntConstant(3)});
  // Unknown: skipped, but its arguments are still resolved.
  writer.Instruction(unknown, {writer.Indexed(ScriptOperandKind::IndexedInteger, "Flag", 65536)});
  // A nonzero cache value is written into the file so the test can show that loading resets it
  // rather than trusting it.
  writer.operands[random].extra = 99;  // stale in the file
  folder_.Write("t.qns", writer.Bytes());
  ASSERT_TRUE(ScriptFramePushFile(*engine_, "t.qns"));
  ScriptFrame* frame = engine_->frameTop;
  // Immediately after loading, the cache is empty.
  EXPECT_EQ(frame->operands[random].extra, 0u);
  // "Random" is row 7, counting StrOut, StrOutNW, StrOutNWC, NameOut, =, If, if from zero.
  EXPECT_EQ(FindCommandRow(*frame, frame->operands[random]), 7);
  // The cache stores row + 1 (7 + 1 = 8), so 0 can mean "not yet resolved".
  EXPECT_EQ(frame->operands[random].extra, 8u);
  // An unknown name resolves to the sentinel row kCommandCount.
  EXPECT_EQ(FindCommandRow(*frame, frame->operands[unknown]), kCommandCount);
  // No cache is written for an unknown name, so its extra stays 0 and it will be searched again on
  // each lookup.
  EXPECT_EQ(frame->operands[unknown].extra, 0u);
  EXPECT_TRUE(ScriptThreadRun(*engine_));
  EXPECT_EQ(engine_->Flag[1], 3);
  // Flag[65536] is outside the flag range, so resolving the unknown command's argument raises this
  // box even though the command itself never runs.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"NomalFlag Out Of Area\n\n  Flag[65536]"});
}

// The replacement handlers are lambdas without captures, so they count their calls through these
// namespace-level variables.
int waitCalls = 0;
int timerGetCalls = 0;

TEST_F(ScriptRunTest, CommandTableInterruptBlockRunsOnlyItsRows) {
  // SetCommandHandlerForTest returns the handler it replaces, and it is kept so the real one can
  // be put back.
  const CommandHandler wait = SetCommandHandlerForTest(RowOf("Wait"), [](ScriptEngine&, const CommandArguments&) {
    ++waitCalls;
    return CommandResult{};
  });
  const CommandHandler timer = SetCommandHandlerForTest(RowOf("TimerGet"), [](ScriptEngine&, const CommandArguments&) {
    ++timerGetCalls;
    return CommandResult{};
  });
  // With this set, rows whose allowedInInterrupt is 0 are skipped instead of run. "Wait" is not in
  // kInterruptNames, but "TimerGet" is.
  engine_->interruptRunning = 1;
  EXPECT_TRUE(Run("Wait(1); TimerGet(0); Wait(2);"));
  // The real handlers are restored before the checks, so later tests in the same process see the
  // normal table.
  SetCommandHandlerForTest(RowOf("Wait"), wait);
  SetCommandHandlerForTest(RowOf("TimerGet"), timer);
  // Both Wait calls were skipped and TimerGet ran once, and the script still finished
  // successfully.
  EXPECT_EQ(waitCalls, 0);
  EXPECT_EQ(timerGetCalls, 1);
}

}  // namespace
}  // namespace quon_test
