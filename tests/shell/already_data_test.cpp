/*
 * Exercises AlreadyData, a store of named byte blocks kept in Already.dat. GetBlock finds or
 * creates a block by its case-folded name and its size. Save writes a header, the names and data,
 * then an index, and Load reads such a file back into an empty store. The tests build files with
 * AlreadyDataBuilder, damage them field by field, hold the file open or inject file faults to
 * drive the retry boxes, and check the backup kept after a failed load and saving while another
 * thread adds blocks. SetQuiet turns the boxes off, and SetFolder places the file in a save
 * folder.
 */
#include "shell/already_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "support/already_data_builder.h"
#include "support/box_answers.h"
#include "support/temp_dir.h"

namespace {

using quon_test::AlreadyDataBuilder;
using quon_test::Answers;
using quon_test::TempDir;

// A literal's bytes with its embedded zeros, without the terminating one.
template <size_t N>
std::string Raw(const char (&bytes)[N]) {
  // N counts the zero the literal adds at its end, so N - 1 keeps every written byte, embedded
  // zeros included; a string built from the pointer alone would stop at the first zero.
  return std::string(bytes, N - 1);
}

std::string BlockBytes(AlreadyData& store, const char* name, uint32_t size) {
  // GetBlock creates a zeroed block when none matches, so reading a block the store lacks yields
  // zeros rather than failing.
  return std::string(reinterpret_cast<const char*>(store.GetBlock(name, size)), size);
}

// A block is keyed by its name, in any letter case, and by its size: the same name at 100 and at
// 50 bytes gives two separate blocks, each found again in any case.
TEST(AlreadyDataBlocks, NameIgnoresCaseAndSizeMakesAnotherBlock) {
  AlreadyData store;
  uint8_t* block = store.GetBlock("start.qns", 100);
  EXPECT_EQ(BlockBytes(store, "start.qns", 100), std::string(100, '\0'));
  EXPECT_EQ(store.GetBlock("START.QNS", 100), block);
  uint8_t* shorter = store.GetBlock("start.qns", 50);
  EXPECT_NE(shorter, block);
  EXPECT_EQ(store.GetBlock("Start.Qns", 50), shorter);
}

// A thousand later blocks must not move the first, so a pointer returned by GetBlock stays valid
// and keeps what was written through it.
TEST(AlreadyDataBlocks, BlocksStayWhereTheyAre) {
  AlreadyData store;
  uint8_t* block = store.GetBlock("first.qns", 8);
  block[7] = 9;
  for (int i = 0; i < 1000; ++i) store.GetBlock(("other" + std::to_string(i)).c_str(), 8);
  EXPECT_EQ(store.GetBlock("FIRST.QNS", 8), block);
  EXPECT_EQ(block[7], 9);
}

TEST(AlreadyDataSave, WritesTheLayoutByteForByte) {
  TempDir dir;
  AlreadyData store;
  uint8_t* block = store.GetBlock("start.qns", 100);
  block[0] = 1;
  block[99] = 0xAB;
  store.GetBlock("START.QNS", 100)[1] = 2;
  store.GetBlock("start.qns", 50)[49] = 0x7F;
  store.GetBlock("empty.qns", 0);
  store.GetBlock("", 10)[0] = 5;
  ASSERT_TRUE(store.Save());

  std::string first(100, '\0');
  first[0] = 1;
  first[1] = 2;
  first[99] = '\xAB';
  std::string second(50, '\0');
  second[49] = 0x7F;
  // Worked layout: a 20-byte header (12-byte magic, count 2, index offset 0xBE = 190), the first
  // name at 20 (10 bytes with its zero), its 100 bytes at 30, the second name at 130 and its 50
  // bytes at 140, ending at 190; each index record holds name offset, name length, data size and
  // data offset.
  const std::string expected = Raw("QNALREADY01\0" "\x02\0\0\0" "\xBE\0\0\0") +
                               Raw("start.qns\0") + first + Raw("start.qns\0") + second +
                               Raw("\x14\0\0\0" "\x0A\0\0\0" "\x64\0\0\0" "\x1E\0\0\0") +
                               Raw("\x82\0\0\0" "\x0A\0\0\0" "\x32\0\0\0" "\x8C\0\0\0");
  EXPECT_EQ(dir.Read("Already.dat"), expected);
}

// After SetFolder the file lives inside that folder, given with its trailing backslash, and
// nothing is written to the current folder.
TEST(AlreadyDataSave, RoundTripsThroughTheSaveFolder) {
  TempDir dir;
  std::filesystem::create_directory("save");
  {
    AlreadyData store;
    store.SetFolder("save\\");
    store.GetBlock("a.qns", 3)[2] = 7;
    store.GetBlock("b.qns", 1)[0] = 8;
    ASSERT_TRUE(store.Save());
  }
  EXPECT_FALSE(dir.Exists("Already.dat"));
  AlreadyData store;
  store.SetFolder("save\\");
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(BlockBytes(store, "A.QNS", 3), Raw("\0\0\x07"));
  EXPECT_EQ(BlockBytes(store, "b.qns", 1), "\x08");
}

// A file whose record 1 names a text that runs to the end of the file.
std::string UnterminatedName() {
  AlreadyDataBuilder file;
  file.Add("good.qns", "g");
  file.AddRecord({0, 5, 1, 20});
  // The name offset equals the length of the file built so far, so the name starts at the appended
  // "tail", which has no zero before the end of the file.
  file.record(1).nameOffset = static_cast<uint32_t>(file.Build().size());
  return file.Build() + "tail";
}

using Blocks = std::vector<std::pair<std::string, std::string>>;

// One damaged file, whether Load must report success, and which blocks a later Save writes.
struct DamagedCase {
  const char* label;
  std::string file;
  bool loaded;
  // The blocks a Save writes afterwards; none when the store stayed empty.
  std::optional<Blocks> kept;
};

// Every case starts from the same sound two-block file and changes one thing through the builder,
// so the expected blocks show which record the damage drops.
std::vector<DamagedCase> DamagedCases() {
  const auto build = [](const std::function<void(AlreadyDataBuilder&)>& shape) {
    AlreadyDataBuilder file;
    file.Add("one.qns", "\x01\x02");
    file.Add("two.qns", "\x03");
    shape(file);
    return file.Build();
  };
  const std::string good = build([](AlreadyDataBuilder&) {});
  std::string wrongMagic = good;
  // Changes the magic's last digit, giving QNALREADY02.
  wrongMagic[10] = '2';
  const Blocks both = {{"one.qns", "\x01\x02"}, {"two.qns", "\x03"}};
  const Blocks secondOnly = {{"two.qns", "\x03"}};
  const Blocks firstOnly = {{"one.qns", "\x01\x02"}};
  // Under 20 bytes or a wrong magic fails the load, while a valid header loads even when no record
  // is usable. A record whose name or data leaves the file, wraps past 32 bits, is empty or has
  // size 0 is skipped alone, and the count is limited by the records that fit. The same name in
  // any case at the same size replaces the earlier bytes; another size adds a block after the
  // rest. "empty name" uses offset 27, the header's 20 bytes plus the seven letters of one.qns:
  // that name's terminating zero.
  return {
      {"empty file", "", false, std::nullopt},
      {"19 bytes", good.substr(0, 19), false, std::nullopt},
      {"wrong magic", wrongMagic, false, std::nullopt},
      {"header only", good.substr(0, 20), true, std::nullopt},
      {"count 0", build([](auto& f) { f.SetCount(0); }), true, std::nullopt},
      {"count 0xFFFFFFFF", build([](auto& f) { f.SetCount(0xFFFFFFFF); }), true, both},
      {"index past the end", build([](auto& f) { f.SetIndexOffset(0xFFFFFFF8); }), true, std::nullopt},
      {"last record cut short", good.substr(0, good.size() - 1), true, firstOnly},
      {"name past the end", build([](auto& f) { f.record(0).nameOffset = 5000; }), true, secondOnly},
      {"unterminated name", UnterminatedName(), true, Blocks{{"good.qns", "g"}}},
      {"data past the end", build([](auto& f) { f.record(0).dataSize = 0x7FFFFFFF; }), true, secondOnly},
      {"data offset wraps", build([](auto& f) { f.record(0).dataOffset = 0xFFFFFFFF; }), true, secondOnly},
      {"name offset 0", build([](auto& f) { f.record(0).nameOffset = 0; }), true, secondOnly},
      {"data size 0", build([](auto& f) { f.record(0).dataSize = 0; }), true, secondOnly},
      {"empty name", build([](auto& f) { f.record(0).nameOffset = 27; }), true, secondOnly},
      {"duplicate, the later wins", build([](auto& f) { f.Add("ONE.QNS", "\x05\x06"); }), true,
       Blocks{{"one.qns", "\x05\x06"}, {"two.qns", "\x03"}}},
      {"same name, other size", build([](auto& f) { f.Add("one.qns", "\x07"); }), true,
       Blocks{{"one.qns", "\x01\x02"}, {"two.qns", "\x03"}, {"one.qns", "\x07"}}},
  };
}

// Save always runs into a separate out folder after Load, so the saved file shows exactly what
// Load kept; a store left empty writes no file there.
TEST(AlreadyDataLoad, DamagedFilesTakeWhatFits) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.Write("Already.dat", c.file);
    std::filesystem::create_directory("out");
    AlreadyData store;
    // Quiet, so no damaged file can raise a box.
    store.SetQuiet(true);
    EXPECT_EQ(store.Load(), c.loaded);
    store.SetFolder("out\\");
    ASSERT_TRUE(store.Save());
    if (!c.kept) {
      EXPECT_FALSE(dir.Exists("out/Already.dat"));
      continue;
    }
    AlreadyDataBuilder expected;
    for (const auto& [name, data] : *c.kept) expected.Add(name, data);
    EXPECT_EQ(dir.Read("out/Already.dat"), expected.Build());
  }
}

