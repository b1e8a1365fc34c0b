/*
 * Builds Standard MIDI Files in memory. Each note becomes a program change, a note-on and a
 * note-off at tick times. These are sorted in a multimap and written with variable-length delta
 * times into one track after a tempo event, then wrapped in header and track chunks.
 */
#include "demo/generator/midi_writer.h"

#include <algorithm>
#include <map>

namespace media_writer {
namespace {

constexpr uint32_t kTicksPerSecond = 960;

// Variable-length quantity: seven bits a byte, most significant first, with the high bit set on
// all but the last byte, so 200 gives 0x81 0x48.
std::string Number(uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

std::string Big(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

// A negative length writes the body's size; any other length is written as given, even when it
// differs from the body.
std::string MidiChunk(std::string_view type, std::string_view body, int64_t length) {
  return std::string(type) + Big(static_cast<uint32_t>(length < 0 ? body.size() : length), 4) + std::string(body);
}

std::string MidiHeaderBody(uint16_t format, uint16_t tracks, uint16_t division) {
  return Big(format, 2) + Big(tracks, 2) + Big(division, 2);
}

std::string MidiFileOf(const std::vector<MidiNote>& notes, uint32_t lengthMs) {
  // Events by tick; offs before ons at the same tick.
  std::multimap<std::pair<uint32_t, int>, std::string> events;
  for (const MidiNote& note : notes) {
    // Milliseconds to ticks at 960 a second: a note at 500 ms starts at tick 480.
    const uint32_t on = note.startMs * kTicksPerSecond / 1000;
    const uint32_t off = (note.startMs + note.lengthMs) * kTicksPerSecond / 1000;
    const auto channel = static_cast<char>(note.channel & 0x0F);
    events.insert({{on, 1}, std::string{static_cast<char>('\xC0' | channel), static_cast<char>(note.program)}});
    events.insert({{on, 2}, std::string{static_cast<char>('\x90' | channel), static_cast<char>(note.key),
                                        static_cast<char>(note.velocity)}});
    events.insert({{off, 0}, std::string{static_cast<char>('\x80' | channel), static_cast<char>(note.key), '\0'}});
  }
  std::string track = std::string("\0\xFF\x51\x03\x07\xA1\x20", 7);  // 500000 us a quarter
  uint32_t now = 0;
  for (const auto& [at, event] : events) {
    // Each delta is taken from the previous event's tick; the multimap's ordering keeps it from
    // going below zero.
    track += Number(at.first - now) + event;
    now = at.first;
  }
  const uint32_t end = std::max(now, lengthMs * kTicksPerSecond / 1000);
  track += Number(end - now) + std::string("\xFF\x2F\0", 3);
  return MidiChunk("MThd", MidiHeaderBody(0, 1, 480)) + MidiChunk("MTrk", track);
}

}  // namespace media_writer
