// Every command called with each argument count from none to one past its largest form,
// on a started engine: a count outside the forms changes nothing and gives no value.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/application_window.h"
#include "game/game_thread.h"
#include "game/main_window.h"
#include "graphics/font_table.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/particles.h"
#include "platform/media/audio_device.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/window.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/modes.h"
#include "script/save_slots.h"
#include "script/save_state.h"
#include "script/select_run.h"
#include "script/text_output.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"
#include "sound/cd_player.h"
#include "sound/movie.h"
#include "sound/sound_device.h"
#include "sound_files.h"
#include "support/picture_writer.h"

namespace quon_test {
namespace {

namespace fs = std::filesystem;

// What a count outside the forms gives: nothing, unless the command is described as
// giving a value for every count.
enum class Gives { Nothing, Integer, EmptyRecord };

// One command's argument counts as its description lists them: counts ("2"), ranges
// ("1-3"), a count and every one above it ("5+", where the description says "at least
// 5" or "5 or more"), or "*" where every count has a described effect. `kinds` gives
// the arguments a text where the forms take one ('t' at its position); the rest are 1.
struct CommandForms {
  // Matched against the command table's row names by FormsOf, and used as the label in every
  // failure message.
  const char* name;
  // Parsed by CountsOf; "*" makes the sweep skip the row entirely, because no count falls outside
  // its forms.
  const char* counts;
  // Read only by the private ArgumentsOf. Any letter other than 't' gives the integer 1, so "it"
  // makes only the second argument a text, and positions past the string's end are integers.
  const char* kinds = "";
  // Chooses which check CallOutsideTheForms applies to the result of each call with a count
  // outside the forms.
  Gives outside = Gives::Nothing;
  // Compared with the result's integer only when outside is Gives::Integer. For example,
  // StringLength expects 5, the length of kText "t.bmp".
  int32_t value = 0;
};

// In table order, one line a row.
const CommandForms kForms[] = {
    // Text output.
    {"StrOut", "1+"},
    {"StrOutNW", "1+"},
    {"StrOutNWC", "1+"},
    {"NameOut", "1", "t"},
    // Expressions and flow: "=" without arguments is never run.
    {"=", "1+"},
    {"If", "*"},
    {"if", "*"},
    {"Random", "0-2", "", Gives::EmptyRecord},
    {"LF", "0,1"},
    {"PF", "*"},
    // Key waits.
    {"KeyWaitTTELoop", "*"},
    {"KeyWaitTTE", "*"},
    {"KeyWait", "*"},
    {"KeyVoiceWait", "*"},
    {"KeyWaitNA", "*"},
    {"RubyFontSet", "0,1"},
    // Graphic layers; every count of the loading commands makes the layer.
    {"GraphicScroll", "1,4,5,7,8"},
    {"GraphicScrollLoop", "7,8"},
    {"GraphicScrollWait", "*"},
    {"GraphicCopy", "8"},
    {"GraphicCopy2", "8"},
    {"GraphicLoadHide", "*", "it"},
    {"GraphicLoadHideADD", "*", "it"},
    {"GraphicLoadHideSUB", "*", "it"},
    {"GraphicLoad", "*", "it"},
    {"GraphicLoadADD", "*", "it"},
    {"GraphicLoadSUB", "*", "it"},
    {"GraphicMove", "3"},
    {"GraphicFilter", "2"},
    {"GraphicTransmittance", "2+"},
    {"GraphicTransmittanceScroll", "3+"},
    {"GraphicTransmittanceScrollWait", "*"},
    {"GraphicDelete", "1+"},
    {"GraphicShow", "1"},
    {"GraphicHide", "1"},
    {"GraphicSwap", "2+"},
    {"GraphicCache", "1"},
    {"GraphicCacheDelete", "0"},
    {"GraphicTextRect", "5"},
    {"GraphicVisible", "0-2"},
    {"GraphicRefresh", "0"},
    {"GraphicTextNoWait", "1,2"},
    {"GraphicPositionX", "1"},
    {"GraphicPositionY", "1"},
    {"GraphicAddColor", "2"},
    {"GraphicSubColor", "2"},
    {"GraphicSepia", "2"},
    {"GraphicMonochrome", "2"},
    {"GraphicNegaposi", "2"},
    {"KeyWaitGraphicShow", "*"},
    {"KeyWaitGraphicHide", "*"},
    {"GraphicScale", "3+"},
    {"GraphicScaleCenter", "3+"},
    {"GraphicScaleScroll", "4+"},
    {"GraphicRotate", "2+"},
    {"GraphicRotateCenter", "3+"},
    {"GraphicRotateScroll", "3+"},
    {"GraphicRotateScrollLoop", "1,3+"},
    {"GraphicRasterScroll", "1,4+"},
    // Text window and fonts.
    {"FontSet", "2"},
    {"TextWindowSet", "1,5+"},
    {"NameWindowSet", "1,5+"},
    {"WindowNameSet", "1", "t"},
    {"ScriptCall", "1,2", "t"},
    {"ScriptJump", "1,2", "t"},
    // Screen and transitions.
    {"DrawStop", "0"},
    {"DrawStart", "0"},
    {"Transition", "1,2,6"},
    {"UserTransition", "2,3,7", "it"},
    // Voices.
    {"SoundLoad", "2", "it"},
    {"SoundLoadStream", "2+", "it"},
    {"SoundDelete", "1"},
    {"SoundDeleteToFade", "1,2"},
    {"SoundPlayLoop", "1,2", "it"},
    {"SoundPlay", "1,2", "it"},
    {"SoundPlayOneOnly", "1,2", "it"},
    {"SoundStop", "1,2"},
    {"SoundStopToFade", "1,2"},
    {"SoundLoopSet", "2"},
    {"SoundLoopGet", "1"},
    {"SoundVolume", "2", "", Gives::Integer, 0},
    {"SoundVolumeToFade", "2+"},
    {"SoundStopALL", "0"},
    {"SoundPlayWait", "1"},
    {"SoundPlayCheck", "1"},
    {"SoundSilentSet", "2"},
    {"SoundSilentGet", "1"},
    // Text box and text input.
    {"TextBoxSet", "4+"},
    {"TextBoxDelete", "0"},
    {"TextBoxStringGet", "0"},
    {"TextBoxStringSet", "1+", "t"},
    {"TextWindowInvisible", "*"},
    {"HistoryMode", "0"},
    // Colours.
    {"TextColor", "1,2"},
    {"TextColorFromGlobalFlag", "1,2"},
    {"TextShadowColor", "1,2"},
    {"TextBorderColor", "1,2"},
    {"TextAlreadyColor", "0,1"},
    {"RGB", "1,3", "", Gives::Integer, 0},
    // Timers.
    {"TimerStart", "1"},
    {"TimerWait", "2"},
    {"TimerGet", "1", "", Gives::Integer, 0},
    {"sin", "1"},
    {"cos", "1"},
    {"tan", "1"},
    {"Return", "0,1", "", Gives::EmptyRecord},
    {"Restart", "0,1"},
    {"KeyWaitFunctionSet", "1+"},
    {"KeyWaitFunctionGet", "0,1"},
    // Choices: with the right first value every count of SelectMode is a form.
    {"SelectMode", "1+"},
    {"SelectPosition", "*"},
    {"SelectTransitionSet", "0-2"},
    {"SelectTTELoop", "*"},
    {"SelectTTE", "*"},
    {"SelectFunctionSet", "1+"},
    {"SelectFunctionGet", "0,1"},
    {"SelectID", "0,1"},
    {"Select", "*"},
    {"Case", "*"},
    {"Case2", "*"},
    {"TTE", "1"},
    {"MouseSelectTTELoop", "*"},
    {"MouseSelectTTE", "*"},
    {"MouseSelectFunctionSet", "1+"},
    {"MouseSelectFunctionGet", "0,1"},
    {"MouseSelect", "*"},
    {"MouseCase", "*"},
    {"MouseCase2", "*"},
    {"MouseCase2Already", "*"},
    {"MouseKeyCase", "*"},
    {"KeyCase", "*"},
    {"KeyTableCase", "*"},
    {"IndicateUsualCase", "*"},
    {"IndicateCase", "*"},
    {"IndicateUsualTimeCase", "*"},
    {"TimeInterrupt", "*"},
    {"IntervalInterrupt", "*"},
    {"AlreadyIndicatePreceding", "*"},
    {"IndicateString", "*"},
    {"IndicateStringC", "*"},
    {"KeyOverPrev", "*"},
    {"KeyOverNext", "*"},
    {"GraphicFontSet", "1", "t"},
    {"GraphicFont", "1"},
    {"OriginalFontSet", "1", "t"},
    {"OriginalFont", "1"},
    {"Wait", "1"},
    {"Effect", "1-3"},
    // Other counts of the particle effects free only the layers' back buffers.
    {"SnowEffect", "0,7+", "t"},
    {"SakuraEffect", "0,3+", "t"},
    {"Snow", "0,7+", "t"},
    // Another count still gives the length of the first argument's text.
    {"StringLength", "0,1", "t", Gives::Integer, 5},
    {"FlagReset", "0"},
    // Modes.
    {"ScriptSkipMode", "1"},
    {"ScriptSkipReset", "*"},
    {"AllSkipModeReset", "*"},
    {"SkipModeReset", "*"},
    {"AutoModeReset", "*"},
    {"AlreadySkipModeReset", "*"},
    {"SkipModeSet", "*"},
    {"AutoModeSet", "*"},
    {"AlreadySkipModeSet", "*"},
    {"SkipModeCheck", "*"},
    {"AutoModeCheck", "*"},
    {"AlreadySkipModeCheck", "*"},
    {"ModeExclusive", "1", "", Gives::Integer, 0},
    {"SkipModeCancelLKey", "0,1"},
    {"AutoModeCancelLKey", "0,1"},
    {"AlreadySkipModeCancelLKey", "0,1"},
    {"StrIn", "1+"},
    // The pointer, the CD and the clock.
    {"MouseXPointGet", "0"},
    {"MouseYPointGet", "0"},
    {"MousePointSet", "2+"},
    {"CDPlayMode", "1"},
    {"CD", "1,2"},
    {"CDNameSet", "1", "t"},
    {"Year", "0"},
    {"Month", "0"},
    {"Day", "0"},
    {"Hour", "0"},
    {"Minute", "0"},
    {"Second", "0"},
    {"Millisecond", "0"},
    {"Week", "0"},
    {"PlayTime", "0"},
    {"PlayTimeReset", "0"},
    {"NumberToString", "1"},
    // Saves and menus.
    {"SaveEnableMode", "1"},
    {"LoadEnableMode", "1"},
    {"CDWait", "1"},
    {"SavePopMenu", "0,2"},
    {"LoadPopMenu", "0,2"},
    {"SaveDataCheck", "0,1"},
    {"SaveDataDelete", "0,1"},
    {"GraphicCreateSaveData", "4"},
    {"SaveDataSave", "1,2", "it"},
    {"SaveDataLoad", "0,1"},
    {"SaveDataCopy", "2+"},
    {"SaveDataThumbnailChange", "2+", "it"},
    {"SaveDataCommentChange", "2+", "it"},
    {"ScriptExit", "0,1"},
    {"CDPlayTime", "*"},
    {"CDSilentSet", "1+"},
    {"CDSilentGet", "0"},
    // Sound groups.
    {"SoundGroupSet", "3"},
    {"SoundGroupVolumeSet", "1,2", "", Gives::Integer, 0},
    {"SoundGroupVolumeSetToFade", "2,3"},
    {"SoundGroupVolumeGet", "1"},
    {"SoundGroupSilentSet", "1,2"},
    {"SoundGroupSilentSetToFade", "2,3"},
    {"SoundGroupSilentGet", "1"},
    {"SoundGroupAutomodeSkipSet", "1,2"},
    {"SoundGroupAutomodeSkipGet", "1"},
    {"SoundGroupRestrainTarget", "1+"},
    {"FontPopMenu", "0,2"},
    // Settings.
    {"TextSpeedSet", "1"},
    {"TextSpeedGet", "0"},
    {"AutoSpeedSet", "1"},
    {"AutoSpeedGet", "0"},
    {"AutoModeCharactorWaitSet", "1"},
    {"AutoModeCharactorWaitGet", "0"},
    // Other counts keep the stored value and only set the frame pacing from it again.
    {"TransitionMode", "1"},
    {"TransitionModeSet", "1"},
    {"TransitionModeGet", "0"},
    {"TransitionSkip", "1"},
    {"TransitionSkipSet", "1"},
    {"TransitionSkipGet", "0"},
    {"FullScreenMode", "1+"},
    {"FullScreenModeSet", "1+"},
    {"FullScreenModeGet", "0"},
    {"KeyWaitIcon", "1"},
    {"KeyWaitIconPositionSet", "4"},
    {"KeyWaitIconNumber", "1"},
    {"SkipScrollSpeed", "0,1"},
    // Backlog.
    {"HistoryTextColor", "1,2"},
    {"HistoryReset", "0"},
    {"HistoryRecord", "*"},
    {"HistoryWindowSet", "0,1,5+"},
    {"HistorySoundGroupSet", "*"},
    {"HistorySoundIconSet", "3"},
    {"HistorySoundNumberSet", "0,1"},
    {"HistoryExitToNext", "0,1"},
    {"MIDIPlay", "1", "t"},
    {"MIDIStop", "0"},
    // Sprites.
    {"SpriteCreate", "6"},
    {"SpriteCreateHide", "6"},
    {"SpriteShow", "2"},
    {"SpriteHide", "2"},
    {"SpriteMove", "4"},
    {"SpriteDelete", "2"},
    {"SpriteMotionWait", "2"},
    {"MoviePlay", "1", "t"},
    {"MovieVolumeSet", "0,1"},
    {"MovieVolumeGet", "0,1"},
    // Click areas: every count of the area fillers has a described effect, a count box
    // among them.
    {"AreaSetHistoryMode", "*"},
    {"AreaSetSkip", "*"},
    {"AreaSetAlreadySkip", "*"},
    {"AreaSetAutoMode", "*"},
    {"AreaSetAutoModeExecute", "*"},
    {"AreaSetWindowErase", "*"},
    {"AreaSetHistoryNext", "*"},
    {"AreaSetHistoryPrev", "*"},
    {"AreaSetHistoryPageNext", "*"},
    {"AreaSetHistoryPagePrev", "*"},
    {"AreaSetHistoryPageSize", "0,1"},
    {"AreaSetHistoryLast", "*"},
    {"AreaSetHistoryHead", "*"},
    {"AreaSetHistoryExit", "*"},
    {"AreaSetHistoryMouseR", "*"},
    {"AreaSetHistoryIndicate", "*"},
    {"AreaSetHistoryScrollBarH", "*"},
    {"AreaSetHistoryScrollBarV", "*"},
    {"AreaSetSkipCheck", "0"},
    {"AreaSetAlreadySkipCheck", "0"},
    {"AreaSetMouseLeftScript", "*", "it"},
    {"AreaSetIndicate", "*"},
    {"AreaSetMouseAreaScript", "*", "it"},
    {"AreaSetKeyInScript", "*", "it"},
    {"KeySetScript", "*", "it"},
    {"SystemKeySetDecide", "*"},
    {"SystemKeySetSelectPrev", "*"},
    {"SystemKeySetSelectNext", "*"},
    {"SystemKeySetWindowErase", "*"},
    {"SystemKeySetHistoryMode", "*"},
    {"SystemKeySetKeyInSkip", "*"},
    {"SystemKeySetSkip", "*"},
    {"IconSetAutoMode", "5+"},
    {"IconSetAlreadySkip", "5+"},
    {"IconSetSkip", "5+"},
    {"IconSetAlready", "5+"},
    // Without arguments, or with any: the sub-menu script goes or is set.
    {"SubMenuScript", "*", "t"},
    {"SubMenuEnableMode", "1"},
    {"DefaultFontSet", "4-7", "it"},
    {"DefaultTextWindowGroup", "*"},
    {"DefaultFontEffect", "1"},
    {"DefaultTextShadowColor", "1"},
    {"DefaultTextBorderColor", "1"},
    // System.
    {"DefaultKeyinSoundStopSet", "0,1"},
    {"DefaultKeyinSoundStopGet", "0"},
    {"AlreadyNoWaitModeSet", "0,1"},
    {"AlreadyNoWaitModeGet", "0"},
    {"SaveDataDisplaySetToFont", "1-3"},
    {"SaveDataDisplaySetToGraphic", "0,2+"},
    {"SaveDataDisplaySetToDate", "0,2+", "iit"},
    {"SaveDataDisplaySetToComment1", "0,2+"},
    {"SaveDataDisplaySetToComment2", "0,2+"},
    {"SaveDataDisplaySetToComment1Font", "1-3"},
    {"SaveDataDisplaySetToComment2Font", "1-3"},
    {"Confirmation", "1+", "tt"},
    {"NowScriptStateGet", "0"},
    {"SystemDataWrite", "0"},
    {"AlreadyDataWrite", "0"},
    {"CursorShow", "0"},
    {"CursorHide", "0"},
    {"CursorLoad", "1,2", "it"},
    {"CursorAutoHide", "0,1"},
    {"Index", "0,1", "t"},
    {"FileExtract", "1,2", "tt"},
    {"FileExtractDialog", "1,2", "tt"},
    {"FileExistCheck", "1", "t"},
    {"FileExistCheckFromQNC", "1", "t"},
    {"WindowIconChange", "1"},
    {"DebugModeCheck", "*"},
    {"Execute", "1,2", "tt"},
    // Any other count than 11 takes a built-in identifier.
    {"ExclusiveCheck", "*"},
};

// Linear search over the table by name; gives -1 when no row has that name.
int RowNamed(std::string_view name) {
  for (int row = 0; row < kCommandCount; ++row) {
    if (name == CommandTable[row].name) return row;
  }
  return -1;
}

// Gives the first kForms line with that name, so a duplicate line is never reached; gives nullptr
// when there is none.
const CommandForms* FormsOf(std::string_view name) {
  for (const CommandForms& forms : kForms) {
    if (name == forms.name) return &forms;
  }
  return nullptr;
}

// std::from_chars reads only leading decimal digits and stops at the first '-', '+' or other
// character, so "1-3" gives 1 and "5+" gives 5. On an empty or non-numeric text, value keeps its
// 0.
int32_t NumberAt(std::string_view text) {
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The counts the forms take up to `limit`, and the largest count a form names.
struct CountSet {
  // Every count a form takes; a "+" item adds every count from its low end up to the limit.
  std::set<uint32_t> counts;
  // The low end of a "+" item and the high end of a range, so the sweep stops one past these.
  uint32_t largest = 0;
  // Set only for "*"; counts then stays empty and largest stays 0.
  bool anyCount = false;
};

// Splits the text at commas and adds each item's counts. Tracing "1,4+" with limit 40: "1" adds
// {1} and largest becomes 1; "4+" adds 4 through 40 and largest becomes 4. The sweep then calls 0,
// 2 and 3, and 5 is skipped because it is in the set.
CountSet CountsOf(std::string_view written, uint32_t limit) {
  CountSet set;
  if (written == "*") {
    set.anyCount = true;
    return set;
  }
  while (!written.empty()) {
    const size_t comma = written.find(',');
    const std::string_view item = written.substr(0, comma);
    // Without a comma the whole rest was taken as the item, so the loop ends after it.
    written = comma == std::string_view::npos ? std::string_view() : written.substr(comma + 1);
    const size_t dash = item.find('-');
    const bool andAbove = item.ends_with('+');
    const uint32_t low = static_cast<uint32_t>(NumberAt(item));
    // A '+' wins over a dash; with neither, the item is a single count, so high equals low.
    const uint32_t high = andAbove ? limit : dash != std::string_view::npos
                                              ? static_cast<uint32_t>(NumberAt(item.substr(dash + 1)))
                                              : low;
    // An item whose high end is below its low end adds nothing and gives the loop no iterations.
    for (uint32_t count = low; count <= high; ++count) set.counts.insert(count);
    // For "0,2+" largest is 2, so the sweep runs from 0 to 3 and calls only count 1. For "1-3"
    // largest is 3, and the calls are 0 and 4.
    set.largest = std::max(set.largest, dash != std::string_view::npos ? high : low);
  }
  return set;
}

// Together with the next test, this holds kForms to exactly the command table: no row is missing,
// no line is extra, and the order matches.
TEST(CommandForms, EveryRowOfTheCommandTableHasALine) {
  for (int row = 0; row < kCommandCount; ++row) {
    EXPECT_NE(FormsOf(CommandTable[row].name), nullptr) << CommandTable[row].name;
  }
}

TEST(CommandForms, EveryLineIsARowInTableOrder) {
  // ASSERT stops before indexing kForms past its end when the sizes differ.
  ASSERT_EQ(std::size(kForms), static_cast<size_t>(kCommandCount));
  for (int row = 0; row < kCommandCount; ++row) EXPECT_STREQ(kForms[row].name, CommandTable[row].name) << row;
}

// What a command may touch: the variables, the layers, the frames and the voices as a
// save writes them, the engine's and the settings' own fields, the fonts, the game
// window, the game folder's files and the boxes shown.
using Fingerprint = std::map<std::string, std::string>;

// Copies the object's sizeof bytes as they lie in memory, so a change to any field of a plain
// object changes the string.
template <typename T>
std::string BytesOf(const T& object) {
  return std::string(reinterpret_cast<const char*>(&object), sizeof object);
}

// Ends each text with a newline so that neighbouring texts cannot run together, and writes a null
// as "(none)", which keeps it apart from an empty text.
std::string TextOf(const char* text) { return text != nullptr ? std::string(text) + '\n' : std::string("(none)\n"); }

// The texts by index; the integers are among the engine's and the settings' fields.
std::string TextVariables(const ScriptEngine& engine) {
  // Each non-null script string is written with its index, so a text that moves to another index
  // also counts as a change.
  std::string texts;
  for (int i = 0; i < kScriptStringCount; ++i) {
    if (engine.String[i].Get() != nullptr) texts += std::to_string(i) + "=" + TextOf(engine.String[i].Get());
  }
  // The global strings carry a "G" prefix, so their indices cannot be confused with script string
  // indices.
  for (uint32_t i = 0; i < kGlobalStringCount; ++i) {
    const char* text = theSystemData.GlobalString(i);
    if (text != nullptr) texts += "G" + std::to_string(i) + "=" + TextOf(text);
  }
  // These five are always appended in this fixed order, null or not, so each keeps its position in
  // the string.
  return texts + TextOf(theSystemData.HeroName()) + TextOf(engine.tempGlobalString.Get()) +
         TextOf(engine.generalString.Get()) + TextOf(engine.indexText.Get()) + TextOf(engine.subMenuScript.Get());
}

// Runs the writer over a fresh byte vector and gives back the bytes it wrote; the lambda's bool
// result is ignored.
std::string Written(const std::function<bool(RecordWriter&)>& write) {
  std::vector<uint8_t> image;
  RecordWriter out(image);
  write(out);
  return std::string(image.begin(), image.end());
}

// Gives an empty string when there is no layer list; otherwise each layer's save record in list
// order, so adding, removing or reordering a layer shows as well.
std::string LayerRecords(const ScriptEngine& engine) {
  if (engine.layerList == nullptr) return {};
  return Written([&](RecordWriter& out) {
    for (classGraphicLayer* layer = engine.layerList->First; layer != nullptr; layer = layer->Next) {
      layer->SaveState(out);
    }
    return true;
  });
}

// Walks from the bottom frame through each callee, so the whole call chain is included, bottom
// first.
std::string FrameRecords(const ScriptEngine& engine) {
  return Written([&](RecordWriter& out) {
    for (const ScriptFrame* frame = engine.frameBottom; frame != nullptr; frame = frame->callee) {
      ScriptFrameSave(*frame, out);
    }
    return true;
  });
}

// The manager's own save image comes first; the group fields, the voice group list and the
// restrain targets follow as text, because they are compared here and not through the save image.
std::string SoundState(classSoundManager& manager) {
  std::string bytes = Written([&](RecordWriter& out) {
    // StateSave takes start and count by reference; their values after the call are not read.
    uint32_t start = 0, count = 0;
    return manager.StateSave(out, start, count);
  });
  // Each group is written as number:lowest-highest followed by volume, silence, auto-mode skip and
  // fade target/step, each ended by ';'.
  for (const auto& [number, group] : manager.groups) {
    bytes += std::to_string(number) + ":" + std::to_string(group.lowestId) + "-" + std::to_string(group.highestId) +
             " v" + std::to_string(group.volume) + " s" + std::to_string(group.silent) + " a" +
             std::to_string(group.automodeSkip) + " f" + std::to_string(group.fadeTarget) + "/" +
             std::to_string(group.fadeStep) + ";";
  }
  for (int32_t group : manager.voiceGroups) bytes += " g" + std::to_string(group);
  for (int32_t target : manager.restrainTargets) bytes += " r" + std::to_string(target);
  return bytes + " restrain " + std::to_string(manager.restrainVolume);
}

// A digest of the bytes, for the large fields.
std::string DigestOf(const void* data, size_t size) {
  // Equal bytes give equal digests. A mismatch offset reported for a digested part is a position
  // in the digest text, not in the object.
  return std::to_string(std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size)));
}

// The engine's own fields; its voices are read through the sound manager.
std::string EngineFields(const ScriptEngine& engine) {
  // Digests the engine's bytes in two ranges, before soundManager and after it, leaving the
  // manager's own bytes out.
  const char* begin = reinterpret_cast<const char*>(&engine);
  const char* sound = reinterpret_cast<const char*>(&engine.soundManager);
  const char* afterSound = sound + sizeof engine.soundManager;
  std::string fields = DigestOf(begin, static_cast<size_t>(sound - begin)) + " " +
                       DigestOf(afterSound, static_cast<size_t>(begin + sizeof engine - afterSound));
  const HistoryState& history = engine.history;
  // A std::string member may keep its characters outside the object, so the raw digest alone could
  // miss a change to them. The pending voice text and the count of live backlog entries are
  // therefore added as text.
  fields += " " + history.pendingVoiceText + "|" + std::to_string(HistoryLiveEntries(history.ring).size());
  for (int32_t group : history.voiceGroups) fields += " " + std::to_string(group);
  return fields;
}

std::string ParticleBytes() {
  return BytesOf(ParticleMode) + BytesOf(ParticleArea) + BytesOf(ParticleInterval) + BytesOf(ParticleCountdown) +
         BytesOf(EffectLayerTable);
}

std::string FontBytes() {
  std::string bytes;
  // Casts to the FontSetting base so that only that part of each classFont is copied, not the rest
  // of the derived object.
  for (const classFont& font : FontTable) bytes += BytesOf(static_cast<const FontSetting&>(font));
  return bytes;
}

std::string WindowBytes() {
  const classMainWindow& window = theMainWindow;
  // The cursor and popup menu are compared as addresses read from atomics; the child window only
  // counts as present or absent.
  return platform::GetWindowTitle(window.hwnd) + "|" + std::to_string(window.transitionRunning) + " " +
         std::to_string(reinterpret_cast<uintptr_t>(window.cursor.load())) + " " +
         std::to_string(window.cursorHidden) + " " + std::to_string(window.skippable) + " " +
         std::to_string(reinterpret_cast<uintptr_t>(window.popupMenu.load())) + " " +
         std::to_string(window.childWindow != nullptr) + " " + std::to_string(window.updatesPaused) + " " +
         std::to_string(window.width) + "x" + std::to_string(window.height);
}

// Names, sizes and write times: a file written again counts as changed.
std::string FilesIn(const fs::path& folder) {
  // Walks the folder recursively and writes paths relative to it. Directories contribute only
  // their names, while regular files also add their size and last write time.
  std::string files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files += fs::relative(entry.path(), folder).string();
    if (entry.is_regular_file()) {
      files += " " + std::to_string(entry.file_size()) + " " +
               std::to_string(entry.last_write_time().time_since_epoch().count());
    }
    files += "\n";
  }
  return files;
}