// Sixty-four records share one name and one run of data, with sizes 1 to 64 totalling 2080 bytes,
// more than the whole file, as the assert checks. Load keeps blocks only while their total stays
// within the file's size, so the size-1 block holds its byte while the size-64 block is absent and
// reads back as fresh zeros.
TEST(AlreadyDataLoad, RecordsSharingBytesCannotOutgrowTheFile) {
  TempDir dir;
  AlreadyDataBuilder file;
  const uint32_t name = file.Place(Raw("n\0"));
  const uint32_t data = file.Place(std::string(64, '\x01'));
  for (uint32_t size = 1; size <= 64; ++size) file.AddRecord({name, 2, size, data});
  const std::string bytes = file.Build();
  ASSERT_LT(bytes.size(), 64u * 65 / 2);
  dir.Write("Already.dat", bytes);

  AlreadyData store;
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(BlockBytes(store, "n", 1), "\x01");
  EXPECT_EQ(BlockBytes(store, "n", 64), std::string(64, '\0'));
}

// A store as large as a long game's: 40 000 blocks, some sharing a name at other sizes,
// come back in their order and with their bytes, are found by name in any letter case,
// and are written back byte for byte.
TEST(AlreadyDataLoad, FortyThousandBlocksKeepTheirOrderAndBytes) {
  constexpr uint32_t kBlocks = 40000;
  const auto name = [](uint32_t i) {
    // Every fifth block shares the name of the one before at another size.
    return "Scene\\" + std::to_string(i - (i % 5 == 4 ? 1 : 0)) + ".qns";
  };
  // Sizes cycle from 1 to 7 and every byte is i cut to a char, so neighbouring blocks differ in
  // both size and content.
  const auto data = [](uint32_t i) { return std::string(1 + i % 7, static_cast<char>(i)); };
  TempDir dir;
  AlreadyDataBuilder file;
  for (uint32_t i = 0; i < kBlocks; ++i) file.Add(name(i), data(i));
  const std::string bytes = file.Build();
  dir.Write("Already.dat", bytes);

  AlreadyData store;
  ASSERT_TRUE(store.Load());
  for (uint32_t i = 0; i < kBlocks; ++i) {
    std::string upper = name(i);
    // Looking up in upper case checks that the case folding applies to names that came from the
    // file.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(BlockBytes(store, upper.c_str(), static_cast<uint32_t>(data(i).size())), data(i)) << name(i);
  }
  ASSERT_TRUE(store.Save());
  // EXPECT_TRUE over == keeps gtest from printing two very large strings when they differ.
  EXPECT_TRUE(dir.Read("Already.dat") == bytes) << "not written back byte for byte";
}

