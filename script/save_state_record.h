#pragma once

// The records of a save's state block: the directory at its start (87 little-endian
// u32) and the record that opens each frame section (20 u32), by byte offset. All
// offsets they hold are absolute in the save file; text lengths count the NUL.

#include <cstdint>

// A record of u32 fields read and written by their byte offsets.
template <uint32_t Bytes>
struct WordRecord {
  static constexpr uint32_t kBytes = Bytes;
  uint32_t words[Bytes / 4] = {};

  uint32_t Get(uint32_t field) const { return words[field / 4]; }
  int32_t GetInt(uint32_t field) const { return static_cast<int32_t>(words[field / 4]); }
  void Set(uint32_t field, uint32_t value) { words[field / 4] = value; }
  void SetInt(uint32_t field, int32_t value) { words[field / 4] = static_cast<uint32_t>(value); }
};

constexpr uint32_t kSaveStateRecordSize = 348;

enum SaveStateField : uint32_t {
  kStateRecordSize = 0,
  kStateTextWindowLayer = 8,
  kStateCdTrack = 12,
  kStateCdPlayMode = 16,
  kStateFlagOffset = 20,
  kStateFlagLength = 24,
  kStateSoundOffset = 28,
  kStateSoundCount = 32,
  kStateLayerOffset = 36,
  kStateLayerCount = 40,
  kStateFrameOffset = 44,
  kStateFrameCount = 48,
  kStateSaveEnable = 52,
  kStateLoadEnable = 56,
  kStateSelectTransitionType = 68,
  kStateSelectTransitionSteps = 72,
  kStateParticleNameOffset = 76,
  kStateParticleNameLength = 80,
  kStateParticleArea = 84,  // left, top, right, bottom
  kStateParticleMode = 100,
  kStateEffectLayers = 104,  // 10 layer numbers
  kStateParticleInterval = 144,
  kStateParticleCountdown = 148,
  kStateSelectColors = 152,  // normal, selected
  kStateSelectLook = 160,
  kStateSelectHighlight = 164,  // layer, cell group
  kStateSelectPosition = 172,   // 5 values
  kStateSelectMask = 192,
  kStateMouseSelectMask = 196,
  kStateTimers = 200,  // 16, each as timer - now
  kStateTimedWaitCounter = 264,
  kStateStringDirOffset = 272,
  kStateStringDirLength = 276,
  kStateDrawingFrozen = 288,
  kStateVoiceTextOffset = 292,
  kStateVoiceTextLength = 296,
  kStateKeyWaitIconOn = 300,  // the low byte
  kStateSelectTakenColors = 304,  // taken normal, taken selected
  kStateKeyWaitIconNumber = 312,
  kStateNormalCursorOffset = 316,
  kStateNormalCursorLength = 320,
  kStateSelectCursorOffset = 324,
  kStateSelectCursorLength = 328,
  kStateReservedFlagA = 332,
  kStateReservedFlagB = 336,
  kStateKeyWaitMask = 340,
  kStateNameWindowLayer = 344,
};

using SaveStateRecord = WordRecord<kSaveStateRecordSize>;

constexpr uint32_t kScriptFrameRecordSize = 80;

enum ScriptFrameField : uint32_t {
  kFrameRecordSize = 0,
  kFrameEnd = 4,  // just behind the section: where the next one starts
  kFrameNameOffset = 8,
  kFrameNameLength = 12,
  kFrameCodeOffset = 16,
  kFrameCodeCount = 20,  // words
  kFrameOperandOffset = 24,
  kFrameOperandCount = 28,  // 16 bytes each
  kFrameDataOffset = 32,
  kFrameDataSize = 36,
  kFrameIp = 40,
  kFrameNext = 44,
  kFramePendingTarget = 48,
  kFramePendingFlag = 52,
  kFrameSkipMode = 56,
  kFrameSubMenuEnabled = 60,
  kFrameValueOffset = 64,
  kFrameValueCount = 68,
  kFrameSelectIdFlag = 72,
  kFrameSelectId = 76,
};

using ScriptFrameRecord = WordRecord<kScriptFrameRecordSize>;

// {kind, a, b}: kind 1 integer a; kind 2 text at offset a of length b; kind 0 empty.
constexpr uint32_t kSavedValueRecordSize = 12;

enum SavedValueField : uint32_t {
  kValueKind = 0,
  kValueA = 4,
  kValueB = 8,
};

using SavedValueRecord = WordRecord<kSavedValueRecordSize>;