// Each test builds a message-only application window, a null audio device and two files in the
// game folder, and the destructor undoes these in reverse order.
class CommandFormsRun : public ScriptRunTest {
 public:
  CommandFormsRun() {
    // The opener must be set before SoundSystemInit so that initialisation opens a device that
    // plays nothing.
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
    platform::WindowSpec spec;
    spec.messageOnly = true;
    spec.procedure = ApplicationWindowProc;
    application_ = platform::CreateWindow(spec);
    theSystemData.ApplicationWindow = application_;
    theSystemData.WindowSize = {640, 480};
    // Both loading commands and text arguments name this file through kText: an 8 by 8, 24-bit
    // bitmap whose 64 pixels all have the same colour.
    folder_.Write("t.bmp", Bmp24(8, 8, std::vector<uint32_t>(64, 0x336699)));
    // The voice the scene loads into slot 1, in a mono, 16-bit, 22050 Hz format.
    folder_.Write("s.wav", WaveFile(PcmFormatOf(1, 22050, 16), TonePcm(PcmFormatOf(1, 22050, 16), 440, 0.5, 2205)));
  }
  ~CommandFormsRun() override {
    // The main window is destroyed and its queued messages are handled before the application
    // window it may still post to goes away.
    theMainWindow.Destroy();
    platform::DispatchAll();
    theSystemData.ApplicationWindow = nullptr;
    platform::DestroyWindow(application_);
    platform::ResetMessageQueueForTest();
    // The sound system is terminated before the opener is cleared, and the window size is restored
    // from the value captured before the constructor changed it.
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
    theSystemData.WindowSize = savedSize_;
  }

