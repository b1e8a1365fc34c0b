/*
 * Keeps a fixed table of PCM buffers and mixes the playing ones into 16-bit stereo blocks. Handle
 * calls find a slot by index and generation under one lock. RenderBlock lists the buffers to mix
 * under that lock, then converts, resamples and sums them outside it, going back to the lock only
 * through PullFrames to copy input. A released buffer moves to retired_, tagged with the pass
 * counter at release. TakeFreeable returns those whose pass has ended, and the caller destroys
 * them after dropping the lock.
 */
#include "platform/media/audio_mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/media/audio_device.h"
#include "platform/media/resampler.h"

namespace platform {

namespace {

// The most input frames a resampler asks for at once.
constexpr size_t kMaxPullFrames = 4096;

bool Accepted(const PcmFormat& format, uint32_t bytes) {
  // blockAlign must equal channels times bytes per sample, for example 2 * 16 / 8 = 4 for 16-bit
  // stereo. This lets TakeFrames step by whole frames.
  const bool bitsOk = format.bitsPerSample == 8 || format.bitsPerSample == 16;
  return format.formatTag == WAVE_FORMAT_PCM && (format.channels == 1 || format.channels == 2) && bitsOk &&
         format.blockAlign == format.channels * format.bitsPerSample / 8 &&
         format.samplesPerSec >= kAudioBufferRateMin && format.samplesPerSec <= kAudioBufferRateMax &&
         bytes >= DSBSIZE_MIN && bytes <= DSBSIZE_MAX;
}

// Hundredths of a decibel to a linear factor: 0 gives 1, -2000 gives 10^-1 = 0.1, and -10000 gives
// 10^-5.
float GainOf(int32_t volume) { return static_cast<float>(std::pow(10.0, volume / 2000.0)); }

// Samples of 16 bits are little-endian, as the machine's own.
static_assert(std::endian::native == std::endian::little);

void ToFloat(const PcmFormat& format, const uint8_t* bytes, size_t frames, float* out) {
  const size_t samples = frames * format.channels;
  if (format.bitsPerSample == 8) {
    // 8-bit samples are unsigned and centred on 128. So 0 maps to -1.0, 128 to 0, and 255 to
    // 127/128.
    for (size_t i = 0; i < samples; ++i) out[i] = (static_cast<int>(bytes[i]) - 128) * (1.0f / 128);
    return;
  }
  for (size_t i = 0; i < samples; ++i) {
    int16_t sample;
    // memcpy reads the sample without relying on the alignment or type of the byte pointer. -32768
    // maps to -1.0.
    std::memcpy(&sample, bytes + 2 * i, sizeof sample);
    out[i] = sample * (1.0f / 32768);
  }
}

// Adds frames of one or two channels to the stereo mix; one channel goes to both sides.
void AddScaled(const float* in, uint32_t channels, size_t frames, float gain, float* mix) {
  // Interleaved stereo maps one to one. For mono, each input sample is added to both sides of its
  // frame.
  if (channels == 2) {
    for (size_t i = 0; i < frames * 2; ++i) mix[i] += in[i] * gain;
    return;
  }
  for (size_t i = 0; i < frames; ++i) {
    const float sample = in[i] * gain;
    mix[2 * i] += sample;
    mix[2 * i + 1] += sample;
  }
}

int16_t Saturated(float sample) {
  // Clamping before the conversion keeps a full-scale sum in range: 1.0 becomes 32767 rather than
  // 32768, and -1.0 becomes -32768.
  const float scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::lrint(scaled));
}

}  // namespace

struct AudioMixer::Buffer {
  // Guarded by the lock.
  PcmFormat format;
  std::vector<uint8_t> data;
  // The data size rounded down to whole frames: 1001 bytes at blockAlign 4 gives 1000. Bytes past
  // it can be written but are never played. Since sizes are at least 4 and blockAlign at most 4,
  // this is always at least one frame.
  uint32_t playable = 0;  // whole frames only
  bool playing = false;
  bool looping = false;
  // Byte offset of the next frame to play: a multiple of blockAlign, below playable.
  uint32_t position = 0;
  // The bytes ever taken, never wrapped. It is the unwrapped count that Position reports.
  uint64_t consumed = 0;
  int32_t volume = 0;
  // Cached from volume by SetVolume, so the render thread never calls pow.
  float gain = 1.0f;
  bool silenceBehind = false;

