/*
 * Runs script commands through ScriptRunTest and checks the click-area records they fill in the
 * engine, the message boxes raised for argument counts a command refuses, the script-area list
 * with its ids, script names and keys, the sub-menu script and its effect on the main window's
 * pop-up menu, the history page size, and the system key lists. Records are compared as their 17
 * raw int32 fields, read with std::bit_cast, against shared layouts such as kReset, kRectangle and
 * kSprites. The SubMenuScripts and SystemKeys fixtures save the global they change and put it back
 * when each test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "script/click_areas.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

using Fields = std::vector<int32_t>;
using RecordArray = std::array<int32_t, 17>;

// bit_cast needs AreaRecord to be trivially copyable and exactly 17 int32 in size, or this does
// not compile.
Fields FieldsOf(const AreaRecord& record) {
  const RecordArray array = std::bit_cast<RecordArray>(record);
  return Fields(array.begin(), array.end());
}

// Fields left out stay 0.
AreaRecord RecordOf(const Fields& fields) {
  RecordArray array{};
  std::copy(fields.begin(), fields.end(), array.begin());
  return std::bit_cast<AreaRecord>(array);
}

// "101,102,..." : n arguments, argument k is 100 + k.
std::string Arguments(int n, int first = 101) {
  std::string text;
  // Arguments(3) gives "101,102,103"; n = 0 gives an empty text.
  for (int k = 0; k < n; ++k) text += (k == 0 ? "" : ",") + std::to_string(first + k);
  return text;
}

// The exact text of the box for a refused count, naming the command and how many arguments it was
// given.
std::string CountBox(const std::string& command, int count) {
  return "Command parameter counts no support\n\nCommand         :" + command + "()\nparameter counts:" +
         std::to_string(count);
}

// kReset has 0 in field 0 and -1 in all others but the last; kRectangle has 1 in field 0 and five
// arguments in fields 1 to 5; kSprites takes eleven arguments, the first ten in fields 1 to 10 and
// the eleventh in field 12, with field 11 left -1.
const Fields kReset = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
const Fields kRectangle = {1, 101, 102, 103, 104, 105, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
const Fields kSprites = {1, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, -1, 111, -1, -1, -1, 0};
// Every field 7, so any field a command does not write shows up.
const Fields kPrefilled(17, 7);

struct CountCase {
  int count;
  Fields fields;
  bool box;
};

class AreaParamCounts : public ScriptRunTest, public testing::WithParamInterface<CountCase> {};

// The record starts all 7s, so what a count leaves alone shows.
TEST_P(AreaParamCounts, FillsTheSkipRecordOrShowsTheCountBox) {
  const CountCase& c = GetParam();
  // The Skip record is taken by reference, so the command's writes are read back directly.
  AreaRecord& skip = engine_->areas.System(SystemArea::Skip);
  skip = RecordOf(kPrefilled);
  ASSERT_TRUE(Run("AreaSetSkip(" + Arguments(c.count) + ");"));
  EXPECT_EQ(FieldsOf(skip), c.fields);
  const std::vector<std::string> expected = c.box ? std::vector<std::string>{CountBox("AreaSetSkip", c.count)}
                                                  : std::vector<std::string>{};
  EXPECT_EQ(BoxTexts(), expected);
  // Each box raised carries the caption error and an OK button with the exclamation icon.
  for (const platform::RecordedMessageBox& box : recorder_->Boxes()) {
    EXPECT_EQ(box.request.caption, "error");
    EXPECT_EQ(box.request.flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  }
}

// Copies fields and overwrites the given indices, so a layout reads as a change to another one.
Fields With(Fields fields, std::initializer_list<std::pair<int, int32_t>> changes) {
  for (const auto& [index, value] : changes) fields[index] = value;
  return fields;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, AreaParamCounts,
    testing::Values(CountCase{0, With(kPrefilled, {{0, 0}}), false}, CountCase{1, kReset, true},
                    CountCase{4, kReset, true}, CountCase{5, kRectangle, false}, CountCase{6, kRectangle, true},
                    CountCase{7, kRectangle, true}, CountCase{10, kRectangle, true}, CountCase{11, kSprites, false},
                    CountCase{12, With(kSprites, {{11, 112}}), false}, CountCase{13, kRectangle, true},
                    CountCase{14, With(kSprites, {{13, 112}, {14, 113}, {15, 114}}), false},
                    CountCase{15, With(kSprites, {{11, 112}, {13, 113}, {14, 114}, {15, 115}}), false},
                    CountCase{16, With(kSprites, {{11, 112}, {13, 113}, {14, 114}, {15, 115}}), false},
                    CountCase{17, kRectangle, true}),
    [](const testing::TestParamInfo<CountCase>& info) { return "count" + std::to_string(info.param.count); });

struct SetterCase {
  const char* command;
  SystemArea area;
};

class AreaSetters : public ScriptRunTest, public testing::WithParamInterface<SetterCase> {};

TEST_P(AreaSetters, FillOnlyTheirOwnRecord) {
  ASSERT_TRUE(Run(std::string(GetParam().command) + "(" + Arguments(5) + ");"));
  for (int i = 0; i < kSystemAreaCount; ++i) {
    const bool own = i == static_cast<int>(GetParam().area);
    // Each setter writes only its own fixed record; every other record stays all zeros as the
    // fixture leaves it, and no script record appears.
    EXPECT_EQ(FieldsOf(engine_->areas.system[i]), own ? kRectangle : Fields(17, 0)) << i;
  }
  EXPECT_EQ(engine_->areas.scripts.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Records, AreaSetters,
    testing::Values(SetterCase{"AreaSetHistoryMode", SystemArea::HistoryMode},
                    SetterCase{"AreaSetSkip", SystemArea::Skip},
                    SetterCase{"AreaSetAlreadySkip", SystemArea::AlreadySkip},
                    SetterCase{"AreaSetAutoMode", SystemArea::AutoMode},
                    SetterCase{"AreaSetAutoModeExecute", SystemArea::AutoModeExecute},
                    SetterCase{"AreaSetWindowErase", SystemArea::WindowErase},
                    SetterCase{"AreaSetHistoryNext", SystemArea::HistoryNext},
                    SetterCase{"AreaSetHistoryPageNext", SystemArea::HistoryPageNext},
                    SetterCase{"AreaSetHistoryPrev", SystemArea::HistoryPrev},
                    SetterCase{"AreaSetHistoryPagePrev", SystemArea::HistoryPagePrev},
                    SetterCase{"AreaSetHistoryLast", SystemArea::HistoryLast},
                    SetterCase{"AreaSetHistoryHead", SystemArea::HistoryHead},
                    SetterCase{"AreaSetHistoryExit", SystemArea::HistoryExit},
                    SetterCase{"AreaSetHistoryMouseR", SystemArea::HistoryMouseR}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.command); });

using AreaCommands = ScriptRunTest;

TEST_F(AreaCommands, ScrollBarsShortenTheirTrackByANegativeSpriteY) {
  // The eighth argument moves both ends: top is the third argument minus it and bottom the fifth
  // plus it, so -4 gives 100 + 4 = 104 and 300 - 4 = 296, while 6 gives 94 and 306.
  ASSERT_TRUE(Run("AreaSetHistoryScrollBarV(0, 10, 100, 50, 300, 2, 0, -4, 0, 1, 2);"
                  "AreaSetHistoryScrollBarH(0, 10, 100, 50, 300, 2, 0, 6, 0, 1, 2);"));
  const AreaRecord& v = engine_->areas.System(SystemArea::HistoryScrollBarV);
  EXPECT_EQ(v.top, 104);
  EXPECT_EQ(v.bottom, 296);
  const AreaRecord& h = engine_->areas.System(SystemArea::HistoryScrollBarH);
  EXPECT_EQ(h.top, 94);
  EXPECT_EQ(h.bottom, 306);
}

TEST_F(AreaCommands, ScrollBarSumsStopAtTheI32LimitsAndDisablingKeepsTheTrack) {
  // With the third argument -2147483647 and the eighth 5, top would be -2147483652 and bottom
  // 2147483652; both stop at the int32 limits.
  ASSERT_TRUE(Run("Flag[1] = -2147483647; AreaSetHistoryScrollBarV(0, 0, Flag[1], 0, 2147483647, 2, 0, 5, 0, 1, 2);"
                  "AreaSetHistoryScrollBarV();"));
  const AreaRecord& v = engine_->areas.System(SystemArea::HistoryScrollBarV);
  // The empty call clears enabled but keeps top and bottom, and raises no box.
  EXPECT_EQ(v.enabled, 0);
  EXPECT_EQ(v.top, INT32_MIN);
  EXPECT_EQ(v.bottom, INT32_MAX);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AreaCommands, SkipChecksFollowTheirRecords) {
  // Each check reports whether its record is enabled: 1 for Skip after its setter, 0 for
  // AlreadySkip before one; the empty AreaSetSkip clears only field 0, and a check given an
  // argument leaves Flag[5] at 9.
  ASSERT_TRUE(Run("AreaSetSkip(0, 1, 2, 3, 4); Flag[1] = AreaSetSkipCheck(); Flag[2] = AreaSetAlreadySkipCheck();"
                  "AreaSetAlreadySkip(0, 1, 2, 3, 4); AreaSetSkip(); Flag[3] = AreaSetSkipCheck();"
                  "Flag[4] = AreaSetAlreadySkipCheck(); Flag[5] = 9; Flag[5] = AreaSetSkipCheck(1);"));
  EXPECT_EQ((Fields{engine_->Flag[1], engine_->Flag[2], engine_->Flag[3], engine_->Flag[4], engine_->Flag[5]}),
            (Fields{1, 0, 0, 1, 9}));
  // Field 0 is cleared by the empty call while fields 1 to 5 keep the five arguments of the first
  // one.
  EXPECT_EQ(FieldsOf(engine_->areas.System(SystemArea::Skip)), (Fields{0, 0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1, -1,
                                                                       -1, -1, -1, 0}));
}

TEST_F(AreaCommands, TheCountBoxNamesTheCommandThatRan) {
  // Six, seven, twelve and eight numbers after the id and name are counts these commands refuse,
  // so four boxes are raised in the order the commands ran.
  ASSERT_TRUE(Run("AreaSetMouseLeftScript(1, \"a.qns\", " + Arguments(6) + ");"
                  "AreaSetIndicate(2, " + Arguments(7) + ");"
                  "AreaSetHistoryIndicate(3, " + Arguments(12) + ");"
                  "AreaSetMouseAreaScript(4, \"b.qns\", " + Arguments(8) + ");"));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{CountBox("AreaSetMouseLeftScript", 6),
                                                  CountBox("AreaSetIndicate", 7),
                                                  CountBox("AreaSetHistoryIndicate", 12),
                                                  CountBox("AreaSetMouseAreaScript", 8)}));
  // A refused count leaves the rectangle enabled, as it does for the fixed records.
  for (const AreaScriptRecord& record : engine_->areas.scripts) {
    const Fields fields = FieldsOf(record.area);
    EXPECT_EQ(Fields(fields.begin(), fields.begin() + 6), Fields(kRectangle.begin(), kRectangle.begin() + 6))
        << record.id;
  }
}

std::vector<int32_t> IdsOf(const AreaScriptList& list) {
  std::vector<int32_t> ids;
  for (const AreaScriptRecord& record : list) ids.push_back(record.id);
  return ids;
}

// Tells a missing record, a record with no script and an empty script name apart.
std::string ScriptOf(const AreaScriptRecord* record) {
  if (record == nullptr) return "(no record)";
  return record->Script() != nullptr ? record->Script() : "(none)";
}

std::vector<uint32_t> KeysOf(const KeyCodeList& keys) {
  std::vector<uint32_t> codes;
  for (uint32_t i = 0; i < keys.Count(); ++i) codes.push_back(keys.Key(i));
  return codes;
}

TEST_F(AreaCommands, ScriptAreasKeepCreationOrderAndAreReplacedInPlace) {
  // Ids 5, -3 and 7 are created in that order; the later KeyInScript and MouseLeftScript calls for
  // 5 replace its contents without moving it, and the empty MouseLeftScript changes nothing in the
  // list.
  ASSERT_TRUE(Run("AreaSetMouseLeftScript(5, \"five.qns\", " + Arguments(5) + ");"
                  "AreaSetKeyInScript(-3, \"minus.qns\", 1, 2, 65);"
                  "AreaSetMouseLeftScript(7, \"seven.qns\", " + Arguments(3) + ");"
                  "AreaSetKeyInScript(5, \"keys.qns\", 1, 2, 65, 66);"
                  "AreaSetMouseLeftScript(5, \"again.qns\", " + Arguments(11) + ");"
                  "AreaSetMouseLeftScript();"));
  AreaScriptList& list = engine_->areas.scripts;
  ASSERT_EQ(IdsOf(list), (std::vector<int32_t>{5, -3, 7}));
  const AreaScriptRecord* five = list.Find(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(ScriptOf(five), "again.qns");
  // The eleven numbers of the last call give the sprite layout, while the keys 65 and 66 from
  // AreaSetKeyInScript survive the area's replacement.
  EXPECT_EQ(FieldsOf(five->area), kSprites);
  EXPECT_EQ(KeysOf(five->keys), (std::vector<uint32_t>{65, 66}));
  // Fewer than 7 arguments leave a disabled record without a script.
  const AreaScriptRecord* seven = list.Find(7);
  EXPECT_EQ(ScriptOf(seven), "(none)");
  EXPECT_EQ(FieldsOf(seven->area), kReset);
  // Three numbers after the name raise no box, unlike six.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AreaCommands, ScriptNamesKeepNoneApartFromEmpty) {
  ASSERT_TRUE(Run("AreaSetMouseLeftScript(1, String[9], " + Arguments(5) + ");"
                  "AreaSetMouseLeftScript(2, \"\", " + Arguments(5) + ");"
                  "AreaSetMouseLeftScript(3, 12, " + Arguments(5) + ");"
                  "AreaSetIndicate(4, " + Arguments(5) + ");"));
  AreaScriptList& list = engine_->areas.scripts;
  // An unset String variable reaches a command as an empty text.
  EXPECT_EQ(ScriptOf(list.Find(1)), "");
  EXPECT_EQ(ScriptOf(list.Find(2)), "");
  // A number where the name goes leaves no script, unlike an empty text; AreaSetIndicate, which
  // takes no name, stores an empty one.
  EXPECT_EQ(ScriptOf(list.Find(3)), "(none)");
  EXPECT_EQ(ScriptOf(list.Find(4)), "");
}

TEST_F(AreaCommands, MouseAreaScriptsDecideOnHoverAndKeepVoices) {
  ASSERT_TRUE(Run("AreaSetMouseAreaScript(1, \"a.qns\", " + Arguments(5) + ");"
                  "AreaSetMouseAreaScript(2);"
                  "AreaSetMouseLeftScript(3, \"c.qns\", " + Arguments(5) + ");"));
  AreaScriptList& list = engine_->areas.scripts;
  ASSERT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2, 3}));
  for (int32_t id : {1, 2}) {
    // MouseAreaScript records decide on hover and keep voices even when given only an id, which
    // leaves them disabled; a MouseLeftScript record has neither.
    EXPECT_EQ(list.Find(id)->hoverDecides, 1) << id;
    EXPECT_TRUE(HasAreaFlag(list.Find(id)->area, kAreaKeepsVoices)) << id;
  }
  EXPECT_EQ(list.Find(1)->area.enabled, 1);
  EXPECT_EQ(list.Find(2)->area.enabled, 0);
  EXPECT_EQ(list.Find(3)->hoverDecides, 0);
  EXPECT_EQ(list.Find(3)->area.flags, 0);
}

struct IndicateCase {
  int count;  // arguments after the id
  Fields fields;
  const char* box;  // null for none
};

class IndicateForms : public ScriptRunTest, public testing::WithParamInterface<IndicateCase> {};

TEST_P(IndicateForms, RepackTheirArgumentsAndMarkBacklogAreas) {
  const IndicateCase& c = GetParam();
  // A count of 0 gives just the id, with no comma.
  const std::string arguments = c.count == 0 ? "" : ", " + Arguments(c.count);
  ASSERT_TRUE(Run("AreaSetIndicate(1" + arguments + "); AreaSetHistoryIndicate(2" + arguments + ");"));
  const AreaScriptList& list = engine_->areas.scripts;
  ASSERT_EQ(IdsOf(list), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(FieldsOf(engine_->areas.scripts.Find(1)->area), c.fields);
  // Both commands lay the area out alike; the history form also puts INT32_MIN in field 16.
  EXPECT_EQ(FieldsOf(engine_->areas.scripts.Find(2)->area), With(c.fields, {{16, INT32_MIN}}));
  std::vector<std::string> boxes;
  if (c.box != nullptr) {
    boxes = {CountBox("AreaSetIndicate", c.count), CountBox("AreaSetHistoryIndicate", c.count)};
  }
  EXPECT_EQ(BoxTexts(), boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, IndicateForms,
    testing::Values(IndicateCase{0, kReset, nullptr}, IndicateCase{4, kReset, nullptr},
                    IndicateCase{5, kRectangle, nullptr},
                    IndicateCase{10, {1, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, -1, -1, -1, -1, -1, 0},
                                 nullptr},
                    IndicateCase{11, {1, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, -1, -1, 111, -1, -1, 0},
                                 nullptr},
                    IndicateCase{6, kRectangle, "box"}, IndicateCase{9, kRectangle, "box"},
                    IndicateCase{12, kRectangle, "box"}, IndicateCase{14, kRectangle, "box"}),
    [](const testing::TestParamInfo<IndicateCase>& info) { return "id_and_" + std::to_string(info.param.count); });

TEST_F(AreaCommands, HistoryIndicateWithoutArgumentsDoesNothing) {
  // With no id, neither command creates a record.
  ASSERT_TRUE(Run("AreaSetHistoryIndicate(); AreaSetIndicate();"));
  EXPECT_EQ(engine_->areas.scripts.size(), 0u);
}

struct KeyBindingCase {
  int keys;  // key arguments after id, script, decided and refused sound
  std::vector<uint32_t> expected;
};

class KeyBindings : public ScriptRunTest, public testing::WithParamInterface<KeyBindingCase> {};

// Both rows share the handler; 300 is kept as given, the held-key table is never indexed.
TEST_P(KeyBindings, SetScriptSoundsAndUpToThreeKeys) {
  const KeyBindingCase& c = GetParam();
  std::string keys;
  // Key k is 65 + k except the second, which is 300: one key gives {65}, three give {65, 300, 67}.
  for (int k = 0; k < c.keys; ++k) keys += ", " + std::to_string(k == 1 ? 300 : 65 + k);
  for (const char* command : {"AreaSetKeyInScript", "KeySetScript"}) {
    // Each pass first binds key 90 to id 1, so a refused key list shows as 90 kept; four keys
    // leave it, while the script and the two sounds in fields 14 and 15 are still set.
    ASSERT_TRUE(Run(std::string("AreaSetKeyInScript(1, \"old.qns\", 0, 0, 90);") + command + "(1, \"k.qns\", 11, 12" +
                    keys + ");"));
    const AreaScriptRecord* record = engine_->areas.scripts.Find(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(KeysOf(record->keys), c.expected) << command;
    EXPECT_EQ(ScriptOf(record), "k.qns") << command;
    EXPECT_EQ(FieldsOf(record->area), With(kReset, {{14, 11}, {15, 12}})) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyBindings,
                         testing::Values(KeyBindingCase{1, {65}}, KeyBindingCase{2, {65, 300}},
                                         KeyBindingCase{3, {65, 300, 67}}, KeyBindingCase{4, {90}}),
                         [](const testing::TestParamInfo<KeyBindingCase>& info) {
                           return "keys" + std::to_string(info.param.keys);
                         });

TEST_F(AreaCommands, KeyBindingWithTooFewArgumentsOnlyResetsTheArea) {
  // KeySetScript with the id, name and two sounds but no key resets the area only; the earlier
  // script stays and no keys are stored.
  ASSERT_TRUE(Run("AreaSetMouseLeftScript(1, \"a.qns\", " + Arguments(5) + "); KeySetScript(1, \"b.qns\", 3, 4);"));
  const AreaScriptRecord* record = engine_->areas.scripts.Find(1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(FieldsOf(record->area), kReset);
  EXPECT_EQ(ScriptOf(record), "a.qns");
  EXPECT_EQ(record->keys.Count(), 0u);
}

class SubMenuScripts : public ScriptRunTest {
 protected:
  SubMenuScripts() : saved_(PopupMenu()) { theMainWindow.popupMenu = Menu(); }
  ~SubMenuScripts() override { theMainWindow.popupMenu = saved_; }

  static platform::HMENU PopupMenu() { return theMainWindow.popupMenu; }
  // Never dereferenced: stands for the window's pop-up menu.
  platform::HMENU Menu() { return reinterpret_cast<platform::HMENU>(&menuStandIn_); }
  std::string SubMenu() const {
    // (none) stands for no script, kept apart from an empty name.
    return engine_->subMenuScript.Get() != nullptr ? engine_->subMenuScript.Get() : "(none)";
  }

  platform::HMENU saved_;
  int menuStandIn_ = 0;
};

TEST_F(SubMenuScripts, ASetScriptDetachesThePopUpMenuAndClearingPutsItBack) {
  // A flag argument of 511 is stored as 0xFF, and setting a script takes the pop-up menu off the
  // window.
  ASSERT_TRUE(Run("SubMenuScript(\"menu.qns\", 511);"));
  EXPECT_EQ(SubMenu(), "menu.qns");
  EXPECT_EQ(engine_->subMenuScriptFlags, 0xFF);
  EXPECT_EQ(PopupMenu(), nullptr);
  ASSERT_TRUE(Run("SubMenuScript(\"menu.qns\", 1, 2);"));
  EXPECT_EQ(SubMenu(), "menu.qns");
  ASSERT_TRUE(Run("SubMenuScript();"));
  EXPECT_EQ(SubMenu(), "(none)");
  // Clearing with no arguments empties the script, leaves the flags at 0xFF and puts the saved
  // menu back.
  EXPECT_EQ(engine_->subMenuScriptFlags, 0xFF);
  EXPECT_EQ(PopupMenu(), Menu());
}

TEST_F(SubMenuScripts, AnEmptyNameClearsTheScriptAndStillDetachesTheMenu) {
  // An empty name clears the script and the flags read 0 after it, yet the menu stays detached.
  ASSERT_TRUE(Run("SubMenuScript(\"menu.qns\", 1); SubMenuScript(\"\");"));
  EXPECT_EQ(SubMenu(), "(none)");
  EXPECT_EQ(engine_->subMenuScriptFlags, 0);
  EXPECT_EQ(PopupMenu(), nullptr);
  // The menu kept is the one of the first call, not the detached one.
  ASSERT_TRUE(Run("SubMenuScript();"));
  EXPECT_EQ(PopupMenu(), Menu());
}

TEST_F(AreaCommands, HistoryPageSizeIsReturnedAndSet) {
  // The page size starts at 2; one argument sets it and returns the new value; with two the call
  // assigns nothing, so Flag[3] stays 9 and the size stays 5.
  ASSERT_TRUE(Run("Flag[1] = AreaSetHistoryPageSize(); Flag[2] = AreaSetHistoryPageSize(5);"
                  "Flag[3] = 9; Flag[3] = AreaSetHistoryPageSize(6, 7); Flag[4] = AreaSetHistoryPageSize();"));
  EXPECT_EQ((Fields{engine_->Flag[1], engine_->Flag[2], engine_->Flag[3], engine_->Flag[4]}), (Fields{2, 5, 9, 5}));
}

struct SystemKeyCase {
  const char* command;
  KeyCodeList SystemData::*list;
};

class SystemKeys : public ScriptRunTest, public testing::WithParamInterface<SystemKeyCase> {
 protected:
  // Each case names a SystemData list through a member pointer; the list is copied before the test
  // and written back after, so the global is left as found.
  SystemKeys() : saved_(theSystemData.*GetParam().list) {}
  ~SystemKeys() override { theSystemData.*GetParam().list = saved_; }

  KeyCodeList saved_;
};

TEST_P(SystemKeys, StoreTheNonZeroKeysAmongTheFirstSixteen) {
  const std::string command = GetParam().command;
  const KeyCodeList& keys = theSystemData.*GetParam().list;
  // The leading 0 is dropped, so (0, 32) stores just 32, and the empty call that follows leaves
  // the list as it was.
  ASSERT_TRUE(Run(command + "(0, 32);"));
  EXPECT_EQ(KeysOf(keys), (std::vector<uint32_t>{32}));
  ASSERT_TRUE(Run(command + "();"));
  EXPECT_EQ(KeysOf(keys), (std::vector<uint32_t>{32}));
  // Of seventeen arguments only the first sixteen count, and the 0 among them is dropped, so
  // fifteen keys from 511 to 14 are kept and 15 is not.
  ASSERT_TRUE(Run(command + "(0, 511, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);"));
  EXPECT_EQ(KeysOf(keys), (std::vector<uint32_t>{511, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_FALSE(keys.Contains(0));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SystemKeys,
    testing::Values(SystemKeyCase{"SystemKeySetDecide", &SystemData::DecideKeys},
                    SystemKeyCase{"SystemKeySetSelectPrev", &SystemData::SelectPrevKeys},
                    SystemKeyCase{"SystemKeySetSelectNext", &SystemData::SelectNextKeys},
                    SystemKeyCase{"SystemKeySetWindowErase", &SystemData::WindowEraseKeys},
                    SystemKeyCase{"SystemKeySetHistoryMode", &SystemData::HistoryModeKeys},
                    SystemKeyCase{"SystemKeySetKeyInSkip", &SystemData::KeyInSkip},
                    SystemKeyCase{"SystemKeySetSkip", &SystemData::SkipKeys}),
    [](const testing::TestParamInfo<SystemKeyCase>& info) { return std::string(info.param.command); });

}  // namespace
}  // namespace quon_test