 protected:
  // One entry per part, and the keys name the part in failure messages. std::map keeps the entries
  // ordered by key, so Sweep compares them in that order.
  Fingerprint Take(ScriptEngine& engine) const {
    return {
        {"text variables", TextVariables(engine)},
        {"layers", LayerRecords(engine)},
        {"frames", FrameRecords(engine)},
        {"voices and groups", SoundState(engine.soundManager)},
        {"engine", EngineFields(engine)},
        {"settings", DigestOf(&theSystemData, sizeof theSystemData)},
        {"particles", ParticleBytes()},
        {"fonts", FontBytes()},
        {"save slot display", BytesOf(theSaveSlotDisplay) + TextOf(theSaveSlotDisplay.dateFormat.Get())},
        {"mode icons", BytesOf(ModeIconSlots)},
        {"waits", std::to_string(TimedWaitCounter) + " " + std::to_string(AreaScriptFromChoice) + " " +
                      std::to_string(TimedSelectRunning)},
        {"text output", BytesOf(theTextOutputState)},
        {"cd player", std::to_string(theCDPlayer.track) + " " + std::to_string(theCDPlayer.Silent()) + " " +
                          std::to_string(theCDPlayMode) + " " + theCDDriveRoot},
        {"movie", std::to_string(theMovie.volume)},
        {"game window", WindowBytes()},
        {"files", FilesIn(folder_.path())},
        {"boxes", std::to_string(recorder_->Boxes().size())},
    };
  }