  // The render thread's own.
  std::unique_ptr<Resampler> resampler;  // none at the device rate
  // kMaxPullFrames frames of the buffer's channels, sized in Create only when there is a
  // resampler.
  std::vector<float> staging;  // the resampler's input
  // Whether the last input taken was the buffer's, and how many output frames its
  // resampler still owes since it stopped.
  bool sounding = false;
  // Counted down by MixBuffer in output frames. While it is above 0, RenderBlock keeps mixing a
  // stopped buffer so the resampler's delayed output drains instead of being cut.
  double tailFrames = 0;
};

// What a buffer's resampler pulls: its bytes while it plays, silence after that.
class AudioMixer::BufferInput final : public ResamplerInput {
 public:
  BufferInput(AudioMixer& mixer, Buffer& buffer) : mixer_(mixer), buffer_(buffer) {}

  size_t Pull(const float** frames, size_t maxFrames) override {
    Buffer& buffer = buffer_;
    // Capped by the staging size, so the copy never runs past staging.
    const size_t wanted = std::min(maxFrames, buffer.staging.size() / buffer.format.channels);
    const size_t taken = mixer_.PullFrames(buffer, buffer.staging.data(), wanted);
    if (taken < wanted) {
      // Once the buffer stops short, the rest of the request is zeros. Pull always reports wanted
      // frames, so the resampler never runs dry.
      std::fill(buffer.staging.begin() + taken * buffer.format.channels,
                buffer.staging.begin() + wanted * buffer.format.channels, 0.0f);
      // Set only on the first short pull after sounding: the resampler's delay plus one block of
      // output.
      if (buffer.sounding) buffer.tailFrames = buffer.resampler->Delay() + kBlockFrames;
    }
    // True only when the buffer's bytes filled the whole request; MixBuffer counts the tail down
    // only while this is false.
    buffer.sounding = taken == wanted;
    *frames = buffer.staging.data();
    return wanted;
  }

 private:
  AudioMixer& mixer_;
  Buffer& buffer_;
};

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

std::optional<AudioBufferId> AudioMixer::Create(const PcmFormat& format, uint32_t bytes) {
  // The buffer, its resampler and staging are all allocated before the lock. The lock is then held
  // only to find a slot.
  if (!Accepted(format, bytes)) return std::nullopt;
  auto buffer = std::make_unique<Buffer>();
  buffer->format = format;
  buffer->data.assign(bytes, SilenceByteOf(format));
  // For example, 10 bytes of 16-bit stereo (blockAlign 4) give 8 playable bytes.
  buffer->playable = bytes - bytes % format.blockAlign;
  // Only a rate other than the device's gets a resampler; at 44100 Hz the bytes are mixed as they
  // are.
  if (format.samplesPerSec != kRate) {
    buffer->resampler = std::make_unique<Resampler>(format.channels, format.samplesPerSec, kRate, kMaxPullFrames);
    if (!buffer->resampler->Valid()) return std::nullopt;
    buffer->staging.resize(kMaxPullFrames * format.channels);
  }
  std::vector<Retired> freeable;
  std::optional<AudioBufferId> id;
  {
    std::lock_guard lock(lock_);
    // Takes the lowest free slot. With every slot in use, id stays empty and the unused buffer is
    // freed on return.
    for (uint32_t index = 0; index < kMaxBuffers; ++index) {
      Slot& slot = slots_[index];
      if (slot.buffer) continue;
      slot.buffer = std::move(buffer);
      // Only grows, so RenderBlock scans up to the highest slot ever used.
      slotsInUse_ = std::max(slotsInUse_, index + 1);
      id = AudioBufferId{index, slot.generation};
      break;
    }
    // Create also collects retired buffers whose passes have ended; they and freeable are
    // destroyed on return, after the lock.
    freeable = TakeFreeable();
  }
  return id;
}

void AudioMixer::Release(AudioBufferId id) {
  // Declared before the lock guard, so it is destroyed after the lock is released, and freeing
  // runs outside the lock.
  std::vector<Retired> freeable;
  std::lock_guard lock(lock_);
  if (Find(id) == nullptr) return;
  Slot& slot = slots_[id.index];
  // The current pass may already hold this buffer in jobs_, so it is kept, tagged with the pass
  // that was started last.
  retired_.push_back({std::move(slot.buffer), passesStarted_});
  // Bumping the generation makes every copy of the old id stale, even once the slot holds a new
  // buffer.
  ++slot.generation;
  freeable = TakeFreeable();
}

