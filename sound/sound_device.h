#pragma once

// The audio device the voices play through: opened at start-up, closed at exit. Without
// one (no output could be opened, or after SoundSystemTerm) every voice keeps its flags
// and plays nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/media/audio_device.h"

// Set by SoundSystemInit; before it the manager's Clear does nothing.
extern std::atomic<uint8_t> SoundInitialised;

// The device every voice plays through; null when there is none. It changes only under
// SoundLock.
extern std::atomic<platform::AudioDevice*> theSoundDevice;

// Sets SoundInitialised and opens the device. False when there is no output; the game
// then runs silent.
bool SoundSystemInit();
bool DirectSoundStart();
// Closes the device; the voices' buffers stay theirs until they are freed.
void DirectSoundStop();
// Stops the mixer thread (waiting at most 1000 ms), then closes the device.
void SoundSystemTerm();

// Tests: what DirectSoundStart opens in place of SDL audio; an empty function puts SDL
// audio back.
using SoundDeviceOpener = std::function<std::unique_ptr<platform::AudioDevice>()>;
void SetSoundDeviceOpenerForTest(SoundDeviceOpener opener);
