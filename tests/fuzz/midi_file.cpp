// Checks arbitrary bytes as a MIDI file and opens them with the sequencer, which must
// take exactly what the check takes and refuse the rest for the check's reason. Nothing
// is played: the synthesiser's rendering is no part of the reading.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/media/audio_device.h"
#include "platform/media/midi_sequencer.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "MIDI file", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static platform::NullAudioDevice device;
  static platform::FluidMidiSequencer sequencer(device, platform::DefaultSoundFontPath(), false);
  const std::string reason = platform::CheckMidiFile({data, size});
  const platform::MidiOpenResult opened = sequencer.Open({data, size});
  if (!reason.empty()) {
    Check(opened.id == 0 && opened.error == reason, "a file the check refuses was opened, or for another reason");
    return 0;
  }
  Check(opened.id != 0, "a file the check takes was refused");
  Check(sequencer.Close(opened.id), "an open piece does not close");
  return 0;
}
