/*
 * Exercises the archive lookup, in which ArchiveReadFile and ArchiveReadFileToVector search the
 * data0N.qnc archives in ArchiveSearchList order for a name and return its bytes. Archives are
 * opened and indexed on first use and then cached for the run, so ArchiveTest calls
 * ResetArchivesForTest before and after each test. ArchiveBuilder writes archives with data, an
 * index of records and a header giving the index offset and size. The tests change those fields to
 * damage them, append entries as an updater would, shrink a file after its index was read, and
 * race two threads over the first lookups.
 */
#include "shell/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/message_box.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace {

using quon_test::ArchiveBuilder;

class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() { ResetArchivesForTest(); }
  ~ArchiveTest() override { ResetArchivesForTest(); }

  quon_test::TempDir dir_;
};

// Every form of the lookup, which must agree; nullopt when no archive holds the name.
std::optional<std::string> Lookup(const char* name) {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t size = 0xDEADBEEF;
  // All three forms must report the same result; the form with null outputs only asks whether the
  // name exists.
  const uint8_t found = ArchiveReadFile(name, &buffer, &size);
  // The vector starts non-empty so that a miss shows it being cleared.
  std::vector<uint8_t> vector{'x'};
  EXPECT_EQ(ArchiveReadFileToVector(name, vector), found);
  EXPECT_EQ(ArchiveReadFile(name, nullptr, nullptr), found);
  if (found == 0) {
    EXPECT_TRUE(vector.empty());
    return std::nullopt;
  }
  // The buffer holds one zero byte past size, so the data can also be read as a C string.
  EXPECT_EQ(buffer[size], 0) << "no zero byte behind the data";
  std::string data(buffer.get(), buffer.get() + size);
  EXPECT_EQ(std::string(vector.begin(), vector.end()), data);
  return data;
}

using ArchiveLookup = ArchiveTest;

// data01.qnc is searched before data02.qnc and the first match wins, across archives and for the
// two case variants of dup within one. ASCII letters match in any case, but the two two-byte names
// stay separate entries.
TEST_F(ArchiveLookup, SearchOrderCaseAndDuplicates) {
  ArchiveBuilder first;
  first.Add("start.qns", "script");
  first.Add("dup", "first", 0x12345678);
  first.Add("DUP", "second");
  first.Add("both", "from01");
  first.Add("empty", "");
  first.Add("\x82\x60", "fullwidth A");
  first.AppendIndex();
  dir_.Write("data01.qnc", first.Bytes());

  ArchiveBuilder second;
  second.Add("both", "from02");
  second.Add("only02", "two");
  second.Add("\x82\x81", "fullwidth a");
  second.Add("tail", "partial record");
  second.AppendIndex();
  // The index size covers three whole records and 7 stray bytes, so the fourth record, tail, is
  // never read.
  second.indexSize = 3 * ArchiveBuilder::kRecordBytes + 7;
  dir_.Write("data02.qnc", second.Bytes());

  const struct {
    const char* name;
    std::optional<std::string> data;
  } cases[] = {
      {"START.QNS", "script"},     {"start.qns", "script"},     {"dup", "first"},
      {"both", "from01"},          {"only02", "two"},           {"empty", ""},
      {"\x82\x60", "fullwidth A"}, {"\x82\x81", "fullwidth a"}, {"tail", std::nullopt},
      {"missing", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lookup(c.name), c.data);
  }
  // A null name finds nothing.
  EXPECT_EQ(ArchiveReadFile(nullptr, nullptr, nullptr), 0);
  // The search list names five archives and ends with an empty path.
  EXPECT_STREQ(ArchiveSearchList[4].path, "data05.qnc");
  EXPECT_STREQ(ArchiveSearchList[5].path, "");
}

// The first lookup finds no archive and that result is cached: an archive written afterwards stays
// unseen until the reset.
TEST_F(ArchiveLookup, MissingArchivesStayEmptyForTheRun) {
  EXPECT_EQ(Lookup("start.qns"), std::nullopt);

  ArchiveBuilder archive;
  archive.Add("start.qns", "script");
  archive.AppendIndex();
  dir_.Write("data01.qnc", archive.Bytes());
  EXPECT_EQ(Lookup("start.qns"), std::nullopt);

  ResetArchivesForTest();
  EXPECT_EQ(Lookup("start.qns"), "script");
}