// Letters fold as _stricmp folds them: A-Z only, trail bytes of double-byte characters
// too, other bytes never.
TEST(AlreadyDataBlocks, NamesFoldAsciiLettersOnly) {
  AlreadyData store;
  uint8_t* kana = store.GetBlock("\x83" "A.qns", 4);  // ア
  // Same block: the ASCII letter after the lead byte folds like any other.
  EXPECT_EQ(store.GetBlock("\x83" "a.QNS", 4), kana);
  uint8_t* accented = store.GetBlock("\xC9.qns", 4);
  // 0xC9 and 0xE9 differ by 0x20 like a letter pair but lie outside A-Z, so they name two blocks.
  EXPECT_NE(store.GetBlock("\xE9.qns", 4), accented);
  // '[' and '{' also differ by 0x20 but are not letters, so these are two blocks.
  EXPECT_NE(store.GetBlock("[.qns", 4), store.GetBlock("{.qns", 4));
}

// Load reports success for a valid file, yet takes nothing into a store that already holds a
// block, so a.qns comes back as a fresh zero byte.
TEST(AlreadyDataLoad, LoadsOnlyIntoAnEmptyStore) {
  TempDir dir;
  AlreadyDataBuilder file;
  file.Add("a.qns", "\x01");
  dir.Write("Already.dat", file.Build());
  AlreadyData store;
  store.GetBlock("b.qns", 1);
  EXPECT_TRUE(store.Load());
  EXPECT_EQ(BlockBytes(store, "a.qns", 1), Raw("\0"));
}

