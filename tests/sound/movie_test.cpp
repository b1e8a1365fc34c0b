/*
 * Tests theMovie against a fake playback on a virtual clock that sleeping moves on: a game thread
 * calls theMovie.Play while the test thread dispatches window messages until it returns. The
 * factory installed in SetUp makes one FakePlayback per player, lets configure_ set it up, and
 * keeps it in made_ so tests can read it afterwards; with noPlayer_ it makes none. Each fake
 * stamps every volume level with the clock's ms, so the tests check the start level, the fade's
 * steps and when the fade begins after a click, a flag or the movie's length. TearDown removes the
 * factory before releasing the movie system and restoring linear volume.
 */
#include "sound/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "game/application_window.h"
#include "graphics/private_messages.h"
#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "sound/volume_curve.h"

namespace {

using platform::WM_KEYDOWN;
using platform::WM_LBUTTONDOWN;

// Position is in 100 ns ticks, so a position of 1500 ms reads as 15,000,000.
constexpr int64_t kTicksPerMs = 10'000;
// A length the fake never reaches, and whose tick count still fits in int64_t.
constexpr int64_t kNeverEnds = INT64_MAX / kTicksPerMs;

// One volume change and the time-source ms it came at.
struct Level {
  uint64_t atMs;
  int32_t level;
};

// Plays for lengthMs on the time source; each poll gives duringPlay the position in ms.
class FakePlayback : public MoviePlayback {
 public:
  // The reason is filled in every time, but only a false return (renders off) makes it a failure.
  bool Render(const char*, platform::HWND, const platform::Rect& rect, std::string& reason) override {
    renderedRect = rect;
    reason = "refused by the fake";
    return renders;
  }
  void SetVolume(int32_t level) override {
    std::lock_guard lock(mutex);
    // Stamped on the virtual clock, so fade steps land exactly 50 ms apart.
    levels.push_back({platform::CurrentTimeSource().NowMs(), level});
  }
  // startMs stays 0 if Run is never called, which the unplayable-file test relies on.
  void Run() override { startMs = platform::CurrentTimeSource().NowMs(); }
  void Pause() override { pausedAtMs = platform::CurrentTimeSource().NowMs(); }
  void StopWhenReady() override { stopped = true; }
  int64_t Position() override { return PositionMs() * kTicksPerMs; }
  // The sleep moves the virtual clock on; duringPlay then runs on the game thread, which is how
  // tests click, set flags or post messages mid-play.
  bool WaitForCompletion(uint32_t ms) override {
    if (Done()) return true;
    platform::Sleep(ms);
    if (duringPlay) duringPlay(PositionMs());
    return Done();
  }
  void SetVisible(bool on) override { visible = on; }
  void Detach() override { detached = true; }

  // Counts from Run and ignores Pause, so the position keeps moving during the fade.
  int64_t PositionMs() const { return static_cast<int64_t>(platform::CurrentTimeSource().NowMs() - startMs); }
  // Only a stop or the full length ends the fake; Pause does not.
  bool Done() const { return stopped || PositionMs() >= lengthMs; }
  // Copied under the lock because SetVolume runs on the game thread.
  std::vector<Level> Levels() {
    std::lock_guard lock(mutex);
    return levels;
  }

  bool renders = true;
  int64_t lengthMs = 2000;
  std::function<void(int64_t)> duringPlay;
  platform::Rect renderedRect{};
  std::atomic<uint64_t> startMs{0};
  std::atomic<uint64_t> pausedAtMs{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> visible{false};
  std::atomic<bool> detached{false};
  std::mutex mutex;
  std::vector<Level> levels;
};

// The game thread plays through theMovie while the test thread serves the windows, on a
// clock that sleeping moves on.
class MovieTest : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    application_ = CreateApplicationWindow();
    ASSERT_NE(application_, nullptr);
    theSystemData.ApplicationWindow = application_;
    // A fresh fake for each player theMovie asks for; configure_ runs before the fake is handed
    // over, so it can read made_ to tell the first player from later ones.
    SetMoviePlaybackFactoryForTest([this]() -> std::shared_ptr<MoviePlayback> {
      if (noPlayer_) return nullptr;
      auto fake = std::make_shared<FakePlayback>();
      if (configure_) configure_(*fake);
      made_.push_back(fake);
      return fake;
    });
    // Full volume, which the volume table shows starts at level 0.
    theMovie.volume = 1000;
    window_->cursorHidden = 0;
    window_test::ClearRequests();
  }
  void TearDown() override {
    // The factory goes first so the release cannot make another fake.
    SetMoviePlaybackFactoryForTest({});
    MovieSystemRelease();
    SetMovieVolumeLogarithmic(false);
    // Its destruction tells the program to close.
    platform::DestroyWindow(application_);
    window_test::ClearRequests();
    WindowTest::TearDown();
  }

