#pragma once

// The sound section of a save's state block: one SoundStateRecord per voice in ascending
// sound id, each followed by the voice's file names joined with TAB. Offsets are
// positions in the whole file image. classSoundManager::StateSave writes the section;
// ReadSoundSection checks it before anything changes, and classSoundManager::StateRestore
// rebuilds the voices from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/record_image.h"

constexpr uint32_t kSoundStateRecordSize = 32;

struct SoundStateRecord {
  uint32_t RecordSize = kSoundStateRecordSize;
  // Where the next record starts: right after this one's names.
  uint32_t Next = 0;
  int32_t SoundId = 0;
  // Playing and not fading towards a stop.
  uint8_t Playing = 0;
  uint8_t Loop = 0;
  uint8_t Streaming = 0;
  uint32_t NamesOffset = 0;
  // With the NUL.
  uint32_t NamesLength = 0;
  // The fade's target while a fade runs.
  int32_t Volume = 0;
  int32_t LoopStart = 0;

  // Writes the record over bytes (kSoundStateRecordSize of them); the reserved byte is 0.
  void StoreInto(uint8_t* bytes) const;
  static SoundStateRecord From(const uint8_t* bytes);
};

struct SoundVoiceState {
  SoundStateRecord record;
  std::string names;
};

// A section that has passed every check: each record and its names inside the image
// and within the reader's budget, each names text with its NUL inside its length, each
// next strictly after its record.
struct SoundSection {
  std::vector<SoundVoiceState> voices;
  // The last record's next; offset itself with no record.
  uint32_t endOffset = 0;
};

// The count records from offset; nothing when any of them is damaged.
std::optional<SoundSection> ReadSoundSection(RecordReader& image, uint32_t offset, uint32_t count);
