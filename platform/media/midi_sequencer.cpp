/*
 * Plays MIDI files through FluidSynth into ring buffers of the audio device. Open checks a file,
 * builds the synth on first use and keeps a player per piece. Play gives the piece a looping
 * 16-bit stereo ring at 44100 Hz and fills it ahead. Step, run every 10 ms by the feeder thread or
 * by the caller, renders each ring up to kAheadFrames past what the mix has consumed. Once the mix
 * has consumed the piece's sound up to its end, Step posts MM_MCINOTIFY to the window given to
 * Play. One lock in State guards the synth, the pieces and the volume.
 */
#include "platform/media/midi_sequencer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/audio_buffer.h"
#include "platform/ui/message_queue.h"

namespace platform {
namespace {

constexpr uint32_t kRate = 44100;
// Two channels of two bytes each.
constexpr uint32_t kFrameBytes = 4;  // 16-bit stereo
// With a lead of 100 ms, for example, this is 4410 frames, and the ring 8820 frames or 35280
// bytes.
constexpr uint32_t kAheadFrames = kRate * FluidMidiSequencer::kAheadMs / 1000;
// Twice the lead, so that the part written ahead never reaches the part still playing.
constexpr uint32_t kRingFrames = 2 * kAheadFrames;
// The most frames rendered at once; the chunk vector holds exactly this much stereo.
constexpr uint32_t kChunkFrames = 1024;
// Loud enough for TimGM6mb without clipping a full arrangement.
constexpr double kSynthGain = 0.6;
constexpr auto kFeedInterval = std::chrono::milliseconds(10);

constexpr char kDefaultSoundFont[] = "/usr/share/sounds/sf2/default-GM.sf2";

// Chunk lengths in a Standard MIDI File are big-endian; those in RIFF are little-endian.
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// A reader that never passes its end; a read past it marks the reader failed.
class TrackReader {
 public:
  explicit TrackReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool failed() const { return failed_; }
  uint8_t Byte() {
    if (AtEnd()) {
      failed_ = true;
      return 0;
    }
    return bytes_[pos_++];
  }
  uint8_t Peek() const { return AtEnd() ? 0 : bytes_[pos_]; }
  // A variable-length quantity of at most four bytes.
  uint32_t Number() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = Byte();
      value = value << 7 | (b & 0x7F);
      if (!(b & 0x80)) return value;
    }
    failed_ = true;
    return 0;
  }
  void Skip(uint32_t count) {
    // Compared against the bytes left, so pos_ + count cannot overflow.
    if (count > bytes_.size() - std::min(pos_, bytes_.size())) {
      failed_ = true;
      pos_ = bytes_.size();
      return;
    }
    pos_ += count;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// The ticks the track's events span; nothing for a damaged track.
std::optional<uint64_t> TrackTicks(std::span<const uint8_t> track) {
  TrackReader reader(track);
  uint64_t ticks = 0;
  uint8_t running = 0;
  while (!reader.AtEnd() && !reader.failed()) {
    // Deltas are summed into 64 bits, so a long track cannot wrap the total.
    ticks += reader.Number();
    uint8_t status = reader.Peek();
    if (status & 0x80) {
      reader.Byte();
    } else if (running != 0) {
      status = running;
    } else {
      return std::nullopt;
    }
    // A meta event: a type byte, then a length and that many bytes. Meta and sysex events leave
    // the running status as it was.
    if (status == 0xFF) {
      reader.Byte();
      reader.Skip(reader.Number());
    } else if (status == 0xF0 || status == 0xF7) {
      reader.Skip(reader.Number());
    } else if (status >= 0xF0) {
      return std::nullopt;
    } else {
      running = status;
      const uint8_t kind = status & 0xF0;
      // Program change and channel pressure carry one data byte; every other channel message
      // carries two.
      reader.Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2);
    }
  }
  if (reader.failed()) return std::nullopt;
  return ticks;
}

// The Standard MIDI File inside a RIFF "RMID" file's "data" chunk; the bytes as they are
// otherwise.
std::span<const uint8_t> Unwrapped(std::span<const uint8_t> bytes) {
  // Anything not starting RIFF....RMID is passed through unchanged for the MThd check.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "RMID", 4) != 0) {
    return bytes;
  }
  size_t pos = 12;
  while (bytes.size() - pos >= 8) {
    const uint32_t length = LittleEndian32(bytes.data() + pos + 4);
    // A chunk that runs past the end stops the walk.
    if (length > bytes.size() - pos - 8) break;
    if (std::memcmp(bytes.data() + pos, "data", 4) == 0) return bytes.subspan(pos + 8, length);
    // The pad byte of an odd length may lie past the end: the walk ends there.
    pos = std::min(bytes.size(), pos + 8 + length + (length & 1));
  }
  // A RIFF RMID file with no whole data chunk gives an empty span, which then fails as not a MIDI
  // file.
  return {};
}