 public:
  // Runs on the game thread, in the scene the start script made: each row with each
  // count its forms do not take. The state is read once a row, as each reading takes
  // in the whole engine.
  void Sweep(ScriptEngine& engine) {
    // The sprite is added before the first reading, so the baseline already contains it and it
    // cannot count as a change.
    AddSpriteToLayer1(engine);
    Fingerprint state = Take(engine);
    for (int row = 0; row < kCommandCount; ++row) {
      const CommandForms* forms = FormsOf(CommandTable[row].name);
      if (forms == nullptr) continue;
      // Only the counts up to largest + 1 are ever tried, so the limit of 40 only needs to lie
      // above every "+" item's low end.
      const CountSet counts = CountsOf(forms->counts, kLargestCount);
      if (counts.anyCount) continue;
      std::string calls;
      // For "2", this calls 0, 1 and 3. A count left out of a form's set is called even when it
      // lies below that set's smallest count.
      for (uint32_t count = 0; count <= counts.largest + 1; ++count) {
        if (counts.counts.contains(count)) continue;
        CallOutsideTheForms(engine, row, *forms, count);
        calls += (calls.empty() ? "" : ", ") + std::to_string(count);
      }
      // A row with no count outside its forms is neither read nor compared.
      if (calls.empty()) continue;
      // All outside counts of a row are called before one reading, so a failure names the row and
      // every count tried, not the single call.
      const Fingerprint after = Take(engine);
      for (const auto& [part, bytes] : state) {
        const std::string& now = after.at(part);
        // Gives the first differing position in the new text; when one text is a prefix of the
        // other, it is the shorter one's end.
        const auto differs = std::mismatch(now.begin(), now.end(), bytes.begin(), bytes.end()).first;
        EXPECT_TRUE(now == bytes) << forms->name << " with " << calls << " argument(s) changed the " << part
                                  << " from byte " << differs - now.begin();
      }
      // The baseline moves on even after a failure, so one row's change is not reported again for
      // every later row.
      state = after;
    }
  }