// In the updater's form, new entries follow the old index and replaced records are re-pointed in
// place; the lookup must see all four entries, the replaced one through its new data.
TEST_F(ArchiveLookup, ReadsAnArchiveInTheUpdatersForm) {
  ArchiveBuilder archive;
  archive.Add("old.txt", "old");
  const size_t replaced = archive.Add("keep.txt", "kept");
  archive.AppendIndex();
  archive.AppendAsUpdater("new1.txt", "first new");
  archive.AppendAsUpdater("new2.txt", "second new");
  // A replaced entry: new data at the end, the record re-pointed in the index in place.
  const uint32_t fresh = archive.Append("replacement");
  archive.record(replaced).dataOffset = fresh;
  archive.record(replaced).dataSize = 11;
  // Rewrites the index over its old bytes, so keep.txt's record now names the appended
  // replacement.
  archive.WriteIndexAt(archive.indexOffset);
  dir_.Write("data01.qnc", archive.Bytes());

  EXPECT_EQ(Lookup("old.txt"), "old");
  EXPECT_EQ(Lookup("keep.txt"), "replacement");
  EXPECT_EQ(Lookup("new1.txt"), "first new");
  EXPECT_EQ(Lookup("new2.txt"), "second new");
  EXPECT_EQ(ArchiveSearchList[0].entryCount, 4);
}

// The first lookup reads data01's index. Cutting 110 bytes then leaves big no longer wholly inside
// the file, so the entry from the cached index is checked against the file as it is now and the
// lookup falls through to data02.
TEST_F(ArchiveLookup, ArchiveThatShrankAfterItsIndexFallsThrough) {
  ArchiveBuilder first;
  first.Add("small", "s");
  first.Add("big", std::string(100, 'b'));
  first.AppendIndex();
  const std::string bytes = first.Bytes();
  dir_.Write("data01.qnc", bytes);
  ArchiveBuilder second;
  second.Add("big", "fallback");
  second.AppendIndex();
  dir_.Write("data02.qnc", second.Bytes());

  EXPECT_EQ(Lookup("small"), "s");
  std::filesystem::resize_file(dir_.path() / "data01.qnc", bytes.size() - 110);
  EXPECT_EQ(Lookup("big"), "fallback");
}

// data02.qnc holds "gone" as the fallback for entries data01.qnc must not give.
TEST_F(ArchiveLookup, DamagedArchivesHoldOnlyWhatLiesInside) {
  using Record = ArchiveBuilder::Record;
  // A file to place as data01.qnc, and the lookups expected with data02 as the fallback.
  struct Case {
    const char* label;
    std::optional<std::string> image;  // nullopt: a folder named data01.qnc
    std::vector<std::pair<const char*, std::optional<std::string>>> lookups;
  };
  // A sound archive of "gone" and "a", its records changed before the index is
  // written and its header after.
  auto archive = [](auto&& changeRecords, auto&& changeHeader) {
    ArchiveBuilder b;
    b.Add("gone", "from01");
    b.Add("a", "A");
    changeRecords(b);
    b.AppendIndex();
    changeHeader(b);
    return b.Bytes();
  };
  auto nothing = [](ArchiveBuilder&) {};
  auto records = [&](auto&& change) { return archive(change, nothing); };
  auto header = [&](auto&& change) { return archive(nothing, change); };
  // The unchanged archive; its size lets an index offset be set just past the end.
  const std::string sound = archive(nothing, nothing);
  const auto soundSize = static_cast<uint32_t>(sound.size());

  ArchiveBuilder nameAtEnd;
  // A record claiming a name length of 100 whose name is then moved to the file's last bytes,
  // after the index, so the length runs past the end while the zero lies inside.
  const size_t atEnd = nameAtEnd.AddRecord(Record{0, 100, nameAtEnd.Append("Z"), 1, 0});
  nameAtEnd.AppendIndex();
  nameAtEnd.record(atEnd).nameOffset = nameAtEnd.Append("endname");
  nameAtEnd.WriteIndexAt(nameAtEnd.indexOffset);

  ArchiveBuilder dataAtEnd;
  // A record whose data is moved to after the index, so it ends exactly at the end of the file.
  const size_t last = dataAtEnd.AddRecord(Record{dataAtEnd.Append(std::string("last", 5)), 5, 0, 4, 0});
  dataAtEnd.AppendIndex();
  dataAtEnd.record(last).dataOffset = dataAtEnd.Append("LAST");
  dataAtEnd.WriteIndexAt(dataAtEnd.indexOffset);

  // Files under 24 bytes, folders, and indexes that start outside the file give no entries. An
  // index size past the end is cut to what the file holds, keeping the whole records inside. A
  // record is dropped when its name length is 0, its name or data leaves the file, or its end
  // passes 32 bits. A name with no zero inside its length is cut to that length.
  const std::vector<Case> cases = {
      {"empty file", "", {{"gone", "from02"}}},
      {"23 bytes", sound.substr(0, 23), {{"gone", "from02"}}},
      {"a folder", std::nullopt, {{"gone", "from02"}}},
      {"index offset past the end",
       header([](ArchiveBuilder& b) { b.indexOffset = 0xFFFFFF00; }),
       {{"gone", "from02"}, {"a", std::nullopt}}},
      {"index offset just past the end",
       header([&](ArchiveBuilder& b) { b.indexOffset = soundSize + 1; }),
       {{"gone", "from02"}}},
      {"index size 0xFFFFFFFF",
       header([](ArchiveBuilder& b) { b.indexSize = 0xFFFFFFFF; }),
       {{"gone", "from01"}, {"a", "A"}}},
      {"index size 0", header([](ArchiveBuilder& b) { b.indexSize = 0; }), {{"gone", "from02"}}},
      {"index size under one record", header([](ArchiveBuilder& b) { b.indexSize = 19; }), {{"gone", "from02"}}},
      {"index cut by the file end", sound.substr(0, soundSize - 1), {{"gone", "from01"}, {"a", std::nullopt}}},
      {"name length 0",
       records([](ArchiveBuilder& b) { b.record(0).nameLength = 0; }),
       {{"gone", "from02"}, {"a", "A"}}},
      {"name without a zero in its length",
       records([](ArchiveBuilder& b) { b.record(0).nameLength = 3; }),
       {{"gon", "from01"}, {"gone", "from02"}}},
      {"name running past the end", nameAtEnd.Bytes(), {{"endname", "Z"}}},
      {"name offset past the end",
       records([](ArchiveBuilder& b) { b.record(0).nameOffset = 0xFFFFFFF0; }),
       {{"gone", "from02"}, {"a", "A"}}},
      {"data past the end",
       records([](ArchiveBuilder& b) { b.record(0).dataSize = 1000; }),
       {{"gone", "from02"}, {"a", "A"}}},
      {"data beyond 32 bits",
       records([](ArchiveBuilder& b) {
         b.record(0).dataOffset = 0xFFFFFFF0;
         b.record(0).dataSize = 0x20;
       }),
       {{"gone", "from02"}}},
      {"data size 0xFFFFFFFF",
       records([](ArchiveBuilder& b) { b.record(0).dataSize = 0xFFFFFFFF; }),
       {{"gone", "from02"}}},
      {"data ending at the file end", dataAtEnd.Bytes(), {{"last", "LAST"}}},
      {"a later record of a dropped name",
       records([](ArchiveBuilder& b) {
         // Dropping the first gone record does not hide the name: a later record with that name is
         // still found.
         b.record(0).dataOffset = 0xFFFFFFF0;
         // Named "gone", with the name's own bytes as its data.
         b.AddRecord(Record{b.record(0).nameOffset, 5, b.record(0).nameOffset, 4, 0});
       }),
       {{"gone", "gone"}}},
  };

  ArchiveBuilder fallback;
  fallback.Add("gone", "from02");
  fallback.AppendIndex();
  // Made before the loop so it sees every case; damage must never raise a box.
  platform::MessageBoxRecorder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    quon_test::TempDir dir;
    ResetArchivesForTest();
    if (c.image) {
      dir.Write("data01.qnc", *c.image);
    } else {
      std::filesystem::create_directory(dir.path() / "data01.qnc");
    }
    dir.Write("data02.qnc", fallback.Bytes());
    for (const auto& [name, data] : c.lookups) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Lookup(name), data);
    }
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

