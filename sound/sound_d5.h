#pragma once

// The device side of a voice: its buffer on the audio device, static or a ring of four
// chunks that the mixer thread refills one chunk per step while the playlist is decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/audio_buffer.h"
#include "platform/media/audio_device.h"
#include "sound/sound.h"

// A voice's playlist read, and for a static voice decoded into its buffer, away from the
// voice and outside SoundLock: reading the files and decoding a whole Ogg may take far
// longer than a mix block, and the mixer thread's fades and refills and the input areas'
// sounds wait for the lock meanwhile.
struct PreparedPlaylist {
  // The voice's playlist serial when the names were taken.
  uint64_t serial = 0;
  std::vector<std::string> names;
  // Set for a static voice on a device: its buffer is made too.
  std::optional<platform::AudioBufferMaker> bufferMaker;
  std::vector<std::unique_ptr<classSoundSource>> sources;
  std::unique_ptr<platform::AudioBuffer> buffer;

  // Without SoundLock: loads and opens the sources and makes the buffer.
  void Read();
};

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

  // Reads a playlist none of whose files has been read yet outside SoundLock: under the
  // lock it takes the names from the voice voiceOf gives, and it installs what it read
  // into the voice voiceOf gives then, unless that voice's playlist is another by then.
  // voiceOf may give null (a voice removed meanwhile). All under the lock when the caller
  // holds it.
  static void PlaylistPrepare(const std::function<classSoundD5*()>& voiceOf);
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
  // Under SoundLock: nothing for a playlist that is empty or has been read from.
  std::optional<PreparedPlaylist> PlaylistToPrepare();
  void PlaylistInstall(PreparedPlaylist& prepared);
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
  // New at every Release, never the same for two playlists, so that a playlist prepared
  // outside SoundLock goes only into the one it was read for.
  uint64_t playlistSerial_ = 0;
};
