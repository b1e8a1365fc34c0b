/*
 * One open piece is kept in file-scope state guarded by midiLock: its id, its name, the volume and
 * a synthesiser made lazily for whichever sound device is current. MidiPlay reads the whole file,
 * gets a sequencer, then opens and plays the bytes. MidiStop stops and closes by id. MidiReplay
 * restarts the remembered file when the completion id matches. A test sequencer, when set, takes
 * the synthesiser's place in every path.
 */
#include "sound/midi.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "sound/sound_device.h"
#include "sound/volume_curve.h"

namespace {

// Far beyond any piece of music; a larger file is not read.
constexpr int64_t kMaxMidiBytes = 16 << 20;

// Recursive because MidiPlay and MidiClose call MidiStop, and MidiReplay calls MidiPlay, all while
// already holding it.
std::recursive_mutex midiLock;
uint32_t theMidiDevice = kNoMidiDevice;
std::optional<std::string> theMidiFile;

platform::MidiSequencer* testSequencer = nullptr;
// The synthesiser on the sound device it was made for.
std::unique_ptr<platform::FluidMidiSequencer> fluidSequencer;
platform::AudioDevice* fluidDevice = nullptr;
// Kept here so that a synthesiser made later for a new device gets the current volume in
// Sequencer.
int32_t midiVolume = platform::DSBVOLUME_MAX;

void Refuse(const char* file, const std::string& why) {
  const std::string line = "MIDI \"" + platform::ShiftJisToUtf8(file) + "\" not played: " + why + "\n";
  std::fputs(line.c_str(), stderr);
}

std::string OpenFailure(uint32_t code) {
  switch (code) {
    case platform::ERROR_FILE_NOT_FOUND:
    case platform::ERROR_PATH_NOT_FOUND:
      return "no such file in the game folder";
    case platform::ERROR_ACCESS_DENIED:
      return "outside the game folder, or not readable";
    default:
      return "cannot be read (error " + std::to_string(code) + ")";
  }
}

std::optional<std::vector<uint8_t>> ReadMidiFile(const char* file, std::string& why) {
  platform::File in = platform::File::OpenRead(file, platform::ShareMode::Shared);
  if (!in.IsOpen()) {
    why = OpenFailure(platform::GetLastError());
    return std::nullopt;
  }
  const int64_t size = in.Size();
  // A negative size is a failed query; anything over 16 MiB is refused before any memory is
  // reserved.
  if (size < 0 || size > kMaxMidiBytes) {
    why = size < 0 ? "cannot be read" : "too large for a MIDI file";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // The cast cannot cut the count, since the size is at most 16 MiB by now.
  if (in.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    why = "cannot be read to its end";
    return std::nullopt;
  }
  return bytes;
}

// Under the lock. Null, with why, when nothing can sound.
platform::MidiSequencer* Sequencer(std::string& why) {
  if (testSequencer) return testSequencer;
  platform::AudioDevice* device = theSoundDevice.load();
  if (!device) {
    why = "no audio device";
    return nullptr;
  }
  // The sound device changed since the synthesiser was made: the old one is freed before a new one
  // renders into the current device.
  if (device != fluidDevice) {
    fluidSequencer.reset();
    fluidSequencer = std::make_unique<platform::FluidMidiSequencer>(*device, platform::DefaultSoundFontPath(), true);
    fluidDevice = device;
  }
  fluidSequencer->SetVolume(midiVolume);
  return fluidSequencer.get();
}

// Under the lock: the sequencer that holds the open piece, if any.
platform::MidiSequencer* OpenSequencer() {
  if (testSequencer) return testSequencer;
  return fluidSequencer.get();
}

}  // namespace

uint32_t MidiDevice() {
  std::lock_guard lock(midiLock);
  return theMidiDevice;
}

std::optional<std::string> MidiFile() {
  std::lock_guard lock(midiLock);
  return theMidiFile;
}

bool MidiStop() {
  std::lock_guard lock(midiLock);
  // The sequencer is told only when a piece is open; the id and name are cleared in every case.
  if (theMidiDevice != kNoMidiDevice) {
    if (platform::MidiSequencer* sequencer = OpenSequencer()) {
      sequencer->Stop(theMidiDevice);
      sequencer->Close(theMidiDevice);
    }
  }
  theMidiDevice = kNoMidiDevice;
  theMidiFile.reset();
  return true;
}

bool MidiClose() {
  std::lock_guard lock(midiLock);
  MidiStop();
  // The synthesiser goes with the device it renders into.
  fluidSequencer.reset();
  fluidDevice = nullptr;
  return true;
}

bool MidiPlay(platform::HWND notify, const char* file) {
  std::lock_guard lock(midiLock);
  MidiStop();
  std::string why;
  const std::optional<std::vector<uint8_t>> bytes = ReadMidiFile(file, why);
  // A failed read skips the sequencer, so why keeps the read's reason.
  platform::MidiSequencer* sequencer = bytes ? Sequencer(why) : nullptr;
  if (!sequencer) {
    Refuse(file, why);
    return false;
  }
  const platform::MidiOpenResult opened = sequencer->Open(*bytes);
  // An id of 0 means the open failed, and the sequencer's own error text is reported.
  if (opened.id == 0) {
    Refuse(file, opened.error);
    return false;
  }
  theMidiDevice = opened.id;
  // Set before Play, and left set when Play fails, so MidiFile still names the file until the next
  // stop.
  theMidiFile = file;
  if (!sequencer->Play(opened.id, notify, why)) {
    sequencer->Close(opened.id);
    theMidiDevice = kNoMidiDevice;
    Refuse(file, why);
    return false;
  }
  return true;
}

bool MidiReplay(platform::HWND notify, uint32_t completedId) {
  std::lock_guard lock(midiLock);
  if (!theMidiFile || completedId != theMidiDevice) return true;
  // A copy is needed, because MidiPlay's first step, MidiStop, resets theMidiFile, and a pointer
  // into it would then dangle.
  const std::string file = *theMidiFile;
  MidiPlay(notify, file.c_str());
  return true;
}

void MidiVolumeApply(int32_t masterVolume) {
  std::lock_guard lock(midiLock);
  // The master volume is clamped to 0..1000 before it is mapped, on the voices' curve setting, to
  // a device volume.
  midiVolume = *DeviceVolumeOf(std::clamp(masterVolume, 0, 1000), VoiceVolumeLogarithmic());
  if (platform::MidiSequencer* sequencer = OpenSequencer()) sequencer->SetVolume(midiVolume);
}

void SetMidiSequencerForTest(platform::MidiSequencer* sequencer) {
  std::lock_guard lock(midiLock);
  testSequencer = sequencer;
}
