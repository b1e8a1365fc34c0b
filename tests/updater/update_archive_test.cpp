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
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// What the game's own reader finds in the archive.
std::optional<std::string> EngineRead(const std::string& archive, const std::string& name) {
  classArchive reader;
  std::strncpy(reader.path, archive.c_str(), sizeof reader.path - 1);
  std::vector<uint8_t> bytes;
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

  // Puts the file of the current folder into the archive of the current folder.
  bool Put(const std::string& source, const std::string& entry) {
    return updater::UpdateArchiveEntry("data01.qnc", source, entry);
  }

  void ExpectBothRead(const std::string& name, const std::string& bytes) {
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

  ASSERT_TRUE(Put("new.txt", "b.TXT"));

  const std::string after = folder.Read("data01.qnc");
  ASSERT_EQ(after.size(), before.size() + 13 + 2 * 20);
  EXPECT_EQ(after.substr(24, before.size() - 24), before.substr(24)) << "only the header may change in place";
  EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
  const uint32_t index = U32At(after, 16);
  EXPECT_EQ(index, before.size() + 13);
  EXPECT_EQ(U32At(after, 20), 40u);
  EXPECT_EQ(after.substr(before.size(), 13), "a longer beta");
  // Record 1 re-pointed, its name and fifth word kept; record 0 as it was.
  EXPECT_EQ(after.substr(index, 20), before.substr(U32At(before, 16), 20));
  EXPECT_EQ(U32At(after, index + 20 + 0), U32At(before, U32At(before, 16) + 20));
  EXPECT_EQ(U32At(after, index + 20 + 8), before.size());
  EXPECT_EQ(U32At(after, index + 20 + 12), 13u);
  EXPECT_EQ(U32At(after, index + 20 + 16), 9u);

  ExpectBothRead("B.txt", "a longer beta");
  ExpectBothRead("a.txt", "alpha");
  EXPECT_EQ(updater::g_updatedCount.load(), 1);
}

TEST_F(UpdateArchive, AddsAppendNameDataAndIndexEachTime) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("one.txt", "first");
  folder.Write("two.txt", "second!");
  const size_t start = folder.Read("data01.qnc").size();

  ASSERT_TRUE(Put("one.txt", "one.txt"));
  const size_t afterOne = folder.Read("data01.qnc").size();
  EXPECT_EQ(afterOne, start + 8 + 5 + 2 * 20);
  ASSERT_TRUE(Put("two.txt", "sub\\two.txt"));
  const std::string after = folder.Read("data01.qnc");
  EXPECT_EQ(after.size(), afterOne + 12 + 7 + 3 * 20);
  EXPECT_EQ(U32At(after, 16), after.size() - 60);
  EXPECT_EQ(U32At(after, 20), 60u);
  EXPECT_EQ(U32At(after, after.size() - 4), 0u) << "an added record's fifth word";

  ExpectBothRead("one.txt", "first");
  ExpectBothRead("SUB\\TWO.TXT", "second!");
  ExpectBothRead("a.txt", "alpha");
  EXPECT_EQ(updater::g_updatedCount.load(), 2);
}

TEST_F(UpdateArchive, NothingToWriteLeavesTheFileAsItWas) {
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
    updater::ResetUpdaterForTest();
    EXPECT_TRUE(Put(test.source, test.entry));
    EXPECT_EQ(folder.Read("data01.qnc"), before);
    EXPECT_EQ(updater::g_updatedCount.load(), 0);
  }
}

TEST_F(UpdateArchive, FailuresAreFalseAndChangeNoEntry) {
  const std::string before = quon_test::ArchiveOf({{"a.txt", "alpha"}});
  const struct {
    const char* label;
    const char* source;
    platform::FileOp op;  // injected on the archive; Open also on a missing source
    uint32_t code;
  } cases[] = {
      {"missing source", "missing.txt", platform::FileOp::Open, 0},
      {"short data write", "new.txt", platform::FileOp::Write, platform::ERROR_DISK_FULL},
      {"sync fails", "new.txt", platform::FileOp::Sync, platform::ERROR_GEN_FAILURE},
      {"archive does not open", "new.txt", platform::FileOp::Open, platform::ERROR_SHARING_VIOLATION},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    folder.Write("data01.qnc", before);
    folder.Write("new.txt", "omega");
    updater::ResetUpdaterForTest();
    if (test.code != 0) platform::InjectFileFault("data01.qnc", test.op, test.code, 1);
    platform::SetLastError(0);
    EXPECT_FALSE(Put(test.source, "a.txt"));
    EXPECT_NE(platform::GetLastError(), 0u);
    if (test.code != 0) {
      EXPECT_EQ(platform::GetLastError(), test.code);
    }
    platform::ClearFileFaults();
    ExpectBothRead("a.txt", "alpha");
    EXPECT_EQ(folder.Read("data01.qnc").substr(0, 24), before.substr(0, 24));
    EXPECT_EQ(updater::g_updatedCount.load(), 0);
  }
}

