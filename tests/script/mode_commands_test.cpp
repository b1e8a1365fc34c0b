/*
 * Tests the script commands that turn the skip, already-skip and auto flags on, off or report
 * them, the script frame's own skip mode, the settings rows that store one flag each, and the mode
 * icons those commands show as sprites. Call finds a handler by name in CommandTable and runs it
 * with integer constant arguments, so each row is exercised without parsing a script.
 * Parameterised rows set the global flags, the frame's skipMode and one pending press per counter
 * first, then compare all three afterwards. The ModeIcons fixture gives the engine a layer list of
 * its own, and the last tests run real scripts to see when the interpreter syncs the icons.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/main_window.h"
#include "graphics/graphic_layer_list.h"
#include "script/command_arguments.h"
#include "script/command_table.h"
#include "script/modes.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

// The three global mode flags as one value, so a row can compare them with == and gtest can print
// them when they differ.
struct Modes {
  uint8_t skip = 0;
  uint8_t alreadySkip = 0;
  uint8_t autoMode = 0;
  bool operator==(const Modes&) const = default;
};

// Each atomic is loaded on its own, so this is three reads, not one snapshot; the tests call it
// only while no other thread writes the flags.
Modes CurrentModes() {
  return {theSystemData.SkipMode.load(), theSystemData.AlreadySkipMode.load(), theSystemData.AutoMode.load()};
}

void SetModes(const Modes& modes) {
  theSystemData.SkipMode = modes.skip;
  theSystemData.AlreadySkipMode = modes.alreadySkip;
  theSystemData.AutoMode = modes.autoMode;
}

// int{} makes the uint8_t fields print as numbers instead of as characters.
std::ostream& operator<<(std::ostream& out, const Modes& m) {
  return out << "skip " << int{m.skip} << " alreadySkip " << int{m.alreadySkip} << " auto " << int{m.autoMode};
}

// Linear search that returns the first row with that name, or nullptr when no row has it; the
// handler-sharing test compares two names through this.
CommandHandler HandlerNamed(const std::string& name) {
  for (int row = 0; row < kCommandCount; ++row) {
    if (name == CommandTable[row].name) return CommandTable[row].handler;
  }
  return nullptr;
}

// Runs the command's row with integer arguments; the result's integer, if it gave one.
std::optional<int32_t> Call(ScriptEngine& engine, const std::string& command, const std::vector<int32_t>& values) {
  // Each value becomes an IntegerConstant operand in order; count tells the handler how many items
  // to read, so items past it are never looked at.
  CommandArguments arguments;
  arguments.count = static_cast<uint32_t>(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    arguments.items[i].kind = ScriptOperandKind::IntegerConstant;
    arguments.items[i].value = ArgumentValue::Integer;
    arguments.items[i].integer = values[i];
  }
  // An unknown name fails the test but still returns nullopt, so the row's other checks run and
  // report too.
  const CommandHandler handler = HandlerNamed(command);
  EXPECT_NE(handler, nullptr) << command;
  if (handler == nullptr) return std::nullopt;
  const CommandResult result = handler(engine, arguments);
  // A null result means the command gives back no value, which rows expect as std::nullopt; a
  // non-integer result is flagged but its intValue is still returned.
  if (result == nullptr) return std::nullopt;
  EXPECT_EQ(result->kind, ScriptValueKind::Integer) << command;
  return result->intValue;
}

PressCounter* const kTakenCounters[] = {&theMainWindow.decide, &theMainWindow.windowErase, &theMainWindow.leftButton,
                                        &theMainWindow.rightButton};

// Leaves exactly one unacknowledged press on each of the five counters, assuming they started
// even.
void PressAll() {
  for (PressCounter* counter : kTakenCounters) ++counter->presses;
  ++theMainWindow.middleButton.presses;
}

// True only when every counter in kTakenCounters has as many acknowledgements as presses.
bool AllTaken() {
  for (PressCounter* counter : kTakenCounters) {
    if (counter->presses != counter->acknowledged) return false;
  }
  return true;
}

// True only when every counter still has a pending press; a single taken counter makes it false,
// so this is stricter than the negation of AllTaken.
bool NoneTaken() {
  for (PressCounter* counter : kTakenCounters) {
    if (counter->presses == counter->acknowledged) return false;
  }
  return true;
}

constexpr Modes kAllOn{1, 1, 1};
constexpr Modes kAllOff{0, 0, 0};

// before and after are the global flags, frameBefore and frameAfter the frame's skipMode,
// takesPresses whether all four counters end acknowledged, result the integer the command should
// return.
struct ModeCase {
  const char* command;
  std::vector<int32_t> arguments;
  Modes before;
  uint32_t frameBefore;
  Modes after;
  uint32_t frameAfter;
  bool takesPresses;
  std::optional<int32_t> result;
};

class ModeCommands : public ScriptRunTest, public testing::WithParamInterface<ModeCase> {
 protected:
  // The pushed frame is the one the commands change; it may be null, which the test asserts before
  // using it.
  ModeCommands() { frame_ = ScriptFramePush(*engine_); }
  // Acknowledges the middle button's press from PressAll, which no row takes, so it does not carry
  // into the next test.
  ~ModeCommands() override { theMainWindow.middleButton.acknowledged = theMainWindow.middleButton.presses.load(); }

  ScriptFrame* frame_;
};

TEST_P(ModeCommands, SetFlagsFrameAndPresses) {
  const ModeCase& c = GetParam();
  ASSERT_NE(frame_, nullptr);
  // The order matters: flags and frame first, then PublishFrameTop, then the presses, so the
  // command sees a published top frame and pending input when it runs.
  SetModes(c.before);
  frame_->skipMode = c.frameBefore;
  PublishFrameTop(*engine_);
  PressAll();
  EXPECT_EQ(Call(*engine_, c.command, c.arguments), c.result);
  EXPECT_EQ(CurrentModes(), c.after);
  EXPECT_EQ(frame_->skipMode, c.frameAfter);
  // What the menu reads on the UI thread.
  if (std::string_view(c.command) == "ScriptSkipMode") {
    // topSkipMode must follow the frame's new value after the command, not the one published
    // before it.
    EXPECT_EQ(engine_->topSkipMode, c.frameAfter);
  }
  // takesPresses rows need all four counters acknowledged; the others must leave all four pending.
  EXPECT_TRUE(c.takesPresses ? AllTaken() : NoneTaken());
  // No row touches the middle button, whether or not it takes the other presses.
  EXPECT_NE(theMainWindow.middleButton.presses, theMainWindow.middleButton.acknowledged);
}

// Worked rows: ScriptSkipMode(0) from frame mode 2 with all flags on clears skip and already-skip,
// keeps auto at 1, sets the frame to 0 and takes the presses; 3, -1, no argument or two arguments
// leave the frame as it was; SkipModeSet with 4, 5 ignores them and still turns skip on.
INSTANTIATE_TEST_SUITE_P(Rows, ModeCommands,
                         testing::Values(ModeCase{"ScriptSkipMode", {1}, kAllOn, 0, kAllOn, 1, false, {}},
                                         ModeCase{"ScriptSkipMode", {2}, kAllOff, 1, kAllOff, 2, false, {}},
                                         // 0 leaves auto mode on.
                                         ModeCase{"ScriptSkipMode", {0}, kAllOn, 2, {0, 0, 1}, 0, true, {}},
                                         ModeCase{"ScriptSkipMode", {3}, kAllOn, 2, kAllOn, 2, false, {}},
                                         ModeCase{"ScriptSkipMode", {-1}, kAllOn, 1, kAllOn, 1, false, {}},
                                         ModeCase{"ScriptSkipMode", {}, kAllOn, 1, kAllOn, 1, false, {}},
                                         ModeCase{"ScriptSkipMode", {0, 0}, kAllOn, 1, kAllOn, 1, false, {}},
                                         ModeCase{"SkipModeSet", {}, kAllOff, 0, {1, 0, 0}, 0, true, {}},
                                         ModeCase{"SkipModeSet", {4, 5}, {0, 1, 1}, 0, kAllOn, 0, true, {}},
                                         ModeCase{"SkipModeReset", {}, kAllOn, 1, {0, 1, 1}, 1, true, {}},
                                         ModeCase{"SkipModeCheck", {}, {1, 0, 0}, 0, {1, 0, 0}, 0, false, 1},
                                         ModeCase{"SkipModeCheck", {}, {0, 1, 1}, 0, {0, 1, 1}, 0, false, 0},
                                         ModeCase{"AutoModeSet", {}, kAllOff, 0, {0, 0, 1}, 0, false, {}},
                                         ModeCase{"AutoModeReset", {}, kAllOn, 0, {1, 1, 0}, 0, false, {}},
                                         ModeCase{"AutoModeCheck", {}, {0, 0, 1}, 0, {0, 0, 1}, 0, false, 1},
                                         ModeCase{"AutoModeCheck", {}, {1, 1, 0}, 0, {1, 1, 0}, 0, false, 0},
                                         ModeCase{"AlreadySkipModeSet", {}, kAllOff, 0, {0, 1, 0}, 0, false, {}},
                                         ModeCase{"AlreadySkipModeReset", {}, kAllOn, 0, {1, 0, 1}, 0, false, {}},
                                         ModeCase{"AlreadySkipModeCheck", {}, {0, 1, 0}, 0, {0, 1, 0}, 0, false, 1},
                                         ModeCase{"AlreadySkipModeCheck", {}, {1, 0, 1}, 0, {1, 0, 1}, 0, false, 0},
                                         ModeCase{"AllSkipModeReset", {}, kAllOn, 2, kAllOff, 2, true, {}},
                                         ModeCase{"ScriptSkipReset", {7}, kAllOn, 1, kAllOff, 1, true, {}}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           // The command alone would repeat across rows, so the row index makes
                           // each name unique.
                           return std::string(info.param.command) + "_" + std::to_string(info.index);
                         });

TEST(ModeCommandRows, ScriptSkipResetAndAllSkipModeResetShareOneHandler) {
  EXPECT_EQ(HandlerNamed("ScriptSkipReset"), HandlerNamed("AllSkipModeReset"));
}

// setting points at the global atomic that the command stores into.
struct SettingCase {
  const char* command;
  std::atomic<uint8_t>* setting;
  std::vector<int32_t> arguments;
  uint8_t before;
  uint8_t after;
  std::optional<int32_t> result;
};

class ModeSettings : public ScriptRunTest, public testing::WithParamInterface<SettingCase> {};

// Besides the stored value and the result, the three mode flags must be all off afterwards, so no
// settings row touches them.
TEST_P(ModeSettings, SetAndReport) {
  const SettingCase& c = GetParam();
  *c.setting = c.before;
  EXPECT_EQ(Call(*engine_, c.command, c.arguments), c.result);
  EXPECT_EQ(*c.setting, c.after);
  EXPECT_EQ(CurrentModes(), kAllOff);
}

// ModeExclusive(5) stores 1 and returns 0, while no argument or two arguments change nothing. The
// CancelLKey rows return the value they leave: -3 stores 1 and returns 1, no argument just reports
// it, and two arguments store nothing and return no value.
INSTANTIATE_TEST_SUITE_P(
    Rows, ModeSettings,
    testing::Values(SettingCase{"ModeExclusive", &theSystemData.ModeExclusive, {5}, 0, 1, 0},
                    SettingCase{"ModeExclusive", &theSystemData.ModeExclusive, {0}, 1, 0, 0},
                    SettingCase{"ModeExclusive", &theSystemData.ModeExclusive, {}, 1, 1, 0},
                    SettingCase{"ModeExclusive", &theSystemData.ModeExclusive, {0, 0}, 1, 1, 0},
                    SettingCase{"SkipModeCancelLKey", &theSystemData.SkipModeCancelLKey, {}, 1, 1, 1},
                    SettingCase{"SkipModeCancelLKey", &theSystemData.SkipModeCancelLKey, {0}, 1, 0, 0},
                    SettingCase{"AutoModeCancelLKey", &theSystemData.AutoModeCancelLKey, {}, 0, 0, 0},
                    SettingCase{"AutoModeCancelLKey", &theSystemData.AutoModeCancelLKey, {-3}, 0, 1, 1},
                    SettingCase{"AutoModeCancelLKey", &theSystemData.AutoModeCancelLKey, {0, 1}, 1, 1, {}},
                    SettingCase{"AlreadySkipModeCancelLKey", &theSystemData.AlreadySkipModeCancelLKey, {0}, 1, 0, 0},
                    SettingCase{"AlreadySkipModeCancelLKey", &theSystemData.AlreadySkipModeCancelLKey, {2}, 0, 1, 1}),
    [](const testing::TestParamInfo<SettingCase>& info) {
      return std::string(info.param.command) + "_" + std::to_string(info.index);
    });

constexpr int32_t kTargetLayer = 30;
constexpr int32_t kSourceLayer = 40;
const std::vector<int32_t> kIconDefinition = {kTargetLayer, 5, 6, kSourceLayer, 1};
// The row that defines each slot, by slot.
const char* const kIconRows[kModeIconCount] = {"IconSetAutoMode", "IconSetAlreadySkip", "IconSetSkip",
                                               "IconSetAlready"};

// The engine draws into a list with the icon layer 30 and the picture layer 40, whose
// picture has two cell groups.
class ModeIcons : public ScriptRunTest {
 protected:
  // The fixture owns the list and the engine borrows it; the destructor detaches it before the
  // list goes.
  ModeIcons() : list_(std::make_unique<classGraphicLayerList>()) {
    Populate(*list_);
    engine_->layerList = list_.get();
  }
  // ModeIconSlots are global, so every slot is cleared here or a definition would leak into the
  // next test.
  ~ModeIcons() override {
    for (ModeIconSlot& slot : ModeIconSlots) slot = {};
    engine_->layerList = nullptr;
  }

  // The source picture gets two cell records, one per group, so cell groups 0 and 1 exist and
  // group 2 does not.
  static void Populate(classGraphicLayerList& list) {
    list.CreateLayer(kTargetLayer);
    CellTable& cells = list.CreateLayer(kSourceLayer)->Image.cellTable;
    cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 0, 8, 8, 100, 0, 0, 0}};
    cells.recordCount = 2;
    cells.groupCount = 2;
    cells.groupFirstRecord = {0, 1};
    cells.groupRecordCount = {1, 1};
  }

  // Icon rows return no value; a result would fail the test here.
  void Define(int slot, const std::vector<int32_t>& definition = kIconDefinition) {
    EXPECT_EQ(Call(*engine_, kIconRows[slot], definition), std::nullopt);
  }

  // Dereferences without a check, so the target layer must exist when this is called.
  classGraphicLayer& Target() { return *list_->FindLayer(kTargetLayer); }

  // The live sprites of the icon layer.
  std::vector<classSprite*> Icons() {
    // Entries up to SpriteCount can be null after deletions, so only non-null sprites are
    // collected.
    std::vector<classSprite*> sprites;
    classGraphicLayer& layer = Target();
    for (int32_t i = 0; i < layer.SpriteCount; ++i) {
      if (layer.Sprites[i] != nullptr) sprites.push_back(layer.Sprites[i]);
    }
    return sprites;
  }

  std::unique_ptr<classGraphicLayerList> list_;
};

TEST_F(ModeIcons, IconRowsDefineTheirSlotWithFiveOrMoreArguments) {
  for (int slot = 0; slot < kModeIconCount; ++slot) {
    // Four arguments are too few: the slot stays undefined, its targetLayer still 0.
    EXPECT_EQ(Call(*engine_, kIconRows[slot], {1, 2, 3, 4}), std::nullopt);
    EXPECT_EQ(ModeIconSlots[slot].targetLayer, 0) << kIconRows[slot];
    // The sixth argument, 99, is ignored; the first five land in the slot.
    EXPECT_EQ(Call(*engine_, kIconRows[slot], {slot + 10, 2, 3, 4, 5, 99}), std::nullopt);
    const ModeIconSlot& icon = ModeIconSlots[slot];
    EXPECT_EQ(std::vector<int32_t>({icon.targetLayer, icon.x, icon.y, icon.sourceLayer, icon.cellGroup}),
              std::vector<int32_t>({slot + 10, 2, 3, 4, 5}))
        << kIconRows[slot];
    // Later slots are still 0, so each row writes only its own slot.
    for (int later = slot + 1; later < kModeIconCount; ++later) {
      EXPECT_EQ(ModeIconSlots[later].targetLayer, 0) << kIconRows[slot];
    }
  }
  // Defining alone shows nothing; here target layers 10 to 13 do not even exist.
  EXPECT_TRUE(Icons().empty());
}

struct IconPair {
  const char* set;
  const char* reset;
  int slot;
};

class ModeIconRows : public ModeIcons, public testing::WithParamInterface<IconPair> {};

TEST_P(ModeIconRows, SetShowsTheIconAndResetTakesItAway) {
  const IconPair& c = GetParam();
  // kIconDefinition puts the icon at 5, 6 on layer 30, drawn from cell group 1 of layer 40's
  // picture.
  Define(c.slot);
  Call(*engine_, c.set, {});
  ASSERT_EQ(Icons().size(), 1u);
  const classSprite& sprite = *Icons()[0];
  EXPECT_EQ(sprite.Source, &list_->FindLayer(kSourceLayer)->Image);
  EXPECT_EQ(sprite.CellGroup, 1);
  EXPECT_EQ(sprite.X, 5);
  EXPECT_EQ(sprite.Y, 6);
  EXPECT_EQ(sprite.AnimMode, 0);
  EXPECT_EQ(sprite.Kind, SpriteLayerView);
  EXPECT_EQ(sprite.Visible, 1);
  EXPECT_TRUE(IsModeIconShown(c.slot));
  Call(*engine_, c.reset, {});
  EXPECT_TRUE(Icons().empty());
  EXPECT_FALSE(IsModeIconShown(c.slot));
}

INSTANTIATE_TEST_SUITE_P(Rows, ModeIconRows,
                         testing::Values(IconPair{"AutoModeSet", "AutoModeReset", kAutoModeIcon},
                                         IconPair{"AlreadySkipModeSet", "AlreadySkipModeReset", kAlreadySkipIcon},
                                         IconPair{"SkipModeSet", "SkipModeReset", kSkipIcon},
                                         IconPair{"SkipModeSet", "AllSkipModeReset", kSkipIcon},
                                         IconPair{"AutoModeSet", "ScriptSkipReset", kAutoModeIcon}),
                         [](const testing::TestParamInfo<IconPair>& info) {
                           return std::string(info.param.set) + "_" + info.param.reset;
                         });

// Calling a Set row twice must reuse the shown sprite instead of adding another.
TEST_F(ModeIcons, SettingAModeAgainAddsNoSecondIcon) {
  const IconPair rows[] = {{"AutoModeSet", "AutoModeReset", kAutoModeIcon},
                           {"AlreadySkipModeSet", "AlreadySkipModeReset", kAlreadySkipIcon},
                           {"SkipModeSet", "SkipModeReset", kSkipIcon}};
  for (const IconPair& row : rows) {
    Define(row.slot);
    Call(*engine_, row.set, {});
    Call(*engine_, row.set, {});
    EXPECT_EQ(Icons().size(), 1u) << row.set;
    Call(*engine_, row.reset, {});
    EXPECT_TRUE(Icons().empty()) << row.reset;
  }
}

// In order: an all-zero slot, a missing source layer 41, a missing target layer 31 and a missing
// cell group 2; in each case the flag still goes on but no sprite appears.
TEST_F(ModeIcons, NothingIsShownForAnUndefinedSlotMissingLayersOrAMissingCellGroup) {
  const std::vector<std::vector<int32_t>> definitions = {
      {0, 0, 0, 0, 0}, {kTargetLayer, 5, 6, 41, 1}, {31, 5, 6, kSourceLayer, 1}, {kTargetLayer, 5, 6, kSourceLayer, 2}};
  for (const std::vector<int32_t>& definition : definitions) {
    Define(kSkipIcon, definition);
    Call(*engine_, "SkipModeSet", {});
    EXPECT_EQ(theSystemData.SkipMode, 1);
    EXPECT_TRUE(Icons().empty()) << definition[0] << " " << definition[3];
    EXPECT_FALSE(IsModeIconShown(kSkipIcon));
    Call(*engine_, "SkipModeReset", {});
  }
  // With no layer list at all, a valid definition still shows nothing.
  engine_->layerList = nullptr;
  Define(kSkipIcon);
  Call(*engine_, "SkipModeSet", {});
  EXPECT_FALSE(IsModeIconShown(kSkipIcon));
}

TEST_F(ModeIcons, AsymmetriesOfTheRows) {
  for (int slot : {kAutoModeIcon, kAlreadySkipIcon, kSkipIcon}) Define(slot);
  // Auto mode turned on elsewhere: AutoModeSet does not show the icon, and with auto mode
  // off AutoModeReset leaves a shown icon.
  theSystemData.AutoMode = 1;
  Call(*engine_, "AutoModeSet", {});
  EXPECT_FALSE(IsModeIconShown(kAutoModeIcon));
  theSystemData.AutoMode = 0;
  ShowModeIcon(*engine_, kAutoModeIcon);
  Call(*engine_, "AutoModeReset", {});
  EXPECT_TRUE(IsModeIconShown(kAutoModeIcon));
  // AlreadySkipModeSet brings all three icons in line with the flags.
  theSystemData.SkipMode = 1;
  Call(*engine_, "AlreadySkipModeSet", {});
  EXPECT_FALSE(IsModeIconShown(kAutoModeIcon));
  EXPECT_TRUE(IsModeIconShown(kAlreadySkipIcon));
  EXPECT_TRUE(IsModeIconShown(kSkipIcon));
  // ScriptSkipMode (0) turns the modes off but leaves the icons to the next sync.
  ASSERT_NE(ScriptFramePush(*engine_), nullptr);
  Call(*engine_, "ScriptSkipMode", {0});
  EXPECT_EQ(CurrentModes(), kAllOff);
  EXPECT_TRUE(IsModeIconShown(kAlreadySkipIcon));
  EXPECT_TRUE(IsModeIconShown(kSkipIcon));
  // The explicit flags are auto, already-skip and skip, in that order, as the next test shows.
  SyncModeIcons(*engine_, 0, 0, 0);
  EXPECT_TRUE(Icons().empty());
}

// Two slots on means two sprites: auto and skip, with already-skip and already-read left hidden.
TEST_F(ModeIcons, SyncShowsExactlyTheIconsWhoseFlagIsOnAndKeepsTheirPlace) {
  for (int slot = 0; slot < kModeIconCount; ++slot) Define(slot);
  SyncModeIcons(*engine_, 1, 0, 1);
  EXPECT_TRUE(IsModeIconShown(kAutoModeIcon));
  EXPECT_FALSE(IsModeIconShown(kAlreadySkipIcon));
  EXPECT_TRUE(IsModeIconShown(kSkipIcon));
  EXPECT_FALSE(IsModeIconShown(kAlreadyReadIcon));
  EXPECT_EQ(Icons().size(), 2u);
  // A new definition waits for the next show.
  Define(kSkipIcon, {kTargetLayer, 50, 60, kSourceLayer, 0});
  SyncModeIcons(*engine_, 1, 0, 1);
  EXPECT_EQ(Icons().size(), 2u);
  // The shown sprite keeps x 5; the new x 50 only applies once the icon is hidden and shown again.
  EXPECT_EQ(ModeIconSlots[kSkipIcon].sprite->X, 5);
  SyncModeIcons(*engine_, 0, 0, 0);
  EXPECT_TRUE(Icons().empty());
  SyncModeIcons(*engine_, 0, 0, 1);
  ASSERT_EQ(Icons().size(), 1u);
  EXPECT_EQ(Icons()[0]->X, 50);
}

// Without explicit flags, each icon follows its current global flag; already-read never shows from
// these three flags.
TEST_F(ModeIcons, SyncWithoutFlagsFollowsTheCurrentModes) {
  for (int slot = 0; slot < kModeIconCount; ++slot) Define(slot);
  struct Expected {
    Modes modes;
    bool autoShown, alreadySkipShown, skipShown;
  };
  for (const Expected& e : {Expected{{1, 0, 0}, false, false, true}, Expected{{0, 1, 0}, false, true, false},
                            Expected{{0, 0, 1}, true, false, false}, Expected{kAllOn, true, true, true},
                            Expected{kAllOff, false, false, false}}) {
    SetModes(e.modes);
    SyncModeIcons(*engine_);
    EXPECT_EQ(IsModeIconShown(kAutoModeIcon), e.autoShown);
    EXPECT_EQ(IsModeIconShown(kAlreadySkipIcon), e.alreadySkipShown);
    EXPECT_EQ(IsModeIconShown(kSkipIcon), e.skipShown);
    EXPECT_FALSE(IsModeIconShown(kAlreadyReadIcon));
  }
}

// Clearing the slot's definition makes it report hidden, yet the sprite still goes once its flag
// is synced off.
TEST_F(ModeIcons, AnIconWhoseSlotWasClearedWhileShownGoesWithItsFlag) {
  Define(kSkipIcon);
  SyncModeIcons(*engine_, 0, 0, 1);
  Define(kSkipIcon, {0, 0, 0, 0, 0});
  EXPECT_FALSE(IsModeIconShown(kSkipIcon));
  SyncModeIcons(*engine_, 0, 0, 0);
  EXPECT_TRUE(Icons().empty());
}

// Deleting the target layer takes the sprite with it; after hiding, a recreated layer and a sync
// with the flag still on bring the icon back.
TEST_F(ModeIcons, AnIconWhoseLayerWentIsNotShownAndComesBackWhileTheFlagStays) {
  Define(kSkipIcon);
  SyncModeIcons(*engine_, 0, 0, 1);
  ASSERT_TRUE(IsModeIconShown(kSkipIcon));
  list_->DeleteLayer(kTargetLayer);
  EXPECT_FALSE(IsModeIconShown(kSkipIcon));
  HideModeIcon(*engine_, kSkipIcon);
  list_->CreateLayer(kTargetLayer);
  SyncModeIcons(*engine_, 0, 0, 1);
  EXPECT_TRUE(IsModeIconShown(kSkipIcon));
  EXPECT_EQ(Icons().size(), 1u);
}

// Hide must check that its sprite still belongs to the layer, because the new sprite can sit at
// the freed icon's address.
TEST_F(ModeIcons, HidingNeverDeletesAnotherSpriteOfTheLayer) {
  Define(kSkipIcon);
  ShowModeIcon(*engine_, kSkipIcon);
  Target().DeleteAllSprites();
  EXPECT_FALSE(IsModeIconShown(kSkipIcon));
  // The allocator may well hand out the freed icon's memory again.
  classSprite* other = Target().AddSprite(std::make_unique<classSprite>());
  ASSERT_NE(other, nullptr);
  HideModeIcon(*engine_, kSkipIcon);
  EXPECT_TRUE(Target().HasSprite(other));
}

// Swapping in a new list makes every slot report hidden; hiding then touches nothing on the new
// list, and a sync draws a fresh sprite.
TEST_F(ModeIcons, ANewLayerListForgetsAllFour) {
  for (int slot = 0; slot < kModeIconCount; ++slot) {
    Define(slot);
    ShowModeIcon(*engine_, slot);
    EXPECT_TRUE(IsModeIconShown(slot));
  }
  auto fresh = std::make_unique<classGraphicLayerList>();
  Populate(*fresh);
  engine_->layerList = fresh.get();
  list_ = std::move(fresh);
  for (int slot = 0; slot < kModeIconCount; ++slot) EXPECT_FALSE(IsModeIconShown(slot)) << slot;
  HideModeIcon(*engine_, kAlreadyReadIcon);
  SyncModeIcons(*engine_, 0, 1, 0);
  EXPECT_EQ(Icons().size(), 1u);
  EXPECT_TRUE(IsModeIconShown(kAlreadySkipIcon));
}

// The definition runs first, and the sync before the next instruction shows the icon because
// already-skip is already on.
TEST_F(ModeIcons, TheInterpreterSyncsTheIconsBeforeEachInstruction) {
  SetModes({0, 1, 0});
  ASSERT_TRUE(Run("IconSetAlreadySkip(30, 5, 6, 40, 1); Flag[1] = 1;"));
  EXPECT_TRUE(IsModeIconShown(kAlreadySkipIcon));
  EXPECT_EQ(Icons().size(), 1u);
}

// With all three on, ModeExclusive(1) leaves only skip by the next instruction, so the checks read
// 1, 0, 0 and only the skip icon stays.
TEST_F(ModeIcons, WithModeExclusiveAllThreeLeaveSkipAfterOneInstruction) {
  SetModes(kAllOn);
  for (int slot : {kAutoModeIcon, kAlreadySkipIcon, kSkipIcon}) Define(slot);
  ASSERT_TRUE(
      Run("ModeExclusive(1); Flag[1] = SkipModeCheck(); Flag[2] = AlreadySkipModeCheck();"
          "Flag[3] = AutoModeCheck();"));
  EXPECT_EQ(std::vector<int32_t>(engine_->Flag + 1, engine_->Flag + 4), std::vector<int32_t>({1, 0, 0}));
  EXPECT_EQ(CurrentModes(), Modes({1, 0, 0}));
  EXPECT_FALSE(IsModeIconShown(kAutoModeIcon));
  EXPECT_FALSE(IsModeIconShown(kAlreadySkipIcon));
  EXPECT_TRUE(IsModeIconShown(kSkipIcon));
}

TEST_F(ModeIcons, AScriptSeesSkipOnThenOffAfterAllSkipModeReset) {
  // GlobalFlag lives in the global system data, so its first two entries are saved and put back
  // after the script writes them.
  int32_t saved[2];
  std::memcpy(saved, theSystemData.GlobalFlag, sizeof saved);
  ASSERT_TRUE(
      Run("SkipModeSet(); GlobalFlag[0] = SkipModeCheck(); AllSkipModeReset(); "
          "GlobalFlag[1] = SkipModeCheck();"));
  EXPECT_EQ(theSystemData.GlobalFlag[0], 1);
  EXPECT_EQ(theSystemData.GlobalFlag[1], 0);
  std::memcpy(theSystemData.GlobalFlag, saved, sizeof saved);
}

}  // namespace
}  // namespace quon_test