std::vector<AudioMixer::Retired> AudioMixer::TakeFreeable() {
  // Acquire pairs with the release store at the end of RenderBlock, so the ended pass has finished
  // with its buffers.
  const uint64_t ended = passesEnded_.load(std::memory_order_acquire);
  std::vector<Retired> freeable;
  // Retired while passesStarted_ was 7 and passesEnded_ 6: pass 7 may still read it, so it is kept
  // until passesEnded_ reaches 7.
  const auto stillRead = [ended](const Retired& retired) { return retired.pass > ended; };
  const auto split = std::stable_partition(retired_.begin(), retired_.end(), stillRead);
  std::move(split, retired_.end(), std::back_inserter(freeable));
  retired_.erase(split, retired_.end());
  return freeable;
}

AudioMixer::Buffer* AudioMixer::Find(AudioBufferId id) {
  if (id.index >= kMaxBuffers) return nullptr;
  Slot& slot = slots_[id.index];
  // Slot generations start at 1, so a default AudioBufferId (generation 0) never matches.
  return slot.generation == id.generation ? slot.buffer.get() : nullptr;
}

template <typename Result, typename Use>
Result AudioMixer::WithBuffer(AudioBufferId id, Result stale, Use use) {
  std::lock_guard lock(lock_);
  Buffer* buffer = Find(id);
  return buffer != nullptr ? use(*buffer) : stale;
}

bool AudioMixer::Write(AudioBufferId id, uint32_t offset, const uint8_t* bytes, uint32_t count) {
  if (bytes == nullptr) return false;
  return WithBuffer(id, false, [&](Buffer& buffer) {
    const auto size = static_cast<uint32_t>(buffer.data.size());
    // Size 100, offset 90, count 30: the first 10 bytes go to 90..99 and the other 20 to 0..19. A
    // count of 0 at a valid offset copies nothing and succeeds.
    if (offset >= size || count > size) return false;
    const uint32_t first = std::min(count, size - offset);
    std::memcpy(buffer.data.data() + offset, bytes, first);
    std::memcpy(buffer.data.data(), bytes + first, count - first);
    return true;
  });
}

bool AudioMixer::Play(AudioBufferId id, bool loop) {
  return WithBuffer(id, false, [&](Buffer& buffer) {
    // The position is left alone, so Play resumes where Stop left off.
    buffer.playing = true;
    buffer.looping = loop;
    return true;
  });
}

bool AudioMixer::Stop(AudioBufferId id) {
  return WithBuffer(id, false, [](Buffer& buffer) {
    buffer.playing = false;
    return true;
  });
}

uint32_t AudioMixer::Status(AudioBufferId id) {
  return WithBuffer(id, 0u, [](Buffer& buffer) {
    if (!buffer.playing) return 0u;
    return DSBSTATUS_PLAYING | (buffer.looping ? DSBSTATUS_LOOPING : 0u);
  });
}

AudioCursors AudioMixer::Position(AudioBufferId id) {
  return WithBuffer(id, AudioCursors{},
                    [](Buffer& buffer) { return AudioCursors{buffer.position, buffer.position, buffer.consumed}; });
}

bool AudioMixer::SetVolume(AudioBufferId id, int32_t volume) {
  // The range check and the pow run before the lock is taken.
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return false;
  const float gain = GainOf(volume);
  return WithBuffer(id, false, [&](Buffer& buffer) {
    buffer.volume = volume;
    buffer.gain = gain;
    return true;
  });
}

int32_t AudioMixer::GetVolume(AudioBufferId id) {
  // A stale id gives 0, the same value as a buffer at 0 dB.
  return WithBuffer(id, 0, [](Buffer& buffer) { return buffer.volume; });
}

bool AudioMixer::SetSilenceBehind(AudioBufferId id, bool on) {
  return WithBuffer(id, false, [&](Buffer& buffer) {
    buffer.silenceBehind = on;
    return true;
  });
}

