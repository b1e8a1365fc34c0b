#include "sound/sound_d5.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <span>
#include <utility>

#include "platform/core/clock.h"
#include "platform/media/audio_device.h"
#include "shell/system_data.h"
#include "sound/sound_device.h"
#include "sound/sound_locks.h"
#include "sound/volume_curve.h"

namespace {

bool DeviceExists() { return theSoundDevice.load() != nullptr; }

std::atomic<uint64_t> lastPlaylistSerial{0};

// The mixer copies each write under the device's lock, which the output's mix takes too.
constexpr uint32_t kWritePieceBytes = 65536;

// The playlist decoded into one buffer in the first source's format. Null when the first
// source has no format, nothing decodes, or the whole would not fit a buffer.
std::unique_ptr<platform::AudioBuffer> WholeBufferOf(const std::vector<std::unique_ptr<classSoundSource>>& sources,
                                                     const platform::AudioBufferMaker& maker) {
  const platform::PcmFormat* format = nullptr;
  if (sources.empty() || !sources[0]->FormatGet(&format)) return nullptr;
  std::vector<std::span<const uint8_t>> pieces;
  uint32_t total = 0;
  for (const std::unique_ptr<classSoundSource>& source : sources) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!source->DecodeAll(&data, &size)) continue;
    // No buffer holds more; none is made larger than one could.
    if (size > platform::DSBSIZE_MAX - total) return nullptr;
    pieces.emplace_back(data, size);
    total += size;
  }
  if (total == 0) return nullptr;
  std::unique_ptr<platform::AudioBuffer> buffer = maker.Create(*format, total);
  if (!buffer) return nullptr;
  uint32_t offset = 0;
  for (const std::span<const uint8_t> piece : pieces) {
    for (size_t at = 0; at < piece.size(); at += kWritePieceBytes) {
      const auto count = static_cast<uint32_t>(std::min<size_t>(kWritePieceBytes, piece.size() - at));
      buffer->Write(offset, piece.data() + at, count);
      offset += count;
    }
  }
  return buffer;
}

// Sleeps ms in steps, so that a quit, a load, a return to the title or the program's
// closing ends the sleep early.
void SleepUnlessLeaving(uint32_t ms) {
  constexpr uint32_t kSleepStepMs = 100;
  for (uint32_t slept = 0; slept < ms && !theSystemData.RequestPending(); slept += kSleepStepMs) {
    platform::Sleep(std::min(kSleepStepMs, ms - slept));
  }
}

}  // namespace

void PreparedPlaylist::Read() {
  for (const std::string& name : names) {
    sources.push_back(std::make_unique<classSoundSource>(name.c_str()));
    sources.back()->FormatGet(nullptr);
  }
  if (bufferMaker) buffer = WholeBufferOf(sources, *bufferMaker);
}

classSoundD5::classSoundD5() { Release(); }

classSoundD5::~classSoundD5() { classSoundD5::Release(); }

bool classSoundD5::Release() {
  std::lock_guard lock(SoundLock);
  // The buffers are the voice's own, so they go even after the device has gone.
  buffer.reset();
  previousBuffer.reset();
  Stop();
  sources.clear();
  std::vector<uint8_t>().swap(chunk);
  chunkPending = 0;
  deleteWhenStopped = 0;
  fadeTarget = 0;
  loop = 0;
  streaming = 0;
  loopStart = 0;
  sourceIndex = 0;
  silentChunks = 0;
  queuedBytes = 0;
  lastWriteCursor = 0;
  lastPlayCursor = 0;
  writeWrapBase = 0;
  playWrapBase = 0;
  writtenChunks = 0;
  startPending = 0;
  deviceVolume = platform::DSBVOLUME_MIN;
  playlistSerial_ = ++lastPlaylistSerial;
  ResetStream();
  return true;
}

bool classSoundD5::Load(const char* names) {
  SourcesSet(names);
  if (!DeviceExists()) return false;
  return StaticBufferBuild();
}

bool classSoundD5::Play(uint8_t loopArg) {
  PlaylistPrepare([this] { return this; });
  {
    std::lock_guard lock(SoundLock);
    loop = loopArg;
    // What the preparation left unread (the playlist changed meanwhile) is read here, so
    // that the mixer thread never reads a file.
    for (const std::unique_ptr<classSoundSource>& source : sources) source->FormatGet(nullptr);
    if (!DeviceExists()) return true;
    sourceIndex = 0;
    startPending = 1;
    playing = 1;
    if (streaming == 0) return StaticPlay();
  }
  return StreamStart();
}

bool classSoundD5::StreamSet(uint8_t enable, int32_t newLoopStart) {
  std::lock_guard lock(SoundLock);
  if (StatusGet() != kSoundStopped) return true;
  streaming = enable;
  loopStart = std::max(newLoopStart, 0);
  return true;
}

bool classSoundD5::DeviceCheck() { return DeviceExists(); }

bool classSoundD5::Stop() {
  std::lock_guard lock(SoundLock);
  fadeStep = 0.0;
  playing = 0;
  stopAfterFade = 0;
  deleteWhenStopped = 0;
  if (!DeviceExists()) return false;
  if (buffer) {
    buffer->SetVolume(platform::DSBVOLUME_MIN);
    buffer->Stop();
  }
  return true;
}

