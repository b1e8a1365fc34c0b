/*
 * Tests how the updater writes data01.qnc in a fresh temporary folder. UpdateArchiveEntry stages
 * an entry by appending its name and data. SyncArchiveHeaders commits it by appending a whole new
 * index and pointing the header's offset (bytes 16 to 19) and size (bytes 20 to 23) at that index.
 * Each result is checked with both the game's classArchive and updater::classArchive, so the two
 * readers must agree. Staged entries and g_updatedCount last across calls. The fixture therefore
 * resets the updater before and after each test, and case loops reset it for each case.
 */
#include "updater/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/last_error.h"
#include "shell/archive.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "updater_fixture.h"

namespace {

using quon_test::ArchiveBuilder;

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Reads from the highest byte down, so bytes 04 03 02 01 give 0x01020304.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// What the game's own reader finds in the archive.
std::optional<std::string> EngineRead(const std::string& archive, const std::string& name) {
  classArchive reader;
  // The game's reader takes its path in a fixed char array, so at most sizeof path - 1 characters
  // are copied.
  std::strncpy(reader.path, archive.c_str(), sizeof reader.path - 1);
  std::vector<uint8_t> bytes;
  // A return of 0 from the game's reader counts as not found.
  if (reader.ReadFileToVector(name.c_str(), bytes) == 0) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> UpdaterRead(const std::string& archive, const std::string& name) {
  updater::classArchive reader(archive, platform::PathRules::Game);
  std::vector<uint8_t> bytes;
  if (!reader.ReadFile(name.c_str(), bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

class UpdateArchive : public ::testing::Test {
 protected:
  UpdateArchive() { updater::ResetUpdaterForTest(); }
  ~UpdateArchive() override {
    platform::ClearFileFaults();
    updater::ResetUpdaterForTest();
  }

  // Puts the file of the current folder into the archive of the current folder, not
  // yet committed.
  static bool Stage(const std::string& source, const std::string& entry) {
    return updater::UpdateArchiveEntry("data01.qnc", source, entry);
  }
  // The same, committed.
  static bool Put(const std::string& source, const std::string& entry) {
    // The commit runs only when staging succeeded, because && stops at the first false.
    return Stage(source, entry) && updater::SyncArchiveHeaders();
  }

  void ExpectBothRead(const std::string& name, const std::optional<std::string>& bytes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EngineRead("data01.qnc", name), bytes);
    EXPECT_EQ(UpdaterRead("data01.qnc", name), bytes);
  }

  quon_test::TempDir folder;
};

TEST_F(UpdateArchive, ReplacementAppendsDataAndAWholeIndex) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha", 7);
  builder.Add("B.txt", "beta", 9);
  builder.AppendIndex();
  const std::string before = builder.Bytes();
  folder.Write("data01.qnc", before);
  folder.Write("new.txt", "a longer beta");

  // The entry name differs in case from B.txt. The match ignores case, so record 1 is the one
  // replaced.
  ASSERT_TRUE(Put("new.txt", "b.TXT"));

  const std::string after = folder.Read("data01.qnc");
  // The new data is 13 bytes, plus a rewritten index of two 20-byte records. No name is appended
  // because the entry already existed.
  ASSERT_EQ(after.size(), before.size() + 13 + 2 * 20);
  EXPECT_EQ(after.substr(24, before.size() - 24), before.substr(24)) << "only the header may change in place";
  EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
  const uint32_t index = U32At(after, 16);
  // The new index follows straight after the appended 13 data bytes.
  EXPECT_EQ(index, before.size() + 13);
  EXPECT_EQ(U32At(after, 20), 40u);
  EXPECT_EQ(after.substr(before.size(), 13), "a longer beta");
  // Record 1 re-pointed, its name and fifth word kept; record 0 as it was.
  EXPECT_EQ(after.substr(index, 20), before.substr(U32At(before, 16), 20));
  // In record 1, the word at 0 keeps the old name offset, 8 points at the appended data, 12 is its
  // length 13, and 16 keeps the 9 given to Add.
  EXPECT_EQ(U32At(after, index + 20 + 0), U32At(before, U32At(before, 16) + 20));
  EXPECT_EQ(U32At(after, index + 20 + 8), before.size());
  EXPECT_EQ(U32At(after, index + 20 + 12), 13u);
  EXPECT_EQ(U32At(after, index + 20 + 16), 9u);

  ExpectBothRead("B.txt", "a longer beta");
  ExpectBothRead("a.txt", "alpha");
  EXPECT_EQ(updater::g_updatedCount.load(), 1);
}

TEST_F(UpdateArchive, AddsCommittedOneByOneAppendNameDataAndIndexEachTime) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("one.txt", "first");
  folder.Write("two.txt", "second!");
  const size_t start = folder.Read("data01.qnc").size();

  ASSERT_TRUE(Put("one.txt", "one.txt"));
  const size_t afterOne = folder.Read("data01.qnc").size();
  // "one.txt" is 7 characters plus NUL, so 8 bytes, then 5 data bytes and an index that now has
  // two records.
  EXPECT_EQ(afterOne, start + 8 + 5 + 2 * 20);
  ASSERT_TRUE(Put("two.txt", "sub\\two.txt"));
  const std::string after = folder.Read("data01.qnc");
  // "sub\two.txt" is 11 characters plus NUL, so 12 bytes, then 7 data bytes and a three-record
  // index.
  EXPECT_EQ(after.size(), afterOne + 12 + 7 + 3 * 20);
  // The index is always the last thing in the file, here its final 60 bytes.
  EXPECT_EQ(U32At(after, 16), after.size() - 60);
  EXPECT_EQ(U32At(after, 20), 60u);
  EXPECT_EQ(U32At(after, after.size() - 4), 0u) << "an added record's fifth word";

  ExpectBothRead("one.txt", "first");
  // The match ignores case in the folder part of the name as well.
  ExpectBothRead("SUB\\TWO.TXT", "second!");
  ExpectBothRead("a.txt", "alpha");
  EXPECT_EQ(updater::g_updatedCount.load(), 2);
}

// Entries put in one after the other and committed together: their names and data,
// then one index. Until the commit the game reads the archive as it was.
TEST_F(UpdateArchive, EntriesCommittedTogetherShareOneIndex) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha");
  builder.Add("B.txt", "beta");
  builder.Add("b.TXT", "the second of that name");
  builder.AppendIndex();
  const std::string before = builder.Bytes();
  folder.Write("data01.qnc", before);
  folder.Write("new_a.txt", "a longer alpha");
  folder.Write("new_b.txt", "b, once");
  folder.Write("new_b2.txt", "b, twice");
  folder.Write("c.txt", "gamma");

  ASSERT_TRUE(Stage("new_a.txt", "A.TXT"));
  ASSERT_TRUE(Stage("new_b.txt", "b.txt"));
  ASSERT_TRUE(Stage("c.txt", "c.txt"));
  // B.TXT matches the b.txt staged earlier.
  ASSERT_TRUE(Stage("new_b2.txt", "B.TXT")) << "an entry put in twice takes the later bytes";
  // Before the commit the header still points at the old index.
  EXPECT_EQ(folder.Read("data01.qnc").substr(0, 24), before.substr(0, 24)) << "nothing committed yet";
  ExpectBothRead("a.txt", "alpha");
  // A staged new entry is not visible until the commit.
  ExpectBothRead("c.txt", std::nullopt);
  ASSERT_TRUE(updater::SyncArchiveHeaders());

  const std::string after = folder.Read("data01.qnc");
  // 14 bytes for new_a, 7 for "b, once", 6 + 5 for c.txt's name and data, and 8 for "b, twice",
  // then four records. Both b.txt stagings leave their data in the file.
  ASSERT_EQ(after.size(), before.size() + 14 + 7 + (6 + 5) + 8 + 4 * 20);
  EXPECT_EQ(U32At(after, 16), after.size() - 80);
  EXPECT_EQ(U32At(after, 20), 80u);
  ExpectBothRead("a.txt", "a longer alpha");
  ExpectBothRead("b.txt", "b, twice");
  ExpectBothRead("c.txt", "gamma");
  // The second record of the name is never the one re-pointed.
  EXPECT_EQ(after.substr(U32At(after, 16) + 40, 20), before.substr(U32At(before, 16) + 40, 20));
  // Each staging is counted, including the repeated entry.
  EXPECT_EQ(updater::g_updatedCount.load(), 4);
}

TEST_F(UpdateArchive, NothingToWriteLeavesTheFileAsItWas) {
  // Identical bytes put into an existing entry, or an empty source for an absent entry, write
  // nothing and count nothing, yet still report success.
  const struct {
    const char* label;
    const char* source;
    const char* entry;
  } cases[] = {
      {"same bytes", "same.txt", "A.TXT"},
      {"empty source, no entry", "empty.txt", "missing.txt"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    const std::string before = quon_test::ArchiveOf({{"a.txt", "alpha"}});
    folder.Write("data01.qnc", before);
    folder.Write("same.txt", "alpha");
    folder.Write("empty.txt", "");
    // Staged entries from an earlier case would otherwise carry over.
    updater::ResetUpdaterForTest();
    EXPECT_TRUE(Put(test.source, test.entry));
    EXPECT_EQ(folder.Read("data01.qnc"), before);
    EXPECT_EQ(updater::g_updatedCount.load(), 0);
  }
}

// A failure while the entry is put in is false at once; one while it is committed makes
// the commit false, and a second commit can still succeed. The entry stays as it was
// until then.
TEST_F(UpdateArchive, FailuresAreFalseAndChangeNoEntry) {
  const std::string before = quon_test::ArchiveOf({{"a.txt", "alpha"}});
  const struct {
    const char* label;
    const char* source;
    platform::FileOp op;  // injected on the archive; Open also on a missing source
    uint32_t code;
    bool failsAtCommit;
  } cases[] = {
      {"missing source", "missing.txt", platform::FileOp::Open, 0, false},
      {"short data write", "new.txt", platform::FileOp::Write, platform::ERROR_DISK_FULL, false},
      {"archive does not open", "new.txt", platform::FileOp::Open, platform::ERROR_SHARING_VIOLATION, false},
      {"sync fails", "new.txt", platform::FileOp::Sync, platform::ERROR_GEN_FAILURE, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    folder.Write("data01.qnc", before);
    folder.Write("new.txt", "omega");
    updater::ResetUpdaterForTest();
    // Only cases with a code inject a fault. The missing source fails on its own open.
    if (test.code != 0) platform::InjectFileFault("data01.qnc", test.op, test.code, 1);
    // Cleared so that the checks below see only a code set in this case.
    platform::SetLastError(0);
    // Staging returns true only in the sync case, where the failure comes later.
    EXPECT_EQ(Stage(test.source, "a.txt"), test.failsAtCommit);
    if (test.failsAtCommit) {
      EXPECT_FALSE(updater::SyncArchiveHeaders());
    }
    EXPECT_NE(platform::GetLastError(), 0u);
    if (test.code != 0) {
      EXPECT_EQ(platform::GetLastError(), test.code);
    }
    platform::ClearFileFaults();
    ExpectBothRead("a.txt", "alpha");
    // Whatever failed, the header still points at the old index.
    EXPECT_EQ(folder.Read("data01.qnc").substr(0, 24), before.substr(0, 24));
    if (test.failsAtCommit) {
      // With the faults cleared, the held entry commits on the second try.
      EXPECT_TRUE(updater::SyncArchiveHeaders()) << "the entry is still held for a second commit";
      ExpectBothRead("a.txt", "omega");
    } else {
      EXPECT_EQ(updater::g_updatedCount.load(), 0);
    }
  }
}

TEST_F(UpdateArchive, IndexSizeNotAMultipleOfTwentyKeepsWholeRecords) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha");
  builder.Add("b.txt", "beta");
  builder.AppendIndex("12345");
  // The five extra bytes make the index 45 bytes, which is not a whole number of 20-byte records.
  ASSERT_EQ(builder.indexSize, 45u);
  folder.Write("data01.qnc", builder.Bytes());
  folder.Write("c.txt", "gamma");
  ASSERT_TRUE(Put("c.txt", "c.txt"));
  const std::string after = folder.Read("data01.qnc");
  // The rewritten index holds the two old records and the new one, 60 bytes, and the trailing 5
  // bytes are dropped.
  EXPECT_EQ(U32At(after, 20), 60u);
  ExpectBothRead("a.txt", "alpha");
  ExpectBothRead("b.txt", "beta");
  ExpectBothRead("c.txt", "gamma");
}

// Records without a name are written back as they were and never matched.
TEST_F(UpdateArchive, RecordsWithoutANameAreKeptButNeverMatched) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha", 5);
  builder.AddRecord({24, 0, 24, 5, 0xABCD});  // name length 0
  // The returned offset of the single zero byte is used as the next record's name offset.
  const uint32_t zero = builder.Append(std::string(1, '\0'));
  builder.AddRecord({zero, 1, 24, 5, 0x1234});  // the name's first byte zero
  builder.AppendIndex();
  const std::string before = builder.Bytes();
  folder.Write("data01.qnc", before);
  folder.Write("new.txt", "omega");

  ASSERT_TRUE(Put("new.txt", "a.txt"));
  const std::string after = folder.Read("data01.qnc");
  // Both nameless records are copied byte for byte, fifth words included.
  EXPECT_EQ(after.substr(U32At(after, 16) + 20, 40), before.substr(U32At(before, 16) + 20, 40));
  ExpectBothRead("a.txt", "omega");
  // An empty name matches neither nameless record.
  ExpectBothRead("", std::nullopt);

  updater::classArchive reader("data01.qnc", platform::PathRules::Game);
  reader.ReadIndex();
  EXPECT_TRUE(reader.Intact());
  ASSERT_EQ(reader.entries.size(), 3u);
  EXPECT_FALSE(reader.entries[1].matchable);
  EXPECT_FALSE(reader.entries[2].matchable);
}

// A name kept up to its stated length when it has no zero byte there, as the game
// reads it: the entry the game finds is the one replaced.
TEST_F(UpdateArchive, ANameWithoutItsZeroByteIsTheOneTheGameFinds) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha");
  // Length 5 leaves out the terminator, so the name is read to its stated length. The game then
  // finds this first record, not the second a.txt.
  builder.record(0).nameLength = 5;
  builder.Add("a.txt", "second alpha");
  builder.AppendIndex();
  folder.Write("data01.qnc", builder.Bytes());
  folder.Write("new.txt", "omega");
  ExpectBothRead("A.txt", "alpha");
  ASSERT_TRUE(Put("new.txt", "a.txt"));
  ExpectBothRead("a.txt", "omega");
}