// Guards lastFluidError, which FluidSynth's log callback may set from any thread.
std::mutex logLock;
std::string lastFluidError;

void KeepFluidError(int, const char* message, void*) {
  std::lock_guard lock(logLock);
  lastFluidError = message ? message : "";
}

void QuietFluid() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Panic and error messages are kept for FluidReason; the other levels get no function.
    fluid_set_log_function(FLUID_PANIC, KeepFluidError, nullptr);
    fluid_set_log_function(FLUID_ERR, KeepFluidError, nullptr);
    for (const int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  });
}

// What alone, or "what: message" with the last kept FluidSynth error.
std::string FluidReason(const char* what) {
  std::lock_guard lock(logLock);
  return lastFluidError.empty() ? what : std::string(what) + ": " + lastFluidError;
}

}  // namespace

// An empty string means the file is playable. An error means it is not a MIDI file, it is damaged,
// it has no MTrk chunk, or no track has a tick past 0.
std::string CheckMidiFile(std::span<const uint8_t> file) {
  const std::span<const uint8_t> bytes = Unwrapped(file);
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) return "not a MIDI file";
  const uint32_t headerLength = BigEndian32(bytes.data() + 4);
  // With the usual header length of 6, the first chunk after the header starts at byte 14.
  if (headerLength < 6 || headerLength > bytes.size() - 8) return "damaged header chunk";
  size_t pos = 8 + headerLength;
  uint32_t tracks = 0;
  bool timed = false;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 8) return "damaged chunk at the end";
    const uint32_t length = BigEndian32(bytes.data() + pos + 4);
    if (length > bytes.size() - pos - 8) return "a chunk runs past the end of the file";
    // Chunks other than MTrk are skipped by their length.
    if (std::memcmp(bytes.data() + pos, "MTrk", 4) == 0) {
      const std::optional<uint64_t> ticks = TrackTicks(bytes.subspan(pos + 8, length));
      if (!ticks) return "damaged track";
      ++tracks;
      timed = timed || *ticks > 0;
    }
    pos += 8 + length;
  }
  if (tracks == 0) return "no tracks";
  if (!timed) return "no playing time";
  return {};
}

std::string DefaultSoundFontPath() {
  const char* own = std::getenv("QUONGAME_SOUNDFONT");
  // The environment variable wins only when set and not empty.
  return own && *own ? own : kDefaultSoundFont;
}

struct FluidMidiSequencer::State {
  struct Piece {
    std::vector<uint8_t> bytes;
    fluid_player_t* player = nullptr;
    std::unique_ptr<AudioBuffer> ring;
    HWND notify = nullptr;
    // Ring offsets are written modulo the ring size, so this also tells where the next chunk goes.
    uint64_t written = 0;  // bytes written into the ring
    // The value of written at the first render that found the player at its end.
    std::optional<uint64_t> endBytes;  // where the piece's sound ends, once it has
  };

  AudioDevice& device;
  std::string soundFont;
  std::mutex lock;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  // The synth is built once. A failure is remembered and reported again by every later Open rather
  // than retried.
  bool soundFontTried = false;
  bool soundFontLoaded = false;
  std::map<uint32_t, Piece> pieces;
  uint32_t nextId = 1;
  int32_t volume = DSBVOLUME_MAX;
  // Interleaved stereo, kChunkFrames frames.
  std::vector<int16_t> chunk = std::vector<int16_t>(kChunkFrames * 2);

  std::thread feeder;
  std::condition_variable wake;
  bool stopping = false;

  State(AudioDevice& d, std::string font) : device(d), soundFont(std::move(font)) {}

  // Under the lock.
  bool Synth(std::string& error) {
    if (!soundFontTried) {
      soundFontTried = true;
      QuietFluid();
      settings = new_fluid_settings();
      // The synth runs at the device rate, so the ring needs no resampler in the mixer.
      fluid_settings_setnum(settings, "synth.sample-rate", kRate);
      fluid_settings_setnum(settings, "synth.gain", kSynthGain);
      // The player advances by the samples the synth renders, so the MIDI timing follows Render
      // rather than the wall clock.
      fluid_settings_setstr(settings, "player.timing-source", "sample");
      synth = new_fluid_synth(settings);
      soundFontLoaded = synth && fluid_synth_sfload(synth, soundFont.c_str(), 1) != FLUID_FAILED;
      if (!soundFontLoaded) soundFontError = FluidReason(("no SoundFont at " + soundFont).c_str());
    }
    // The stored reason is copied out on each failing call.
    if (!soundFontLoaded) error = soundFontError;
    return soundFontLoaded;
  }
  std::string soundFontError;

