/*
 * Supplies the movie player the movie object drives: an FFmpeg-backed MoviePlayback that maps a
 * Shift-JIS game path, opens the file, sends pictures to the window and sound to the sound device,
 * plus the factory switch tests use. Render builds the platform player; each later call copies its
 * pointer under mutex_ and works on the copy, and with no player the calls do nothing. window_ is
 * atomic, so Detach from any thread stops pictures at the next one.
 */
#include "sound/movie_playback.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/media/movie_player.h"
#include "platform/ui/window.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"

namespace {

// Turns a path-mapping error into the reason text; other codes keep their number in it.
std::string PathError(uint32_t error) {
  switch (error) {
    case platform::ERROR_ACCESS_DENIED:
      return "outside the game folder";
    case platform::ERROR_FILE_NOT_FOUND:
    case platform::ERROR_PATH_NOT_FOUND:
      return "no such file";
    default:
      return "the name cannot be used (error " + std::to_string(error) + ")";
  }
}

class FfmpegPlayback final : public MoviePlayback {
 public:
  // Detaching on destruction leaves a picture callback still running with no window to draw to.
  ~FfmpegPlayback() override { Detach(); }

  bool Render(const char* sjisFile, platform::HWND window, const platform::Rect& rect,
              std::string& reason) override {
    std::string path;
    const uint32_t error = platform::MapGamePath(sjisFile, path);
    if (error != platform::ERROR_SUCCESS) {
      reason = PathError(error);
      return false;
    }
    std::unique_ptr<platform::MovieSource> source = platform::OpenMovieFile(path, reason);
    if (!source) return false;
    window_ = window;
    platform::MovieOutput output;
    output.width = rect.right - rect.left;
    output.height = rect.bottom - rect.top;
    output.name = platform::ShiftJisToUtf8(sjisFile);
    // The callback rereads window_ for each picture, so after Detach it gives false and draws
    // nothing.
    output.picture = [this](const platform::MoviePictureFill& fill) {
      const platform::HWND target = window_.load();
      return target && platform::PresentDrawn(target, fill);
    };
    std::shared_ptr<platform::MoviePlayer> player;
    {
      // The device may be closed meanwhile; the ring made on it stays the player's.
      std::lock_guard lock(SoundLock);
      output.audio = theSoundDevice.load();
      player = platform::MoviePlayer::Open(std::move(source), std::move(output), reason);
    }
    // player_ is replaced under mutex_ even on failure, leaving it null so every later call does
    // nothing.
    std::lock_guard lock(mutex_);
    player_ = std::move(player);
    return player_ != nullptr;
  }

  void SetVolume(int32_t level) override {
    if (auto player = Player()) player->SetVolume(level);
  }
  void Run() override {
    if (auto player = Player()) player->Run();
  }
  void Pause() override {
    if (auto player = Player()) player->Pause();
  }
  void StopWhenReady() override {
    if (auto player = Player()) player->Stop();
  }
  int64_t Position() override {
    auto player = Player();
    return player ? player->Position() : 0;
  }
  bool WaitForCompletion(uint32_t ms) override {
    auto player = Player();
    // With no player this reports completion, so a wait loop ends at once.
    return !player || player->WaitForCompletion(ms);
  }
  void SetVisible(bool visible) override {
    if (auto player = Player()) player->SetVisible(visible);
  }
  void Detach() override { window_ = nullptr; }

 private:
  std::shared_ptr<platform::MoviePlayer> Player() {
    std::lock_guard lock(mutex_);
    return player_;
  }

  std::atomic<platform::HWND> window_{nullptr};
  std::mutex mutex_;
  std::shared_ptr<platform::MoviePlayer> player_;
};

std::mutex factoryMutex;
MoviePlaybackFactory testFactory;

}  // namespace

std::shared_ptr<MoviePlayback> CreateFfmpegPlayback() { return std::make_shared<FfmpegPlayback>(); }

void SetMoviePlaybackFactoryForTest(MoviePlaybackFactory factory) {
  std::lock_guard lock(factoryMutex);
  testFactory = std::move(factory);
}

MoviePlaybackFactory CurrentMoviePlaybackFactory() {
  std::lock_guard lock(factoryMutex);
  // An empty test factory falls back to the FFmpeg player; a copy is returned so it runs outside
  // factoryMutex.
  return testFactory ? testFactory : MoviePlaybackFactory(CreateFfmpegPlayback);
}