using ArchiveConcurrency = ArchiveTest;

// After each reset the latch releases both threads together, so their first lookups race to open
// the archives, and each must still get every entry's own data.
TEST_F(ArchiveConcurrency, FirstLookupsOnTwoThreadsAgree) {
  constexpr int kEntries = 2000;
  ArchiveBuilder first;
  ArchiveBuilder second;
  std::vector<std::string> names;
  for (int i = 0; i < kEntries; ++i) {
    names.push_back("file" + std::to_string(i));
    (i % 2 == 0 ? first : second).Add(names.back(), "data" + std::to_string(i));
  }
  first.AppendIndex();
  second.AppendIndex();
  dir_.Write("data01.qnc", first.Bytes());
  dir_.Write("data02.qnc", second.Bytes());

  for (int round = 0; round < 5; ++round) {
    ResetArchivesForTest();
    std::latch start(2);
    std::vector<std::optional<std::string>> seen[2];
    auto lookUpAll = [&](int thread) {
      start.arrive_and_wait();
      // Steps of 97 from the thread's number spread the lookups over names in both archives; i %
      // kEntries wraps the last ones.
      for (int i = thread; i < kEntries + thread; i += 97) seen[thread].push_back(Lookup(names[i % kEntries].c_str()));
    };
    std::thread other(lookUpAll, 1);
    lookUpAll(0);
    other.join();
    for (int thread = 0; thread < 2; ++thread) {
      for (size_t k = 0; k < seen[thread].size(); ++k) {
        // Recomputes the entry of the k-th lookup to check the data it gave.
        const int i = (thread + static_cast<int>(k) * 97) % kEntries;
        EXPECT_EQ(seen[thread][k], "data" + std::to_string(i));
      }
    }
  }
}

}  // namespace
