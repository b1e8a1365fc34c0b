#include "platform/media/movie_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "movie_files.h"
#include "platform/core/clock.h"
#include "platform/media/audio_device.h"
#include "platform/ui/presenter.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace {

using platform::MoviePlayer;

constexpr int64_t kTicksPerFrame = 1'000'000;  // 10 fps in 100 ns units
constexpr auto kRealLimit = std::chrono::seconds(20);

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct ShownPicture {
  int frame;
  int64_t clock;
};

// A movie on the pulled device: the test renders the mix block by block and so is the
// clock; each picture shown is recorded with the clock it was shown at.
class MoviePlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(quon_test::WriteTestMovie((folder_.path() / "clip.avi").string(), spec_, error)) << error;
    clip_ = quon_test::ReadFile(folder_.path() / "clip.avi");
  }

  std::unique_ptr<MoviePlayer> Open(const std::vector<uint8_t>& bytes, std::string& error) {
    platform::MovieOutput output;
    output.width = presenter_.Width();
    output.height = presenter_.Height();
    output.audio = &device_;
    output.picture = [this](const platform::MoviePictureFill& fill) {
      if (!presenter_.Draw(fill)) return false;
      const std::vector<uint32_t> pixels = presenter_.Pixels();
      std::lock_guard lock(mutex_);
      shown_.push_back({quon_test::TestMovieFrameOf(pixels[pixels.size() / 2]), player_->Position()});
      highBits_ |= pixels[pixels.size() / 2] & 0xFF000000u;
      return true;
    };
    auto player = MoviePlayer::Open(platform::MovieFromMemory(bytes), std::move(output), error);
    player_ = player.get();
    return player;
  }

  int LastShown() {
    std::lock_guard lock(mutex_);
    return shown_.empty() ? -1 : shown_.back().frame;
  }

  // Renders until the movie completes; after each block waits for the picture due, so
  // that the presentation keeps step with the pull.
  int RenderToCompletion(MoviePlayer& player, int maxBlocks) {
    std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
    for (int blocks = 0; blocks < maxBlocks; ++blocks) {
      if (player.WaitForCompletion(0)) return blocks;
      device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
      mix_.insert(mix_.end(), block.begin(), block.end());
      const int due = static_cast<int>(std::min<int64_t>(player.Position() / kTicksPerFrame, lastOnTime_));
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (LastShown() < due && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    }
    return -1;
  }

  quon_test::TempDir folder_{false};
  quon_test::MovieSpec spec_;
  std::string clip_;
  platform::ScopedVirtualClock clock_;
  platform::NullAudioDevice device_;
  platform::Presenter presenter_{64, 48, nullptr};
  MoviePlayer* player_ = nullptr;
  std::mutex mutex_;
  std::vector<ShownPicture> shown_;
  std::vector<int16_t> mix_;
  // Pictures are 0x00RRGGBB.
  uint32_t highBits_ = 0;
  // The last picture that is due on the clock.
  int lastOnTime_ = spec_.frames - 1;
};

TEST_F(MoviePlayerTest, ShowsEveryPictureInOrderOnTheSoundClockOverTheTone) {
  std::string error;
  auto player = Open(Bytes(clip_), error);
  ASSERT_TRUE(player) << error;
  ASSERT_TRUE(player->HasAudio());
  player->SetVisible(true);
  player->Run();
  const int blocks = RenderToCompletion(*player, 400);
  ASSERT_GE(blocks, 0) << "the movie never completed";
  // 2 s of sound at 44100 Hz in blocks of 1024, and a little for the ring to run out.
  EXPECT_GE(blocks, 2 * 44100 / 1024);
  // A loaded machine may let the ring run dry now and then, which stretches the sound.
  EXPECT_LE(blocks, 2 * 2 * 44100 / 1024);

  std::lock_guard lock(mutex_);
  ASSERT_EQ(shown_.size(), static_cast<size_t>(spec_.frames));
  EXPECT_EQ(highBits_, 0u);
  for (size_t i = 0; i < shown_.size(); ++i) {
    EXPECT_EQ(shown_[i].frame, static_cast<int>(i));
    const int64_t due = static_cast<int64_t>(i) * kTicksPerFrame;
    EXPECT_GE(shown_[i].clock, due) << "picture " << i;
    EXPECT_LE(shown_[i].clock, due + kTicksPerFrame) << "picture " << i;
  }
  // The middle second of the mix carries the tone.
  const size_t second = 44100;
  EXPECT_GT(quon_test::ToneLevel(mix_.data() + second / 2 * 2, second, 0, spec_.toneFrequency), 0.3);
  EXPECT_TRUE(player->WaitForCompletion(0));
}

TEST_F(MoviePlayerTest, HiddenPicturesAreNotShownAndStopEndsAtOnce) {
  std::string error;
  auto player = Open(Bytes(clip_), error);
  ASSERT_TRUE(player) << error;
  player->Run();
  std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
  for (int i = 0; i < 20; ++i) device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
  EXPECT_FALSE(player->WaitForCompletion(0));
  EXPECT_EQ(player->PicturesShown(), 0u);
  const auto before = std::chrono::steady_clock::now();
  player->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_TRUE(player->WaitForCompletion(0));
}