bool classSoundD5::StopToFade(int32_t ms) {
  if (ms <= 0) return Stop();
  bool device = false;
  bool fading = false;
  {
    std::lock_guard lock(SoundLock);
    device = DeviceExists();
    fading = device && buffer;
    if (fading) FadeOutStop(ms);
  }
  if (fading) SleepUnlessLeaving(static_cast<uint32_t>(ms));
  std::lock_guard lock(SoundLock);
  playing = 0;
  return device;
}

bool classSoundD5::Pause() {
  std::lock_guard lock(SoundLock);
  const bool device = DeviceExists();
  if (device && buffer && playing == 1) buffer->Stop();
  playing = 0;
  return device;
}

int32_t classSoundD5::StatusGet() {
  std::lock_guard lock(SoundLock);
  const int32_t playingStatus = loop != 0 ? kSoundLooping : kSoundPlayingOnce;
  if (!DeviceExists()) return loop != 0 && playing != 0 ? kSoundLooping : kSoundStopped;
  if (playing == 0) return kSoundStopped;
  if (startPending != 0) return playingStatus;
  if (!buffer || (buffer->Status() & (platform::DSBSTATUS_PLAYING | platform::DSBSTATUS_LOOPING)) == 0) {
    return kSoundStopped;
  }
  return playingStatus;
}

void classSoundD5::VolumeApply() {
  std::lock_guard lock(SoundLock);
  if (!DeviceExists() || !buffer) return;
  deviceVolume = buffer->GetVolume();
  std::optional<int32_t> target = platform::DSBVOLUME_MIN;
  if (playing != 0) target = DeviceVolumeOf(EffectiveVolume(volume), VoiceVolumeLogarithmic());
  // A volume above 1000 or below 0 has no device volume: the buffer keeps the one it has.
  if (!target || *target == deviceVolume) return;
  buffer->SetVolume(*target);
  deviceVolume = *target;
}

void classSoundD5::PlaylistPrepare(const std::function<classSoundD5*()>& voiceOf) {
  std::optional<PreparedPlaylist> prepared;
  {
    std::lock_guard lock(SoundLock);
    classSoundD5* voice = voiceOf();
    if (voice != nullptr) prepared = voice->PlaylistToPrepare();
  }
  if (!prepared) return;
  prepared->Read();
  std::lock_guard lock(SoundLock);
  if (classSoundD5* voice = voiceOf()) voice->PlaylistInstall(*prepared);
}

std::optional<PreparedPlaylist> classSoundD5::PlaylistToPrepare() {
  const auto loaded = [](const std::unique_ptr<classSoundSource>& source) { return source->Loaded(); };
  if (sources.empty() || std::any_of(sources.begin(), sources.end(), loaded)) return std::nullopt;
  PreparedPlaylist prepared;
  prepared.serial = playlistSerial_;
  for (const std::unique_ptr<classSoundSource>& source : sources) prepared.names.push_back(source->name);
  platform::AudioDevice* device = theSoundDevice.load();
  if (device != nullptr && streaming == 0 && !buffer) prepared.bufferMaker = device->BufferMaker();
  return prepared;
}

void classSoundD5::PlaylistInstall(PreparedPlaylist& prepared) {
  if (prepared.serial != playlistSerial_) return;
  // A source another thread has read meanwhile stays: it may have been read from.
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!sources[i]->Loaded()) sources[i] = std::move(prepared.sources[i]);
  }
  if (streaming == 0 && !buffer && DeviceExists()) buffer = std::move(prepared.buffer);
}

bool classSoundD5::StaticBufferBuild() {
  std::lock_guard lock(SoundLock);
  platform::AudioDevice* device = theSoundDevice.load();
  if (device == nullptr || buffer) return false;
  buffer = WholeBufferOf(sources, device->BufferMaker());
  return buffer != nullptr;
}

bool classSoundD5::StaticPlay() {
  if (!DeviceExists()) return false;
  std::lock_guard lock(SoundLock);
  if (!buffer) StaticBufferBuild();
  if (!buffer) return true;
  buffer->SetVolume(platform::DSBVOLUME_MIN);
  buffer->Play(loop == 1);
  VolumeApply();
  return true;
}

