#pragma once

// Sound on the device without an output: each test pulls the mix itself, a block at a
// time, and steps the manager itself, so that the mixer thread's work and the output's
// run in lockstep. Sound files go into a fresh game folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/audio_device.h"
#include "shell/archive.h"
#include "sound/sound.h"
#include "sound/sound_d5.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"
#include "sound/volume_curve.h"
#include "sound_files.h"
#include "support/temp_dir.h"

namespace quon_test {

constexpr uint32_t kBlock = platform::AudioDevice::kBlockFrames;

class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    ResetArchivesForTest();
    SetSoundDeviceOpenerForTest([] { return std::make_unique<platform::NullAudioDevice>(); });
    SoundSystemInit();
  }
  ~SoundTest() override {
    manager.reset();
    SoundSystemTerm();
    SetSoundDeviceOpenerForTest({});
    SetVoiceVolumeLogarithmic(false);
    theMasterVolume = {};
    ResetArchivesForTest();
  }

  // The next blocks of the mix, interleaved stereo.
  std::vector<int16_t> Render(size_t blocks) {
    std::vector<int16_t> out(blocks * kBlock * 2);
    for (size_t i = 0; i < blocks; ++i) theSoundDevice.load()->Render(out.data() + i * kBlock * 2, kBlock);
    return out;
  }
  // One step of the mixer thread, then one block of the output, blocks times.
  std::vector<int16_t> Run(size_t blocks) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < blocks; ++i) {
      manager->Tick(16);
      const std::vector<int16_t> block = Render(1);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }

  // A voice of the manager with the playlist.
  classSoundD5& VoiceOf(int32_t id, const std::string& names, bool streamed = false, int32_t loopStart = 0) {
    classSound* voice = manager->Obtain(id);
    voice->SourcesSet(names.c_str());
    voice->StreamSet(streamed ? 1 : 0, loopStart);
    return static_cast<classSoundD5&>(*voice);
  }
  // Starts a streamed voice as the mixer thread would let it: the three chunks it
  // waits for are written before the ring plays a byte.
  void StartStream(classSound& voice, uint8_t loop) {
    {
      // Held, so that the start does not wait for a mixer thread that is not there.
      std::lock_guard lock(SoundLock);
      voice.Play(loop);
    }
    for (int i = 0; i < classSoundD5::kStartChunks; ++i) manager->Tick(16);
  }

  void WriteFile(const std::string& name, std::string_view bytes) { dir.Write(name, bytes); }

  TempDir dir;
  std::unique_ptr<classSoundManager> manager = std::make_unique<classSoundManager>();
};

}  // namespace quon_test
