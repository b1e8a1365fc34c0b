#pragma once

// Standard MIDI Files: notes on one track, or chunks as given (the tests build damaged
// files from chunks).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace media_writer {

struct MidiNote {
  uint32_t startMs;
  uint32_t lengthMs;
  uint8_t key = 69;  // A4, 440 Hz
  uint8_t velocity = 100;
  uint8_t program = 0;  // piano
  uint8_t channel = 0;  // 9 is percussion
};

// Format 0 at 480 ticks per quarter and 120 beats per minute (960 ticks a second), each
// note on its channel with its program, the track's end at lengthMs or right after the last note, which
// ever is later.
std::string MidiFileOf(const std::vector<MidiNote>& notes, uint32_t lengthMs = 0);

// A chunk: the four letters, the length big-endian (as given, or the body's), the body.
std::string MidiChunk(std::string_view type, std::string_view body, int64_t length = -1);
// The header chunk's body: format, tracks, division.
std::string MidiHeaderBody(uint16_t format, uint16_t tracks, uint16_t division);

}  // namespace media_writer