 private:
  // A script sprite of id 1 on layer 1, of the one cell of layer 2's picture.
  void AddSpriteToLayer1(ScriptEngine& engine) {
    // Layer 2 must exist, which is why the scene loads it hidden. The ASSERT only leaves this
    // method, not Sweep.
    classGraphicLayer* source = engine.layerList != nullptr ? engine.layerList->FindLayer(2) : nullptr;
    ASSERT_NE(source, nullptr);
    CellTable& table = source->Image.cellTable;
    // Adds one group whose records start at index 0 and number 1, and one record, so the picture
    // has exactly one cell.
    table.groupFirstRecord.push_back(0);
    table.groupRecordCount.push_back(1);
    table.records.push_back({0, 0, 8, 8, 10, 0, 0, 0});
    table.recordCount = 1;
    table.groupCount = 1;
    // {"", ""} becomes a CommandForms with an empty name and no kinds, so all six arguments are
    // integers 1. The four overwrites below give SpriteCreateHide(1, 1, 0, 0, 2, 0). Its result is
    // ignored.
    CommandArguments arguments = ArgumentsOf({"", ""}, 6);
    arguments.items[2].integer = 0;
    arguments.items[3].integer = 0;
    arguments.items[4].integer = 2;
    arguments.items[5].integer = 0;
    CommandTable[RowNamed("SpriteCreateHide")].handler(engine, arguments);
  }