  // Plays on a game thread of its own and serves the windows until it is back.
  bool PlayOnGameThread(bool skippable, int times = 1) {
    std::atomic<bool> done{false};
    // Play comes before the && so every repetition plays even after a failure.
    bool result = true;
    std::thread game([&] {
      for (int i = 0; i < times; ++i) result = theMovie.Play(*window_, "movie.avi", skippable) && result;
      done = true;
    });
    while (!done) {
      platform::DispatchAll();
      std::this_thread::yield();
    }
    game.join();
    // One more pass delivers messages posted as the game thread finished.
    platform::DispatchAll();
    return result;
  }

  // at() throws when fewer players were made, rather than reading past made_.
  FakePlayback& Fake(size_t i = 0) { return *made_.at(i); }

  // When the fade began: the first level after the start level.
  static uint64_t FadeStartMs(const std::vector<Level>& levels) { return levels.at(1).atMs; }

  platform::ScopedVirtualClock clock_{1000, 0, true};
  platform::HWND application_ = nullptr;
  bool noPlayer_ = false;
  std::function<void(FakePlayback&)> configure_;
  std::vector<std::shared_ptr<FakePlayback>> made_;
};

// Twelve levels per play: the start level, ten fade steps 50 ms apart, then -10000; volumes below
// 0 or above 1000 clamp to the ends.
TEST_F(MovieTest, VolumesGiveTheStartLevelAndALinearFade) {
  const struct {
    int32_t volume;
    bool logarithmic;
    int32_t start;
    int32_t firstFade;
  } cases[] = {
      {0, false, -10000, -10000},  {1000, false, 0, 0},       {500, true, -1003, -5000},
      {500, false, -5000, -5000},  {-5, false, -10000, -10000}, {2000, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << (c.logarithmic ? " log" : " linear"));
    made_.clear();
    configure_ = [](FakePlayback& fake) { fake.lengthMs = 300; };
    SetMovieVolumeLogarithmic(c.logarithmic);
    theMovie.volume = c.volume;
    ASSERT_TRUE(PlayOnGameThread(true));
    // Playing must leave the configured volume as it was.
    EXPECT_EQ(theMovie.volume, c.volume);
    const std::vector<Level> levels = Fake().Levels();
    ASSERT_EQ(levels.size(), 12u);
    EXPECT_EQ(levels[0].level, c.start);
    // For firstFade -5000 the step is (−5000 + 10000) / 10 = 500, giving -5000, -5500 … -9500
    // before the final -10000.
    const int32_t step = (c.firstFade + 10000) / 10;
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(levels[1 + i].level, c.firstFade - i * step) << "fade step " << i;
      if (i > 0) {
        EXPECT_EQ(levels[1 + i].atMs - levels[i].atMs, 50u);
      }
    }
    EXPECT_EQ(levels[11].level, -10000);
    EXPECT_EQ(levels[11].atMs - levels[10].atMs, 50u);
  }
}

TEST_F(MovieTest, AClickEndsASkippableMovieWithin100MsThenTheFade) {
  std::atomic<int64_t> clickAt{-1};
  configure_ = [&](FakePlayback& fake) {
    fake.lengthMs = kNeverEnds;
    fake.duringPlay = [&](int64_t positionMs) {
      // One click at the first poll past 1 s; the fade must start within 100 ms of it.
      if (positionMs >= 1000 && clickAt < 0) {
        clickAt = static_cast<int64_t>(platform::CurrentTimeSource().NowMs());
        theMovie.OnMessage(hwnd(), WM_LBUTTONDOWN, 0, 0);
      }
    };
  };
  ASSERT_TRUE(PlayOnGameThread(true));
  const std::vector<Level> levels = Fake().Levels();
  ASSERT_GE(clickAt, 0);
  EXPECT_LE(FadeStartMs(levels) - static_cast<uint64_t>(clickAt.load()), 100u);
  // The fade lasts 500 ms before the player is paused, then it is hidden and detached.
  EXPECT_EQ(Fake().pausedAtMs - FadeStartMs(levels), 500u);
  EXPECT_FALSE(Fake().visible);
  EXPECT_TRUE(Fake().detached);
  EXPECT_EQ(Fake().renderedRect.right, window_test::kWidth);
  EXPECT_EQ(Fake().renderedRect.bottom, window_test::kHeight);
  EXPECT_EQ(theMoviePlaying, 0);
}

