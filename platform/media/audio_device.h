#pragma once

// The audio output: one stream of 44100 Hz, 16-bit stereo in blocks of 1024 frames,
// mixed from secondary buffers (audio_buffer.h) as float, summed and saturated to 16
// bits. An output pulls the mix through Render from its own thread; Render waits for
// nothing but the device's short lock and touches only memory. Two outputs: SDL audio
// and none, whose mix is pulled by whoever calls Render (tests, benchmarks).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/media/audio_buffer.h"
#include "platform/media/pcm_format.h"

namespace platform {

class AudioMixer;

// Sees every block of the mix as it leaves Render, on the thread that renders.
class AudioTap {
 public:
  virtual ~AudioTap() = default;
  virtual void Block(const int16_t* frames, uint32_t count) = 0;
};

// Makes buffers of one device's mix without the device itself, so that a thread that may
// not hold the device's owner's lock for long can make a large one: the device may close
// meanwhile, and a buffer made after that plays nowhere.
class AudioBufferMaker {
 public:
  explicit AudioBufferMaker(std::shared_ptr<AudioMixer> mixer) : mixer_(std::move(mixer)) {}

  // Null when the format or the size is refused (see AudioMixer::Create).
  std::unique_ptr<AudioBuffer> Create(const PcmFormat& format, uint32_t bytes) const;

 private:
  std::shared_ptr<AudioMixer> mixer_;
};

class AudioDevice {
 public:
  static constexpr uint32_t kRate = 44100;
  static constexpr uint32_t kChannels = 2;
  static constexpr uint32_t kBlockFrames = 1024;

  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // As the BufferMaker's Create.
  std::unique_ptr<AudioBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes);
  AudioBufferMaker BufferMaker() const { return AudioBufferMaker(mixer_); }

  // The output's callback: the next frames of the mix, interleaved. One thread at a time.
  void Render(int16_t* out, uint32_t frames);
  // Null for none. The tap must stay until it is replaced or the output has stopped.
  void SetTap(AudioTap* tap);

 protected:
  AudioDevice();

 private:
  std::shared_ptr<AudioMixer> mixer_;
};

// The gain of the whole mix of every device, 0..1 (the wave-out volume of the program's
// mixer, platform/media/system_mixer.h); 1 at start. Any thread.
void SetAudioOutputGain(float gain);
float AudioOutputGain();

// No output: nothing is heard, and the mix moves only when Render is called.
class NullAudioDevice final : public AudioDevice {
 public:
  NullAudioDevice() = default;
};

// The SDL audio output of the driver SDL picks (SDL_AUDIODRIVER chooses one), started at
// once. Null, with the reason in error, when SDL has no such output.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string& error);

}  // namespace platform
