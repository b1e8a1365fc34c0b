/*
 * Checks sound sources against files the tests build byte by byte. A table of RIFF/WAVE images
 * drives SoundWaveParse: each row must yield either the format and PCM, or a default format and
 * empty PCM. classSoundSource is driven through FormatGet, Read, Rewind, DecodeAll, FileLoad and
 * NameSet on files written to the fixture's directory. The Ogg memory stream's seek, tell and read
 * functions are checked on a ten-byte buffer, and classSoundD5 playlists are split at tabs and
 * joined again.
 */
#include "sound/sound_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/archive.h"
#include "sound/ogg_decoder.h"
#include "sound/sound.h"
#include "sound/wave_parse.h"
#include "sound_fixture.h"
#include "support/archive_builder.h"

namespace quon_test {
namespace {

using platform::PcmFormat;

// Gives the four bytes of the value, least significant first, as RIFF stores sizes: 0x12345678
// gives the bytes 78 56 34 12.
std::string U32(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Builds a four-byte id, then the data's size, then the data, plus one zero pad byte when the size
// is odd. The size field counts only the data, so ChunkOf("junk", "abc") is 12 bytes with a size
// of 3.
std::string ChunkOf(const std::string& id, const std::string& data) {
  std::string chunk = id + U32(static_cast<uint32_t>(data.size())) + data;
  if (data.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// The 16 bytes of a "fmt " chunk of the format.
std::string FormatBytes(const PcmFormat& format) { return WaveFile(format, "").substr(20, 16); }

// The RIFF size counts the form type as well as the chunks, hence the 4: form "WAVE" with 24 bytes
// of chunks gives a size of 28.
std::string Riff(const std::string& form, const std::string& chunks) {
  return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}

// One row of the parse table: a named file image, whether it must parse, and the PCM it must give
// when it does.
struct WaveCase {
  const char* name;
  std::string file;
  bool parses;
  std::string pcm;  // when it parses
};

// The PCM that every parsing row must give back; the same bytes sit in each row's data chunk.
const std::string kPcm = TonePcm(kStereo16, 441, 0.5, 100);

std::vector<WaveCase> WaveCases() {
  const std::string fmt = ChunkOf("fmt ", FormatBytes(kStereo16));
  const std::string data = ChunkOf("data", kPcm);
  PcmFormat floats = kStereo16;
  // Tag 3 is the WAVE tag for IEEE float samples, which the parser must refuse.
  floats.formatTag = 3;
  // The data chunk claims 0x7FFFFFF0 bytes but only kPcm follows, so the parse must fail without
  // reserving that size.
  std::string pastTheEnd = Riff("WAVE", fmt + "data" + U32(0x7FFFFFF0) + kPcm);
  // Refused rows: a LIST chunk ahead of "fmt ", a float tag, data past the end, fewer than twelve
  // bytes, a form other than WAVE, and no data chunk. Accepted rows: an odd chunk skipped with its
  // pad byte, and a RIFF size beyond the file.
  return {
      {"SixteenByteFormat", Riff("WAVE", fmt + data), true, kPcm},
      {"ListFirst", Riff("WAVE", ChunkOf("LIST", "INFOISFT") + fmt + data), false, ""},
      {"OddChunkPadded", Riff("WAVE", fmt + ChunkOf("junk", "abc") + data), true, kPcm},
      {"FloatTag", Riff("WAVE", ChunkOf("fmt ", FormatBytes(floats)) + data), false, ""},
      {"DataPastTheEnd", pastTheEnd, false, ""},
      {"ShorterThanTwelve", std::string("RIFF\x04\0\0\0WA", 10), false, ""},
      {"NotWave", Riff("AVI ", fmt + data), false, ""},
      {"FormatChunkAtTheEnd", Riff("WAVE", fmt), false, ""},
      {"RiffSizeBeyondTheFile", "RIFF" + U32(0xFFFFFFF0) + "WAVE" + fmt + data, true, kPcm},
      {"NoData", Riff("WAVE", fmt + ChunkOf("fact", "1234")), false, ""},
  };
}

class WaveTable : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveTable, ParsesOnlyWhatTheFileHolds) {
  const WaveCase& test = GetParam();
  const std::vector<uint8_t> file(test.file.begin(), test.file.end());
  // The outputs start out filled with junk, so the test sees each parse overwrite the format and
  // empty the PCM. SoundWaveParse returns true for every row, so a refusal shows only in the
  // outputs.
  PcmFormat format{1, 1, 1, 1, 1, 1};
  std::vector<uint8_t> pcm{1, 2, 3};
  EXPECT_TRUE(SoundWaveParse(file, format, pcm));
  if (test.parses) {
    EXPECT_EQ(format, kStereo16);
    EXPECT_EQ(std::string(pcm.begin(), pcm.end()), test.pcm);
  } else {
    EXPECT_EQ(format, PcmFormat{});
    EXPECT_TRUE(pcm.empty());
    // Nothing was allocated for a size the file cannot fill.
    EXPECT_EQ(pcm.capacity(), 3u);
  }
}

// Each instance takes its row's name, as in Wave/WaveTable.ParsesOnlyWhatTheFileHolds/NotWave.
INSTANTIATE_TEST_SUITE_P(Wave, WaveTable, ::testing::ValuesIn(WaveCases()),
                         [](const ::testing::TestParamInfo<WaveCase>& info) { return info.param.name; });

using SoundSource = SoundTest;

// A WAVE image saved under an .ogg name is still read as WAVE. A read that asks for ten bytes more
// than the PCM holds gets back only the PCM's size.
TEST_F(SoundSource, ContentNotTheNameDecides) {
  WriteFile("x.ogg", WaveFile(kStereo16, kPcm));
  classSoundSource source("x.ogg");
  const PcmFormat* format = nullptr;
  ASSERT_TRUE(source.FormatGet(&format));
  EXPECT_EQ(*format, kStereo16);
  std::vector<uint8_t> read(kPcm.size() + 10);
  EXPECT_EQ(source.Read(read.data(), static_cast<int32_t>(read.size())), static_cast<int32_t>(kPcm.size()));
  EXPECT_EQ(std::string(read.begin(), read.begin() + kPcm.size()), kPcm);
  // At the end nothing more, until a rewind.
  EXPECT_EQ(source.Read(read.data(), 4), 0);
  EXPECT_TRUE(source.Rewind());
  EXPECT_EQ(source.Read(read.data(), 4), 4);
}

// One second of 44100 Hz 16-bit stereo: four bytes per frame gives 176400 bytes, both the byte
// rate in the format and the total read.
TEST_F(SoundSource, OggOfOneSecond) {
  const std::string ogg = OggTone(2, 44100, 1.0, 440, 0.5);
  WriteFile("tone.wav", ogg);
  classSoundSource source("tone.wav");
  const PcmFormat* format = nullptr;
  ASSERT_TRUE(source.FormatGet(&format));
  EXPECT_EQ(*format, (PcmFormat{1, 2, 44100, 176400, 4, 16}));

  std::vector<uint8_t> streamed(200000);
  int32_t total = 0;
  // Reads in 7000-byte steps, which don't divide 176400, until Read returns 0. The bytes must
  // match a separate decode of the same Ogg.
  for (int32_t n; (n = source.Read(streamed.data() + total, 7000)) > 0;) total += n;
  EXPECT_EQ(total, 176400);
  const std::vector<int16_t> decoded = DecodeOgg(ogg);
  EXPECT_EQ(PcmBytes(decoded), std::string(streamed.begin(), streamed.begin() + total));

  ASSERT_TRUE(source.Rewind());
  std::vector<uint8_t> again(176400);
  int32_t againTotal = 0;
  // After Rewind, a second pass must give the same bytes again.
  for (int32_t n; (n = source.Read(again.data() + againTotal, 176400 - againTotal)) > 0;) againTotal += n;
  EXPECT_EQ(std::string(again.begin(), again.end()), std::string(streamed.begin(), streamed.begin() + total));

  ASSERT_TRUE(source.Rewind());
  const uint8_t* whole = nullptr;
  uint32_t size = 0;
  // DecodeAll after a rewind gives the whole second at once.
  ASSERT_TRUE(source.DecodeAll(&whole, &size));
  EXPECT_EQ(size, 176400u);
}

// Only the first 200 bytes of the Ogg: FormatGet still succeeds but gives a default format, Read
// gives nothing, and DecodeAll fails even with null outputs.
TEST_F(SoundSource, TruncatedOggHasNoFormat) {
  WriteFile("cut.ogg", OggTone(2, 44100, 1.0, 440, 0.5).substr(0, 200));
  classSoundSource source("cut.ogg");
  const PcmFormat* format = nullptr;
  ASSERT_TRUE(source.FormatGet(&format));
  EXPECT_EQ(*format, PcmFormat{});
  uint8_t byte;
  EXPECT_EQ(source.Read(&byte, 1), 0);
  EXPECT_FALSE(source.DecodeAll(nullptr, nullptr));
}

// A file of the same name in data01.qnc is loaded instead of the one on disk, and FileLoad leaves
// its bytes in fileBytes.
TEST_F(SoundSource, ArchiveWinsOverTheDisk) {
  ArchiveBuilder archive;
  archive.Add("a.wav", "from the archive");
  archive.AppendIndex();
  WriteFile("data01.qnc", archive.Bytes());
  WriteFile("a.wav", "from the disk");
  classSoundSource source("a.wav");
  ASSERT_TRUE(source.FileLoad());
  EXPECT_EQ(std::string(source.fileBytes.begin(), source.fileBytes.end()), "from the archive");
}

// The first Read finds no file. Writing the file afterwards changes nothing, and FormatGet fails,
// until NameSet gives another name and then the first one again, which makes the source look
// again.
TEST_F(SoundSource, MissingFileIsNotLookedForAgainUntilTheNameChanges) {
  classSoundSource source("late.wav");
  uint8_t bytes[4];
  EXPECT_EQ(source.Read(bytes, 4), 0);
  WriteFile("late.wav", WaveFile(kStereo16, kPcm));
  EXPECT_EQ(source.Read(bytes, 4), 0);
  EXPECT_FALSE(source.FormatGet(nullptr));
  source.NameSet("other.wav");
  source.NameSet("late.wav");
  EXPECT_EQ(source.Read(bytes, 4), 4);
}

// Each row holds a seek, its result and the position after it. A failed seek leaves the position
// unchanged: -5 from 4 fails and stays at 4. 6 from 4 lands exactly on the end, 10, but 1 more
// fails. 7 is no known whence.
TEST(OggMemoryStream, SeeksAndReadsStayInsideTheBytes) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  OggMemoryStream stream{bytes, 0, 10, nullptr, nullptr};
  struct Seek {
    int64_t offset;
    int whence;
    int result;
    uint32_t position;
  };
  const Seek seeks[] = {{4, SEEK_SET, 0, 4},  {-5, SEEK_CUR, -1, 4}, {6, SEEK_CUR, 0, 10}, {1, SEEK_CUR, -1, 10},
                        {-10, SEEK_END, 0, 0}, {1, SEEK_END, -1, 0},  {-11, SEEK_END, -1, 0}, {3, 7, -1, 0}};
  for (const Seek& seek : seeks) {
    EXPECT_EQ(OggMemorySeek(&stream, seek.offset, seek.whence), seek.result) << seek.offset << " " << seek.whence;
    EXPECT_EQ(OggMemoryTell(&stream), static_cast<long>(seek.position));
  }
  uint8_t out[16] = {};
  OggMemorySeek(&stream, 7, SEEK_SET);
  // From 7, a 16-byte read gives only bytes 7, 8 and 9, so out[2] is 9; a read at the end gives 0.
  EXPECT_EQ(OggMemoryRead(out, 1, 16, &stream), 3u);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(OggMemoryRead(out, 1, 16, &stream), 0u);
  OggMemorySeek(&stream, 0, SEEK_SET);
  // A product of size and count that does not fit gives what is left.
  EXPECT_EQ(OggMemoryRead(out, SIZE_MAX / 2, 4, &stream), 10u);
  // A default stream with no bytes reads nothing, and a decoder fails to open null with size 0.
  OggMemoryStream empty;
  EXPECT_EQ(OggMemoryRead(out, 1, 16, &empty), 0u);
  classOggDecoder decoder;
  EXPECT_FALSE(decoder.Open(nullptr, 0));
}

struct PlaylistCase {
  const char* names;
  size_t sources;
  const char* joined;
};

class Playlist : public ::testing::TestWithParam<PlaylistCase> {};

// SourcesSet splits at each tab and keeps empty names between two tabs or before a leading tab,
// but a single trailing tab adds none: "a\t" gives one source, "a\t\tb" gives three. Splitting the
// join again must give the same join.
TEST_P(Playlist, SplitsAtTabsAndJoinsAgain) {
  const PlaylistCase& test = GetParam();
  classSoundD5 voice;
  voice.SourcesSet(test.names);
  EXPECT_EQ(voice.sources.size(), test.sources);
  EXPECT_EQ(voice.SourceNamesGet(), test.joined);
  classSoundD5 again;
  again.SourcesSet(voice.SourceNamesGet().c_str());
  EXPECT_EQ(again.SourceNamesGet(), test.joined);
}

INSTANTIATE_TEST_SUITE_P(Sound, Playlist,
                         ::testing::Values(PlaylistCase{"", 0, ""}, PlaylistCase{"a\t", 1, "a"},
                                           PlaylistCase{"a\t\tb", 3, "a\t\tb"}, PlaylistCase{"\tb", 2, "\tb"},
                                           PlaylistCase{"a\tb", 2, "a\tb"}));

}  // namespace
}  // namespace quon_test