TEST(AlreadyDataLoad, MissingFileIsFalse) {
  TempDir dir;
  AlreadyData store;
  EXPECT_FALSE(store.Load());
}

// A failed Load and then a Save with no blocks write nothing and make no backup, so the unreadable
// file stays as it was.
TEST(AlreadyDataFileAccess, StoreWithoutBlocksLeavesTheFileAlone) {
  TempDir dir;
  const std::string old = "not a store";
  dir.Write("Already.dat", old);
  AlreadyData store;
  EXPECT_FALSE(store.Load());
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(dir.Read("Already.dat"), old);
  EXPECT_FALSE(dir.Exists("Already.dat.bak"));
}

// Holds Already.dat open exclusively for the whole test, so each open by the store fails with a
// sharing violation; the virtual clock measures the waits between tries and the recorder catches
// every box.
class AlreadyDataHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    AlreadyDataBuilder file;
    file.Add("a.qns", "\x01");
    old_ = file.Build();
    dir_.Write("Already.dat", old_);
    held_ = platform::File::OpenRead("Already.dat", platform::ShareMode::Exclusive);
    ASSERT_TRUE(held_.IsOpen());
  }

  // The box text for the sharing violation: the file name, the error code line and the platform's
  // text for that error.
  std::string FileText() const {
    return "filename:Already.dat\nerrorcode:20\n\nerrorcomment:" +
           std::string(platform::ErrorText(platform::ERROR_SHARING_VIOLATION)) + "\n";
  }

  TempDir dir_;
  std::string old_;
  platform::File held_;
  platform::ScopedVirtualClock clock_{0, 0, true};
  platform::MessageBoxRecorder recorder_;
};

// Quiet mode makes one try with no wait and no box, leaves the sharing error as the last error,
// and Save then fails without touching the old file.
TEST_F(AlreadyDataHeld, QuietFailsAfterOneTryWithoutBox) {
  platform::ScopedMessageBoxResponder responder(Answers({}));
  AlreadyData store;
  store.SetQuiet(true);
  EXPECT_FALSE(store.Load());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
  store.GetBlock("b.qns", 1)[0] = 2;
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(clock_.NowMs(), 0u);
  EXPECT_TRUE(recorder_.Boxes().empty());
  held_.Close();
  EXPECT_EQ(dir_.Read("Already.dat"), old_);
}

