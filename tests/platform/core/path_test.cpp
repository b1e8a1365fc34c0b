/*
 * Tests how Shift JIS names, with either slash as the separator, are mapped onto files on disk.
 * MapGamePath keeps names inside the current game folder and matches each component with ASCII
 * letters folded, MapPlayerPath also accepts absolute and climbing paths, and MapPathUnder keeps
 * names inside a folder the player chose. Each function returns an error code and also leaves it
 * as the last error, which Map checks after first seeding a different value. The fixture builds a
 * tree under a temporary folder and makes its game subfolder current.
 */
#include "platform/core/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/last_error.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

// The game folder is root/game; root/x lies just outside it.
class PathTest : public ::testing::Test {
 protected:
  PathTest() {
    dir_.Write("x", "outside");
    dir_.Write("game/data/start.qns", "");
    dir_.Write("game/表/a.txt", "");
    dir_.Write("game/Mixed/Sub/File.TXT", "");
    dir_.Write("game/ャ.txt", "");
    // Relative names now resolve inside game, and root/x lies exactly one level above it.
    std::filesystem::current_path(dir_.path() / "game");
  }

  static std::string Map(const std::string& name, uint32_t expectedCode = ERROR_SUCCESS) {
    std::string mapped;
    // No mapping returns 12345, so the check below proves that the call set the last error even
    // when it succeeds.
    SetLastError(12345);
    EXPECT_EQ(MapGamePath(name, mapped), expectedCode) << name;
    EXPECT_EQ(GetLastError(), expectedCode) << name;
    return mapped;
  }

  quon_test::TempDir dir_;
};

TEST_F(PathTest, MatchesComponentsWithAsciiLettersFolded) {
  const struct {
    std::string name;
    std::string mapped;
  } cases[] = {
      {"data\\Start.QNS", "data/start.qns"},
      {"DATA/START.qns", "data/start.qns"},
      {"\x95\x5C\\a.txt", "表/a.txt"},  // the 0x5C trail byte is no separator
      {"\x95\x5C/A.TXT", "表/a.txt"},
      {"mixed\\SUB\\file.txt", "Mixed/Sub/File.TXT"},
      {"data\\\\.\\start.qns", "data/start.qns"},
      {"data\\", "data"},
      {".", "."},
      {"Data\\New.Txt", "data/New.Txt"},  // a missing last component keeps its spelling
      {"\x83\x41.txt", "ア.txt"},           // ア is not ャ, though their trail bytes fold
  };
  for (const auto& c : cases) EXPECT_EQ(Map(c.name), c.mapped);
}

TEST_F(PathTest, RefusesAndReportsBadNames) {
  const struct {
    std::string name;
    uint32_t code;
  } cases[] = {
      {"..\\x", ERROR_ACCESS_DENIED},
      {"../x", ERROR_ACCESS_DENIED},
      {"data\\..\\..\\x", ERROR_ACCESS_DENIED},
      {"\x81/..\\x", ERROR_ACCESS_DENIED},  // "/" is never a trail byte
      {"C:\\x", ERROR_ACCESS_DENIED},
      {"c:x", ERROR_ACCESS_DENIED},
      {"\\\\srv\\x", ERROR_ACCESS_DENIED},
      {"\\x", ERROR_ACCESS_DENIED},
      {"/x", ERROR_ACCESS_DENIED},
      {ToShiftJisPath((dir_.path() / "x").string()), ERROR_ACCESS_DENIED},
      {"data\\" + std::string(255, 'a'), ERROR_FILENAME_EXCED_RANGE},
      {"nofolder\\x", ERROR_PATH_NOT_FOUND},
      {"data\\start.qns\\x", ERROR_PATH_NOT_FOUND},
      {"", ERROR_PATH_NOT_FOUND},
  };
  // Only the code is checked for refused names, not what is left in mapped.
  for (const auto& c : cases) Map(c.name, c.code);
  // A 254-byte last component maps while the 255-byte one above is refused, so the limit falls
  // between the two.
  EXPECT_EQ(Map("data\\" + std::string(254, 'a')), "data/" + std::string(254, 'a'));
}

TEST_F(PathTest, RefusalNeedsNoDisk) {
  // With the game folder gone, these refusals have to be decided from the name alone, before any
  // look at the disk.
  std::filesystem::remove_all(dir_.path() / "game");
  for (const std::string name : {"..\\x", "C:\\x", "\\\\srv\\x", "\\x", "/x"}) Map(name, ERROR_ACCESS_DENIED);
}

