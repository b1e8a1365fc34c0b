/*
 * Checks how classSoundManager writes its voices into a save image, and how a section read back by
 * ReadSoundSection restores them. Each voice becomes a 32-byte record followed by its
 * tab-separated source names with a NUL. Records go in id order, each pointing to the next by
 * offset. ExpectRecord checks chosen fields of one record. Restores are checked for which voices
 * come back and in what state, and for a streamed start outside SoundLock. Damaged sections must
 * be refused.
 */
#include "sound/sound_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "sound_fixture.h"
#include "support/exact_image.h"

namespace quon_test {
namespace {

// Where the tests' sections start: a save's sound section never starts at 0.
constexpr uint32_t kStart = 50;

// One field of a record to check: its offset within the record, its width in bytes, the expected
// value, and a name for the failure message.
struct Field {
  uint32_t offset;
  uint32_t width;  // 1 or 4
  uint32_t value;
  const char* name;
};

void ExpectRecord(const std::vector<uint8_t>& image, uint32_t at, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    // Four-byte fields are read little-endian. image.at throws for an offset outside the image, so
    // a record running past the end fails the test instead of reading beyond it.
    const uint32_t value = f.width == 1 ? image.at(at + f.offset) : GetLe32(&image.at(at + f.offset));
    EXPECT_EQ(value, f.value) << f.name << " at " << at << "+" << f.offset;
  }
}

class SoundState : public SoundTest {
 protected:
  SoundState() {
    // Two files with tones at different bins, so the restored voices can be told apart by their
    // names.
    WriteFile("tone.wav", WaveFile(kStereo16, TonePcm(kStereo16, BinFrequency(10), 0.25, 44100)));
    WriteFile("once.wav", WaveFile(kStereo16, TonePcm(kStereo16, BinFrequency(20), 0.25, 44100)));
    // The image starts with kStart bytes of 0xEE, so a write before the section's start would
    // show.
    image.assign(kStart, 0xEE);
  }

  // Saves the manager's voices; the section read back.
  SoundSection SaveAndRead(classSoundManager& from) {
    // Passes StateSave's start and count straight to ReadSoundSection over the exact image. A
    // failed read is flagged and gives an empty section.
    RecordWriter out(image);
    uint32_t start = 0, count = 0;
    EXPECT_TRUE(from.StateSave(out, start, count));
    const std::optional<SoundSection> section = ReadSoundSection(ExactImage(image).Reader(), start, count);
    EXPECT_TRUE(section.has_value());
    return section.value_or(SoundSection{});
  }

  std::vector<uint8_t> image;
};

// Voice 7 loops with a fade to 400, voice 4 fades out to be deleted, voice 5 fades out to stop,
// and voice 2 is streamed with names "a\tb" and loop start 7 but never played.
TEST_F(SoundState, RecordsInIdOrderWithTheirNamesAndFadesSavedAsTheirEnds) {
  classSoundD5& looping = VoiceOf(7, "tone.wav");
  looping.volume = 900;
  looping.Play(1);
  looping.VolumeToFade(400, 1000);
  classSoundD5& deleting = VoiceOf(4, "tone.wav");
  deleting.Play(0);
  deleting.FadeOutDelete(500);
  classSoundD5& stopping = VoiceOf(5, "once.wav");
  stopping.Play(0);
  stopping.FadeOutStop(500);
  VoiceOf(2, "a\tb", true, 7);
  // The voice being deleted is still found while its fade runs, yet it is not saved.
  ASSERT_EQ(manager->Find(4), &deleting);

  RecordWriter out(image);
  uint32_t start = 0, count = 0;
  ASSERT_TRUE(manager->StateSave(out, start, count));
  EXPECT_EQ(start, kStart);
  EXPECT_EQ(count, 3u) << "the voice fading out to be deleted is not written";
  // Each record takes 32 bytes plus its names with the NUL: "a\tb" needs 4 and "once.wav" or
  // "tone.wav" need 9. With kStart 50, the records start at 50, 86 and 127 and the section ends at
  // 168.
  constexpr uint32_t second = kStart + 32 + 4, third = second + 32 + 9, end = third + 32 + 9;
  ASSERT_EQ(image.size(), end);
  // The byte just before the section is still 0xEE: the section is appended after what the image
  // held.
  EXPECT_EQ(image[kStart - 1], 0xEE);
  // Voice 2 has the lowest id and comes first. Its volume reads 1000 though the test set none, and
  // its names follow the record directly.
  ExpectRecord(image, kStart,
               {{0, 4, 32, "size"},
                {4, 4, second, "next: the second record"},
                {8, 4, 2, "id"},
                {12, 1, 0, "playing"},
                {13, 1, 0, "loop"},
                {14, 1, 1, "streaming"},
                {15, 1, 0, "reserved"},
                {16, 4, kStart + 32, "names offset"},
                {20, 4, 4, "names length: a, TAB, b and the NUL"},
                {24, 4, 1000, "volume"},
                {28, 4, 7, "loop start"}});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[kStart + 32]), 4), std::string("a\tb", 4));
  // Voice 5, fading out to stop, is saved as not playing, with volume 0, where its fade ends.
  ExpectRecord(image, second,
               {{4, 4, third, "next"},
                {8, 4, 5, "id"},
                {12, 1, 0, "fading out to stop: not playing"},
                {14, 1, 0, "streaming"},
                {16, 4, second + 32, "names offset"},
                {20, 4, 9, "names length"},
                {24, 4, 0, "the fade's target"}});
  // Voice 7 is saved with the fade's target, 400, not the 900 it had, and its next offset is the
  // section's end.
  ExpectRecord(image, third,
               {{4, 4, end, "next: the end of the section"},
                {8, 4, 7, "id"},
                {12, 1, 1, "playing"},
                {13, 1, 1, "loop"},
                {24, 4, 400, "the fade's target"}});
}

