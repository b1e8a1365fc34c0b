#pragma once

// The command handlers that the table's rows call, by group.

#include <memory>

#include "script/command_arguments.h"
#include "script/script_engine.h"

using CommandResult = std::unique_ptr<ScriptValue>;

CommandResult IntegerResult(int32_t value);
CommandResult TextResult(const char* text);
CommandResult EmptyResult();

// Rows whose commands are not built yet: nothing, no result.
CommandResult CommandNotYetBuilt(ScriptEngine& engine, const CommandArguments& arguments);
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
CommandResult CommandAreaSetHistoryScrollBarH(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryScrollBarV(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetSkipCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetAlreadySkipCheck(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetMouseLeftScript(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetMouseAreaScript(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetIndicate(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryIndicate(ScriptEngine& engine, const CommandArguments& arguments);
// Also the row KeySetScript.
CommandResult CommandAreaSetKeyInScript(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandSubMenuScript(ScriptEngine& engine, const CommandArguments& arguments);
CommandResult CommandAreaSetHistoryPageSize(ScriptEngine& engine, const CommandArguments& arguments);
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