TEST_F(PathTest, CaseTwinsResolveToTheSameEntryEveryTime) {
  dir_.Write("game/twins/Foo.txt", "");
  dir_.Write("game/twins/FOO.TXT", "");
  dir_.Write("game/twins/foo.TXT", "");
  // Repeated because the choice among case twins must not change between calls; a name with no
  // exact match gets the same twin each time, while the next line shows that an exact spelling
  // picks its own entry.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Map("twins\\fOO.txt"), "twins/FOO.TXT");
  EXPECT_EQ(Map("twins\\foo.TXT"), "twins/foo.TXT");
}

TEST_F(PathTest, EntriesWithoutShiftJisFormAreSkipped) {
  dir_.Write("game/mix/\xFF.TXT", "");
  dir_.Write("game/mix/é.TXT", "");
  dir_.Write("game/mix/😀", "");
  dir_.Write("game/mix/e.txt", "");
  // The entries without a Shift JIS form are passed over, so the only match is the plain e.txt.
  EXPECT_EQ(Map("mix\\E.TXT"), "mix/e.txt");
  // The invalid byte is not matched against the raw 0xFF entry; it maps to U+FFFD and keeps its
  // spelling as a new name.
  EXPECT_EQ(Map("mix\\\xFF.txt"), "mix/\uFFFD.txt");
}

TEST_F(PathTest, PlayerPathsMayBeAbsoluteOrClimb) {
  std::string mapped;
  // The absolute folder is given in Shift JIS form with backslashes, and the upper-case components
  // still find the lower-case files.
  EXPECT_EQ(MapPlayerPath(ToShiftJisPath(dir_.path().string()) + "\\GAME\\DATA\\START.QNS", mapped), ERROR_SUCCESS);
  EXPECT_EQ(mapped, (dir_.path() / "game/data/start.qns").string());
  EXPECT_EQ(MapPlayerPath("..\\X", mapped), ERROR_SUCCESS);
  EXPECT_EQ(mapped, "../x");
  // A rooted name of 260 bytes is refused as too long.
  EXPECT_EQ(MapPlayerPath("\\" + std::string(259, 'a'), mapped), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(PathTest, GameNamesUnderAFolderThePlayerChose) {
  const std::string folder = ToShiftJisPath(dir_.path().string());
  const struct {
    std::string name;
    uint32_t code;
    std::string mapped;  // below the folder
  } cases[] = {
      {"GAME\\DATA\\START.QNS", ERROR_SUCCESS, "game/data/start.qns"},
      {"game/new.txt", ERROR_SUCCESS, "game/new.txt"},
      {"..\\x", ERROR_ACCESS_DENIED, ""},
      {"game\\..\\..\\x", ERROR_ACCESS_DENIED, ""},
      {"\\x", ERROR_ACCESS_DENIED, ""},
      {"C:x", ERROR_ACCESS_DENIED, ""},
      {"missing\\x", ERROR_PATH_NOT_FOUND, ""},
      {std::string(4096, 'a'), ERROR_FILENAME_EXCED_RANGE, ""},
  };
  for (const auto& test : cases) {
    std::string mapped;
    SetLastError(12345);
    EXPECT_EQ(MapPathUnder(folder, test.name, mapped), test.code) << test.name;
    EXPECT_EQ(GetLastError(), test.code);
    if (test.code == ERROR_SUCCESS) {
      // On success, mapped is the full path below the chosen folder.
      EXPECT_EQ(mapped, (dir_.path() / test.mapped).string());
    }
  }
}

TEST(PathJoin, OneSeparatorBetweenFolderAndName) {
  const struct {
    std::string folder, name, joined;
  } cases[] = {
      {"C:\\Game", "a.txt", "C:\\Game\\a.txt"},
      {"C:\\Game\\", "a.txt", "C:\\Game\\a.txt"},
      {"/games/glass/", "a.txt", "/games/glass/a.txt"},
      {"", "a.txt", "a.txt"},
      // 表 ends in the byte of the backslash: a separator is still needed.
      {"/games/\x95\x5c", "a.txt", "/games/\x95\x5c\\a.txt"},
  };
  // A separator is added only to a non-empty folder that does not already end in one, and a trail
  // byte of a double-byte character does not count as a separator.
  for (const auto& test : cases) EXPECT_EQ(JoinShiftJisPath(test.folder, test.name), test.joined) << test.folder;
}

TEST(PathToShiftJis, KeepsUtf8OfCharactersWithoutOwnForm) {
  // Characters without a Shift JIS form keep their UTF-8 bytes, while slashes become backslashes.
  EXPECT_EQ(ToShiftJisPath("/a/表/😀/¥"), "\\a\\\x95\x5C\\😀\\¥");
}

}  // namespace
}  // namespace platform
