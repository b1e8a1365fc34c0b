/*
 * Records everything the audio device mixes and writes it to a WAV file when the capture ends. It
 * also appends the number of frames mixed so far, one line per mark, to a side file.
 * SoundCaptureStart makes a SoundCapture whose Begin creates both files empty. SoundCaptureTap
 * hands it to the device, whose output thread calls Block to append samples under the mutex.
 * Finish rewrites the WAV whole, with a header sized for every sample kept. Starting again drops
 * an unfinished capture without writing it.
 */
#include "sound/sound_capture.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/wave_parse.h"

namespace {

constexpr uint32_t kChannels = platform::AudioDevice::kChannels;
constexpr uint32_t kRate = platform::AudioDevice::kRate;
// Reserved up front, so that a run of that length never grows the store on the
// output's thread.
constexpr size_t kReservedSeconds = 120;

// The frame is kChannels 16-bit samples, so the block align is kChannels * 2 and the byte rate is
// kRate times that; for stereo at 44100 Hz that is 4 bytes and 176400 bytes a second.
const platform::PcmFormat kCaptureFormat = {platform::WAVE_FORMAT_PCM, kChannels, kRate, kRate * kChannels * 2,
                                           kChannels * 2, 16};

bool WriteFile(const std::string& path, const std::string& head, const void* data, size_t bytes, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return false;
  bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  if (bytes > 0) written = written && std::fwrite(data, 1, bytes, file) == bytes;
  // The file is closed even when a write failed; the result is true only if every write and the
  // close succeeded.
  return std::fclose(file) == 0 && written;
}

class SoundCapture final : public platform::AudioTap {
 public:
  explicit SoundCapture(std::string path) : path_(std::move(path)) {
    samples_.reserve(kReservedSeconds * kRate * kChannels);
  }

  bool Begin() {
    return WriteFile(path_, WaveFileHeader(kCaptureFormat, 0), nullptr, 0, "wb") &&
           WriteFile(MarksPath(), "", nullptr, 0, "w");
  }

  void Block(const int16_t* frames, uint32_t count) override {
    std::lock_guard lock(mutex_);
    // count is in frames, and each frame holds kChannels interleaved samples.
    samples_.insert(samples_.end(), frames, frames + count * kChannels);
  }

  void Mark() {
    size_t frames;
    {
      std::lock_guard lock(mutex_);
      frames = samples_.size() / kChannels;
    }
    // The marks file is written after the lock is released, so the output's thread is not held up
    // by the file.
    WriteFile(MarksPath(), std::to_string(frames) + "\n", nullptr, 0, "a");
  }

  void Finish() {
    std::lock_guard lock(mutex_);
    const size_t bytes = samples_.size() * sizeof(int16_t);
    // The header is rebuilt with the data size now known, and mode "wb" replaces the empty header
    // that Begin wrote.
    if (!WriteFile(path_, WaveFileHeader(kCaptureFormat, static_cast<uint32_t>(bytes)), samples_.data(), bytes, "wb")) {
      std::fprintf(stderr, "QUONGAME_TEST_AUDIO: %s could not be written\n", path_.c_str());
    }
  }

 private:
  std::string MarksPath() const { return path_ + ".marks"; }

  const std::string path_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
};

std::unique_ptr<SoundCapture> capture;

}  // namespace

bool SoundCaptureStart(const char* wavePath) {
  capture.reset();
  if (wavePath == nullptr) return true;
  auto started = std::make_unique<SoundCapture>(wavePath);
  if (!started->Begin()) return false;
  capture = std::move(started);
  return true;
}

platform::AudioTap* SoundCaptureTap() { return capture.get(); }

void SoundCaptureMark() {
  if (capture) capture->Mark();
}

void SoundCaptureFinish() {
  if (!capture) return;
  capture->Finish();
  capture.reset();
}
