/*
 * Forwards each AudioBuffer call to the shared mixer under this buffer's id, so the mixer does all
 * checking and locking. A handle whose slot has been released gets the mixer's stale answer, false
 * or 0.
 */
#include "platform/media/audio_buffer.h"

#include <utility>

#include "platform/media/audio_mixer.h"

namespace platform {

AudioBuffer::AudioBuffer(std::shared_ptr<AudioMixer> mixer, AudioBufferId id, const PcmFormat& format, uint32_t size)
    : mixer_(std::move(mixer)), id_(id), format_(format), size_(size) {}

// The shared pointer keeps the mixer alive here even after its device has gone.
AudioBuffer::~AudioBuffer() { mixer_->Release(id_); }

bool AudioBuffer::Write(uint32_t offset, const uint8_t* bytes, uint32_t count) {
  return mixer_->Write(id_, offset, bytes, count);
}

bool AudioBuffer::Play(bool loop) { return mixer_->Play(id_, loop); }
bool AudioBuffer::Stop() { return mixer_->Stop(id_); }
uint32_t AudioBuffer::Status() { return mixer_->Status(id_); }
AudioCursors AudioBuffer::Position() { return mixer_->Position(id_); }
bool AudioBuffer::SetVolume(int32_t volume) { return mixer_->SetVolume(id_, volume); }
int32_t AudioBuffer::GetVolume() { return mixer_->GetVolume(id_); }
bool AudioBuffer::SetSilenceBehind(bool on) { return mixer_->SetSilenceBehind(id_, on); }

}  // namespace platform