// Each box follows one round of tries costing 900 ms of virtual time, so Retry then Ignore means
// two boxes and 1800 ms; Load offers Abort, Retry and Ignore.
TEST_F(AlreadyDataHeld, LoadRetriesThenIgnores) {
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDRETRY, platform::IDIGNORE}));
  AlreadyData store;
  EXPECT_FALSE(store.Load());
  EXPECT_EQ(clock_.NowMs(), 1800u);
  const auto boxes = recorder_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.request.caption, "File Access Error");
    EXPECT_EQ(box.request.text, FileText());
    EXPECT_EQ(box.request.flags, platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION);
  }
}

// Save offers Retry and Cancel instead; Cancel makes it return false, and the held file keeps its
// old bytes.
TEST_F(AlreadyDataHeld, SaveRetriesThenCancelsAndKeepsTheOldFile) {
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDRETRY, platform::IDCANCEL}));
  AlreadyData store;
  store.GetBlock("b.qns", 1)[0] = 2;
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(clock_.NowMs(), 1800u);
  const auto boxes = recorder_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].request.text, FileText());
  EXPECT_EQ(boxes[0].request.flags, platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION);
  held_.Close();
  EXPECT_EQ(dir_.Read("Already.dat"), old_);
}

using AlreadyDataDeathTest = AlreadyDataHeld;

TEST_F(AlreadyDataDeathTest, AbortEndsTheProcess) {
  // The threadsafe style runs the child as a new run of the test binary rather than a plain fork,
  // which gtest advises when threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDABORT}));
  AlreadyData store;
  // Answering Abort makes Load end the process with EXIT_FAILURE.
  EXPECT_EXIT(store.Load(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}

// Seeds a file that is not a store, and clears injected faults after each test so they cannot
// reach the next one.
class AlreadyDataFaults : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("Already.dat", "old bytes"); }
  void TearDown() override { platform::ClearFileFaults(); }

  TempDir dir_;
  platform::ScopedVirtualClock clock_{0, 0, true};
  platform::MessageBoxRecorder recorder_;
};

// Ten injected open failures use up one round of tries, giving one box and 900 ms; the Retry then
// opens the file and writes the block.
TEST_F(AlreadyDataFaults, RetryAfterTenFailuresSaves) {
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDRETRY}));
  platform::InjectFileFault("Already.dat", platform::FileOp::Open, platform::ERROR_ACCESS_DENIED, 10);
  AlreadyData store;
  store.GetBlock("a.qns", 1)[0] = 1;
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(clock_.NowMs(), 900u);
  ASSERT_EQ(recorder_.Boxes().size(), 1u);
  AlreadyDataBuilder expected;
  expected.Add("a.qns", "\x01");
  EXPECT_EQ(dir_.Read("Already.dat"), expected.Build());
}

// Every write fails: Save reports the disk-full error, the old file keeps its bytes, and the
// folder holds that one file only, so no temporary is left behind.
TEST_F(AlreadyDataFaults, FailedWriteKeepsTheOldFileAndNoTemporary) {
  platform::InjectFileFault("Already.dat", platform::FileOp::Write, platform::ERROR_DISK_FULL, 1000);
  AlreadyData store;
  store.SetQuiet(true);
  store.GetBlock("a.qns", 1)[0] = 1;
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_DISK_FULL);
  EXPECT_EQ(dir_.Read("Already.dat"), "old bytes");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 1);
}

// A file that will not load cleanly and the way to load it; in every case that file must survive
// as Already.dat.bak.
struct BackupCase {
  const char* label;
  std::string file;
  // Loads the store from the file in the current folder.
  std::function<bool(AlreadyData&)> load;
};

// The exclusive handle closes when this returns, so a later Save can open the file.
bool LoadWhileHeld(AlreadyData& store, bool quiet) {
  platform::File held = platform::File::OpenRead("Already.dat", platform::ShareMode::Exclusive);
  store.SetQuiet(quiet);
  return store.Load();
}

