/*
 * Tests path helpers that take backslash-separated, multibyte-encoded paths relative to the
 * current folder, which the checks against dir_.path() show to be each test's fresh temporary
 * folder. The tests cover creating every level of a folder path, telling files from folders, and
 * finding a byte without matching the second half of a two-byte character. They also cover reading
 * a file's times as local calendar fields.
 */
#include "shell/file_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileHelpers : public ::testing::Test {
 protected:
  quon_test::TempDir dir_;
};

TEST_F(FileHelpers, CreateDirectoryPathCreatesEveryLevel) {
  const struct {
    const char* path;
    bool result;
    const char* created;  // UTF-8, null when nothing is to be there
  } cases[] = {
      {"a\\b\\c\\", true, "a/b/c"},    {"a\\b\\c\\", true, "a/b/c"},
      {"x\\y", true, "x/y"},           {"\x95\x5C\\\x8E\x71\\", true, "表/子"},
      {"file\\sub\\", false, nullptr}, {"", false, nullptr},
  };
  dir_.Write("file", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CreateDirectoryPath(c.path), c.result);
    if (c.created != nullptr) {
      EXPECT_TRUE(fs::is_directory(dir_.path() / c.created));
    }
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "file" / "sub"));
}

TEST_F(FileHelpers, ExistenceOfFilesAndFolders) {
  dir_.Write("save/file.dat", "x");
  fs::create_directory(dir_.path() / "表");
  const struct {
    const char* path;
    bool file;
    bool folder;
  } cases[] = {
      {"save", false, true},     {"save\\", false, true},   {"SAVE\\", false, true}, {"save\\file.dat", true, false},
      {"missing", false, false}, {"\x95\x5C", false, true},  // its trail byte is no backslash
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.file);
    EXPECT_EQ(DirectoryExists(c.path), c.folder);
  }
}

TEST_F(FileHelpers, StrChrDbcsStepsOverTrailBytes) {
  const char text[] = "\x95\x5Cx\\\x82";
  // The byte at index 1 has the backslash's value but is the second half of a two-byte character,
  // so the search skips it and stops at index 3.
  EXPECT_EQ(StrChrDbcs(text, '\\'), text + 3);
  EXPECT_EQ(StrChrDbcs(text, 'x'), text + 2);
  // A byte just before the terminator is still found.
  EXPECT_EQ(StrChrDbcs(text, '\x82'), text + 4);
  EXPECT_EQ(StrChrDbcs(text, 'y'), nullptr);
  EXPECT_EQ(StrChrDbcs("", 'y'), nullptr);
}

// Sets TZ for its lifetime; the C library reads it again each time it changes.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : zone_("TZ", zone) { tzset(); }

 private:
  // Declared first so that it goes last, once zone_ has put TZ back.
  struct RereadOnExit {
    ~RereadOnExit() { tzset(); }
  } reread_;
  quon_test::ScopedVariable zone_;
};

TEST_F(FileHelpers, GetFileTimesGivesLocalTimes) {
  ScopedTimeZone zone("JST-9");
  dir_.Write("slot.dat", "x");
  // Access 2021-03-04 05:06:07.250 UTC, last write a day and a second later.
  const timespec times[2] = {{1614834367, 250000000}, {1614834367 + 86401, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "slot.dat", times, 0), 0);

  FileTimeLocal creation;
  FileTimeLocal access;
  FileTimeLocal write;
  ASSERT_TRUE(GetFileTimes("slot.dat", &creation, &access, &write));
  // JST-9 puts local time nine hours ahead of UTC, so hour 5 reads as 14. The extra 86401 seconds
  // add a day and a second, and 250000000 ns give 250 ms.
  const FileTimeLocal expectedAccess{2021, 3, 4, 14, 6, 7, 250};
  const FileTimeLocal expectedWrite{2021, 3, 5, 14, 6, 8, 0};
  auto fields = [](const FileTimeLocal& t) {
    return std::vector<int32_t>{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  };
  EXPECT_EQ(fields(access), fields(expectedAccess));
  EXPECT_EQ(fields(write), fields(expectedWrite));
  // utimensat cannot set a creation time, so only a lower bound on its year is checked.
  EXPECT_GE(creation.year, 2024);
  // Null outputs are allowed; only the requested times are filled.
  EXPECT_TRUE(GetFileTimes("slot.dat", nullptr, nullptr, &write));

  EXPECT_FALSE(GetFileTimes("missing.dat", &creation, nullptr, &write));
  // A failed call leaves each requested output zeroed.
  EXPECT_EQ(fields(creation), fields(FileTimeLocal{}));
  EXPECT_EQ(fields(write), fields(FileTimeLocal{}));
}

}  // namespace
