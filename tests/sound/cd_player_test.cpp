/*
 * Tests the CD player's bookkeeping of track, play mode and silent flag, its handling of desktop
 * lock and unlock, and the script commands CD, CDPlayMode, CDSilentSet, CDSilentGet, CDNameSet and
 * CDWait. The state lives in globals (theCDPlayer, theCDPlayMode, theCDDriveRoot, the session
 * values, theSystemData.SkipMode), so the fixture resets them both before and after each test.
 * Test hooks replace the drive lister and the key wait host, so no drive is listed and no wait
 * blocks. The tests expect no elapsed time and no worker thread.
 */
#include "sound/cd_player.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "game/session_notifications.h"
#include "platform/media/optical_drives.h"
#include "script/command_call.h"
#include "script/commands/commands.h"
#include "script/key_waits.h"
#include "script/selecter.h"
#include "shell/system_data.h"
#include "sound/sound_manager.h"

namespace quon_test {
namespace {

// The three values read through the player's accessors, compared as a whole so each table row
// checks them together.
struct CdState {
  int32_t track;
  uint32_t mode;
  uint8_t silent;
  bool operator==(const CdState&) const = default;
};

// gtest finds this printer in the same namespace; silent is printed as an int, since a uint8_t
// would print as a character.
void PrintTo(const CdState& s, std::ostream* os) {
  *os << "{track " << s.track << ", mode " << s.mode << ", silent " << int{s.silent} << "}";
}

CdState StateOf(classCDPlayer& player) { return {player.Track(), player.GetPlayMode(), player.Silent()}; }

class CdPlayerTest : public ::testing::Test {
 protected:
  CdPlayerTest() { Reset(); }
  ~CdPlayerTest() override {
    Reset();
    platform::SetDriveListerForTest({});
  }
  // SetSilent(1) and then a direct write of 0 clear the flag without going through SetSilent(0),
  // which the table shows restarts a looping track.
  static void Reset() {
    theCDPlayer.Stop();
    theCDPlayer.SetSilent(1);
    theCDPlayer.silent = 0;
    theCDPlayMode = 0;
    theCDDriveRoot.clear();
    SessionMuted = 0;
    SessionDisconnected = 0;
    SessionSavedTrack = 0;
    theMasterVolume = {};
    theSystemData.SkipMode = 0;
    ResetCDNameSetForTest();
  }
};

TEST_F(CdPlayerTest, CallsKeepTheRequestedStateAndNothingElapses) {
  using Step = std::function<void(classCDPlayer&)>;
  const struct {
    const char* name;
    std::vector<Step> steps;
    CdState state;
  } cases[] = {
      {"Play (3, 1)", {[](auto& p) { p.Play(3, 1); }}, {3, 1, 0}},
      {"Play (3, 1) then (3, 0): the same track changes nothing, not even the mode",
       {[](auto& p) { p.Play(3, 1); }, [](auto& p) { p.Play(3, 0); }},
       {3, 1, 0}},
      {"Play (3, 1) then (4, 0)", {[](auto& p) { p.Play(3, 1); }, [](auto& p) { p.Play(4, 0); }}, {4, 0, 0}},
      {"SetSilent (0) at track 5 looping asks for it again",
       {[](auto& p) { p.Play(5, 1); }, [](auto& p) { p.SetSilent(0); }},
       {5, 1, 0}},
      {"SetSilent (0) at track 5 played once stops",
       {[](auto& p) { p.Play(5, 0); }, [](auto& p) { p.SetSilent(0); }},
       {0, 0, 0}},
      {"SetSilent (1) keeps the track", {[](auto& p) { p.Play(5, 1); }, [](auto& p) { p.SetSilent(1); }}, {5, 1, 1}},
      {"Stop, StopAndForget", {[](auto& p) { p.Play(2, 1); }, [](auto& p) { p.StopAndForget(); }}, {0, 1, 0}},
      {"SetPlayMode alone", {[](auto& p) { p.SetPlayMode(1); }}, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    classCDPlayer player;
    // The play mode is also kept globally, so it is cleared to keep one case's mode out of the
    // next.
    theCDPlayMode = 0;
    for (const Step& step : c.steps) step(player);
    EXPECT_EQ(StateOf(player), c.state) << c.name;
    // With no device behind the player, every elapsed query stays 0.
    for (const uint32_t which : {0u, 1u, 2u, 3u}) EXPECT_EQ(player.GetElapsed(which), 0u) << c.name;
    EXPECT_FALSE(player.MciStop());
    player.Shutdown();
    EXPECT_EQ(player.thread, nullptr) << "no worker ever runs";
  }
}

// Locking saves track 4 and stops it while keeping mode 1, and fades the master volume to 0;
// unlocking asks for track 4 again and fades back to 1000.
TEST_F(CdPlayerTest, ADesktopLockStopsTheTrackAndTheUnlockAsksForItAgain) {
  theCDPlayer.Play(4, 1);
  HandleSessionChange(WTS_SESSION_LOCK);
  EXPECT_EQ(SessionSavedTrack, 4);
  EXPECT_EQ(StateOf(theCDPlayer), (CdState{0, 1, 0}));
  EXPECT_EQ(theMasterVolume.fadeTarget, 0);
  HandleSessionChange(WTS_SESSION_UNLOCK);
  EXPECT_EQ(StateOf(theCDPlayer), (CdState{4, 1, 0}));
  EXPECT_EQ(theMasterVolume.fadeTarget, 1000);

  theCDPlayer.Stop();
  HandleSessionChange(WTS_SESSION_LOCK);
  // Nothing was playing at the lock, so the saved track is 0.
  EXPECT_EQ(SessionSavedTrack, 0);
  theCDPlayer.Play(7, 0);  // asked for while locked
  HandleSessionChange(WTS_SESSION_UNLOCK);
  EXPECT_EQ(theCDPlayer.Track(), 7) << "no saved track: the unlock leaves the player alone";
}

class CdCommands : public CdPlayerTest {
 protected:
  // Commands run inside a frame whose skipMode the cases set.
  CdCommands() { frame_ = ScriptFramePush(engine_); }

  ScriptEngine engine_;
  ScriptFrame* frame_ = nullptr;
  CommandCaller call_{engine_};
};

// Worked example: CD (3, 1) then CD (3, 0) leaves the engine at mode 0, but the player keeps mode
// 1 because the track is the same; while skipping, the track is forgotten first, so the player
// takes mode 0.
TEST_F(CdCommands, CdAndItsModeAreTheEnginesAndThePlayers) {
  const struct {
    const char* name;
    bool skipping;
    std::vector<std::vector<Argument>> calls;
    int32_t engineTrack, engineMode;
    CdState player;
  } cases[] = {
      {"CD (3, 1)", false, {{3, 1}}, 3, 1, {3, 1, 0}},
      {"CD (3, 1), CD (0)", false, {{3, 1}, {0}}, 0, 1, {0, 1, 0}},
      {"CD (3, 2): only 1 loops", false, {{3, 2}}, 3, 0, {3, 0, 0}},
      {"CD (3, 1), CD (3, 0): the same track", false, {{3, 1}, {3, 0}}, 3, 0, {3, 1, 0}},
      {"skipping, CD (3, 1), CD (3, 0): forgotten, then asked afresh", true, {{3, 1}, {3, 0}}, 3, 0, {3, 0, 0}},
      {"skipping, CD (3, 1), CD (0)", true, {{3, 1}, {0}}, 0, 1, {0, 1, 0}},
      {"CD (6): the mode stays", false, {{3, 1}, {0}, {6}}, 6, 1, {6, 1, 0}},
      {"three arguments or none: nothing", false, {{3, 1, 1}, {}}, 0, 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Reset();
    engine_.cdTrack = 0;
    engine_.cdPlayMode = 0;
    frame_->skipMode = c.skipping ? 1 : 0;
    // Skipping is set in both the frame and the system data, since the command may read either.
    theSystemData.SkipMode = c.skipping ? 1 : 0;
    // None of these calls returns a value.
    for (const auto& arguments : c.calls) EXPECT_EQ(call_("CD", arguments), std::nullopt);
    EXPECT_EQ(engine_.cdTrack, c.engineTrack) << c.name;
    EXPECT_EQ(engine_.cdPlayMode, c.engineMode) << c.name;
    EXPECT_EQ(StateOf(theCDPlayer), c.player) << c.name;
  }

  Reset();
  call_("CDPlayMode", {1});
  EXPECT_EQ(engine_.cdPlayMode, 1);
  EXPECT_EQ(theCDPlayMode, 1u);
  call_("CDPlayMode", {7});
  // Any mode other than 1 is stored as 0, e.g. 7 gives 0.
  EXPECT_EQ(theCDPlayMode, 0u);
  call_("CDPlayMode", {});
  EXPECT_EQ(theCDPlayMode, 0u);

  EXPECT_EQ(call_("CDSilentGet"), 0);
  // Any nonzero argument sets the flag to 1, e.g. 5 gives 1.
  call_("CDSilentSet", {5});
  EXPECT_EQ(call_("CDSilentGet"), 1);
  call_("CDSilentSet", {});
  EXPECT_EQ(call_("CDSilentGet"), 1) << "no argument: nothing";
  call_("CDSilentSet", {0});
  EXPECT_EQ(call_("CDSilentGet"), 0);
}

TEST_F(CdCommands, TheDriveIsChosenByItsShownNameAndOnlyOnce) {
  int asked = 0;
  platform::SetDriveListerForTest([&] {
    ++asked;
    return std::vector<platform::DriveEntry>{
        {"C:\\", false, "GAME_DATA (C:)"},
        {"D:\\", true, "MUSIC (D:)"},
        {"E:\\", true, "GAME_DISC (E:)"},
    };
  });
  const struct {
    const char* name;
    bool found;
    const char* root;
  } lookups[] = {
      {"game_d", true, "E:\\"},  // not the disk, whose name begins the same
      {"MUSIC (D", true, "D:\\"},
      {"GAME_DISCS", false, "D:\\"},  // none: the root stays
      {"", true, "D:\\"},
  };
  // Names are matched against the start of the shown name, ignoring case, among the entries marked
  // true; the empty name matches the first such entry, D:.
  for (const auto& l : lookups) {
    EXPECT_EQ(theCDPlayer.FindDriveByVolumeName(l.name), l.found) << l.name;
    EXPECT_EQ(theCDDriveRoot, l.root) << l.name;
  }

  theCDDriveRoot.clear();
  asked = 0;
  // Only the first CDNameSet looks up the drives; NONE finds nothing, and game_disc is never
  // looked up, so the root stays empty.
  call_("CDNameSet", {std::string("NONE")});
  call_("CDNameSet", {std::string("game_disc")});
  EXPECT_EQ(asked, 1) << "only the first runs, though it found nothing";
  EXPECT_EQ(theCDDriveRoot, "");
}

// Records the waits it is given, each ending at once as a time-out.
class RecordingHost : public KeyWaitHost {
 public:
  // Every wait ends at once as a time-out, so CDWait never blocks the test.
  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    timeouts.push_back(timeoutMs);
    std::vector<AreaRect> seen;
    for (SelectArea* area = selecter.first; area != nullptr; area = area->next) {
      EXPECT_EQ(area->kind, AreaRectangle);
      seen.push_back(area->rect);
    }
    areas.push_back(seen);
    SelecterOutcome outcome;
    outcome.timedOut = true;
    return outcome;
  }
  std::vector<std::optional<uint32_t>> timeouts;
  std::vector<std::vector<AreaRect>> areas;
};

TEST_F(CdCommands, CdWaitWaitsItsTimeForAClickOverTheWholeWindow) {
  RecordingHost host;
  SetKeyWaitHost(&host);
  // Only 300 leads to a wait; 0, -5 and a call without an argument return without waiting.
  call_("CDWait", {300});
  call_("CDWait", {0});
  call_("CDWait", {-5});
  call_("CDWait", {});
  SetKeyWaitHost(nullptr);
  ASSERT_EQ(host.timeouts.size(), 1u) << "below 1 ms and without an argument: nothing";
  EXPECT_EQ(host.timeouts[0], 300u);
  // The wait covers a single area, the whole main window, so a click anywhere ends it.
  ASSERT_EQ(host.areas[0].size(), 1u);
  const AreaRect& r = host.areas[0][0];
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, theMainWindow.width);
  EXPECT_EQ(r.bottom, theMainWindow.height);
}

}  // namespace
}  // namespace quon_test
