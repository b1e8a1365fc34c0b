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

// The sum of the squares of the samples of both sides from the frame on, on a full scale
// of 1: a mono sound spread over the two sides keeps its energy.
double Energy(const std::vector<int16_t>& mix, size_t fromFrame) {
  double energy = 0;
  for (size_t i = 2 * fromFrame; i < mix.size(); ++i) energy += (mix[i] / 32768.0) * (mix[i] / 32768.0);
  return energy;
}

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
    output.name = "clip.avi";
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
  // that the presentation keeps step with the pull. With timeFollowsMix the time source
  // moves on with the mix, as a device's output does in real time; the pull then waits
  // while the clock waits for the first sound, which a real output would not outrun.
  // -1 when it has not completed after maxBlocks, or when the clock or a picture waited
  // for does not come.
  int RenderToCompletion(MoviePlayer& player, int maxBlocks, bool timeFollowsMix = false) {
    std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
    const uint64_t startMs = clock_.NowMs();
    for (int blocks = 0; blocks < maxBlocks; ++blocks) {
      if (player.WaitForCompletion(0)) return blocks;
      const auto awaited = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (timeFollowsMix && player.AwaitingSound()) {
        if (std::chrono::steady_clock::now() > awaited) return -1;
        std::this_thread::yield();
      }
      device_.Render(block.data(), platform::AudioDevice::kBlockFrames);
      mix_.insert(mix_.end(), block.begin(), block.end());
      if (timeFollowsMix) {
        const uint64_t mixMs = static_cast<uint64_t>(blocks + 1) * platform::AudioDevice::kBlockFrames * 1000 / 44100;
        clock_.Advance(startMs + mixMs - clock_.NowMs());
      }
      const int due = static_cast<int>(std::min<int64_t>(player.Position() / kTicksPerFrame, lastOnTime_));
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (LastShown() < due) {
        if (std::chrono::steady_clock::now() > limit) return -1;
        std::this_thread::yield();
      }
    }
    return -1;
  }

  // Every picture shown once, in order, while the clock stood between its time and the
  // next picture's.
  void ExpectEveryPictureOnTime() {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(shown_.size(), static_cast<size_t>(spec_.frames));
    for (size_t i = 0; i < shown_.size(); ++i) {
      EXPECT_EQ(shown_[i].frame, static_cast<int>(i));
      const int64_t due = static_cast<int64_t>(i) * kTicksPerFrame;
      EXPECT_GE(shown_[i].clock, due) << "picture " << i;
      EXPECT_LE(shown_[i].clock, due + kTicksPerFrame) << "picture " << i;
    }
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
  const int blocks = RenderToCompletion(*player, 400, true);
  ASSERT_GE(blocks, 0) << "the movie never completed";
  // 2 s of sound at 44100 Hz in blocks of 1024, and a little for the ring to run out.
  EXPECT_GE(blocks, 2 * 44100 / 1024);
  // A loaded machine may let the ring run dry now and then, which stretches the sound.
  EXPECT_LE(blocks, 2 * 2 * 44100 / 1024);

  ExpectEveryPictureOnTime();
  EXPECT_EQ(highBits_, 0u);
  // The mix holds the movie's 2 s of the tone once: a decoder that falls behind the pull
  // leaves gaps of silence, but no sound is lost or played twice; the blocks that sound
  // whole carry the tone.
  const double seconds = static_cast<double>(spec_.frames) / spec_.fps;
  const double toneEnergy = seconds * 44100 * spec_.toneAmplitude * spec_.toneAmplitude / 2;
  EXPECT_NEAR(Energy(mix_, 0), toneEnergy, toneEnergy * 0.02);
  const size_t block = platform::AudioDevice::kBlockFrames;
  const double blockEnergy = toneEnergy / (seconds * 44100) * block;
  size_t sounding = 0;
  for (size_t at = 0; at + block <= mix_.size() / 2; at += block) {
    const std::vector<int16_t> part(mix_.begin() + 2 * at, mix_.begin() + 2 * (at + block));
    if (Energy(part, 0) < blockEnergy * 0.99) continue;
    ++sounding;
    EXPECT_GT(quon_test::ToneLevel(part.data(), block, 0, spec_.toneFrequency), 0.3) << "block " << at / block;
  }
  EXPECT_GT(sounding, static_cast<size_t>(seconds * 44100 / block / 2));
  EXPECT_TRUE(player->WaitForCompletion(0));
}

