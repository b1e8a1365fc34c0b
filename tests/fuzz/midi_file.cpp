// Opens arbitrary bytes as a MIDI file and plays about a second of it through the
// synthesiser into a device that the target pulls itself.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/audio_device.h"
#include "platform/media/midi_sequencer.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr int kBlocks = 44100 / platform::AudioDevice::kBlockFrames + 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static platform::NullAudioDevice device;
  static platform::FluidMidiSequencer sequencer(device, platform::DefaultSoundFontPath(), false);
  const platform::MidiOpenResult opened = sequencer.Open({data, size});
  if (opened.id == 0) return 0;
  std::string error;
  if (sequencer.Play(opened.id, nullptr, error)) {
    std::vector<int16_t> block(platform::AudioDevice::kBlockFrames * 2);
    for (int i = 0; i < kBlocks; ++i) {
      sequencer.Step();
      device.Render(block.data(), platform::AudioDevice::kBlockFrames);
    }
  }
  sequencer.Close(opened.id);
  return 0;
}
