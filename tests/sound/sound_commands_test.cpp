/*
 * Drives the script's sound commands through the command table, as a script would, and checks the
 * manager's voices and groups, the master volume and the sleeps the commands make. The fixture
 * pushes a script frame, writes three short tone files and replaces the clock with a
 * RecordingSleeper, whose sleeps are recorded and move the virtual clock on at once. Call builds
 * integer or text arguments and runs the handler of the row with that name; Step advances the
 * manager 16 ms per rendered block. A sleeper can raise QuitRequested at a chosen sleep, which is
 * how tests end commands that wait; the destructor clears that and the skip flags, which are
 * globals shared by every test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/main_window.h"
#include "game/session_notifications.h"
#include "platform/core/clock.h"
#include "platform/ui/held_keys.h"
#include "script/command_table.h"
#include "shell/system_data.h"
#include "sound_fixture.h"

namespace quon_test {
namespace {

using Argument = std::variant<int32_t, const char*>;

// A virtual clock whose sleeps move it on at once and are recorded; after the sleep
// numbered quitAfter the game is asked to quit.
class RecordingSleeper : public platform::ScopedVirtualClock {
 public:
  RecordingSleeper() : ScopedVirtualClock(0, 0, true) {}
  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    // size() is at least 1 here, so the default quitAfter of 0 never raises the flag.
    if (sleeps.size() == quitAfter) theSystemData.QuitRequested = 1;
    // The base call still moves the virtual clock by the slept time.
    ScopedVirtualClock::SleepMs(ms);
  }
  // The 0u seed makes the sum unsigned, like the sleeps.
  uint32_t Total() const { return std::accumulate(sleeps.begin(), sleeps.end(), 0u); }

  std::vector<uint32_t> sleeps;
  size_t quitAfter = 0;
};

class SoundCommands : public SoundTest {
 protected:
  SoundCommands() {
    frame = ScriptFramePush(*engine);
    // A frame skipMode of 1 lets a skip group's voice be suppressed; SoundPlaySkips sets 0 to show
    // that without it no voice is.
    frame->skipMode = 1;
    // tone.wav is 22050 frames long, a.wav and b.wav 4410 frames each at different pitches.
    WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 22050)));
    WriteFile("a.wav", WaveFile(kStereo16, TonePcm(kStereo16, 441, 0.5, 4410)));
    WriteFile("b.wav", WaveFile(kStereo16, TonePcm(kStereo16, 882, 0.5, 4410)));
  }
  ~SoundCommands() override {
    for (auto* flag : {&theSystemData.SkipMode, &theSystemData.AlreadySkipMode, &theSystemData.QuitRequested}) {
      *flag = 0;
    }
    // Drops any decide press left pending by a test, such as the PendingClick case.
    theMainWindow.decide.Take();
    engine.reset();
  }

  // Runs the command's row; the result's integer, if it gave one.
  std::optional<int32_t> Call(const std::string& command, const std::vector<Argument>& values) {
    CommandArguments arguments;
    arguments.count = static_cast<uint32_t>(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      CommandArgument& item = arguments.items[i];
      // Text arguments become text constants, everything else integer constants.
      if (const auto* text = std::get_if<const char*>(&values[i])) {
        item.kind = ScriptOperandKind::TextConstant;
        item.value = ArgumentValue::Text;
        item.text = *text;
      } else {
        item.kind = ScriptOperandKind::IntegerConstant;
        item.value = ArgumentValue::Integer;
        item.integer = std::get<int32_t>(values[i]);
      }
    }
    for (int row = 0; row < kCommandCount; ++row) {
      if (command != CommandTable[row].name) continue;
      const CommandResult result = CommandTable[row].handler(*engine, arguments);
      // A handler that gives no result maps to nullopt, as SoundGroupVolumeGet with an extra
      // argument does in the group table.
      if (result == nullptr) return std::nullopt;
      return result->intValue;
    }
    // A misspelt command name fails the test instead of quietly returning nothing.
    ADD_FAILURE() << "no row " << command;
    return std::nullopt;
  }
  // The engine's manager stepped with the output, blocks times.
  void Step(size_t blocks) {
    for (size_t i = 0; i < blocks; ++i) {
      // Each block is paired with 16 ms of manager time, so Step(22) covers 352 ms.
      engine->soundManager.Tick(16);
      Render(1);
    }
  }
  classSoundManager& sounds() { return engine->soundManager; }

  // Declared before engine, so the virtual clock is installed before the engine is built and
  // outlives it.
  RecordingSleeper clock;
  std::unique_ptr<ScriptEngine> engine = std::make_unique<ScriptEngine>();
  ScriptFrame* frame = nullptr;
};

TEST_F(SoundCommands, VoiceRowsReadAndSetAsTheirTablesSay) {
  Call("SoundLoad", {1, "tone.wav"});
  // Without a file name nothing is loaded.
  Call("SoundLoad", {2});
  ASSERT_NE(sounds().Find(1), nullptr);
  EXPECT_EQ(sounds().Find(2), nullptr);
  EXPECT_EQ(sounds().Find(1)->SourceNamesGet(), "tone.wav");

  EXPECT_EQ(Call("SoundLoopGet", {1}), 0);
  // Any nonzero loop value reads back as 1, and a call without the value leaves it reading 1.
  Call("SoundLoopSet", {1, 5});
  EXPECT_EQ(Call("SoundLoopGet", {1}), 1);
  Call("SoundLoopSet", {1});
  EXPECT_EQ(Call("SoundLoopGet", {1}), 1);

  // The one-argument form returns 0 while the voice's volume stays at its default 1000; an unknown
  // id also returns 0.
  EXPECT_EQ(Call("SoundVolume", {1}), 0);
  EXPECT_EQ(sounds().Find(1)->volume, 1000);
  EXPECT_EQ(Call("SoundVolume", {1, 1500}), 1500) << "not clamped";
  EXPECT_EQ(Call("SoundVolume", {1, 700}), 700);
  EXPECT_EQ(Call("SoundVolume", {9, 700}), 0);

  EXPECT_EQ(Call("SoundPlayCheck", {1}), kSoundStopped);
  Call("SoundPlayLoop", {1});
  EXPECT_EQ(Call("SoundPlayCheck", {1}), kSoundLooping);
  Call("SoundPlay", {3, "tone.wav"});
  EXPECT_EQ(Call("SoundPlayCheck", {3}), kSoundPlayingOnce);
  EXPECT_EQ(Call("SoundPlayCheck", {42}), kSoundStopped);

  // The third argument becomes the voice's loopStart; without a file no voice is made.
  Call("SoundLoadStream", {4, "tone.wav", 3});
  Call("SoundLoadStream", {5});
  ASSERT_NE(sounds().Find(4), nullptr);
  EXPECT_EQ(sounds().Find(4)->streaming, 1);
  EXPECT_EQ(sounds().Find(4)->loopStart, 3);
  EXPECT_EQ(sounds().Find(5), nullptr);
  Call("SoundDelete", {4});
  EXPECT_EQ(sounds().Find(4), nullptr);

  // A 320-ms fade is covered by Step(22), and no fade command sleeps, as the empty sleep list
  // shows.
  Call("SoundVolumeToFade", {1, 200, 320});
  Call("SoundVolumeToFade", {3});
  EXPECT_EQ(sounds().Find(3)->fadeStep, 0.0);
  Step(22);
  EXPECT_EQ(sounds().Find(1)->volume, 200);
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{});
}

TEST_F(SoundCommands, SilentSetMakesAPrivateGroupOfTheId) {
  // A silenced id gets a private group numbered -id holding only that id; only the value 1 mutes,
  // and a call without a value makes no group.
  Call("SoundSilentSet", {7, 1});
  const classSoundGroup* group = sounds().GroupFind(-7);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->lowestId, 7);
  EXPECT_EQ(group->highestId, 7);
  EXPECT_EQ(Call("SoundSilentGet", {7}), 1);
  Call("SoundSilentSet", {7, 2});
  EXPECT_EQ(Call("SoundSilentGet", {7}), 0) << "only 1 mutes";
  Call("SoundSilentSet", {8});
  EXPECT_EQ(sounds().GroupFind(-8), nullptr);
  EXPECT_EQ(Call("SoundSilentGet", {8}), 0);

  Call("SoundSilentSet", {INT_MIN, 1});
  ASSERT_NE(sounds().GroupFind(INT_MIN), nullptr) << "-INT_MIN wraps to itself";
  EXPECT_EQ(sounds().GroupFind(INT_MIN)->lowestId, INT_MIN);
  EXPECT_EQ(Call("SoundSilentGet", {INT_MIN}), 1);

  // Id 0 and group 0 are one group.
  Call("SoundGroupSet", {0, 0, 10});
  Call("SoundSilentSet", {0, 1});
  // The existing group 0 keeps its range up to 10 instead of being narrowed to id 0.
  EXPECT_EQ(sounds().GroupFind(0)->highestId, 10);
  EXPECT_EQ(Call("SoundGroupSilentGet", {0}), 1);
}

TEST_F(SoundCommands, GroupRowsReadAndSetAsTheirTablesSay) {
  Call("SoundGroupSet", {3, 10, 20});
  // A negative group number and a call without the high id both make no group.
  Call("SoundGroupSet", {-1, 0, 5});
  Call("SoundGroupSet", {4, 1});
  ASSERT_NE(sounds().GroupFind(3), nullptr);
  EXPECT_EQ(sounds().GroupFind(-1), nullptr);
  EXPECT_EQ(sounds().GroupFind(4), nullptr);

  struct Row {
    const char* command;
    std::vector<Argument> arguments;
    std::optional<int32_t> result;
  };
  // Rows run in order and each reads what earlier rows left: the three-argument VolumeSet returns
  // 0 and changes nothing, so VolumeGet still reads the 2000 set two rows before.
  const Row rows[] = {
      {"SoundGroupVolumeSet", {3}, 1000},
      {"SoundGroupVolumeSet", {3, 400}, 400},
      {"SoundGroupVolumeSet", {3, 2000}, 2000},
      {"SoundGroupVolumeSet", {99, 5}, 0},
      {"SoundGroupVolumeSet", {3, 1, 2}, 0},
      {"SoundGroupVolumeGet", {3}, 2000},
      {"SoundGroupVolumeGet", {3, 1}, std::nullopt},
      {"SoundGroupVolumeGet", {99}, 0},
      {"SoundGroupSilentSet", {3}, 0},
      {"SoundGroupSilentSet", {3, 1}, 1},
      {"SoundGroupSilentSet", {3, 0, 0}, std::nullopt},
      {"SoundGroupSilentGet", {3}, 1},
      {"SoundGroupSilentSet", {3, 2}, 0},
      {"SoundGroupSilentGet", {99}, 0},
      {"SoundGroupAutomodeSkipSet", {3}, 0},
      {"SoundGroupAutomodeSkipSet", {3, 6}, 6},
      {"SoundGroupAutomodeSkipGet", {3}, 6},
      {"SoundGroupAutomodeSkipGet", {99}, 0},
      {"SoundGroupVolumeSetToFade", {3, 0, 500}, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(Call(row.command, row.arguments), row.result) << row.command;
  // The last row started a fade of group 3 toward 0 over 500 ms.
  EXPECT_TRUE(sounds().GroupFind(3)->Fading());
  EXPECT_EQ(sounds().GroupFind(3)->fadeTarget, 0);

  Call("SoundGroupRestrainTarget", {300});
  EXPECT_EQ(sounds().restrainVolume, 300);
  EXPECT_EQ(sounds().restrainTargets, std::vector<int32_t>{});
  // Extra arguments replace the target list; one argument sets only the volume and no argument
  // changes neither.
  Call("SoundGroupRestrainTarget", {1000, 2, 3});
  EXPECT_EQ(sounds().restrainVolume, 1000);
  EXPECT_EQ(sounds().restrainTargets, (std::vector<int32_t>{2, 3}));
  Call("SoundGroupRestrainTarget", {500});
  EXPECT_EQ(sounds().restrainTargets, (std::vector<int32_t>{2, 3})) << "one argument keeps the list";
  Call("SoundGroupRestrainTarget", {});
  EXPECT_EQ(sounds().restrainVolume, 500);
}

TEST_F(SoundCommands, SilentSetToFadeFadesToSilenceAndBackToFullVolume) {
  Call("SoundGroupSet", {3, 10, 20});
  classSoundGroup& group = *sounds().GroupFind(3);
  Call("SoundGroupSilentSetToFade", {3, 1, 160});
  // Twelve 16-ms steps (192 ms) outlast the 160-ms fade; the group's volume goes to 0 but its
  // silent flag is not set, and the fade back does not clear it either.
  Step(12);
  EXPECT_EQ(group.volume, 0);
  EXPECT_EQ(group.silent, 0) << "the flag is left as it is";
  group.SilentSet(1);
  Call("SoundGroupSilentSetToFade", {3, 0, 160});
  EXPECT_EQ(group.silent, 0);
  Step(12);
  EXPECT_EQ(group.volume, 1000);
  // Called without a mode it leaves the group not fading.
  Call("SoundGroupSilentSetToFade", {3});
  EXPECT_FALSE(group.Fading());
}

struct StopCase {
  const char* name;
  std::vector<Argument> arguments;
  bool skipping;
  size_t quitAfter;
  // The total milliseconds SoundStop is expected to sleep.
  uint32_t slept;
};

class SoundStopSleeps : public SoundCommands, public ::testing::WithParamInterface<StopCase> {};

// SoundStop sleeps in pieces of at most 100 ms until the fade time has passed, sleeps nothing when
// skipping or for a zero or negative time, and stops the voice in every case.
TEST_P(SoundStopSleeps, ForTheFadeUnlessSkippingOrAtOnce) {
  const StopCase& test = GetParam();
  Call("SoundPlayLoop", {1, "tone.wav"});
  // One block, so the voice is under way before it is stopped.
  Step(1);
  theSystemData.SkipMode = test.skipping ? 1 : 0;
  clock.quitAfter = test.quitAfter;
  Call("SoundStop", test.arguments);
  EXPECT_EQ(clock.Total(), test.slept);
  for (const uint32_t sleep : clock.sleeps) EXPECT_LE(sleep, 100u);
  EXPECT_EQ(Call("SoundPlayCheck", {1}), kSoundStopped);
}

// QuitDuringTheFade raises the quit flag at the third sleep; three sleeps of at most 100 ms must
// total 300, so the 1000-ms wait ends after three full sleeps.
INSTANTIATE_TEST_SUITE_P(Sound, SoundStopSleeps,
                         ::testing::Values(StopCase{"Default", {1}, false, 0, 1000},
                                           StopCase{"Given", {1, 250}, false, 0, 250},
                                           StopCase{"Zero", {1, 0}, false, 0, 0},
                                           StopCase{"Negative", {1, -5}, false, 0, 0},
                                           StopCase{"Skipping", {1}, true, 0, 0},
                                           StopCase{"QuitDuringTheFade", {1}, false, 3, 300}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// Voice 2 is at volume 0 yet still stops after 40 blocks (640 ms); voice 1's volume is back at
// 1000 once stopped.
TEST_F(SoundCommands, StopAllFadesOutEveryVoiceEvenASilentLoop) {
  Call("SoundPlayLoop", {1, "tone.wav"});
  Call("SoundPlayLoop", {2, "tone.wav"});
  Call("SoundVolume", {2, 0});
  Call("SoundStopALL", {});
  Step(40);
  EXPECT_EQ(Call("SoundPlayCheck", {1}), kSoundStopped);
  EXPECT_EQ(Call("SoundPlayCheck", {2}), kSoundStopped);
  EXPECT_EQ(sounds().Find(1)->volume, 1000);
}

// Both voices only carry a removal mark once stopped; the next Obtain of another id removes them,
// and the call for id 42, which has no voice, has no effect the test sees.
TEST_F(SoundCommands, DeleteToFadeAndPlayOneOnlyRemoveTheVoiceOnceStopped) {
  Call("SoundPlayLoop", {1, "tone.wav"});
  Call("SoundDeleteToFade", {1, 100});
  Call("SoundPlayOneOnly", {2, "a.wav"});
  Call("SoundDeleteToFade", {42});
  Step(12);
  sounds().Obtain(9);
  EXPECT_EQ(sounds().Find(1), nullptr);
  EXPECT_EQ(sounds().Find(2), nullptr);
}

struct SkipCase {
  const char* name;
  uint32_t groupFlags;
  uint32_t frameSkipMode;
  uint8_t skipMode;
  uint8_t alreadySkipMode;
  uint8_t readMark;
  bool pendingClick;
  // Whether the voice is expected to be playing after SoundPlay.
  bool played;
  // A KeyInSkip key held, with the game window in front or behind another.
  bool keyHeld = false;
  bool inFront = false;
};

// Stands for the game window; only its address is compared.
char fakeGameWindow;

class SoundPlaySkips : public SoundCommands, public ::testing::WithParamInterface<SkipCase> {};

// A voice of a skip group is suppressed while SkipMode is on, while AlreadySkipMode is on and the
// text was read, or while a KeyInSkip key is held with the game window in front, and only if the
// frame's skipMode is set; a pending click alone does not suppress.
TEST_P(SoundPlaySkips, SuppressOnlyAVoiceOfASkipGroupWhileSkipping) {
  const SkipCase& test = GetParam();
  Call("SoundGroupSet", {1, 0, 99});
  Call("SoundGroupAutomodeSkipSet", {1, static_cast<int32_t>(test.groupFlags)});
  frame->skipMode = test.frameSkipMode;
  theSystemData.SkipMode = test.skipMode;
  theSystemData.AlreadySkipMode = test.alreadySkipMode;
  engine->readMark = test.readMark;
  if (test.pendingClick) ++theMainWindow.decide.presses;
  const auto window = reinterpret_cast<platform::HWND>(&fakeGameWindow);
  theMainWindow.hwnd = window;
  // The set holds VK_CONTROL while VK_RCONTROL is held, so a right control key counts as a control
  // key in the set.
  theSystemData.KeyInSkip.SetOne(platform::VK_CONTROL);
  platform::SetKeyHeld(platform::VK_RCONTROL, test.keyHeld);
  if (test.inFront) platform::FocusGained(window);
  Call("SoundPlay", {5, "tone.wav"});
  EXPECT_EQ(Call("SoundPlayCheck", {5}), test.played ? kSoundPlayingOnce : kSoundStopped);
  Call("SoundLoad", {6, "tone.wav"});
  Call("SoundPlay", {6});
  EXPECT_EQ(Call("SoundPlayCheck", {6}), test.played ? kSoundPlayingOnce : kSoundStopped) << "one argument";
  // These key, focus and window settings are globals the fixture's destructor leaves alone, so
  // each case undoes its own.
  platform::SetKeyHeld(platform::VK_RCONTROL, false);
  platform::FocusLost(window);
  theMainWindow.hwnd = nullptr;
  theSystemData.KeyInSkip.SetFromValues(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Sound, SoundPlaySkips,
                         ::testing::Values(SkipCase{"Skipping", kGroupSkip, 1, 1, 0, 0, false, false},
                                           SkipCase{"BothFlags", kGroupSkipAndVoice, 1, 1, 0, 0, false, false},
                                           SkipCase{"NotASkipGroup", kGroupAutomodeVoice, 1, 1, 0, 0, false, true},
                                           SkipCase{"FrameNeverSkipped", kGroupSkip, 0, 1, 0, 0, false, true},
                                           SkipCase{"AlreadyReadAndRead", kGroupSkip, 1, 0, 1, 1, false, false},
                                           SkipCase{"AlreadyReadUnread", kGroupSkip, 1, 0, 1, 0, false, true},
                                           SkipCase{"PendingClick", kGroupSkip, 1, 0, 0, 0, true, true},
                                           SkipCase{"NoMode", kGroupSkip, 1, 0, 0, 0, false, true},
                                           SkipCase{"KeyInSkipHeldInFront", kGroupSkip, 1, 0, 0, 0, false, false, true, true},
                                           SkipCase{"KeyInSkipHeldBehind", kGroupSkip, 1, 0, 0, 0, false, true, true, false},
                                           SkipCase{"KeyInSkipHeldFrameNeverSkipped", kGroupSkip, 0, 0, 0, 0, false, true,
                                                    true, true},
                                           SkipCase{"InFrontNoKeyHeld", kGroupSkip, 1, 0, 0, 0, false, true, false, true}),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

TEST_F(SoundCommands, PlayRecordsHistoryGroupVoicesEvenWhenSuppressed) {
  // Voice 150 lies both in history group 2 (ids 100 to 199) and in skip group 1; 250 lies in
  // neither.
  Call("SoundGroupSet", {2, 100, 199});
  Call("SoundGroupSet", {1, 150, 150});
  Call("SoundGroupAutomodeSkipSet", {1, static_cast<int32_t>(kGroupSkip)});
  engine->history.voiceGroups = {2};
  Call("SoundPlay", {150, "a.wav"});
  theSystemData.SkipMode = 1;
  Call("SoundPlay", {150, "b.wav"});
  Call("SoundPlay", {151, "a.wav\tb.wav"});
  Call("SoundPlay", {151});
  Call("SoundPlay", {250, "a.wav"});
  EXPECT_EQ(engine->history.pendingVoiceText, "a.wav\tb.wav\ta.wav\tb.wav");
  EXPECT_EQ(Call("SoundPlayCheck", {150}), kSoundStopped) << "suppressed";

  // With the frame marked as a system script, the play adds nothing to the history text.
  frame->systemScript = 1;
  Call("SoundPlay", {160, "a.wav"});
  EXPECT_EQ(engine->history.pendingVoiceText, "a.wav\tb.wav\ta.wav\tb.wav");
}

TEST_F(SoundCommands, PlayOverAPlayingVoiceSleepsOnceAndStartsTheNewFile) {
  Call("SoundPlay", {5, "a.wav"});
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{});
  Call("SoundPlay", {5, "b.wav"});
  // Replacing a playing voice sleeps 100 ms once; the first play, with nothing playing, sleeps not
  // at all.
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{100});
  EXPECT_EQ(sounds().Find(5)->SourceNamesGet(), "b.wav");
  EXPECT_EQ(Call("SoundPlayCheck", {5}), kSoundPlayingOnce);
}

TEST_F(SoundCommands, APassedKeyWaitFadesTheAutomodeVoicesOnce) {
  Call("SoundGroupSet", {1, 0, 9});
  Call("SoundGroupAutomodeSkipSet", {1, static_cast<int32_t>(kGroupAutomodeVoice)});
  Call("SoundPlay", {1, "tone.wav"});
  // The flag is consumed by the next play: automode voices already playing are marked to stop
  // after a fade, the new voice is not, and a later play marks nothing.
  engine->keyWaitPassed = 1;
  Call("SoundPlay", {2, "tone.wav"});
  EXPECT_EQ(engine->keyWaitPassed, 0);
  EXPECT_EQ(sounds().Find(1)->stopAfterFade, 1);
  EXPECT_EQ(sounds().Find(2)->stopAfterFade, 0);
  Call("SoundPlay", {3, "tone.wav"});
  EXPECT_EQ(sounds().Find(2)->stopAfterFade, 0) << "no key wait since";
}

TEST_F(SoundCommands, PlayWaitReturnsAtOnceForALoopAndEndsOnARequest) {
  Call("SoundPlayLoop", {1, "tone.wav"});
  // A looping voice and an unknown id return without sleeping.
  Call("SoundPlayWait", {1});
  Call("SoundPlayWait", {42});
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{});
  Call("SoundPlay", {2, "tone.wav"});
  clock.quitAfter = 2;
  // The wait sleeps 100 ms at a time; the quit flag raised at the second sleep ends it after two.
  Call("SoundPlayWait", {2});
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100}));
}

TEST_F(SoundCommands, SessionLockFadesTheMasterOutAndTheUnlockBackIn) {
  const auto masterAfterASecond = [this] {
    // Sixty-five 16-ms ticks are 1040 ms.
    for (int step = 0; step < 65; ++step) sounds().Tick(16);
    return theMasterVolume.volume;
  };
  HandleSessionChange(WTS_SESSION_LOCK);
  EXPECT_EQ(masterAfterASecond(), 0);
  HandleSessionChange(WTS_SESSION_UNLOCK);
  EXPECT_EQ(masterAfterASecond(), 1000);
  HandleSessionChange(WTS_CONSOLE_DISCONNECT);
  EXPECT_EQ(masterAfterASecond(), 0);
  // An unlock while still disconnected does not bring the master back, and a lock then starts no
  // new fade; only the console connect does.
  HandleSessionChange(WTS_SESSION_UNLOCK);
  HandleSessionChange(WTS_SESSION_LOCK);
  EXPECT_FALSE(theMasterVolume.Fading()) << "still disconnected: nothing more";
  HandleSessionChange(WTS_CONSOLE_CONNECT);
  EXPECT_EQ(masterAfterASecond(), 1000);
}

}  // namespace
}  // namespace quon_test
