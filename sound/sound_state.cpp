/*
 * Writes and reads the sound section of a save. SoundFields names each field's byte offset once,
 * and both StoreInto and From walk it, so writing and reading share one layout. StateSave writes a
 * record for each kept voice in list order. ReadSoundSection checks every record before anything
 * changes. StateRestore then empties the manager and builds each saved voice again.
 */
#include "sound/sound_state.h"

#include <mutex>

#include "shell/record_fields.h"
#include "sound/sound.h"
#include "sound/sound_locks.h"
#include "sound/sound_manager.h"

namespace {

template <typename Record, typename Visit>
void SoundFields(Record& r, Visit visit) {
  // Byte 15 is never visited, so it keeps the zero of the buffer it is stored into.
  visit(0, r.RecordSize);
  visit(4, r.Next);
  visit(8, r.SoundId);
  visit(12, r.Playing);
  visit(13, r.Loop);
  visit(14, r.Streaming);
  visit(16, r.NamesOffset);
  visit(20, r.NamesLength);
  visit(24, r.Volume);
  visit(28, r.LoopStart);
}

SoundStateRecord RecordOf(classSound& voice) {
  SoundStateRecord r;
  r.SoundId = voice.id;
  const int32_t status = voice.StatusGet();
  // Only playing-once and looping count; any other status is saved as not playing.
  r.Playing = status == kSoundPlayingOnce || status == kSoundLooping ? 1 : 0;
  r.Loop = voice.loop;
  r.Streaming = voice.streaming;
  r.Volume = voice.volume;
  r.LoopStart = voice.loopStart;
  // A fade is saved as its end: a voice fading out to stop is saved stopped.
  if (voice.fadeStep != 0.0) {
    if (voice.stopAfterFade != 0) r.Playing = 0;
    // A voice fading from 800 to 0 with stopAfterFade set is saved as volume 0 and not playing.
    r.Volume = voice.fadeTarget;
  }
  return r;
}

void WriteVoice(RecordWriter& out, classSound& voice) {
  // The record's room is taken first, so the names follow it and Next can be the position after
  // them; Patch fills the room in afterwards.
  const uint32_t at = out.Zeros(kSoundStateRecordSize);
  SoundStateRecord r = RecordOf(voice);
  const std::string names = voice.SourceNamesGet();
  r.NamesOffset = out.Text(names);
  // Counts the NUL: "a.wav" gives 6.
  r.NamesLength = static_cast<uint32_t>(names.size() + 1);
  r.Next = out.Position();
  uint8_t bytes[kSoundStateRecordSize] = {};
  r.StoreInto(bytes);
  out.Patch(at, bytes, sizeof bytes);
}

void RebuildVoice(classSoundManager& manager, const SoundVoiceState& saved) {
  const SoundStateRecord& r = saved.record;
  // The list was emptied before this, so Obtain makes a new voice.
  classSound* voice = manager.Obtain(r.SoundId);
  voice->SourcesSet(saved.names.c_str());
  voice->StreamSet(r.Streaming, r.LoopStart);
  voice->loop = r.Loop;
  // Set directly, so no fade starts on restore.
  voice->volume = r.Volume;
  voice->VolumeApply();
  // A voice that played once had its moment; only the looping ones go on.
  if (r.Playing == 1 && r.Loop == 1) voice->Play(1);
}

}  // namespace

void SoundStateRecord::StoreInto(uint8_t* bytes) const { SoundFields(*this, FieldStore{bytes}); }

SoundStateRecord SoundStateRecord::From(const uint8_t* bytes) {
  SoundStateRecord r;
  SoundFields(r, FieldLoad{bytes});
  return r;
}

std::optional<SoundSection> ReadSoundSection(RecordReader& image, uint32_t offset, uint32_t count) {
  SoundSection section;
  section.endOffset = offset;
  uint64_t at = offset;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t bytes[kSoundStateRecordSize];
    // Fails when the record lies outside the image.
    if (!image.Record(at, bytes)) return std::nullopt;
    SoundVoiceState voice{SoundStateRecord::From(bytes), {}};
    const SoundStateRecord& r = voice.record;
    // Next must move strictly forward and stay inside the image, so the walk can neither loop nor
    // go back.
    if (r.Next <= at || r.Next > image.Size()) return std::nullopt;
    std::optional<std::string> names = image.Text(r.NamesOffset, r.NamesLength);
    if (!names) return std::nullopt;
    voice.names = std::move(*names);
    at = r.Next;
    section.endOffset = r.Next;
    section.voices.push_back(std::move(voice));
  }
  return section;
}

bool classSoundManager::StateSave(RecordWriter& out, uint32_t& start, uint32_t& count) {
  // Zeroed before anything else, so a manager with no kept voice reports 0 and 0.
  start = 0;
  count = 0;
  std::lock_guard lock(SoundLock);
  for (classSound* voice = voiceHead; voice != nullptr; voice = voice->next) {
    if (voice->deleteWhenStopped != 0) continue;
    if (count == 0) start = out.Position();
    WriteVoice(out, *voice);
    ++count;
  }
  // Write failures are looked at once, after the last record.
  return !out.Failed();
}

bool classSoundManager::StateRestore(const SoundSection& section) {
  {
    // The lock is let go before rebuilding. A looping streamed voice waits for the mixer thread as
    // it starts, and that thread takes SoundLock on every pass.
    std::lock_guard lock(SoundLock);
    while (voiceHead != nullptr) Remove(voiceHead->id);
  }
  for (const SoundVoiceState& voice : section.voices) RebuildVoice(*this, voice);
  return true;
}