  void CallOutsideTheForms(ScriptEngine& engine, int row, const CommandForms& forms, uint32_t count) {
    // The handler is called directly, as the interpreter would call it, with arguments built from
    // the row's kinds.
    const CommandResult result = CommandTable[row].handler(engine, ArgumentsOf(forms, count));
    const std::string call = std::string(forms.name) + " with " + std::to_string(count) + " argument(s)";
    switch (forms.outside) {
      case Gives::Nothing:
        // Gives::Nothing requires a null result; an empty record counts as a value.
        EXPECT_TRUE(result == nullptr) << call << " gave a value";
        break;
      case Gives::Integer:
        // Passes only for an integer result equal to the row's value, so a null result fails too.
        EXPECT_TRUE(result != nullptr && result->kind == ScriptValueKind::Integer && result->intValue == forms.value)
            << call << " did not give " << forms.value;
        break;
      case Gives::EmptyRecord:
        // An empty record is a non-null result whose kind is ScriptValueKind::None.
        EXPECT_TRUE(result != nullptr && result->kind == ScriptValueKind::None) << call << " gave no empty record";
        break;
    }
  }

  // Every integer argument is 1, which names layer 1, slot 1 and group 1 of the scene; every text
  // argument is kText.
  CommandArguments ArgumentsOf(const CommandForms& forms, uint32_t count) {
    CommandArguments arguments;
    for (uint32_t i = 0; i < count; ++i) {
      CommandArgument& item = arguments.items[arguments.count++];
      // A position past the end of kinds reads no character, so it is an integer.
      if (i < std::strlen(forms.kinds) && forms.kinds[i] == 't') {
        item.kind = ScriptOperandKind::TextConstant;
        item.value = ArgumentValue::Text;
        item.text = kText;
      } else {
        item.kind = ScriptOperandKind::IntegerConstant;
        item.value = ArgumentValue::Integer;
        item.integer = 1;
      }
    }
    return arguments;
  }