// After each failed load, including an index past the end, whose Load reports success in
// DamagedCases, the first Save keeps the old file as the backup. The second Save leaves that
// backup as it was while Already.dat is replaced.
TEST(AlreadyDataBackup, FailedLoadKeepsTheOldFileForTheRun) {
  platform::ScopedVirtualClock clock(0, 0, true);
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDIGNORE}));
  AlreadyDataBuilder valid;
  valid.Add("old.qns", "\x01");
  const auto plainLoad = [](AlreadyData& store) { return store.Load(); };
  const BackupCase cases[] = {
      {"wrong magic", "QNALREADY02" + valid.Build().substr(11), plainLoad},
      {"short file", valid.Build().substr(0, 12), plainLoad},
      {"index past the end", AlreadyDataBuilder(valid).SetIndexOffset(4000).Build(), plainLoad},
      {"held, quiet", valid.Build(), [](AlreadyData& s) { return LoadWhileHeld(s, true); }},
      {"held, ignored", valid.Build(), [](AlreadyData& s) { return LoadWhileHeld(s, false); }},
  };
  for (const BackupCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.Write("Already.dat", c.file);
    AlreadyData store;
    c.load(store);
    store.GetBlock("new.qns", 1)[0] = 1;
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(dir.Read("Already.dat.bak"), c.file);
    store.GetBlock("new.qns", 1)[0] = 2;
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(dir.Read("Already.dat.bak"), c.file);
    AlreadyDataBuilder expected;
    expected.Add("new.qns", "\x02");
    EXPECT_EQ(dir.Read("Already.dat"), expected.Build());
  }
}

// A file that is not a store makes Load fail. When the backup then cannot be made, Save fails and
// the old file stays; the fault fires once, so the next Save makes the backup first.
TEST(AlreadyDataBackup, NoOverwriteWithoutTheBackup) {
  TempDir dir;
  dir.Write("Already.dat", "old bytes");
  AlreadyData store;
  store.SetQuiet(true);
  EXPECT_FALSE(store.Load());
  store.GetBlock("new.qns", 1)[0] = 1;
  platform::InjectFileFault("Already.dat.bak", platform::FileOp::Open, platform::ERROR_DISK_FULL, 1);
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(dir.Read("Already.dat"), "old bytes");
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(dir.Read("Already.dat.bak"), "old bytes");
}

// A file that loaded cleanly is overwritten without a backup.
TEST(AlreadyDataBackup, GoodLoadMakesNoBackup) {
  TempDir dir;
  AlreadyDataBuilder file;
  file.Add("old.qns", "\x01");
  dir.Write("Already.dat", file.Build());
  AlreadyData store;
  ASSERT_TRUE(store.Load());
  store.GetBlock("new.qns", 1)[0] = 1;
  ASSERT_TRUE(store.Save());
  EXPECT_FALSE(dir.Exists("Already.dat.bak"));
}

// Save runs twenty times while another thread creates blocks, and every saved file must load, so
// each snapshot Save writes is a whole, valid file.
TEST(AlreadyDataThreads, SaveWhileTheGameThreadAddsBlocks) {
  TempDir dir;
  AlreadyData store;
  constexpr int kBlocks = 2000;
  std::thread game([&store] {
    for (int i = 0; i < kBlocks; ++i) {
      // The interpreter writes marks as the writer reads them: each byte whole.
      uint8_t* block = store.GetBlock(("script" + std::to_string(i)).c_str(), 1 + i % 7);
      // atomic_ref makes the byte write a relaxed atomic store, since Save may read that byte at
      // the same moment.
      std::atomic_ref<uint8_t>(block[0]).store(static_cast<uint8_t>(i), std::memory_order_relaxed);
    }
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(store.Save());
    AlreadyData reader;
    if (dir.Exists("Already.dat")) {
      ASSERT_TRUE(reader.Load());
    }
  }
  game.join();
  ASSERT_TRUE(store.Save());
  AlreadyData reader;
  ASSERT_TRUE(reader.Load());
  // The last block, made before join, must be in the final file; its size 1 + 1999 % 7 = 5 matches
  // the one the game thread used.
  EXPECT_EQ(reader.GetBlock("SCRIPT1999", 1 + 1999 % 7)[0], static_cast<uint8_t>(1999));
}

}  // namespace
