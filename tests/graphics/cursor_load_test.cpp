/*
 * Checks how cursor files are found and loaded. LoadCursorFile reads a name from the archives
 * before the game folder, matches names whatever their case or slash direction, and refuses
 * missing, damaged or parent-folder names. LoadConfiguredCursors and the settings parser choose
 * cursors from the system data's names. Cursor bytes are built in memory with WriteCur and
 * WriteAni and written into a temporary folder that the loader searches as the game folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "graphics/window.h"
#include "platform/ui/cursor.h"
#include "shell/archive.h"
#include "shell/default_ini.h"
#include "shell/system_data.h"
#include "support/archive_builder.h"
#include "support/cursor_writer.h"
#include "support/temp_dir.h"

namespace {

// Colours with the top byte full, compared against a frame's first pixel.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// One 4 x 4 frame with hot spot (1, 2); the test checks that hot spot again through an animated
// file's frames.
std::string OneColourCursor(uint32_t colour) {
  quon_test::CursorImageSpec image;
  image.width = 4;
  image.height = 4;
  image.hotX = 1;
  image.hotY = 2;
  image.pixels.assign(16, colour);
  return quon_test::WriteCur({image});
}

// First pixel of the first frame, or 0 for a null handle or a cursor with no frames.
uint32_t ColourOf(platform::HCURSOR cursor) {
  return cursor && !cursor->file.frames.empty() ? cursor->file.frames[0].pixels[0] : 0;
}

// Cursors are kept by name for the whole run, so each test here names its own files.
class CursorLoadTest : public ::testing::Test {
 protected:
  // Called before and after each test so that archive state built by one test does not reach
  // another.
  CursorLoadTest() { ResetArchivesForTest(); }
  ~CursorLoadTest() override { ResetArchivesForTest(); }

  quon_test::TempDir dir_;
};

TEST_F(CursorLoadTest, ACursorComesFromTheArchivesElseTheGameFolder) {
  dir_.Write("both.cur", OneColourCursor(kRed));
  dir_.Write("disk.cur", OneColourCursor(kGreen));
  std::filesystem::create_directories(dir_.path() / "Cursors");
  dir_.Write("Cursors/deep.ani", [] {
    quon_test::AniSpec spec;
    spec.frames = {OneColourCursor(kBlue), OneColourCursor(kRed)};
    return quon_test::WriteAni(spec);
  }());
  // Only the first 40 bytes are kept, so the file is cut short.
  dir_.Write("damaged.cur", OneColourCursor(kRed).substr(0, 40));
  quon_test::ArchiveBuilder archive;
  // both.cur is red on disk but blue in the archive, so the colour tells which source won.
  archive.Add("both.cur", OneColourCursor(kBlue));
  archive.AppendIndex();
  dir_.Write("data01.qnc", archive.Bytes());

  const platform::HCURSOR both = LoadCursorFile("both.cur");
  EXPECT_EQ(ColourOf(both), kBlue) << "the archive's";
  EXPECT_EQ(ColourOf(LoadCursorFile("disk.cur")), kGreen);
  // A different case and a backslash still find Cursors/deep.ani. Its two frames give two steps,
  // and the first frame keeps the hot spot.
  const platform::HCURSOR deep = LoadCursorFile("cursors\\DEEP.ani");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->file.steps.size(), 2u);
  EXPECT_EQ(deep->file.frames[0].hotX, 1);
  EXPECT_EQ(deep->file.frames[0].hotY, 2);
  EXPECT_EQ(LoadCursorFile("missing.cur"), nullptr);
  EXPECT_EQ(LoadCursorFile("damaged.cur"), nullptr);
  // A name with a parent step is refused.
  EXPECT_EQ(LoadCursorFile("..\\both.cur"), nullptr);
  // Loaded again, a name gives the cursor it gave first.
  EXPECT_EQ(LoadCursorFile("both.cur"), both);
}

// The system data's cursor fields, put back afterwards.
class ConfiguredCursorTest : public CursorLoadTest {
 protected:
  // Copies the two handles and the four name fields so that the destructor can put them back.
  ConfiguredCursorTest() : normal_(theSystemData.NormalCursor), select_(theSystemData.SelectCursor) {
    for (size_t i = 0; i < std::size(names_); ++i) names_[i] = Names()[i];
  }
  ~ConfiguredCursorTest() override {
    theSystemData.NormalCursor = normal_;
    theSystemData.SelectCursor = select_;
    for (size_t i = 0; i < std::size(names_); ++i) SetName(Names()[i], names_[i].c_str());
  }
  // The four name fields, in the order the constructor and destructor walk them.
  static std::array<char*, 4> Names() {
    return {theSystemData.NormalCursorFile, theSystemData.NormalCursorSetting, theSystemData.SelectCursorFile,
            theSystemData.SelectCursorSetting};
  }
  // Writes at most kSettingNameBytes including the terminator, cutting off longer names.
  static void SetName(char* field, const char* name) { std::snprintf(field, kSettingNameBytes, "%s", name); }

  platform::HCURSOR normal_;
  platform::HCURSOR select_;
  std::string names_[4];
};

TEST_F(ConfiguredCursorTest, AFileThatHoldsNoCursorKeepsTheOneBefore) {
  dir_.Write("configured-normal.cur", OneColourCursor(kRed));
  dir_.Write("configured-select.cur", OneColourCursor(kGreen));
  dir_.Write("configured-damaged.cur", "RIFF");
  // An empty file name falls back to the setting, so normal gets red. A named file is used before
  // the setting, so select gets green rather than the damaged setting.
  SetName(theSystemData.NormalCursorFile, "");
  SetName(theSystemData.NormalCursorSetting, "configured-normal.cur");
  SetName(theSystemData.SelectCursorFile, "configured-select.cur");
  SetName(theSystemData.SelectCursorSetting, "configured-damaged.cur");
  LoadConfiguredCursors();
  EXPECT_EQ(ColourOf(theSystemData.NormalCursor), kRed);
  EXPECT_EQ(ColourOf(theSystemData.SelectCursor), kGreen);

  // A damaged or missing file leaves each cursor as it was loaded before.
  SetName(theSystemData.NormalCursorFile, "configured-damaged.cur");
  SetName(theSystemData.SelectCursorFile, "configured-missing.cur");
  LoadConfiguredCursors();
  EXPECT_EQ(ColourOf(theSystemData.NormalCursor), kRed);
  EXPECT_EQ(ColourOf(theSystemData.SelectCursor), kGreen);
}

TEST_F(CursorLoadTest, TheSettingsFileLoadsItsCursors) {
  dir_.Write("ini-normal.cur", OneColourCursor(kBlue));
  dir_.Write("ini-damaged.ani", "RIFF\x04\0\0\0ACON");
  // Fresh system data with defaults, so the global copy is left untouched.
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  ParseDefaultIni(*data, "NomalCursor=ini-normal.cur\nSelectCursor=ini-damaged.ani\n");
  EXPECT_EQ(ColourOf(data->NormalCursor), kBlue);
  EXPECT_STREQ(data->NormalCursorFile, "ini-normal.cur");
  // A damaged .ani leaves no cursor and an empty file name, while the setting keeps the name as
  // given.
  EXPECT_EQ(data->SelectCursor, nullptr);
  EXPECT_STREQ(data->SelectCursorFile, "");
  EXPECT_STREQ(data->SelectCursorSetting, "ini-damaged.ani");
}

}  // namespace