// A record whose name or data reach past the end of the file would take in bytes the
// update appends, so that what the archive holds would change under the writer (an
// entry put in could be shadowed by such a record and never read back): the archive
// counts as damaged and is not written.
TEST_F(UpdateArchive, RecordsReachingPastTheEndRefuseTheArchive) {
  using Record = ArchiveBuilder::Record;
  // Each case builds the second record from where the file will end: a name or data that starts
  // past the end, at it or across it, or data whose offset plus length goes past 32 bits
  // (0xFFFFFFF0 + 0x100).
  const struct {
    const char* label;
    Record (*record)(uint32_t end);  // from the end of the file
  } cases[] = {
      {"name past the end", [](uint32_t end) { return Record{end + 100, 6, 24, 5, 0}; }},
      {"name at the end", [](uint32_t end) { return Record{end, 40, 2, 5, 0}; }},
      {"name crossing the end", [](uint32_t end) { return Record{end - 3, 9, 24, 5, 0}; }},
      {"data past the end", [](uint32_t end) { return Record{24, 6, end + 10, 4, 0}; }},
      {"data crossing the end", [](uint32_t end) { return Record{24, 6, end - 2, 4, 0}; }},
      {"data past 32 bits", [](uint32_t) { return Record{24, 6, 0xFFFFFFF0u, 0x100, 0}; }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    ArchiveBuilder builder;
    builder.Add("a.txt", "alpha");
    // The index of two records comes last.
    const uint32_t end = builder.Append("") + 2 * ArchiveBuilder::kRecordBytes;
    builder.AddRecord(test.record(end));
    builder.AppendIndex();
    const std::string before = builder.Bytes();
    ASSERT_EQ(before.size(), end);
    folder.Write("data01.qnc", before);
    folder.Write("fuzz.bin", "fuzz");
    updater::ResetUpdaterForTest();

    updater::classArchive reader("data01.qnc", platform::PathRules::Game);
    reader.ReadIndex();
    // One bad record throws out the whole index: there are no entries, reads fail, and Put fails
    // with ERROR_FILE_CORRUPT and leaves the bytes alone.
    EXPECT_FALSE(reader.Intact());
    EXPECT_TRUE(reader.entries.empty());
    EXPECT_EQ(UpdaterRead("data01.qnc", "a.txt"), std::nullopt);
    EXPECT_FALSE(Put("fuzz.bin", "fuzz.bin"));
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_CORRUPT);
    EXPECT_EQ(folder.Read("data01.qnc"), before);
  }
}

