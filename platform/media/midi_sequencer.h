#pragma once

// MIDI music, in place of the system's sequencer device: a piece is opened from the
// file's bytes under an id, played with a window to notify, stopped and closed. The
// natural end of a piece posts MM_MCINOTIFY (wParam MCI_NOTIFY_SUCCESSFUL, lParam the
// id) to the window it was played with; Stop ends it at once without a notice. Any
// thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/media/audio_device.h"
#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;

// An id (from 1, never given twice by one sequencer), or 0 with the reason.
struct MidiOpenResult {
  uint32_t id = 0;
  std::string error;
};

class MidiSequencer {
 public:
  virtual ~MidiSequencer() = default;
  virtual MidiOpenResult Open(std::span<const uint8_t> bytes) = 0;
  // From the start of the piece. False, with the reason, for an id that is not open.
  virtual bool Play(uint32_t id, HWND notify, std::string& error) = 0;
  virtual bool Stop(uint32_t id) = 0;
  virtual bool Close(uint32_t id) = 0;
  // The music's volume in hundredths of a decibel (DSBVOLUME_MIN..DSBVOLUME_MAX), for
  // every piece.
  virtual void SetVolume(int32_t volume) = 0;
};

// Empty when the bytes are a Standard MIDI File (also inside a RIFF "RMID" file) whose
// chunks all lie inside it, with at least one track and some time between its events;
// otherwise why not. Reads no byte outside the span.
std::string CheckMidiFile(std::span<const uint8_t> bytes);

// $QUONGAME_SOUNDFONT, else Debian's General MIDI SoundFont.
std::string DefaultSoundFontPath();

// FluidSynth at 44100 Hz into a ring buffer of the device, kept about 150 ms ahead of
// the mix. With a feeder the sequencer fills the ring from a thread of its own; without
// one, whoever drives it calls Step (tests). The SoundFont is loaded on the first open;
// one that does not load refuses every open.
class FluidMidiSequencer final : public MidiSequencer {
 public:
  FluidMidiSequencer(AudioDevice& device, std::string soundFont, bool feeder);
  ~FluidMidiSequencer() override;
  FluidMidiSequencer(const FluidMidiSequencer&) = delete;
  FluidMidiSequencer& operator=(const FluidMidiSequencer&) = delete;

  MidiOpenResult Open(std::span<const uint8_t> bytes) override;
  bool Play(uint32_t id, HWND notify, std::string& error) override;
  bool Stop(uint32_t id) override;
  bool Close(uint32_t id) override;
  void SetVolume(int32_t volume) override;

  // Renders what the ring lacks to lie kAheadMs ahead of the mix, and posts the notice of
  // a piece whose last sound the mix has taken.
  void Step();

  static constexpr uint32_t kAheadMs = 150;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
