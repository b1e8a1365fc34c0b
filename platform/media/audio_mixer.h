#pragma once

// The table of buffers behind an audio device and its mix. Only the device and its
// AudioBuffer handles use it; both hold it, so a buffer that outlives its device still
// frees itself here.
//
// Threads: Render runs on one thread at a time (the output's callback, or a test); every
// other call may come from any thread. One lock, the device's own, guards the table;
// Render takes it only to list the playing buffers and, per buffer, to copy a bounded
// run of input, and never frees or allocates under it. Mixing and resampling run
// outside it. A buffer released while a mix pass may still read it is kept until that
// pass has ended and freed by the next call from another thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/audio_buffer.h"

namespace platform {

class AudioTap;

class AudioMixer {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChannels = 2;
  static constexpr uint32_t kBlockFrames = 1024;
  static constexpr uint32_t kMaxBuffers = 4096;

  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Nothing for a format other than PCM with 1 or 2 channels of 8 or 16 bits at
  // kAudioBufferRateMin..kAudioBufferRateMax, a size outside DSBSIZE_MIN..DSBSIZE_MAX,
  // or a full table. The buffer starts silent, stopped, at 0 dB.
  std::optional<AudioBufferId> Create(const PcmFormat& format, uint32_t bytes);
  void Release(AudioBufferId id);

  // As AudioBuffer's; a stale id gives false or 0.
  bool Write(AudioBufferId id, uint32_t offset, const uint8_t* bytes, uint32_t count);
  bool Play(AudioBufferId id, bool loop);
  bool Stop(AudioBufferId id);
  uint32_t Status(AudioBufferId id);
  AudioCursors Position(AudioBufferId id);
  bool SetVolume(AudioBufferId id, int32_t volume);
  int32_t GetVolume(AudioBufferId id);
  bool SetSilenceBehind(AudioBufferId id, bool on);

  // The next frames of the mix, interleaved stereo, saturated to 16 bits.
  void Render(int16_t* out, uint32_t frames);
  // Null for none; it must stay until it is replaced.
  void SetTap(AudioTap* tap) { tap_.store(tap); }

 private:
  struct Buffer;
  class BufferInput;
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<Buffer> buffer;
  };
  struct Job {
    Buffer* buffer;
    float gain;
  };
  struct Retired {
    std::unique_ptr<Buffer> buffer;
    uint64_t pass;
  };

  Buffer* Find(AudioBufferId id);
  // use(buffer) under the lock, or stale when the id is not a buffer's.
  template <typename Result, typename Use>
  Result WithBuffer(AudioBufferId id, Result stale, Use use);
  // Under the lock: up to frames frames of the buffer's bytes as float from its
  // position on, moving it on; fewer once it stops.
  size_t TakeFrames(Buffer& buffer, float* out, size_t frames);
  // Takes the lock.
  size_t PullFrames(Buffer& buffer, float* out, size_t frames);
  void RenderBlock(int16_t* out, uint32_t frames);
  void MixBuffer(const Job& job, uint32_t frames);
  // The retired buffers that no mix pass reads any more, for the caller to free after
  // the lock.
  std::vector<Retired> TakeFreeable();

  std::mutex lock_;
  std::array<Slot, kMaxBuffers> slots_;
  uint32_t slotsInUse_ = 0;  // no buffer at or above this index
  std::vector<Retired> retired_;
  uint64_t passesStarted_ = 0;
  std::atomic<uint64_t> passesEnded_{0};

  // The render thread's own.
  std::array<Job, kMaxBuffers> jobs_;
  std::array<float, kBlockFrames * kChannels> mix_;
  std::array<float, kBlockFrames * kChannels> scratch_;
  std::atomic<AudioTap*> tap_{nullptr};
};

}  // namespace platform