  // A fresh player for the piece's bytes, in place of the one it had.
  bool Load(Piece& piece) {
    // The old player is deleted first. On failure the piece is left with no player.
    if (piece.player) delete_fluid_player(piece.player);
    piece.player = new_fluid_player(synth);
    if (piece.player && fluid_player_add_mem(piece.player, piece.bytes.data(), piece.bytes.size()) == FLUID_OK) {
      return true;
    }
    if (piece.player) delete_fluid_player(piece.player);
    piece.player = nullptr;
    return false;
  }

  Piece* Find(uint32_t id) {
    const auto found = pieces.find(id);
    return found == pieces.end() ? nullptr : &found->second;
  }

  void StopPiece(Piece& piece) {
    if (piece.player) fluid_player_stop(piece.player);
    // Every piece shares one synth; all channels (-1) are silenced only when this piece had a
    // ring, so it was sounding.
    if (synth && piece.ring) fluid_synth_all_sounds_off(synth, -1);
    // Dropping the ring releases its slot in the mixer. Play then starts the piece over rather
    // than resuming it.
    piece.ring.reset();
    piece.notify = nullptr;
  }

  // Fills the piece's ring up to the lead; true when its end has been heard and is to be
  // told.
  bool Feed(Piece& piece) {
    if (!piece.ring) return false;
    const uint64_t consumed = piece.ring->Position().consumed;
    // The end has been heard once the mix has consumed every byte written before it. The ring, the
    // player and the synth's voices are stopped together.
    if (piece.endBytes && consumed >= *piece.endBytes) {
      piece.ring->Stop();
      fluid_player_stop(piece.player);
      fluid_synth_all_sounds_off(synth, -1);
      return true;
    }
    // Consumed 40000 bytes with a lead of 4410 frames: the target is 40000 + 17640 = 57640. With
    // 50000 written, 1910 frames follow, rendered as chunks of 1024 and 886.
    const uint64_t target = consumed + uint64_t{kAheadFrames} * kFrameBytes;
    while (piece.written < target) {
      const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>((target - piece.written) / kFrameBytes, kChunkFrames));
      if (frames == 0) break;
      Render(piece, frames);
      const uint32_t bytes = frames * kFrameBytes;
      // The ring holds twice the lead, so this write never reaches bytes the mix has not yet
      // consumed.
      piece.ring->Write(static_cast<uint32_t>(piece.written % piece.ring->Size()),
                        reinterpret_cast<const uint8_t*>(chunk.data()), bytes);
      piece.written += bytes;
    }
    return false;
  }

  // The piece ends at the tick of its last event (the player itself reports no end
  // while it is driven by our rendering); what is rendered past it is the notes' release,
  // which the notice cuts.
  void Render(Piece& piece, uint32_t frames) {
    // The player loads the file at its first tick: until then it has no length.
    const int total = fluid_player_get_total_ticks(piece.player);
    // Checked before this chunk is rendered, so endBytes marks the first byte rendered after the
    // end.
    const bool ended = fluid_player_get_status(piece.player) == FLUID_PLAYER_DONE ||
                       (total > 0 && fluid_player_get_current_tick(piece.player) >= total);
    if (!piece.endBytes && ended) piece.endBytes = piece.written;
    // Left samples go to the even and right samples to the odd entries of the same vector, which
    // gives interleaved stereo.
    fluid_synth_write_s16(synth, static_cast<int>(frames), chunk.data(), 0, 2, chunk.data(), 1, 2);
  }
};

FluidMidiSequencer::FluidMidiSequencer(AudioDevice& device, std::string soundFont, bool feeder)
    : state_(std::make_unique<State>(device, std::move(soundFont))) {
  // Without the feeder, nothing refills the rings unless the caller calls Step.
  if (!feeder) return;
  state_->feeder = std::thread([this] {
    std::unique_lock lock(state_->lock);
    while (!state_->stopping) {
      // Step takes the lock itself, so it is released around the call.
      lock.unlock();
      Step();
      lock.lock();
      // Wakes every 10 ms, or at once when the destructor sets stopping.
      state_->wake.wait_for(lock, kFeedInterval, [this] { return state_->stopping; });
    }
  });
}

