/*
 * Drives SystemData's Load and Save of System.dat end to end. It covers the defaults the object
 * starts with, the exact bytes it writes, the older and damaged layouts it reads, and the retries
 * and message boxes when the file is locked. It also covers when the old file is kept as
 * System.dat.bak, the range check of each stored setting, and the save folder taken from an
 * archived default.ini. Every test runs in a temporary folder on a virtual clock, with message
 * boxes answered through answer_ and recorded by boxes_. Image lays out expected or hostile files
 * byte by byte at chosen offsets.
 */
#include "shell/system_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "graphics/font_table.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "shell/default_ini.h"
#include "shell/file_access.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "system_data_defaults.h"

namespace {

using quon_test::FreshDefaults;

// FontTable is shared by every SystemData object, so fonts loaded in one test would otherwise
// carry over into the next.
void ResetFontTable() {
  for (classFont& font : FontTable) font = classFont{};
}

// Bytes laid out by offset; writes past the end grow it.
class Image {
 public:
  explicit Image(size_t size = 0) : bytes_(size, '\0') {}
  // Stores the value low byte first, growing the image with zeros as needed.
  Image& U32(size_t at, uint32_t value) {
    Grow(at + 4);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>(value >> (8 * i));
    return *this;
  }
  Image& Bytes(size_t at, std::string_view bytes) {
    Grow(at + bytes.size());
    bytes_.replace(at, bytes.size(), bytes);
    return *this;
  }
  // A LOGFONTA as stored: five i32, eight u8, 32 bytes of face name.
  Image& LogFont(size_t at, int32_t height, int32_t weight, uint8_t italic, std::string_view face) {
    U32(at, static_cast<uint32_t>(height));
    U32(at + 16, static_cast<uint32_t>(weight));
    // Bytes 20..27 are the eight u8 fields, with italic at 20 and the charset at 23 and the rest
    // zero. The face from 28 fills 32 bytes, so a record is 60 bytes, and a 32-byte face keeps no
    // zero.
    Bytes(at + 20, std::string{static_cast<char>(italic), 0, 0, static_cast<char>(SHIFTJIS_CHARSET), 0, 0, 0, 0});
    return Bytes(at + 28, std::string(face) + std::string(32 - face.size(), '\0'));
  }
  const std::string& str() const { return bytes_; }

 private:
  void Grow(size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, '\0');
  }
  std::string bytes_;
};

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Reads four bytes low byte first, building the value from the top byte down.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

class SystemDataTest : public ::testing::Test {
 protected:
  SystemDataTest() {
    ResetFontTable();
    ResetArchivesForTest();
  }
  ~SystemDataTest() override {
    // Drops any injected fault a test did not use up, so it cannot fire in the next test.
    platform::ClearFileFaults();
    ResetArchivesForTest();
    ResetFontTable();
  }

  void WriteSystemDat(const Image& image) const { dir_.Write("System.dat", image.str()); }
  std::string SystemDat() const { return dir_.Read("System.dat"); }

  // A file written by an earlier run, with GlobalFlag[0] = 5.
  std::string WriteOldFile() {
    auto old = FreshDefaults();
    old->Load();
    old->GlobalFlag[0] = 5;
    EXPECT_TRUE(old->Save());
    return SystemDat();
  }

  quon_test::TempDir dir_;
  // The clock starts at 1000 ms, which is why PlayTimeStart is 1000 in the defaults.
  platform::ScopedVirtualClock clock_{1000, 0, true};
  // Answers Cancel unless a test replaces answer_; the responder calls through answer_, so a
  // replacement made after construction takes effect.
  std::function<int(const platform::MessageBoxRequest&)> answer_ = [](const platform::MessageBoxRequest&) {
    return platform::IDCANCEL;
  };
  platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& r) { return answer_(r); }};
  platform::MessageBoxRecorder boxes_;
  // Made after the clock, so its play time starts from the virtual time.
  std::unique_ptr<SystemData> data_ = FreshDefaults();
};

TEST_F(SystemDataTest, DefaultsOfTheTable) {
  const SystemData& d = *data_;
  EXPECT_EQ(d.TextSpeed, 30);
  EXPECT_EQ(d.TransitionMode, 2);
  EXPECT_EQ(d.AutoSpeed, 1000);
  EXPECT_EQ(d.WindowSize.width, 640);
  EXPECT_EQ(d.WindowSize.height, 480);
  EXPECT_EQ(d.KeyInSkip.Count(), 1u);
  EXPECT_TRUE(d.KeyInSkip.Contains(17));
  EXPECT_EQ(d.SkipKeys.Count(), 0u);
  EXPECT_TRUE(d.HistoryModeKeys.Contains(37) && d.HistoryModeKeys.Contains(33));
  EXPECT_EQ(d.HistoryScrollKeys[3], 34u);
  EXPECT_EQ(d.SelectModeValues[0], 0x030303);
  EXPECT_EQ(d.SelectModeValues[2], -1);
  EXPECT_EQ(d.SelectPositionValues[4], 30);
  EXPECT_EQ(d.SaveDataIntoHistoryData, 1);
  EXPECT_EQ(d.HistorySoundIconPositionType, 9);
  EXPECT_EQ(d.HistoryFontEffectSet, -1);
  EXPECT_EQ(d.TextAlreadyColor, -1);
  EXPECT_EQ(d.SkipModeCancelLKey, 1);
  EXPECT_EQ(d.PlayTimeStart, 1000u);
  EXPECT_STREQ(d.HeroName(), "");
  EXPECT_EQ(d.GlobalString(0), nullptr);
  EXPECT_STREQ(d.LineHeadManageCharacter.get(),
               "\x81\x41\x81\x42\x81\x76\x81\x78\x81\x6e\x81\x7a\x81\x6a\x81\x49\x81\x48\x81\x40"
               "\x82\xc1\x83\x62\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48");
  EXPECT_EQ(d.SaveDataDirectory, nullptr);
  EXPECT_FALSE(d.SystemDataLoaded);
}