TEST_F(MovieTest, ANonSkippableMovieIgnoresClicksAndKeys) {
  configure_ = [&](FakePlayback& fake) {
    fake.duringPlay = [&](int64_t) {
      theMovie.OnMessage(hwnd(), WM_LBUTTONDOWN, 0, 0);
      theMovie.OnMessage(hwnd(), WM_KEYDOWN, platform::VK_RETURN, 0);
    };
  };
  ASSERT_TRUE(PlayOnGameThread(false));
  // Clicks and keys change nothing: the fade starts only after the full 2 s.
  EXPECT_GE(FadeStartMs(Fake().Levels()), Fake().startMs + 2000);
}

// Clicks and keys on the game window reach the hooked movie through its procedure.
TEST_F(MovieTest, AClickOnTheWindowReachesTheMovie) {
  configure_ = [](FakePlayback& fake) { fake.lengthMs = kNeverEnds; };
  std::atomic<bool> done{false};
  std::thread game([&] {
    theMovie.Play(*window_, "movie.avi", true);
    done = true;
  });
  // The click is pushed only once the movie is hooked, so it goes through the movie's procedure.
  while (theMoviePlaying != 1) {
    platform::DispatchAll();
    std::this_thread::yield();
  }
  PushButton(SDL_BUTTON_LEFT, true);
  PushButton(SDL_BUTTON_LEFT, false);
  while (!done) {
    platform::DispatchAll();
    std::this_thread::yield();
  }
  game.join();
  // The skip ends the movie through the fade, not through StopWhenReady, and the window still
  // counts the press once.
  EXPECT_FALSE(Fake().stopped);
  EXPECT_EQ(window_->leftButton.presses, 1u);
}

TEST_F(MovieTest, EachRequestFlagEndsTheMovie) {
  std::atomic<uint8_t>* flags[] = {&theSystemData.QuitRequested, &theSystemData.LoadRequested,
                                   &theSystemData.TitleRequested, &theSystemData.AppClosing};
  for (std::atomic<uint8_t>* flag : flags) {
    made_.clear();
    configure_ = [&](FakePlayback& fake) {
      fake.lengthMs = kNeverEnds;
      fake.duringPlay = [&](int64_t positionMs) {
        // Set at 500 ms; the fade must follow within 100 ms, by 600.
        if (positionMs >= 500) *flag = 1;
      };
    };
    ASSERT_TRUE(PlayOnGameThread(false));
    EXPECT_LE(FadeStartMs(Fake().Levels()), Fake().startMs + 600);
    *flag = 0;
  }
}

TEST_F(MovieTest, WindowDestructionAndLaterHookRemovalsStopThePlayer) {
  for (platform::UINT message : {platform::WM_DESTROY, MsgHookRemoved}) {
    made_.clear();
    configure_ = [&](FakePlayback& fake) {
      fake.lengthMs = kNeverEnds;
      fake.duringPlay = [&, message](int64_t positionMs) {
        // The serial one past the current removal counts as a later removal, which must stop the
        // player just as destruction does.
        if (positionMs >= 500) theMovie.OnMessage(hwnd(), message, window_->HookRemovalSerial() + 1, 0);
      };
    };
    ASSERT_TRUE(PlayOnGameThread(false));
    EXPECT_TRUE(Fake().stopped) << message;
  }
}

TEST_F(MovieTest, TheCursorHidesForTheMovieAndShowsOnAMove) {
  std::vector<int> hiddenDuring;
  const auto record = [&](FakePlayback& fake) {
    fake.duringPlay = [&](int64_t positionMs) {
      hiddenDuring.push_back(window_->cursorHidden);
      if (positionMs >= 1000 && positionMs < 1100) theMovie.OnMessage(hwnd(), platform::WM_MOUSEMOVE, 0, 0);
    };
  };
  configure_ = record;
  // A cursor already hidden stays hidden throughout and is left hidden.
  window_->cursorHidden = 1;
  ASSERT_TRUE(PlayOnGameThread(false));
  EXPECT_EQ(std::count(hiddenDuring.begin(), hiddenDuring.end(), 0), 0);
  EXPECT_EQ(window_->cursorHidden, 1);

  made_.clear();
  hiddenDuring.clear();
  window_->cursorHidden = 0;
  ASSERT_TRUE(PlayOnGameThread(false));
  // About 2 s of polls: hidden at the first, shown again by the last after the move at 1 s.
  ASSERT_GE(hiddenDuring.size(), 15u);
  EXPECT_EQ(hiddenDuring.front(), 1);
  EXPECT_EQ(hiddenDuring.back(), 0);
  EXPECT_EQ(window_->cursorHidden, 0);
}

