/*
 * An AudioDevice on SDL. The device is opened for signed 16-bit frames at the class's fixed rate,
 * channel count and block size. SDL's audio thread calls Callback, which hands the buffer to
 * Render as whole frames.
 */
#include <SDL.h>

#include "platform/media/audio_device.h"

namespace platform {

namespace {

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  // The callback has ended once SDL has closed the device, before the mix goes.
  ~SdlAudioDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(std::string& error) {
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kBlockFrames;
    wanted.callback = Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No change allowed: SDL converts to whatever the hardware takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
      error = SDL_GetError();
      return false;
    }
    // Unpausing starts the callback at once, so Render can run before Open returns.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    // Bytes to frames: with two channels, 4096 bytes are 1024 frames.
    const auto frames = static_cast<uint32_t>(bytes) / (kChannels * sizeof(int16_t));
    static_cast<SdlAudioDevice*>(self)->Render(reinterpret_cast<int16_t*>(stream), frames);
  }

  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  auto device = std::make_unique<SdlAudioDevice>();
  // A failed Open destroys the device, and its destructor still quits the audio subsystem,
  // balancing SDL_InitSubSystem above.
  if (!device->Open(error)) return nullptr;
  return device;
}

}  // namespace platform