TEST_F(SystemDataTest, NothingWrittenBeforeLoad) {
  EXPECT_TRUE(data_->Save());
  EXPECT_FALSE(dir_.Exists("System.dat"));
}

TEST_F(SystemDataTest, GoldenFileAndReadBack) {
  // With no file Load returns false, yet a later Save writes a complete file.
  EXPECT_FALSE(data_->Load());
  SystemData& d = *data_;
  d.GlobalFlag[0] = 1;
  d.GlobalFlag[9999] = -2;
  d.SetGlobalString(1, "");
  d.SetGlobalString(2, "0123456789");
  d.SetHeroName("Hero");
  FontTable[3].LogFont = {-20, 0, 0, 0, 700, 1, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAGothic"};
  FontTable[3].CharWidth = 20;
  FontTable[3].LineHeight = 22;
  FontTable[5].LogFont.lfHeight = 0;
  d.FullScreen = 1;
  d.TextSpeed = 45;
  d.TransitionMode = -1;
  d.SavedValueA = 7;
  d.SavedValueB = -8;
  d.SelectOption1 = 1;
  d.DefaultKeyinSoundStop = 1;
  d.PlayTimeSeconds = 100;
  d.GraphicMode = 1;
  d.KeepResolution = 1;
  d.VSync = 1;
  // 90 s on top of the stored 100 gives the 190 expected at offset 88.
  clock_.Advance(90'000);
  ASSERT_TRUE(d.Save());

  Image golden;
  // The header is 104 bytes, with its size at 16. The flag block lies at 104 with 40000 bytes,
  // which is 10000 four-byte flags. The font block lies at 120116 with 1220 bytes: a four-byte
  // record size and 16 records of 76.
  golden.U32(16, 104).U32(24, 104).U32(28, 40000).U32(32, 120116).U32(36, 1220);
  // Negative settings appear in two's complement: -1 is 0xFFFFFFFF and -8 is 0xFFFFFFF8.
  golden.U32(40, 1).U32(44, 45).U32(48, 0xFFFFFFFF).U32(52, 7).U32(56, 0xFFFFFFF8).U32(60, 1).U32(64, 0);
  // The hero name lies at 121336, right after the font block, and takes 5 bytes with its NUL; the
  // string table lies at 40116 with 80000 bytes.
  golden.U32(68, 121336).U32(72, 5).U32(76, 1).U32(80, 40116).U32(84, 80000);
  golden.U32(88, 190).U32(92, 1).U32(96, 1).U32(100, 1);
  golden.U32(104, 1).U32(104 + 4 * 9999, 0xFFFFFFFE);
  // The texts come right after the flags: slot 1's empty string is only its NUL at 40104, and slot
  // 2's text starts at 40105.
  golden.Bytes(40104, std::string("\0"
                                  "0123456789\0",
                                  12));
  // Each string record is an offset and a length that counts the NUL, eight bytes per slot from
  // 40116; slot 0 holds a null string and stays all zero.
  golden.U32(40116 + 8, 40104).U32(40116 + 12, 1).U32(40116 + 16, 40105).U32(40116 + 20, 11);
  golden.U32(120116, 76);
  for (size_t slot = 0; slot < 16; ++slot) {
    const size_t at = 120120 + 76 * slot;
    // Slot 5 had height 0, so its record is left all zero.
    if (slot == 5) continue;
    if (slot == 3) {
      golden.LogFont(at, -20, 700, 1, "IPAGothic").U32(at + 60, 20).U32(at + 64, 22);
    } else {
      // Untouched slots store the default height 24, with a character width and line height of 24.
      golden.LogFont(at, 24, 0, 0, "").U32(at + 60, 24).U32(at + 64, 24);
    }
  }
  golden.Bytes(121336, std::string("Hero\0", 5));
  EXPECT_EQ(SystemDat(), golden.str());
  // No file existed before this save, so there is nothing to keep as a copy.
  EXPECT_FALSE(dir_.Exists("System.dat.bak"));

  ResetFontTable();
  // The zero record of slot 5 must not overwrite this value.
  FontTable[5].LogFont.lfHeight = 99;
  auto back = FreshDefaults();
  ASSERT_TRUE(back->Load());
  EXPECT_EQ(back->GlobalFlag[0], 1);
  EXPECT_EQ(back->GlobalFlag[9999], -2);
  EXPECT_EQ(back->GlobalString(0), nullptr);
  EXPECT_STREQ(back->GlobalString(1), "");
  EXPECT_STREQ(back->GlobalString(2), "0123456789");
  EXPECT_STREQ(back->HeroName(), "Hero");
  EXPECT_EQ(FontTable[3].LogFont.lfHeight, -20);
  EXPECT_EQ(FontTable[3].LogFont.lfWeight, 700);
  EXPECT_STREQ(FontTable[3].LogFont.lfFaceName, "IPAGothic");
  EXPECT_EQ(FontTable[3].CharWidth, 20);
  EXPECT_EQ(FontTable[3].LineHeight, 22);
  EXPECT_EQ(FontTable[5].LogFont.lfHeight, 99) << "a zero record leaves its slot alone";
  EXPECT_EQ(back->FullScreen, 1);
  EXPECT_EQ(back->TextSpeed, 45);
  EXPECT_EQ(back->TransitionMode, -1);
  EXPECT_EQ(back->SavedValueA, 7);
  EXPECT_EQ(back->SavedValueB, -8);
  EXPECT_EQ(back->SelectOption1, 1);
  EXPECT_EQ(back->SelectOption2, 0);
  EXPECT_EQ(back->DefaultKeyinSoundStop, 1);
  EXPECT_EQ(back->PlayTimeSeconds, 190u);
  EXPECT_EQ(back->GraphicMode, 1);
  EXPECT_EQ(back->KeepResolution, 1);
  EXPECT_EQ(back->VSync, 1);
}

TEST_F(SystemDataTest, ShortOldHeaderReadsLaterFieldsAsZero) {
  // The GlobalFlag block starts right after an 88-byte header, where the newer fields
  // would lie.
  WriteSystemDat(
      Image().U32(16, 88).U32(24, 88).U32(28, 16).U32(40, 1).U32(44, 50).U32(88, 1).U32(92, 1).U32(96, 1).U32(100, 1));
  // These are set beforehand so the test can see Load clear them. Fields past the file's header
  // size read as zero, offsets 88..100 fill GlobalFlag[0..3], and GlobalFlag[4] lies past the
  // 16-byte block.
  data_->GraphicMode = 1;
  data_->KeepResolution = 1;
  data_->VSync = 1;
  ASSERT_TRUE(data_->Load());
  EXPECT_EQ(data_->GraphicMode, 0);
  EXPECT_EQ(data_->KeepResolution, 0);
  EXPECT_EQ(data_->VSync, 0);
  EXPECT_EQ(data_->PlayTimeSeconds, 0u);
  EXPECT_EQ(data_->FullScreen, 1);
  EXPECT_EQ(data_->TextSpeed, 50);
  EXPECT_EQ(data_->GlobalFlag[3], 1);
  EXPECT_EQ(data_->GlobalFlag[4], 0);
}

TEST_F(SystemDataTest, OldFontBlockSetsTenLogFontsOnly) {
  // A font block of 600 bytes is read as ten bare 60-byte LOGFONTs, with no record size, character
  // width or line height. Slot 4's zero height leaves that slot alone, and slots 10..15 and every
  // width and line height keep what was there.
  Image image;
  image.U32(16, 104).U32(32, 104).U32(36, 600);
  for (int32_t slot = 0; slot < 10; ++slot) image.LogFont(104 + 60 * slot, slot == 4 ? 0 : 10 + slot, 400, 0, "Old");
  WriteSystemDat(image);
  for (classFont& font : FontTable) {
    font.LogFont = {50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Kept"};
    font.CharWidth = 7;
    font.LineHeight = 8;
  }
  ASSERT_TRUE(data_->Load());
  for (int32_t slot = 0; slot < 16; ++slot) {
    SCOPED_TRACE(slot);
    const classFont& font = FontTable[slot];
    const bool set = slot < 10 && slot != 4;
    EXPECT_EQ(font.LogFont.lfHeight, set ? 10 + slot : 50);
    EXPECT_STREQ(font.LogFont.lfFaceName, set ? "Old" : "Kept");
    EXPECT_EQ(font.CharWidth, 7);
    EXPECT_EQ(font.LineHeight, 8);
  }
}

TEST_F(SystemDataTest, PlayTimeAndFirstFile) {
  EXPECT_FALSE(data_->Load());
  EXPECT_TRUE(data_->SystemDataLoaded);
  EXPECT_EQ(data_->TextSpeed, 30);
  data_->PlayTimeSeconds = 100;
  // 90.999 s adds 90 whole seconds, giving 190.
  clock_.Advance(90'999);
  ASSERT_TRUE(data_->Save());
  EXPECT_EQ(U32At(SystemDat(), 88), 190u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(SystemDataTest, LockedFileQuietGivesUpAtOnce) {
  WriteOldFile();
  platform::File held = platform::File::OpenRead("System.dat", platform::ShareMode::Exclusive);
  ASSERT_TRUE(held.IsOpen());
  // With this flag set, a locked file makes Load and Save fail at their first try, with no box and
  // no wait.
  data_->FileWriteFalseContinue = 1;
  const uint64_t start = clock_.NowMs();
  EXPECT_FALSE(data_->Load());
  EXPECT_TRUE(data_->SystemDataLoaded);
  EXPECT_FALSE(data_->Save());
  EXPECT_EQ(clock_.NowMs(), start) << "one try each, no waiting";
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(SystemDataTest, LockedFileAsksAfterTenTries) {
  WriteOldFile();
  const std::string old = SystemDat();
  platform::File held = platform::File::OpenRead("System.dat", platform::ShareMode::Exclusive);
  int asked = 0;
  // Retry is answered after the first round of ten tries and Cancel after the second. Each round
  // waits 9 × 100 ms between tries, 1800 ms in all, and the held file keeps its old bytes.
  answer_ = [&](const platform::MessageBoxRequest&) { return ++asked == 1 ? platform::IDRETRY : platform::IDCANCEL; };
  data_->SystemDataLoaded = true;
  const uint64_t start = clock_.NowMs();
  EXPECT_FALSE(data_->Save());
  EXPECT_EQ(clock_.NowMs() - start, 2 * 9 * 100u) << "two rounds of 10 tries, 100 ms apart";
  const auto boxes = boxes_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].request.caption, "File Access Error");
  EXPECT_EQ(boxes[0].request.text, FileAccessErrorText("System.dat", platform::ERROR_SHARING_VIOLATION));
  EXPECT_EQ(boxes[0].request.flags, platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION);
  held.Close();
  EXPECT_EQ(SystemDat(), old);
}

TEST_F(SystemDataTest, IgnoredLoadKeepsOldFileAsBackup) {
  const std::string old = WriteOldFile();
  platform::File held = platform::File::OpenRead("System.dat", platform::ShareMode::Exclusive);
  // Ignore gives up the read, so the values stay at their defaults.
  answer_ = [](const platform::MessageBoxRequest&) { return platform::IDIGNORE; };
  EXPECT_FALSE(data_->Load());
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].request.flags, platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION);
  EXPECT_EQ(data_->GlobalFlag[0], 0);
  held.Close();

  // The start-up write test and every later save overwrite the file, never the copy.
  ASSERT_TRUE(data_->Save());
  EXPECT_EQ(dir_.Read("System.dat.bak"), old);
  EXPECT_NE(SystemDat(), old);
  data_->GlobalFlag[0] = 9;
  ASSERT_TRUE(data_->Save());
  EXPECT_EQ(dir_.Read("System.dat.bak"), old);
  EXPECT_EQ(U32At(SystemDat(), 104), 9u);
}

// A file that cannot be read but can be written is replaced only once its copy exists:
// a failed copy is a failed try.
TEST_F(SystemDataTest, UnreadFileIsReplacedOnlyAfterItsCopy) {
  const std::string old = WriteOldFile();
  data_->FileWriteFalseContinue = 1;
  // The opening of the read, then that of the first save's copy; writing would succeed.
  platform::InjectFileFault("System.dat", platform::FileOp::Open, platform::ERROR_ACCESS_DENIED, 2);
  EXPECT_FALSE(data_->Load());
  // Copying the unread file fails, so the save stops before writing: the old bytes stay and no
  // .bak exists.
  EXPECT_FALSE(data_->Save());
  EXPECT_EQ(SystemDat(), old);
  EXPECT_FALSE(dir_.Exists("System.dat.bak"));

  // The fault is spent, so this save copies first and then writes.
  ASSERT_TRUE(data_->Save());
  EXPECT_EQ(dir_.Read("System.dat.bak"), old);
  EXPECT_NE(SystemDat(), old);
}

TEST_F(SystemDataTest, FailedCopiesOfAnUnreadFileAreRetried) {
  const std::string old = WriteOldFile();
  answer_ = [](const platform::MessageBoxRequest&) { return platform::IDIGNORE; };
  // The ten tries of the read, then the copies of the save's first two tries.
  platform::InjectFileFault("System.dat", platform::FileOp::Open, platform::ERROR_ACCESS_DENIED, 12);
  EXPECT_FALSE(data_->Load());
  const uint64_t start = clock_.NowMs();
  // The save's third try copies and writes after two waits of 100 ms, without a box of its own.
  ASSERT_TRUE(data_->Save());
  EXPECT_EQ(clock_.NowMs() - start, 2 * 100u);
  EXPECT_EQ(dir_.Read("System.dat.bak"), old);
  EXPECT_EQ(boxes_.Boxes().size(), 1u) << "only the read's";
}

TEST_F(SystemDataTest, AbortEndsTheProcess) {
  // The threadsafe style runs the statement in a fresh process, so the fault and the answer are
  // set inside it. Abort must end that process with EXIT_FAILURE before the exit(0), which would
  // fail the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteOldFile();
  EXPECT_EXIT(
      {
        platform::InjectFileFault("System.dat", platform::FileOp::Open, platform::ERROR_SHARING_VIOLATION, 10);
        answer_ = [](const platform::MessageBoxRequest&) { return platform::IDABORT; };
        data_->Load();
        std::exit(0);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

TEST_F(SystemDataTest, FailedWriteKeepsOldFile) {
  const std::string old = WriteOldFile();
  data_->Load();
  data_->GlobalFlag[0] = 3;
  data_->FileWriteFalseContinue = 1;
  // A single failed write fails the save, leaves the old file in place and leaves its copy behind.
  platform::InjectFileFault("System.dat", platform::FileOp::Write, platform::ERROR_DISK_FULL, 1);
  EXPECT_FALSE(data_->Save());
  EXPECT_EQ(SystemDat(), old);
  EXPECT_EQ(dir_.Read("System.dat.bak"), old);

  // After a successful write the copy made for the failed save is gone.
  EXPECT_TRUE(data_->Save());
  EXPECT_EQ(U32At(SystemDat(), 104), 3u);
  EXPECT_FALSE(dir_.Exists("System.dat.bak"));
}

TEST_F(SystemDataTest, GlobalStringSetterKeepsNullAndEmptyApart) {
  data_->SetGlobalString(4, "");
  EXPECT_STREQ(data_->GlobalString(4), "");
  data_->SetGlobalString(4, nullptr);
  EXPECT_EQ(data_->GlobalString(4), nullptr);
  // An index equal to kGlobalStringCount lies outside the table and is ignored, so the last slot
  // stays null.
  data_->SetGlobalString(kGlobalStringCount, "outside");
  EXPECT_EQ(data_->GlobalString(kGlobalStringCount - 1), nullptr);
}

// Holds one file that Load must take without reading outside it. check sees the loaded object,
// while fonts are looked up in the global FontTable.
struct HostileCase {
  const char* name;
  Image image;
  std::function<void(const SystemData&)> check;
  // Something in it could not be taken as stored, so it is kept as its ".bak" copy.
  bool damaged = true;
};

// Builds a 104-byte header and a 1220-byte font block at 104 with the given record size, followed
// by 16 records of height 30 laid 76 apart whatever that size says.
Image FontBlockWithRecordSize(uint32_t recordSize) {
  Image image;
  image.U32(16, 104).U32(32, 104).U32(36, 1220).U32(104, recordSize);
  for (size_t slot = 0; slot < 16; ++slot) image.LogFont(108 + 76 * slot, 30, 0, 0, "New");
  return image;
}

void ExpectFontsUntouched(const SystemData&) {
  // 24 is the height each slot has after ResetFontTable, as the written file in the read-back test
  // shows.
  for (const classFont& font : FontTable) EXPECT_EQ(font.LogFont.lfHeight, 24);
}

const HostileCase kHostileCases[] = {
    {"empty file", Image(),
     [](const SystemData& d) {
       // An empty file reads every header field as zero, TextSpeed included, and leaves the string
       // table and hero name as they were.
       EXPECT_EQ(d.TextSpeed, 0);
       EXPECT_STREQ(d.GlobalString(7), "kept");
       EXPECT_STREQ(d.HeroName(), "Old");
     }},
    {"shorter than its header", Image().U32(16, 104).U32(24, 104).U32(28, 40000).U32(44, 5),
     [](const SystemData& d) {
       // The header fields present are read, but the flags, set to 9 before Load, read 0 because
       // their block lies past the end.
       EXPECT_EQ(d.TextSpeed, 5);
       EXPECT_EQ(d.GlobalFlag[0], 0);
     }},
    {"header size 0", Image(104).U32(44, 55).U32(68, 100).U32(72, 4).U32(80, 100).U32(84, 8),
     [](const SystemData& d) {
       // A header size of 0 means none of the header's fields is taken, not even TextSpeed's 55 at
       // 44.
       EXPECT_EQ(d.TextSpeed, 0);
       EXPECT_STREQ(d.GlobalString(7), "kept");
       EXPECT_STREQ(d.HeroName(), "Old");
     }},
    {"header size 0xFFFFFFFF", Image(104).U32(16, 0xFFFFFFFF).U32(44, 55),
     [](const SystemData& d) { EXPECT_EQ(d.TextSpeed, 55); }, false},
    {"flag block past the end", Image(104).U32(16, 104).U32(24, 5000).U32(28, 40000),
     [](const SystemData& d) { EXPECT_EQ(d.GlobalFlag[0], 0); }},
    {"flag block over 40000",
     Image().U32(16, 104).U32(24, 104).U32(28, 0xFFFFFFFF).U32(104, 1).U32(104 + 39996, 2).U32(104 + 40000, 3),
     [](const SystemData& d) {
       // Only the first 40000 bytes of the block are read, so the 3 just after it is ignored, and
       // the file is not counted as damaged.
       EXPECT_EQ(d.GlobalFlag[0], 1);
       EXPECT_EQ(d.GlobalFlag[9999], 2);
     },
     false},
    {"flag block cut by the end",
     Image().U32(16, 104).U32(24, 104).U32(28, 40000).U32(104, 1).U32(108, 2).Bytes(112, "\x03"),
     [](const SystemData& d) {
       // GlobalFlag[2] comes from the single byte 0x03 left at 112, with its missing high bytes
       // taken as zero.
       EXPECT_EQ(d.GlobalFlag[1], 2);
       EXPECT_EQ(d.GlobalFlag[2], 3) << "the bytes that are there";
       EXPECT_EQ(d.GlobalFlag[3], 0);
     }},
    {"string table past the end", Image(104).U32(16, 104).U32(80, 5000).U32(84, 80000),
     [](const SystemData& d) { EXPECT_EQ(d.GlobalString(7), nullptr); }},
    {"string records outside the file",
     Image()
         .U32(16, 104)
         .U32(80, 104)
         .U32(84, 40)
         .U32(104, 144)
         .U32(108, 3)
         .U32(112, 146)
         .U32(116, 10)
         .U32(120, 0xFFFFFFF0)
         .U32(124, 32)
         .U32(128, 144)
         .U32(132, 0xFFFFFFFF)
         .U32(136, 0)
         .U32(140, 5)
         .Bytes(144, "abcdef"),
     [](const SystemData& d) {
       // The table holds five records at 104. 144+3 lies inside, while 146+10 ends past the file's
       // 150 bytes and 0xFFFFFFF0+32 and 144+0xFFFFFFFF wrap. Offset 0 with length 5 is refused
       // too. GlobalString(7), beyond the five records, is cleared.
       EXPECT_STREQ(d.GlobalString(0), "abc") << "a stored text without its zero";
       for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(d.GlobalString(i), nullptr) << i;
       EXPECT_EQ(d.GlobalString(7), nullptr);
     }},
    // Each record names all of the 160 bytes after the table.
    {"texts sharing their bytes",
     Image()
         .U32(16, 104)
         .U32(80, 104)
         .U32(84, 24)
         .U32(104, 128)
         .U32(108, 160)
         .U32(112, 128)
         .U32(116, 160)
         .U32(120, 128)
         .U32(124, 160)
         .Bytes(128, std::string(160, 't')),
     [](const SystemData& d) {
       // The file is 288 bytes, so after the first text's 160 bytes, the second would bring the
       // total to 320.
       EXPECT_EQ(std::string(d.GlobalString(0)), std::string(160, 't'));
       EXPECT_EQ(d.GlobalString(1), nullptr) << "no more than the file holds";
       EXPECT_EQ(d.GlobalString(2), nullptr);
     }},
    {"string table cut inside its records",
     Image().U32(16, 104).U32(80, 104).U32(84, 80000).U32(104, 112).U32(108, 1).Bytes(112, "z"),
     [](const SystemData& d) { EXPECT_STREQ(d.GlobalString(0), "z"); }},
    {"font block of 601 bytes",
     Image()
         .U32(16, 104)
         .U32(32, 104)
         .U32(36, 601)
         .U32(104, 76)
         .LogFont(108, 30, 0, 0, "New")
         .U32(168, 11)
         .U32(172, 12)
         .Bytes(704, "x"),
     [](const SystemData&) {
       // 601 bytes are not whole records, yet the records inside are read. Slot 0 gets its width
       // and height from 168 and 172, while slot 1's record lies in zeros and is skipped.
       EXPECT_EQ(FontTable[0].LogFont.lfHeight, 30);
       EXPECT_EQ(FontTable[0].CharWidth, 11);
       EXPECT_EQ(FontTable[0].LineHeight, 12);
       EXPECT_EQ(FontTable[1].LogFont.lfHeight, 24);
     }},
    {"record size 0", FontBlockWithRecordSize(0), ExpectFontsUntouched},
    {"record size 1", FontBlockWithRecordSize(1), ExpectFontsUntouched},
    {"record size 67", FontBlockWithRecordSize(67), ExpectFontsUntouched},
    {"record size 5000", FontBlockWithRecordSize(5000), ExpectFontsUntouched},
    {"record size 68: the records that fit",
     Image()
         .U32(16, 104)
         .U32(32, 104)
         .U32(36, 4 + 68 * 2 + 67)
         .U32(104, 68)
         .LogFont(108, 31, 0, 0, "A")
         .LogFont(176, 32, 0, 0, "B")
         .LogFont(244, 33, 0, 0, "C"),
     [](const SystemData&) {
       // The block size is 4 + 68*2 + 67, so two 68-byte records fit whole and the third, one byte
       // short, is not read. Record sizes below 68, or as large as 5000, leave every slot
       // untouched.
       EXPECT_EQ(FontTable[0].LogFont.lfHeight, 31);
       EXPECT_EQ(FontTable[1].LogFont.lfHeight, 32);
       EXPECT_EQ(FontTable[2].LogFont.lfHeight, 24);
     }},
    {"font block past the end",
     Image().U32(16, 104).U32(32, 104).U32(36, 1220).U32(104, 76).LogFont(108, 30, 0, 0, "A").U32(180, 0),
     [](const SystemData&) {
       // The block claims 1220 bytes but the file ends at 184, so slot 0 is read and the other
       // slots stay.
       EXPECT_EQ(FontTable[0].LogFont.lfHeight, 30);
       EXPECT_EQ(FontTable[1].LogFont.lfHeight, 24);
     }},
    {"face name without its zero",
     Image().U32(16, 104).U32(32, 104).U32(36, 600).LogFont(104, 30, 0, 0, std::string(32, 'F')),
     [](const SystemData&) { EXPECT_EQ(std::string(FontTable[0].LogFont.lfFaceName), std::string(31, 'F')); }},
    {"hero name past the end", Image(104).U32(16, 104).U32(68, 100).U32(72, 10),
     [](const SystemData& d) { EXPECT_STREQ(d.HeroName(), "Old"); }},
    {"hero name without its zero", Image().U32(16, 104).U32(68, 104).U32(72, 3).Bytes(104, "Bob"),
     [](const SystemData& d) { EXPECT_STREQ(d.HeroName(), "Bob"); }, false},
};

TEST_F(SystemDataTest, HostileFilesStayInBounds) {
  // Each case starts from a fresh object with string 7, a hero name and GlobalFlag[0] set, so its
  // check can tell what Load cleared from what it kept.
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    ResetFontTable();
    WriteSystemDat(c.image);
    auto data = FreshDefaults();
    data->SetGlobalString(7, "kept");
    data->SetHeroName("Old");
    data->GlobalFlag[0] = 9;
    EXPECT_TRUE(data->Load());
    c.check(*data);

    // Completed from what was there, the file is written anew; a damaged one is kept
    // first, and later saves leave the copy alone.
    std::filesystem::remove(dir_.path() / "System.dat.bak");
    ASSERT_TRUE(data->Save());
    ASSERT_TRUE(data->Save());
    // Of the two saves, the first keeps a damaged file as .bak, and the second must leave that
    // copy as it is.
    EXPECT_EQ(dir_.Exists("System.dat.bak"), c.damaged);
    EXPECT_TRUE(dir_.Read("System.dat.bak") == (c.damaged ? c.image.str() : "")) << "the copy";
  }
}

// The font block of a file we wrote without GlobalString texts, the record of slot 3 in
// it, and the offsets of that record's fields.
constexpr size_t kFontBlock = 104 + 40000 + 80000;
// 120104 + 4 + 76*3 = 120336, since the block's record size comes first, then slots 0..2.
constexpr size_t kSlot3Record = kFontBlock + 4 + 76 * 3;
constexpr size_t kHeightAt = kSlot3Record;
constexpr size_t kWidthAt = kSlot3Record + 4;
constexpr size_t kWeightAt = kSlot3Record + 16;
constexpr size_t kItalicAt = kSlot3Record + 20;
constexpr size_t kCharWidthAt = kSlot3Record + 60;
constexpr size_t kLineHeightAt = kSlot3Record + 64;

// stored is patched in at offset at, and read pulls the affected value back out, so one table
// serves both the settings and the fonts.
struct RangeCase {
  size_t at;
  uint32_t stored;
  const char* field;  // as the line on standard error names it; null: in range
  std::function<int64_t(const SystemData&)> read;
  int64_t expected;
};

int64_t ReadTextSpeed(const SystemData& d) { return d.TextSpeed; }
int64_t ReadTransitionMode(const SystemData& d) { return d.TransitionMode; }
int64_t ReadGraphicMode(const SystemData& d) { return d.GraphicMode; }
int64_t ReadHeight(const SystemData&) { return FontTable[3].LogFont.lfHeight; }
int64_t ReadWidth(const SystemData&) { return FontTable[3].LogFont.lfWidth; }
int64_t ReadCharWidth(const SystemData&) { return FontTable[3].CharWidth; }
int64_t ReadLineHeight(const SystemData&) { return FontTable[3].LineHeight; }

// A 640 x 480 screen; its fonts at most a quarter of it, as the smooth effects draw at
// four times the size.
const RangeCase kRangeCases[] = {
    {44, 0x7E8488EF, "TextSpeed", ReadTextSpeed, 30},
    {44, 1001, "TextSpeed", ReadTextSpeed, 30},
    // A negative speed is kept, as TextSpeedSet keeps it: text output takes it as no wait.
    {44, 0xFFFFFFFF, nullptr, ReadTextSpeed, -1},
    {44, 0x80000000, nullptr, ReadTextSpeed, INT32_MIN},
    {44, 1000, nullptr, ReadTextSpeed, 1000},
    {44, 0, nullptr, ReadTextSpeed, 0},
    {48, 3, "TransitionMode", ReadTransitionMode, 2},
    {48, 0xFFFFFFFE, "TransitionMode", ReadTransitionMode, 2},
    {48, 0xFFFFFFFF, nullptr, ReadTransitionMode, -1},
    {92, 2, "GraphicMode", ReadGraphicMode, 0},
    {92, 0xFFFFFFFF, "GraphicMode", ReadGraphicMode, 0},
    {40, 2, "FullScreen", [](const SystemData& d) -> int64_t { return d.FullScreen; }, 0},
    {60, 0x80000000, "SelectOption1", [](const SystemData& d) -> int64_t { return d.SelectOption1; }, 0},
    {64, 7, "SelectOption2", [](const SystemData& d) -> int64_t { return d.SelectOption2; }, 0},
    {76, 0x100, "DefaultKeyinSoundStop", [](const SystemData& d) -> int64_t { return d.DefaultKeyinSoundStop; }, 0},
    {96, 5, "KeepResolution", [](const SystemData& d) -> int64_t { return d.KeepResolution; }, 0},
    {100, 0xFFFFFFFF, "VSync", [](const SystemData& d) -> int64_t { return d.VSync; }, 0},
    {kHeightAt, 121, "font slot 3 height", ReadHeight, 24},
    {kHeightAt, 0x3A2B1C0D, "font slot 3 height", ReadHeight, 24},
    {kHeightAt, static_cast<uint32_t>(-121), "font slot 3 height", ReadHeight, 24},
    {kHeightAt, static_cast<uint32_t>(-120), nullptr, ReadHeight, -120},
    {kWidthAt, 161, "font slot 3 width", ReadWidth, 0},
    {kWidthAt, 160, nullptr, ReadWidth, 160},
    {kWeightAt, 1001, "font slot 3 weight", [](const SystemData&) -> int64_t { return FontTable[3].LogFont.lfWeight; },
     0},
    {kItalicAt, 2, "font slot 3 italic", [](const SystemData&) -> int64_t { return FontTable[3].LogFont.lfItalic; },
     0},
    {kCharWidthAt, 641, "font slot 3 character width", ReadCharWidth, 24},
    {kCharWidthAt, static_cast<uint32_t>(-640), nullptr, ReadCharWidth, -640},
    {kLineHeightAt, static_cast<uint32_t>(-481), "font slot 3 line height", ReadLineHeight, 24},
    {kLineHeightAt, 480, nullptr, ReadLineHeight, 480},
};

// Unlike Image, it overwrites in place and never grows the file.
void PatchU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A field outside its range takes its default, with a line naming it; everything else
// is read as stored, and the file is kept as its copy.
TEST_F(SystemDataTest, FieldsOutsideTheirRangesTakeTheirDefaults) {
  // Load fails with no file, then Save writes a file with known non-default values for the cases
  // to alter one at a time.
  EXPECT_FALSE(data_->Load());
  data_->GlobalFlag[0] = 5;
  data_->TextSpeed = 45;
  data_->TransitionMode = 1;
  data_->GraphicMode = 1;
  data_->VSync = 1;
  FontTable[3].LogFont = {-20, 8, 0, 0, 700, 1, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAGothic"};
  FontTable[3].CharWidth = 20;
  FontTable[3].LineHeight = 22;
  ASSERT_TRUE(data_->Save());
  const std::string written = SystemDat();
  // No GlobalString texts were set, so the font block lies at kFontBlock and the offsets above
  // hold.
  ASSERT_EQ(U32At(written, 32), kFontBlock);

  // The table bounds TextSpeed at 1000, the auto wait, and TransitionMode to -1..2, and it allows
  // the switches only 0 or 1. A font height stays within ±120 and a width within 160, a quarter of
  // 480 and 640; weight goes up to 1000, and character width and line height stay within 640 and
  // 480.
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE(std::to_string(c.at) + " := " + std::to_string(c.stored));
    ResetFontTable();
    std::string damaged = written;
    PatchU32(damaged, c.at, c.stored);
    dir_.Write("System.dat", damaged);
    // Removed so that each case's .bak comes from its own load.
    std::filesystem::remove(dir_.path() / "System.dat.bak");
    auto data = FreshDefaults();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(data->Load());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.read(*data), c.expected);
    if (c.field != nullptr) {
      // The line prints the stored value as a signed int, so 0xFFFFFFFE appears as -2.
      EXPECT_NE(log.find("System.dat: " + std::string(c.field) + " " +
                         std::to_string(static_cast<int32_t>(c.stored)) + " is outside"),
                std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log, "");
    }
    // Only the patched field changes: TextSpeed stays 45 unless it is the one patched, and the
    // same holds for VSync and the weight.
    EXPECT_EQ(data->GlobalFlag[0], 5);
    EXPECT_EQ(data->TextSpeed, c.at == 44 ? c.expected : 45);
    EXPECT_EQ(data->VSync, c.at == 100 ? 0 : 1);
    EXPECT_STREQ(FontTable[3].LogFont.lfFaceName, "IPAGothic");
    EXPECT_EQ(FontTable[3].LogFont.lfWeight, c.at == kWeightAt ? 0 : 700);
    ASSERT_TRUE(data->Save());
    // An out-of-range field marks the file as damaged, so its bytes are kept as the copy.
    EXPECT_TRUE(dir_.Read("System.dat.bak") == (c.field != nullptr ? damaged : "")) << "the copy";
  }
}

// Random bytes of the size of a file we write: whatever the reader takes, no wait is
// longer than the longest default (the auto wait), no font makes a canvas larger than
// the screen, and the texts together take no more than the file holds.
TEST_F(SystemDataTest, RandomBytesGiveNoLongWaitNorLargeAllocation) {
  // The random files have the length of a file this program writes.
  const size_t size = WriteOldFile().size();
  const int32_t longestWait = data_->AutoSpeed;
  const Size2 screen = data_->WindowSize;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    // What froze the demo at its first character: a speed of 24 days.
    if (seed == 1) PatchU32(bytes, 44, 0x7E8488EF);
    // A font block and a string table that lie inside, so that their records are read.
    if (seed % 2 == 0) {
      // This sets header size 104, the font block at kFontBlock with 1220 bytes, and 76-byte
      // records.
      for (const auto& [at, value] :
           {std::pair<size_t, uint32_t>{16, 104}, {32, kFontBlock}, {36, 1220}, {kFontBlock, 76}}) {
        PatchU32(bytes, at, value);
      }
    }
    ResetFontTable();
    dir_.Write("System.dat", bytes);
    auto data = FreshDefaults();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(data->Load());
    ::testing::internal::GetCapturedStderr();

    // AutoSpeed's default, 1000, is the longest wait a loaded TextSpeed may give.
    EXPECT_LE(data->TextSpeed, longestWait);
    EXPECT_GE(data->TransitionMode, -1);
    EXPECT_LE(data->TransitionMode, 2);
    EXPECT_LE(data->GraphicMode, 1u);
    for (classFont& font : FontTable) {
      // Scale 4 rebuilds each font's canvas at four times its size, the size the smooth effects
      // draw at.
      font.Scale = 4;
      font.Recreate();
      EXPECT_LE(font.Canvas->width, screen.width);
      EXPECT_LE(font.Canvas->height, screen.height);
      EXPECT_LE(std::abs(font.RequestAt(4).height), screen.height);
      EXPECT_LE(std::abs(font.CharWidth), screen.width);
      EXPECT_LE(std::abs(font.LineHeight), screen.height);
    }
    // Each text counts with its NUL, the hero name included, against the file's size.
    size_t textBytes = std::strlen(data->HeroName()) + 1;
    for (uint32_t i = 0; i < kGlobalStringCount; ++i) {
      if (data->GlobalString(i) != nullptr) textBytes += std::strlen(data->GlobalString(i)) + 1;
    }
    EXPECT_LE(textBytes, size);
  }
}

TEST_F(SystemDataTest, SaveFolderFromArchivedSettings) {
  quon_test::ArchiveBuilder archive;
  // The default.ini inside the archive names save as the save folder, and the archive is written
  // as data01.qnc for ReadDefaultIni to find.
  archive.Add("default.ini", "SaveDataDirectory=save\r\n");
  archive.AppendIndex();
  dir_.Write("data01.qnc", archive.Bytes());
  // OK answers the box about the missing save folder.
  answer_ = [](const platform::MessageBoxRequest&) { return platform::IDOK; };

  ASSERT_TRUE(ReadDefaultIni(*data_));
  EXPECT_FALSE(data_->Load());
  data_->GlobalFlag[10] = 7;
  ASSERT_TRUE(data_->Save());
  EXPECT_TRUE(dir_.Exists("save/System.dat"));
  EXPECT_FALSE(dir_.Exists("System.dat"));

  auto fresh = FreshDefaults();
  ASSERT_TRUE(ReadDefaultIni(*fresh));
  ASSERT_TRUE(fresh->Load());
  EXPECT_EQ(fresh->GlobalFlag[10], 7);
  EXPECT_EQ(boxes_.Boxes().size(), 1u) << "only the first run found the folder missing";
}

}  // namespace