TEST_F(MovieTest, AFileThatCannotBePlayedGivesTheBoxAndFalse) {
  platform::MessageBoxRecorder boxes;
  configure_ = [](FakePlayback& fake) { fake.renders = false; };
  EXPECT_FALSE(PlayOnGameThread(true));
  const std::vector<platform::RecordedMessageBox> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  // Exactly one box, owned by the application window, and Play returns false without Run ever
  // being called.
  EXPECT_EQ(shown[0].request.text, "DirectShow VideoDecoderError");
  EXPECT_EQ(shown[0].request.caption, "Error");
  EXPECT_EQ(shown[0].request.flags, platform::MB_ICONEXCLAMATION);
  EXPECT_EQ(shown[0].request.owner, application_);
  EXPECT_EQ(Fake().startMs, 0u);
}

TEST_F(MovieTest, WithoutAPlayerNothingPlaysAndNoBox) {
  platform::MessageBoxRecorder boxes;
  noPlayer_ = true;
  // With no player Play counts as done: true and no box.
  EXPECT_TRUE(PlayOnGameThread(true));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MovieTest, BusyOnlyWhileHooked) {
  std::vector<int32_t> during;
  configure_ = [&](FakePlayback& fake) {
    fake.lengthMs = 300;
    fake.duringPlay = [&](int64_t) { during.push_back(theMovie.state); };
  };
  EXPECT_EQ(theMovie.state, 0);
  ASSERT_TRUE(PlayOnGameThread(true));
  ASSERT_FALSE(during.empty());
  // kBusy at every poll, 0 before and after.
  for (int32_t state : during) EXPECT_EQ(state, classWindowMessageHook::kBusy);
  EXPECT_EQ(theMovie.state, 0);
}

// The first movie's posted release and removal notice come in while the second plays.
TEST_F(MovieTest, BackToBackTheSecondMoviePlaysWhole) {
  std::atomic<uint32_t> firstSerial{0};
  std::atomic<uint32_t> firstRemoval{0};
  configure_ = [&](FakePlayback& fake) {
    fake.lengthMs = 1000;
    const bool first = made_.empty();
    fake.duringPlay = [&, first](int64_t positionMs) {
      if (first) {
        firstSerial = CurrentMoviePlayerSerial();
        return;
      }
      if (firstRemoval == 0 && positionMs >= 300) {
        firstRemoval = window_->HookRemovalSerial();
        // Stale notices from the first movie: the release names the first player's serial and the
        // removal carries the current serial, not one past it.
        platform::PostMessage(application_, MsgMovieSystemRelease, firstSerial, 0);
        platform::PostMessage(hwnd(), MsgHookRemoved, firstRemoval, 0);
      }
      EXPECT_NE(CurrentMoviePlayerSerial(), 0u) << "the second player was freed while it played";
    };
  };
  ASSERT_TRUE(PlayOnGameThread(true, 2));
  ASSERT_EQ(made_.size(), 2u);
  EXPECT_NE(firstRemoval, 0u);
  EXPECT_FALSE(Fake(1).stopped);
  // Neither notice may stop or free the second player, so it plays its full 1000 ms.
  EXPECT_GE(FadeStartMs(Fake(1).Levels()), Fake(1).startMs + 1000);
}

TEST_F(MovieTest, AnInitFreesThePlayerStillThere) {
  ASSERT_TRUE(MovieSystemInit());
  const uint32_t first = CurrentMoviePlayerSerial();
  // Once made_ drops its reference only the movie system holds the first fake, so a second init
  // expiring it shows the player was freed.
  std::weak_ptr<FakePlayback> firstPlayer = made_.back();
  made_.clear();
  ASSERT_TRUE(MovieSystemInit());
  EXPECT_TRUE(firstPlayer.expired());
  EXPECT_NE(CurrentMoviePlayerSerial(), first);
  // A release naming an old serial leaves the current player alone.
  MovieSystemRelease(first);
  EXPECT_NE(CurrentMoviePlayerSerial(), 0u);
  MovieSystemRelease(CurrentMoviePlayerSerial());
  EXPECT_EQ(CurrentMoviePlayerSerial(), 0u);
}

}  // namespace