TEST_F(UpdateArchive, DamagedIndexesHoldNothing) {
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"short header", "QNC001"},
      {"index past the end", [] {
         ArchiveBuilder builder;
         builder.Add("a.txt", "alpha");
         builder.AppendIndex();
         // The header now claims 20 more index bytes than the file holds.
         builder.indexSize += 20;
         return builder.Bytes();
       }()},
      {"index offset past the end", [] {
         ArchiveBuilder builder;
         builder.Add("a.txt", "alpha");
         builder.AppendIndex();
         // An offset this large lies past the end of any file built here.
         builder.indexOffset = 0xFFFFFFF0u;
         return builder.Bytes();
       }()},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    folder.Write("data01.qnc", test.bytes);
    folder.Write("new.txt", "omega");
    updater::ResetUpdaterForTest();
    EXPECT_EQ(UpdaterRead("data01.qnc", "a.txt"), std::nullopt);
    EXPECT_FALSE(Put("new.txt", "a.txt"));
    // Even an empty or short file is left exactly as it was.
    EXPECT_EQ(folder.Read("data01.qnc"), test.bytes);
  }
}

TEST_F(UpdateArchive, AnArchivePastFourGibibytesIsNotWritten) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("new.txt", std::string(100, 'x'));
  // Sparse: the archive's end moves close to the limit without filling the disk.
  ASSERT_EQ(truncate("data01.qnc", static_cast<off_t>(updater::kMaxArchiveBytes - 100)), 0);
  EXPECT_FALSE(Put("new.txt", "a.txt"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_TOO_LARGE);
  // A second attempt with another entry name also fails, and the file size is unchanged.
  EXPECT_FALSE(Put("new.txt", "b.txt"));
  struct stat st;
  ASSERT_EQ(stat("data01.qnc", &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), updater::kMaxArchiveBytes - 100);
  ExpectBothRead("a.txt", "alpha");

  ASSERT_EQ(truncate("data01.qnc", static_cast<off_t>(updater::kMaxArchiveBytes - 300)), 0);
  updater::ResetUpdaterForTest();
  // At 300 below the limit, 100 data bytes plus a one-record index of 20 bytes fit.
  EXPECT_TRUE(Put("new.txt", "a.txt")) << "100 bytes and a record of 20 still fit";
  ExpectBothRead("a.txt", std::string(100, 'x'));
}

TEST_F(UpdateArchive, ReadersMayOpenTheArchiveWhileItIsWritten) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("new.txt", "omega");
  ASSERT_TRUE(Stage("new.txt", "a.txt"));
  // The writer keeps its handle until the commit; readers get in, writers do not.
  ExpectBothRead("a.txt", "alpha");
  // While an entry is staged, the writer's open handle turns away another read-write open with a
  // sharing violation.
  EXPECT_FALSE(platform::File::OpenReadWrite("data01.qnc", platform::ShareMode::Shared).IsOpen());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(updater::SyncArchiveHeaders());
  ExpectBothRead("a.txt", "omega");
  // After the commit the writer's handle is released, so a read-write open succeeds again.
  EXPECT_TRUE(platform::File::OpenReadWrite("data01.qnc", platform::ShareMode::Shared).IsOpen());
}

}  // namespace
