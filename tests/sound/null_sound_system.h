#pragma once

// The sound system on a device without an output for as long as the object lives: the
// mix moves only as its user renders it. No archive is open on either side, so sound
// files come from the game folder.

#include <memory>

#include "platform/media/audio_device.h"
#include "shell/archive.h"
#include "sound/sound_device.h"

namespace quon_test {

class NullSoundSystem {
 public:
  NullSoundSystem() {
    ResetArchivesForTest();
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
  }
  ~NullSoundSystem() {
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
    ResetArchivesForTest();
  }
  NullSoundSystem(const NullSoundSystem&) = delete;
  NullSoundSystem& operator=(const NullSoundSystem&) = delete;
};

}  // namespace quon_test
