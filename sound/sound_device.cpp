/*
 * Owns the one audio output and publishes it to the voices through theSoundDevice.
 * DirectSoundStart opens it at most once, or opens what a test opener returns, and attaches the
 * capture tap. Shutdown halts the mixer thread, closes MIDI and the device under SoundLock, and
 * then writes the capture.
 */
#include "sound/sound_device.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "sound/midi.h"
#include "sound/sound_capture.h"
#include "sound/sound_locks.h"
#include "sound/sound_thread.h"

std::atomic<uint8_t> SoundInitialised{0};
std::atomic<platform::AudioDevice*> theSoundDevice{nullptr};

namespace {

constexpr uint32_t kThreadStopWaitMs = 1000;

std::unique_ptr<platform::AudioDevice> openDevice;
SoundDeviceOpener openerForTest;

std::unique_ptr<platform::AudioDevice> OpenDevice() {
  if (openerForTest) return openerForTest();
  std::string error;
  std::unique_ptr<platform::AudioDevice> device = platform::OpenSdlAudioDevice(error);
  if (!device) std::fprintf(stderr, "audio output: %s\n", error.c_str());
  return device;
}

}  // namespace

bool SoundSystemInit() {
  SoundInitialised = 1;
  return DirectSoundStart();
}

bool DirectSoundStart() {
  std::lock_guard lock(SoundLock);
  if (openDevice) return true;
  openDevice = OpenDevice();
  if (!openDevice) return false;
  // A null tap, when nothing is being captured, leaves the device without a tap.
  openDevice->SetTap(SoundCaptureTap());
  theSoundDevice = openDevice.get();
  return true;
}

void DirectSoundStop() {
  std::lock_guard lock(SoundLock);
  // The synthesiser renders into the device and goes with it.
  MidiClose();
  // The published pointer is cleared before the device is destroyed, both under SoundLock, so no
  // voice reaches a freed device through it.
  theSoundDevice = nullptr;
  // The output's callback has ended once the device is gone.
  openDevice.reset();
}

void SoundSystemTerm() {
  theSoundThread.Halt(kThreadStopWaitMs);
  DirectSoundStop();
  // This comes last: once the device has gone, no more blocks can arrive while Finish writes them
  // out.
  SoundCaptureFinish();
}

void SetSoundDeviceOpenerForTest(SoundDeviceOpener opener) { openerForTest = std::move(opener); }