TEST_F(SoundState, NoVoiceToWriteIsNoSection) {
  struct Case {
    const char* name;
    bool deletingVoice;
  };
  // Two cases: no voice at all, or only one voice fading out to be deleted. Either way StateSave
  // succeeds, sets start and count to 0 over the 99s, and writes nothing.
  for (const Case& c : {Case{"no voice", false}, Case{"only a voice being deleted", true}}) {
    SCOPED_TRACE(c.name);
    if (c.deletingVoice) VoiceOf(1, "tone.wav").FadeOutDelete(100);
    RecordWriter out(image);
    uint32_t start = 99, count = 99;
    EXPECT_TRUE(manager->StateSave(out, start, count)) << "nothing to write is no failure";
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(image.size(), kStart);
  }
}

TEST_F(SoundState, LoopingVoicesRestartAndOnceVoicesComeBackStopped) {
  classSoundD5& music = VoiceOf(3, "tone.wav");
  music.volume = 600;
  music.Play(1);
  classSoundD5& effect = VoiceOf(8, "once.wav");
  effect.Play(0);
  ASSERT_EQ(effect.StatusGet(), kSoundPlayingOnce);
  const SoundSection section = SaveAndRead(*manager);

  // The manager restored into already has voices 1 and 3, and its voice 3 plays another file, so
  // the restore must replace voices rather than merge with them.
  classSoundManager changed;
  changed.Obtain(1)->SourcesSet("once.wav");
  changed.Obtain(3)->SourcesSet("once.wav");
  changed.Obtain(3)->Play(0);
  ASSERT_TRUE(changed.StateRestore(section));
  EXPECT_EQ(changed.Find(1), nullptr) << "voices not in the save are gone";
  classSound* restoredMusic = changed.Find(3);
  classSound* restoredEffect = changed.Find(8);
  ASSERT_NE(restoredMusic, nullptr);
  ASSERT_NE(restoredEffect, nullptr);
  // The looping voice restarts with its names and volume. The voice that played once comes back
  // stopped with loop 0.
  EXPECT_EQ(restoredMusic->StatusGet(), kSoundLooping);
  EXPECT_EQ(restoredMusic->SourceNamesGet(), "tone.wav");
  EXPECT_EQ(restoredMusic->volume, 600);
  EXPECT_EQ(restoredEffect->StatusGet(), kSoundStopped);
  EXPECT_EQ(restoredEffect->SourceNamesGet(), "once.wav");
  EXPECT_EQ(restoredEffect->loop, 0);
}