// Sound that ends before the pictures, and sound that decodes to nothing: the pictures
// keep their times, the clock going on from the time source where the sound left it, and
// the movie ends with its last picture, not by the stall rule 2 s later; the mix holds
// what sound there is once and silence after it, never a repeat. The pull outruns the
// decoder now and then: a gap of silence then moves the sound on.
TEST_F(MoviePlayerTest, PicturesKeepTheirTimesWhenTheSoundRunsOutOrNeverDecodes) {
  constexpr int kSoundCutAt = 5;
  const struct {
    const char* name;
    std::string bytes;
    int soundPictures;  // the pictures the sound lasts for
  } cases[] = {
      {"sound cut", quon_test::WithSoundCutAt(clip_, kSoundCutAt), kSoundCutAt},
      {"sound tagged MP3", quon_test::WithSoundTaggedMp3(clip_), 0},
  };
  const double pictureEnergy = 44100.0 / spec_.fps * spec_.toneAmplitude * spec_.toneAmplitude / 2;
  const int lengthBlocks = spec_.frames * 44100 / spec_.fps / static_cast<int>(platform::AudioDevice::kBlockFrames);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex_);
      shown_.clear();
    }
    mix_.clear();
    std::string error;
    auto player = Open(Bytes(c.bytes), error);
    ASSERT_TRUE(player) << error;
    player->SetVisible(true);
    player->Run();
    const int blocks = RenderToCompletion(*player, 400, true);
    ASSERT_GE(blocks, 0) << "the movie never completed";
    EXPECT_LE(blocks, lengthBlocks * 105 / 100 + 2) << "ended late, by the stall rule";
    ExpectEveryPictureOnTime();
    const double soundEnergy = c.soundPictures * pictureEnergy;
    EXPECT_NEAR(Energy(mix_, 0), soundEnergy, soundEnergy * 0.02);
  }
}

// A damaged header may claim any sound; one no movie has is left out before the player
// sets up its resampling for it, and the pictures play on the time source.
TEST_F(MoviePlayerTest, ASoundStreamClaimingWhatNoMovieHasIsLeftOut) {
  const struct {
    uint16_t channels;
    uint32_t rate;
  } claims[] = {{9, 22050}, {1, 7999}, {1, 192001}, {1, 524288001}};
  for (const auto& claim : claims) {
    SCOPED_TRACE(testing::Message() << claim.channels << " channels at " << claim.rate << " Hz");
    {
      std::lock_guard lock(mutex_);
      shown_.clear();
    }
    std::string error;
    auto player = Open(Bytes(quon_test::WithSoundClaiming(clip_, claim.channels, claim.rate)), error);
    ASSERT_TRUE(player) << error;
    EXPECT_FALSE(player->HasAudio());
    player->SetVisible(true);
    player->Run();
    ASSERT_GE(RenderToCompletion(*player, 400, true), 0) << "the movie never completed";
    ExpectEveryPictureOnTime();
  }
}

// FFmpeg's own messages never reach standard error: a movie it found damaged puts one
// line there when it goes, an intact one none.
TEST_F(MoviePlayerTest, ADamagedMovieLogsOneLine) {
  const struct {
    const char* name;
    std::string bytes;
    const char* log;
  } cases[] = {
      {"intact", clip_, ""},
      {"sound tagged MP3", quon_test::WithSoundTaggedMp3(clip_), "clip.avi: damaged frames skipped\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    {
      std::string error;
      auto player = Open(Bytes(c.bytes), error);
      ASSERT_TRUE(player) << error;
      player->SetVisible(true);
      player->Run();
      EXPECT_GE(RenderToCompletion(*player, 400, true), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
  }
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
  // With the time source standing still, a pull that outruns the decoder finds no sound
  // and the clock stands too: the pull renders on until the sound has caught up.
  EXPECT_LT(RenderToCompletion(*player, 1000), 0);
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