  // Beyond every form the tables name.
  static constexpr uint32_t kLargestCount = 40;
  // Names the bitmap the fixture writes, so a text that loads a picture finds a file; its five
  // characters are also the length StringLength expects.
  static constexpr const char* kText = "t.bmp";

  // Created in the constructor, stored in theSystemData, and destroyed in the destructor.
  platform::HWND application_ = nullptr;
  // Members are initialised before the constructor body runs, so this holds the size from before
  // the fixture set 640x480.
  const Size2 savedSize_ = theSystemData.WindowSize;
};

// Lets the captureless handler installed for Wait reach the fixture; it is set only while the test
// runs.
CommandFormsRun* running = nullptr;

// The scene: pictures on layers 1 and 2 (a sprite of id 1 on layer 1), the text window
// with a line of text, a voice and its group, a save in slot 1 and a backlog page; then
// Wait runs the sweep.
constexpr char kScene[] =
    "GraphicLoad(1, \"t.bmp\", 5, 7)\n"
    "GraphicLoadHide(2, \"t.bmp\")\n"
    "GraphicLoadHide(10, \"t.bmp\")\n"
    "TextWindowSet(10, 0, 0, 100, 100)\n"
    "StrOut(\"ab\")\n"
    "PF()\n"
    "StrOut(\"cd\")\n"
    "SoundLoad(1, \"s.wav\")\n"
    "SoundGroupSet(1, 1, 1)\n"
    "SaveDataSave(1, \"c\")\n"
    "Wait(1)\n"
    "ScriptExit(1)\n";

// GameThreadMain runs start.qns until ScriptExit(1). Its Wait(1) goes to the replaced handler,
// which runs the sweep on the game thread in the finished scene.
TEST_F(CommandFormsRun, ACountOutsideTheFormsChangesNothingAndGivesNoValue) {
  running = this;
  const int waitRow = RowNamed("Wait");
  // Returns an empty CommandResult so that Wait gives no value. The previous handler is kept so it
  // can be put back once the game thread returns.
  const CommandHandler wait = SetCommandHandlerForTest(waitRow, [](ScriptEngine& engine, const CommandArguments&) {
    running->Sweep(engine);
    return CommandResult{};
  });
  WriteScript("start.qns", kScene);
  GameThreadMain();
  SetCommandHandlerForTest(waitRow, wait);
  running = nullptr;
}

}  // namespace
}  // namespace quon_test