TEST_F(UpdateArchive, IndexSizeNotAMultipleOfTwentyKeepsWholeRecords) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha");
  builder.Add("b.txt", "beta");
  builder.AppendIndex("12345");
  ASSERT_EQ(builder.indexSize, 45u);
  folder.Write("data01.qnc", builder.Bytes());
  folder.Write("c.txt", "gamma");
  ASSERT_TRUE(Put("c.txt", "c.txt"));
  const std::string after = folder.Read("data01.qnc");
  EXPECT_EQ(U32At(after, 20), 60u);
  ExpectBothRead("a.txt", "alpha");
  ExpectBothRead("b.txt", "beta");
  ExpectBothRead("c.txt", "gamma");
}

TEST_F(UpdateArchive, RecordsOutsideTheFileAreKeptButNeverMatched) {
  ArchiveBuilder builder;
  builder.Add("a.txt", "alpha", 5);
  builder.AddRecord({0xFFFFFF00u, 6, 24, 5, 0xABCD});  // name outside
  builder.AddRecord({24, 6, 0xFFFFFFF0u, 0x100, 0x1234});  // data outside
  builder.AppendIndex();
  const std::string before = builder.Bytes();
  folder.Write("data01.qnc", before);
  folder.Write("new.txt", "omega");

  ASSERT_TRUE(Put("new.txt", "a.txt"));
  const std::string after = folder.Read("data01.qnc");
  const uint32_t oldIndex = U32At(before, 16);
  const uint32_t newIndex = U32At(after, 16);
  EXPECT_EQ(after.substr(newIndex + 20, 40), before.substr(oldIndex + 20, 40));
  ExpectBothRead("a.txt", "omega");

  updater::classArchive reader("data01.qnc", platform::PathRules::Game);
  reader.ReadIndex();
  EXPECT_TRUE(reader.Intact());
  ASSERT_EQ(reader.entries.size(), 3u);
  EXPECT_FALSE(reader.entries[1].matchable);
  EXPECT_FALSE(reader.entries[2].matchable);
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
         builder.indexSize += 20;
         return builder.Bytes();
       }()},
      {"index offset past the end", [] {
         ArchiveBuilder builder;
         builder.Add("a.txt", "alpha");
         builder.AppendIndex();
         builder.indexOffset = 0xFFFFFFF0u;
         return builder.Bytes();
       }()},
      {"name without its zero byte", [] {
         ArchiveBuilder builder;
         builder.Add("a.txt", "alpha");
         builder.record(0).nameLength = 5;
         builder.AppendIndex();
         return builder.Bytes();
       }()},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.label);
    folder.Write("data01.qnc", test.bytes);
    folder.Write("new.txt", "omega");
    updater::ResetUpdaterForTest();
    EXPECT_EQ(UpdaterRead("data01.qnc", "a.txt"), std::nullopt);
    if (test.bytes.size() < 24 || std::string(test.label).starts_with("index")) {
      EXPECT_FALSE(Put("new.txt", "a.txt"));
      EXPECT_EQ(folder.Read("data01.qnc"), test.bytes);
    }
  }
}

TEST_F(UpdateArchive, AnArchivePastFourGibibytesIsNotWritten) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("new.txt", std::string(100, 'x'));
  // Sparse: the archive's end moves close to the limit without filling the disk.
  ASSERT_EQ(truncate("data01.qnc", static_cast<off_t>(updater::kMaxArchiveBytes - 100)), 0);
  EXPECT_FALSE(Put("new.txt", "a.txt"));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_TOO_LARGE);
  EXPECT_FALSE(Put("new.txt", "b.txt"));
  struct stat st;
  ASSERT_EQ(stat("data01.qnc", &st), 0);
  EXPECT_EQ(static_cast<uint64_t>(st.st_size), updater::kMaxArchiveBytes - 100);
  ExpectBothRead("a.txt", "alpha");

  ASSERT_EQ(truncate("data01.qnc", static_cast<off_t>(updater::kMaxArchiveBytes - 300)), 0);
  updater::ResetUpdaterForTest();
  EXPECT_TRUE(Put("new.txt", "a.txt")) << "100 bytes and a record of 20 still fit";
  ExpectBothRead("a.txt", std::string(100, 'x'));
}

TEST_F(UpdateArchive, ReadersMayOpenTheArchiveWhileItIsWritten) {
  folder.Write("data01.qnc", quon_test::ArchiveOf({{"a.txt", "alpha"}}));
  folder.Write("new.txt", "omega");
  ASSERT_TRUE(Put("new.txt", "a.txt"));
  // The writer keeps its handle for the header's sync; readers get in, writers do not.
  ExpectBothRead("a.txt", "omega");
  EXPECT_FALSE(platform::File::OpenReadWrite("data01.qnc", platform::ShareMode::Shared).IsOpen());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(updater::SyncArchiveHeaders());
  EXPECT_TRUE(platform::File::OpenReadWrite("data01.qnc", platform::ShareMode::Shared).IsOpen());
}

}  // namespace
