#pragma once

// A test seam: a scripted run with QUONGAME_TEST_AUDIO writes what the device mixed
// into that WAV file (44100 Hz, 16-bit stereo) when sound stops, and at every wait the
// number of frames mixed so far as one line of the file named like it with ".marks"
// added. The blocks are kept in memory until then.

#include "platform/media/audio_device.h"

// Null stops capturing. False, with nothing captured, when the files cannot be made.
bool SoundCaptureStart(const char* wavePath);
// The tap the device gets; null while nothing is captured.
platform::AudioTap* SoundCaptureTap();
void SoundCaptureMark();
// Writes the WAV file; the capture then ends.
void SoundCaptureFinish();