FluidMidiSequencer::~FluidMidiSequencer() {
  {
    std::lock_guard lock(state_->lock);
    // Set under the lock, so the feeder cannot miss it between its check and its wait.
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // The feeder is joined before the players and the synth it uses are deleted.
  if (state_->feeder.joinable()) state_->feeder.join();
  for (auto& [id, piece] : state_->pieces) {
    state_->StopPiece(piece);
    if (piece.player) delete_fluid_player(piece.player);
  }
  if (state_->synth) delete_fluid_synth(state_->synth);
  if (state_->settings) delete_fluid_settings(state_->settings);
}

MidiOpenResult FluidMidiSequencer::Open(std::span<const uint8_t> bytes) {
  MidiOpenResult result;
  // The file is checked before the lock, so a bad file never builds the synth.
  result.error = CheckMidiFile(bytes);
  if (!result.error.empty()) return result;
  std::lock_guard lock(state_->lock);
  if (!state_->Synth(result.error)) return result;
  State::Piece piece;
  // The piece keeps its own copy of the bytes, which Load hands to each new player.
  piece.bytes.assign(bytes.begin(), bytes.end());
  if (!state_->Load(piece)) {
    result.error = FluidReason("the synthesiser refused the file");
    return result;
  }
  // Ids start at 1 and are never reused.
  result.id = state_->nextId++;
  state_->pieces.emplace(result.id, std::move(piece));
  return result;
}

bool FluidMidiSequencer::Play(uint32_t id, HWND notify, std::string& error) {
  std::lock_guard lock(state_->lock);
  State::Piece* piece = state_->Find(id);
  if (!piece) {
    error = "no such piece";
    return false;
  }
  constexpr PcmFormat kFormat{WAVE_FORMAT_PCM, 2, kRate, kRate * kFrameBytes, kFrameBytes, 16};
  // Each Play makes a new ring; assigning it destroys any ring the piece had.
  piece->ring = state_->device.CreateBuffer(kFormat, kRingFrames * kFrameBytes);
  if (!piece->ring) {
    error = "the audio device gave no buffer";
    return false;
  }
  // Resets the synth shared by all pieces before this piece starts.
  fluid_synth_system_reset(state_->synth);
  // A new player starts at the beginning for sure; an ended one keeps its last tick
  // until it has ticked again.
  if (!state_->Load(*piece) || fluid_player_play(piece->player) != FLUID_OK) {
    piece->ring.reset();
    error = FluidReason("the synthesiser would not play");
    return false;
  }
  piece->notify = notify;
  piece->written = 0;
  piece->endBytes.reset();
  piece->ring->SetVolume(state_->volume);
  // The ring is filled to the lead before it starts, so the mix begins with sound.
  state_->Feed(*piece);
  // The ring loops because Feed keeps refilling it behind the play position.
  piece->ring->Play(true);
  return true;
}

bool FluidMidiSequencer::Stop(uint32_t id) {
  std::lock_guard lock(state_->lock);
  State::Piece* piece = state_->Find(id);
  if (!piece) return false;
  state_->StopPiece(*piece);
  return true;
}

bool FluidMidiSequencer::Close(uint32_t id) {
  std::lock_guard lock(state_->lock);
  State::Piece* piece = state_->Find(id);
  if (!piece) return false;
  state_->StopPiece(*piece);
  // The player is deleted before the erase, while piece still points into the map.
  if (piece->player) delete_fluid_player(piece->player);
  state_->pieces.erase(id);
  if (state_->synth) fluid_synth_system_reset(state_->synth);
  return true;
}

void FluidMidiSequencer::SetVolume(int32_t volume) {
  std::lock_guard lock(state_->lock);
  // Out-of-range values are clamped here, not refused. The stored volume also applies to rings
  // made by later Play calls.
  state_->volume = std::clamp(volume, DSBVOLUME_MIN, DSBVOLUME_MAX);
  for (auto& [id, piece] : state_->pieces) {
    if (piece.ring) piece.ring->SetVolume(state_->volume);
  }
}

void FluidMidiSequencer::Step() {
  std::vector<std::pair<HWND, uint32_t>> ended;
  {
    std::lock_guard lock(state_->lock);
    for (auto& [id, piece] : state_->pieces) {
      // Each piece's ring is dropped once its end is found, so Feed returns false for it
      // afterwards and each end is told once.
      if (!state_->Feed(piece)) continue;
      ended.emplace_back(piece.notify, id);
      piece.ring.reset();
      piece.notify = nullptr;
    }
  }
  // Notices are posted after the lock is released. A piece played with no window gets none; lParam
  // carries the piece id.
  for (const auto& [window, id] : ended) {
    if (window) PostMessage(window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, static_cast<LPARAM>(id));
  }
}

}  // namespace platform
