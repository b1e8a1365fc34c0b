/*
 * A thin front of the mixer. The device owns a shared AudioMixer and hands that pointer to buffer
 * makers, buffers and render calls, so the mixer lives as long as any of them.
 */
#include "platform/media/audio_device.h"

#include "platform/media/audio_mixer.h"

namespace platform {

AudioDevice::AudioDevice() : mixer_(std::make_shared<AudioMixer>()) {}

AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioBuffer> AudioBufferMaker::Create(const PcmFormat& format, uint32_t bytes) const {
  // Only a slot the mixer accepted becomes a handle, and the handle shares the mixer.
  const std::optional<AudioBufferId> id = mixer_->Create(format, bytes);
  if (!id) return nullptr;
  return std::make_unique<AudioBuffer>(mixer_, *id, format, bytes);
}

std::unique_ptr<AudioBuffer> AudioDevice::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
  return BufferMaker().Create(format, bytes);
}

void AudioDevice::Render(int16_t* out, uint32_t frames) { mixer_->Render(out, frames); }

void AudioDevice::SetTap(AudioTap* tap) { mixer_->SetTap(tap); }

}  // namespace platform
