#pragma once

// The device side of a voice: its buffer on the audio device, static or a ring of four
// chunks that the mixer thread refills one chunk per step while the playlist is decoded.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/media/audio_buffer.h"
#include "sound/sound.h"

class classSoundD5 final : public classSound {
 public:
  static constexpr uint32_t kChunkBytes = 160000;
  static constexpr uint32_t kRingBytes = 4 * kChunkBytes;
  // The chunks a stream start waits for, and how long.
  static constexpr int32_t kStartChunks = 3;
  static constexpr uint32_t kStartWaitSteps = 100;
  static constexpr uint32_t kStartWaitStepMs = 16;

  classSoundD5();
  ~classSoundD5() override;

  bool Release() override;
  bool Load(const char* names) override;
  bool Play(uint8_t loopArg) override;
  bool StreamSet(uint8_t enable, int32_t newLoopStart) override;
  bool DeviceCheck() override;
  bool Stop() override;
  bool StopToFade(int32_t ms) override;
  bool Pause() override;
  int32_t StatusGet() override;
  bool StreamUpdate() override;
  void VolumeApply() override;

  // Decodes the whole playlist into one buffer in source 0's format; false when the
  // buffer exists already or none could be made.
  bool StaticBufferBuild();
  bool StaticPlay();
  // Makes a new ring and, unless the caller holds SoundLock, waits for the mixer thread
  // to write kStartChunks chunks before the ring plays.
  bool StreamStart();
  // False without a buffer.
  bool BufferWrite(uint32_t offset, const uint8_t* bytes, uint32_t count);

  std::unique_ptr<platform::AudioBuffer> buffer;
  // The ring that the last stream start replaced.
  std::unique_ptr<platform::AudioBuffer> previousBuffer;
  // The unwrapped stream position up to which chunks have been written.
  uint32_t queuedBytes = 0;
  uint32_t lastWriteCursor = 0;
  uint32_t lastPlayCursor = 0;
  uint32_t writeWrapBase = 0;
  uint32_t playWrapBase = 0;
  int32_t sourceIndex = 0;
  // All-silent chunks made after the end of the playlist.
  int32_t silentChunks = 0;
  // Chunks written into a ring since the voice was released.
  int32_t writtenChunks = 0;
  int32_t deviceVolume = -10000;

 private:
  classSoundSource* CurrentSource();
  void FillChunk();
  // Ends the playlist in the chunk, which holds filled bytes of it.
  void EndStreamIn(uint32_t filled);
  void WritePendingChunk(const platform::AudioCursors& cursors);
  // A stream that has ended stops once the ring has played its last byte.
  void StopWhenPlayedOut(const platform::AudioCursors& cursors);
  void ResetStream();

  // Bytes of the playlist in the pending chunk, and whether the playlist ends in it.
  uint32_t chunkBytes_ = 0;
  bool chunkEndsStream_ = false;
  // The playlist has ended: every further chunk is silent.
  bool streamEnded_ = false;
  // The consumed count of the ring at which the last byte of the playlist has played.
  std::optional<uint64_t> streamEndsAt_;
};