TEST_F(MoviePlayerTest, PausedTheClockStandsStill) {
  std::string error;
  auto player = Open(Bytes(clip_), error);
  ASSERT_TRUE(player) << error;
  player->Run();
  std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
  const auto limit = std::chrono::steady_clock::now() + kRealLimit;
  while (player->Position() == 0 && std::chrono::steady_clock::now() < limit) {
    device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
  }
  ASSERT_GT(player->Position(), 0);
  player->Pause();
  const int64_t paused = player->Position();
  for (int i = 0; i < 10; ++i) device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
  EXPECT_EQ(player->Position(), paused);
  player->Run();
  device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
  EXPECT_GT(player->Position(), paused);
}

TEST_F(MoviePlayerTest, WithoutSoundTheTimeSourceIsTheClock) {
  spec_.audioRate = 0;
  std::string error;
  ASSERT_TRUE(quon_test::WriteTestMovie((folder_.path() / "mute.avi").string(), spec_, error)) << error;
  auto player = Open(Bytes(quon_test::ReadFile(folder_.path() / "mute.avi")), error);
  ASSERT_TRUE(player) << error;
  EXPECT_FALSE(player->HasAudio());
  player->SetVisible(true);
  player->Run();
  for (int step = 0; step < 25 && !player->WaitForCompletion(0); ++step) {
    clock_.Advance(100);
    const int due = std::min(static_cast<int>(player->Position() / kTicksPerFrame), spec_.frames - 1);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (LastShown() < due && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  }
  // The clock is past the end; the threads see it in their own time on a loaded machine.
  const auto limit = std::chrono::steady_clock::now() + kRealLimit;
  while (!player->WaitForCompletion(0) && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  EXPECT_TRUE(player->WaitForCompletion(0));
  std::lock_guard lock(mutex_);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.back().frame, spec_.frames - 1);
  for (size_t i = 1; i < shown_.size(); ++i) EXPECT_GT(shown_[i].frame, shown_[i - 1].frame);
}

TEST_F(MoviePlayerTest, AFileCutInHalfEndsEarlyAndCleanly) {
  std::string error;
  auto player = Open(Bytes(clip_.substr(0, clip_.size() / 2)), error);
  ASSERT_TRUE(player) << error;
  player->SetVisible(true);
  player->Run();
  // Ended early shows in the pictures: the blocks it took stretch when a loaded machine
  // lets the ring run dry.
  ASSERT_GE(RenderToCompletion(*player, 400), 0);
  std::lock_guard lock(mutex_);
  ASSERT_FALSE(shown_.empty());
  EXPECT_LT(shown_.back().frame, spec_.frames - 1);
}

// Damaged files: refused at the open, with a reason, or played to a clean end.
TEST_F(MoviePlayerTest, DamagedFilesAreRefusedOrEndCleanly) {
  std::string zeroedIndex = clip_;
  const size_t index = zeroedIndex.rfind("idx1");
  ASSERT_NE(index, std::string::npos);
  std::fill(zeroedIndex.begin() + static_cast<std::ptrdiff_t>(index) + 8, zeroedIndex.end(), '\0');
  std::string randomRun = clip_;
  std::mt19937 random(7);
  for (size_t i = randomRun.size() / 3; i < randomRun.size() / 3 + 4000; ++i) randomRun[i] = static_cast<char>(random());
  const std::string other = (folder_.path() / "clip.avi").string();
  const struct {
    const char* name;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"empty", "", false},
      {"cut header", clip_.substr(0, 100), false},
      {"not a movie", "RIFF\x10\0\0\0WAVEfmt ", false},
      {"zeroed index", zeroedIndex, true},
      {"random run", randomRun, true},
      {"concat list", "ffconcat version 1.0\nfile '" + other + "'\n", false},
      {"playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + other + "\n#EXT-X-ENDLIST\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    std::string error;
    auto player = Open(Bytes(c.bytes), error);
    EXPECT_EQ(player != nullptr, c.opens) << error;
    if (!player) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    player->SetVisible(true);
    player->Run();
    EXPECT_GE(RenderToCompletion(*player, 600), 0);
  }
}

TEST_F(MoviePlayerTest, NothingToShowOrHearFor2SecondsHasCompleted) {
  // The last picture is stamped an hour on, after the sound has ended.
  spec_.lastPts = 36000;
  lastOnTime_ = spec_.frames - 2;
  std::string error;
  ASSERT_TRUE(quon_test::WriteTestMovie((folder_.path() / "late.avi").string(), spec_, error)) << error;
  auto player = Open(Bytes(quon_test::ReadFile(folder_.path() / "late.avi")), error);
  ASSERT_TRUE(player) << error;
  player->SetVisible(true);
  player->Run();
  EXPECT_LT(RenderToCompletion(*player, 200), 0);
  EXPECT_EQ(LastShown(), spec_.frames - 2);
  clock_.Advance(1900);
  EXPECT_FALSE(player->WaitForCompletion(0));
  clock_.Advance(100);
  EXPECT_TRUE(player->WaitForCompletion(0));
  const auto before = std::chrono::steady_clock::now();
  player->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
}

}  // namespace
