#pragma once

// A secondary buffer of the audio device: PCM bytes that the mix plays once or in a
// loop, written whole (a static sound) or again and again behind the play position (a
// ring). The object owns its buffer: destroying it frees the buffer, whether or not the
// device is still open. Any thread may use it; each call takes the device's lock for a
// bounded copy at most.

#include <cstdint>
#include <memory>

#include "platform/media/pcm_format.h"

namespace platform {

class AudioMixer;

// Status bits.
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;

// Volumes in hundredths of a decibel.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;

// Sizes and rates a buffer is made for.
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;
constexpr uint32_t kAudioBufferRateMin = 1000;
constexpr uint32_t kAudioBufferRateMax = 192000;

// A buffer slot of the mixer: its index and the generation it was made in, so that a
// slot freed and made again is not taken for the old one.
struct AudioBufferId {
  uint32_t index = 0;
  uint32_t generation = 0;
};

// Both cursors are the bytes the mix has consumed modulo the size (the mix takes bytes
// as it plays them, so nothing lies between the two); consumed is that count unwrapped.
struct AudioCursors {
  uint32_t play = 0;
  uint32_t write = 0;
  uint64_t consumed = 0;
};

class AudioBuffer {
 public:
  // Made by AudioDevice::CreateBuffer.
  AudioBuffer(std::shared_ptr<AudioMixer> mixer, AudioBufferId id, const PcmFormat& format, uint32_t size);
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  // Copies count bytes to offset, going on at the start past the end. False when the
  // offset lies outside the buffer or count exceeds its size.
  bool Write(uint32_t offset, const uint8_t* bytes, uint32_t count);
  // Starts the mix at the current position. A buffer that is not looping stops at its
  // end and is put back to its start.
  bool Play(bool loop);
  // The position stays, so that Play goes on from there.
  bool Stop();
  // DSBSTATUS_PLAYING, with DSBSTATUS_LOOPING while it loops; 0 when stopped.
  uint32_t Status();
  AudioCursors Position();
  // DSBVOLUME_MIN..DSBVOLUME_MAX; anything else is refused and changes nothing. The gain
  // is 10^(volume / 2000).
  bool SetVolume(int32_t volume);
  int32_t GetVolume();
  // On: the mix leaves silence where it has played, so that a ring its writer has not
  // refilled in time plays silence rather than its old sound again. Off at start.
  bool SetSilenceBehind(bool on);

  uint32_t Size() const { return size_; }
  const PcmFormat& Format() const { return format_; }

 private:
  std::shared_ptr<AudioMixer> mixer_;
  AudioBufferId id_;
  PcmFormat format_;
  uint32_t size_;
};

}  // namespace platform