// A looping streamed voice waits for the mixer thread as it starts, which it can only do
// when the restore does not hold SoundLock; the clock's sleeps move it on.
TEST_F(SoundState, StreamedVoicesStartOutsideTheLock) {
  // A streamed voice with loop start 2, started looping, so its record says streaming.
  classSoundD5& music = VoiceOf(3, "tone.wav", true, 2);
  StartStream(music, 1);
  const SoundSection section = SaveAndRead(*manager);
  ASSERT_EQ(section.voices.size(), 1u);
  EXPECT_EQ(section.voices[0].record.Streaming, 1);

  platform::ScopedVirtualClock clock(0, 0, true);
  manager->StateRestore(section);
  // No mixer thread runs, so the start waits its whole bound of kStartWaitSteps sleeps of
  // kStartWaitStepMs. The clock reaching that bound shows the wait ran, which happens only when
  // SoundLock is not held.
  EXPECT_EQ(clock.NowMs(), classSoundD5::kStartWaitSteps * classSoundD5::kStartWaitStepMs);
  classSound* restored = manager->Find(3);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->streaming, 1);
  EXPECT_EQ(restored->loopStart, 2);
  EXPECT_EQ(restored->StatusGet(), kSoundLooping);
}

TEST_F(SoundState, AVoiceWhoseFilesAreGoneComesBackSilent) {
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "static");
    WriteFile("gone.wav", WaveFile(kStereo16, TonePcm(kStereo16, BinFrequency(10), 0.25, 44100)));
    classSoundManager saved;
    classSound* voice = saved.Obtain(4);
    voice->SourcesSet("gone.wav");
    voice->StreamSet(streamed ? 1 : 0, 0);
    voice->loop = 1;
    voice->playing = 1;
    // The flags are set directly, so the voice counts as looping without ever playing.
    voice->startPending = 1;
    ASSERT_EQ(voice->StatusGet(), kSoundLooping);
    const SoundSection section = SaveAndRead(saved);
    saved.Clear();
    // The file is deleted between the save and the restore. For both the static and the streamed
    // voice, the voice must come back with its names and mix only zeros.
    ASSERT_TRUE(std::filesystem::remove(dir.path() / "gone.wav"));

    platform::ScopedVirtualClock clock(0, 0, true);
    manager->StateRestore(section);
    ASSERT_NE(manager->Find(4), nullptr);
    EXPECT_EQ(manager->Find(4)->SourceNamesGet(), "gone.wav");
    for (const int16_t sample : Run(4)) ASSERT_EQ(sample, 0);
  }
}

TEST_F(SoundState, DamagedSectionsAreRefusedWithoutReadingOutside) {
  VoiceOf(1, "tone.wav");
  VoiceOf(2, "once.wav");
  RecordWriter out(image);
  uint32_t start = 0, count = 0;
  ASSERT_TRUE(manager->StateSave(out, start, count));
  const std::vector<uint8_t> good = image;
  // The second record's offset, taken from the first record's next field.
  const uint32_t second = GetLe32(&good[start + 4]);
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* name;
    uint32_t offset;  // UINT32_MAX: the count
    uint32_t value;
  };
  // Each case overwrites one 32-bit field of a good image, or replaces the count. Every damaged
  // section must read as nothing.
  const std::vector<Case> cases = {
      {"record size 0", start, 0},
      {"record size 3", start, 3},
      {"record past the image", second, 0x100},
      {"next on itself", start + 4, start},
      {"next back", second + 4, start},
      {"next past the image", second + 4, size + 1},
      {"names past the image", start + 16, 0xFFFFFFF0},
      {"names offset without a length", start + 20, 0},
      {"names without their NUL", start + 20, 8},
      {"names longer than the image", second + 20, 0xFFFFFFFF},
      {"more records than written", UINT32_MAX, 3},
      {"a count no image holds", UINT32_MAX, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged = good;
    uint32_t damagedCount = count;
    if (c.offset == UINT32_MAX) {
      damagedCount = c.value;
    } else {
      PutLe32(damaged.data() + c.offset, c.value);
    }
    EXPECT_FALSE(ReadSoundSection(ExactImage(damaged).Reader(), start, damagedCount).has_value());
  }
  ExpectEveryCutRefused(
      good, [&](RecordReader& image) { return ReadSoundSection(image, start, count).has_value(); });
  const std::optional<SoundSection> read = ReadSoundSection(ExactImage(good).Reader(), start, count);
  ASSERT_TRUE(read.has_value());
  // The section ends where the image ends, and the second record reads back with its own names.
  EXPECT_EQ(read->endOffset, size);
  EXPECT_EQ(read->voices[1].names, "once.wav");
  // With a count of 0, even start 0xFFFFFFFF reads nothing and succeeds.
  EXPECT_TRUE(ReadSoundSection(ExactImage(good).Reader(), 0xFFFFFFFF, 0).has_value())
      << "no record, nothing to read";
}

}  // namespace
}  // namespace quon_test
