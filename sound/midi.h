#pragma once

// MIDI music: one piece at a time, from a file on disk in the game folder (never from
// the archives), looping while the game window replays it on each completion notice.
// MidiPlay and MidiStop run on the game thread, MidiReplay on the UI thread, MidiClose in
// WinMain; one lock around each, so that a stop never frees the name a replay copies.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/media/midi_sequencer.h"
#include "platform/ui/window_handle.h"

// The open piece's id; kNoMidiDevice when none is open.
constexpr uint32_t kNoMidiDevice = 0xFFFFFFFF;
uint32_t MidiDevice();
// The name of the piece being played (kept after a failed play until the next stop).
std::optional<std::string> MidiFile();

// Stops and closes what plays, then opens the file and plays it with the window to be
// told of its end. False, with a line on standard error naming the file and why, when
// the file is missing, outside the game folder, no MIDI or damaged, or nothing can
// sound (no SoundFont, no audio device).
bool MidiPlay(platform::HWND notify, const char* file);
// True, also when nothing plays.
bool MidiStop();
// MidiStop, and the synthesiser is freed: the sound device calls it before it goes.
bool MidiClose();
// The completion notice of the piece with that id: the remembered file plays again,
// but only while that piece is the open one, so that a late notice never restarts a
// stopped piece.
bool MidiReplay(platform::HWND notify, uint32_t completedId);

// The music's volume follows the master volume's, on the voices' curve.
void MidiVolumeApply(int32_t masterVolume);

// Tests: the sequencer in place of the synthesiser on the sound device (null: that one
// again).
void SetMidiSequencerForTest(platform::MidiSequencer* sequencer);