bool classSoundD5::StreamStart() {
  // A caller holding the lock (a hover sound on the UI thread) would keep the mixer
  // thread from filling the ring for as long as it waited.
  const bool mayWait = !SoundLock.HeldByThisThread();
  {
    std::lock_guard lock(SoundLock);
    if (!DeviceExists()) return false;
    const uint8_t wasPlaying = playing;
    const uint8_t wasLooping = loop;
    Stop();
    playing = wasPlaying;
    loop = wasLooping;
    if (buffer) previousBuffer = std::move(buffer);
    const platform::PcmFormat* format = nullptr;
    if (!sources.empty() && sources[0]->FormatGet(&format)) {
      queuedBytes = 0;
      lastWriteCursor = 0;
      lastPlayCursor = 0;
      writeWrapBase = 0;
      playWrapBase = 0;
      ResetStream();
      buffer = theSoundDevice.load()->CreateBuffer(*format, kRingBytes);
    }
    if (!buffer) return true;
  }
  const auto chunksWritten = [this] {
    std::lock_guard lock(SoundLock);
    return writtenChunks;
  };
  for (uint32_t step = 0; mayWait && step < kStartWaitSteps && chunksWritten() < kStartChunks; ++step) {
    platform::Sleep(kStartWaitStepMs);
  }
  std::lock_guard lock(SoundLock);
  // Stopped meanwhile, or its stream already played out.
  if (!buffer || playing == 0) return true;
  // The volume before the start: the output mixes without SoundLock, and a ring made at
  // full volume would sound so until the volume came.
  VolumeApply();
  // The ring always loops; the end of the playlist is found by the streaming step.
  buffer->Play(true);
  return true;
}

bool classSoundD5::BufferWrite(uint32_t offset, const uint8_t* bytes, uint32_t count) {
  return buffer && buffer->Write(offset, bytes, count);
}

classSoundSource* classSoundD5::CurrentSource() {
  if (sources.empty()) return nullptr;
  const bool inRange = sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < sources.size();
  return sources[inRange ? sourceIndex : 0].get();
}

void classSoundD5::ResetStream() {
  chunkBytes_ = 0;
  chunkEndsStream_ = false;
  streamEnded_ = false;
  streamEndsAt_.reset();
}

void classSoundD5::EndStreamIn(uint32_t filled) {
  std::fill(chunk.begin() + filled, chunk.end(), buffer ? platform::SilenceByteOf(buffer->Format()) : 0);
  if (filled == 0) ++silentChunks;
  chunkBytes_ = filled;
  chunkEndsStream_ = true;
  streamEnded_ = true;
}

void classSoundD5::FillChunk() {
  chunk.resize(kChunkBytes);
  chunkPending = 1;
  chunkBytes_ = kChunkBytes;
  chunkEndsStream_ = false;
  if (streamEnded_) {
    EndStreamIn(0);
    return;
  }
  uint32_t filled = 0;
  // Sources in a row that gave nothing: a loop over sources that give no byte would
  // spin here for ever, so one pass over the playlist without a byte ends the stream.
  size_t emptySources = 0;
  classSoundSource* source = CurrentSource();
  while (filled < kChunkBytes) {
    const int32_t n = source != nullptr ? source->Read(chunk.data() + filled, kChunkBytes - filled) : 0;
    if (n > 0) {
      filled += static_cast<uint32_t>(n);
      emptySources = 0;
      continue;
    }
    const bool lastSource = static_cast<size_t>(sourceIndex) + 1 >= sources.size();
    if ((lastSource && loop != 1) || ++emptySources > sources.size()) {
      EndStreamIn(filled);
      return;
    }
    sourceIndex = lastSource ? loopStart : sourceIndex + 1;
    source = CurrentSource();
    source->Rewind();
  }
}

void classSoundD5::WritePendingChunk(const platform::AudioCursors& cursors) {
  const uint32_t played = playWrapBase + cursors.play;
  const uint32_t written = writeWrapBase + cursors.write;
  uint32_t queued = queuedBytes;
  uint32_t end = queued + kChunkBytes;
  const bool fresh = played == 0 && written == 0 && queued == 0;
  // Writing never falls behind the device's write cursor.
  if (written > queued) {
    queuedBytes = written;
    queued = written;
    end = written + kChunkBytes;
  }
  // The chunk fits without reaching the bytes still to play: at most four chunks ahead.
  if ((end < played + kRingBytes || fresh) && BufferWrite(queued % kRingBytes, chunk.data(), kChunkBytes)) {
    if (chunkEndsStream_ && !streamEndsAt_) {
      streamEndsAt_ = cursors.consumed + (queued >= played ? queued - played : 0) + chunkBytes_;
    }
    queuedBytes += kChunkBytes;
    ++writtenChunks;
    chunkPending = 0;
  }
  if (playWrapBase > kRingBytes && writeWrapBase > kRingBytes && queued > kRingBytes && end > kRingBytes) {
    playWrapBase -= kRingBytes;
    writeWrapBase -= kRingBytes;
    queuedBytes -= kRingBytes;
  }
}

void classSoundD5::StopWhenPlayedOut(const platform::AudioCursors& cursors) {
  if (streamEndsAt_ && playing != 0 && cursors.consumed >= *streamEndsAt_) Stop();
}

bool classSoundD5::StreamUpdate() {
  std::lock_guard lock(SoundLock);
  if (!buffer || streaming == 0) return false;
  if (chunk.empty() || chunkPending == 0) FillChunk();
  const platform::AudioCursors cursors = buffer->Position();
  if (cursors.play < lastPlayCursor) playWrapBase += kRingBytes;
  if (cursors.write < lastWriteCursor) writeWrapBase += kRingBytes;
  lastPlayCursor = cursors.play;
  lastWriteCursor = cursors.write;
  if (!chunk.empty() && chunkPending != 0) WritePendingChunk(cursors);
  StopWhenPlayedOut(cursors);
  return true;
}