size_t AudioMixer::TakeFrames(Buffer& buffer, float* out, size_t frames) {
  const uint32_t frameBytes = buffer.format.blockAlign;
  size_t taken = 0;
  while (taken < frames && buffer.playing) {
    // Playable 1000, position 960, blockAlign 4, 20 frames asked: the run is 10 frames and the
    // position reaches 1000. It then wraps to 0, and a looping buffer takes 10 more from the
    // start. A buffer that is not looping stops with 10 taken. Each turn takes at least one frame,
    // since playable holds at least one.
    const size_t run = std::min<size_t>((buffer.playable - buffer.position) / frameBytes, frames - taken);
    uint8_t* played = buffer.data.data() + buffer.position;
    ToFloat(buffer.format, played, run, out + taken * buffer.format.channels);
    const auto bytes = static_cast<uint32_t>(run * frameBytes);
    // Silence overwrites the bytes just converted, so the next lap of a ring that was not refilled
    // plays silence.
    if (buffer.silenceBehind) std::memset(played, SilenceByteOf(buffer.format), bytes);
    buffer.position += bytes;
    buffer.consumed += bytes;
    taken += run;
    if (buffer.position < buffer.playable) continue;
    buffer.position = 0;
    // Played out: stopped, and the next Play starts from the beginning.
    if (!buffer.looping) buffer.playing = false;
  }
  return taken;
}

size_t AudioMixer::PullFrames(Buffer& buffer, float* out, size_t frames) {
  // The lock is held for one bounded copy per call.
  std::lock_guard lock(lock_);
  return TakeFrames(buffer, out, frames);
}

void AudioMixer::Render(int16_t* out, uint32_t frames) {
  while (frames > 0) {
    // mix_ and scratch_ hold one block, so longer requests are rendered block by block.
    const uint32_t block = std::min(frames, kBlockFrames);
    RenderBlock(out, block);
    // The tap sees each block after its saturation.
    if (AudioTap* tap = tap_.load()) tap->Block(out, block);
    out += block * kChannels;
    frames -= block;
  }
}

namespace {
// Shared by every mixer in the process.
std::atomic<float> outputGain{1.0f};
}  // namespace

void SetAudioOutputGain(float gain) { outputGain.store(std::clamp(gain, 0.0f, 1.0f)); }
float AudioOutputGain() { return outputGain.load(); }

void AudioMixer::RenderBlock(int16_t* out, uint32_t frames) {
  size_t jobs = 0;
  uint64_t pass;
  {
    std::lock_guard lock(lock_);
    // The pass is numbered under the same lock that Release uses to tag retired buffers.
    pass = ++passesStarted_;
    for (uint32_t index = 0; index < slotsInUse_; ++index) {
      Buffer* buffer = slots_[index].buffer.get();
      // The gain is copied at listing time, so a later SetVolume takes effect from the next block
      // on.
      if (buffer != nullptr && (buffer->playing || buffer->tailFrames > 0)) jobs_[jobs++] = {buffer, buffer->gain};
    }
  }
  std::fill(mix_.begin(), mix_.begin() + frames * kChannels, 0.0f);
  // Mixing runs outside the lock; the listed buffers stay alive because Release retires them
  // instead of freeing them.
  for (size_t i = 0; i < jobs; ++i) MixBuffer(jobs_[i], frames);
  const float gain = outputGain.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames * kChannels; ++i) out[i] = Saturated(mix_[i] * gain);
  // After this store, no pointer listed by this pass is used again, and TakeFreeable may free
  // buffers retired at or before it.
  passesEnded_.store(pass, std::memory_order_release);
}

void AudioMixer::MixBuffer(const Job& job, uint32_t frames) {
  Buffer& buffer = *job.buffer;
  const uint32_t channels = buffer.format.channels;
  // scratch_ holds a block of stereo, enough for any frames up to kBlockFrames at one or two
  // channels.
  float* in = scratch_.data();
  size_t made;
  if (buffer.resampler) {
    BufferInput input(*this, buffer);
    made = buffer.resampler->Produce(input, in, frames);
    // Counts down only after the input has run out, never below 0.
    if (!buffer.sounding) buffer.tailFrames = std::max(0.0, buffer.tailFrames - frames);
  } else {
    // Without a resampler, made is below frames once the buffer stops; the rest of the mix keeps
    // only the other buffers' sound.
    made = PullFrames(buffer, in, frames);
  }
  AddScaled(in, channels, made, job.gain, mix_.data());
}

}  // namespace platform
