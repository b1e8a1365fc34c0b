/*
 * Exercises the reading of default.ini into SystemData. ParseDefaultIni applies a settings text to
 * the fields, and ReadDefaultIni looks for the file, in an archive first and on disk after, and
 * parses it. The table of cases covers line syntax, number forms and limits, flags, lists, pairs,
 * double-byte characters and line length, each parsed over fresh defaults from FreshDefaults. The
 * save-folder tests check the trailing backslash and the box that offers to create a missing
 * folder. The volume curves live outside SystemData, so they are reset around every case.
 */
#include "shell/default_ini.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "shell/volume_type.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "system_data_defaults.h"

namespace {

using namespace std::string_literals;
using quon_test::FreshDefaults;

class DefaultIniTest : public ::testing::Test {
 protected:
  // Archives are cached for the run and the volume curves are global, so both are reset before
  // each test.
  DefaultIniTest() {
    ResetArchivesForTest();
    SetVoiceVolumeLogarithmic(false);
    SetMovieVolumeLogarithmic(false);
  }
  ~DefaultIniTest() override { ResetArchivesForTest(); }

  quon_test::TempDir dir_;
  std::unique_ptr<SystemData> data_ = FreshDefaults();
  // Boxes are answered Cancel unless a test says otherwise.
  std::function<int(const platform::MessageBoxRequest&)> answer_ = [](const platform::MessageBoxRequest&) {
    return platform::IDCANCEL;
  };
  // The responder calls answer_ through this, so a test can replace answer_ after construction;
  // answer_ is declared first and so is built before the responder.
  platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& r) { return answer_(r); }};
  platform::MessageBoxRecorder boxes_;
};

struct IniCase {
  const char* name;
  std::string text;
  std::function<void(const SystemData&)> check;
};

void ExpectWindow(const SystemData& d, int32_t width, int32_t height) {
  EXPECT_EQ(d.WindowSize.width, width);
  EXPECT_EQ(d.WindowSize.height, height);
}

// Both ends are included.
std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> values;
  for (int32_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// Each number is followed by one blank, e.g. 1 to 3 gives "1 2 3 ".
std::string Numbers(int32_t first, int32_t last) {
  std::string text;
  for (int32_t v = first; v <= last; ++v) text += std::to_string(v) + " ";
  return text;
}

const std::string kLineHeadKey = "LineHeadManageCharacter=";

// Each text is parsed over fresh defaults: a 640 by 480 window, HistoryRowsMargin 30 and
// SkipScrollSpeed 1. A window size needs both values, each from 1 to 16384, or the line is
// ignored. Numbers may be decimal, 0x hexadecimal or leading-zero octal. The key must be one token
// matching in case before =, and a flag reads any non-zero value as 1 and a missing value as 0.
const IniCase kIniCases[] = {
    {"one value of two", "WindowSize=800", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"blanks around =", "WindowSize = 1024 768", [](const SystemData& d) { ExpectWindow(d, 1024, 768); }},
    {"hexadecimal", "WindowSize=0x320,0x258", [](const SystemData& d) { ExpectWindow(d, 800, 600); }},
    {"octal", "WindowSize=010,010", [](const SystemData& d) { ExpectWindow(d, 8, 8); }},
    {"largest window", "WindowSize=16384,16384", [](const SystemData& d) { ExpectWindow(d, 16384, 16384); }},
    {"zero width", "WindowSize=0,480", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"negative height", "WindowSize=640,-480", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"too wide", "WindowSize=16385,480", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"too high", "WindowSize=640,16385", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"two tokens before =", "Window Size=1", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"nothing before =", "=1\n= WindowSize 1,1", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"two tokens, no =", "HistoryRowsMargin 5", [](const SystemData& d) { EXPECT_EQ(d.HistoryRowsMargin, 30); }},
    {"lower-case key", "windowsize=800,600", [](const SystemData& d) { ExpectWindow(d, 640, 480); }},
    {"unknown key", "Unknown=1\nDebugMode_SaveDataWithoutScriptData=1",
     [](const SystemData& d) { EXPECT_EQ(d.SaveDataWithoutScriptData, 0); }},
    {"flag alone clears", "SkipDrawSmooth=1\nSkipDrawSmooth",
     [](const SystemData& d) { EXPECT_EQ(d.SkipDrawSmooth, 0); }},
    {"flag with = and nothing clears",
     "SaveDataIntoHistoryData=", [](const SystemData& d) { EXPECT_EQ(d.SaveDataIntoHistoryData, 0); }},
    {"flag of any non-zero number", "FileWriteFalseContinue=-2",
     [](const SystemData& d) { EXPECT_EQ(d.FileWriteFalseContinue, 1); }},
    {"ModeExclusive without value unchanged",
     "ModeExclusive=1\nModeExclusive=", [](const SystemData& d) { EXPECT_EQ(d.ModeExclusive, 1); }},
    {"SkipScrollSpeed 0 unchanged", "SkipScrollSpeed=0", [](const SystemData& d) { EXPECT_EQ(d.SkipScrollSpeed, 1); }},
    {"SkipScrollSpeed positive", "SkipScrollSpeed=4", [](const SystemData& d) { EXPECT_EQ(d.SkipScrollSpeed, 4); }},
    {"comment after values", "TransitionWaitType=1 // slow",
     [](const SystemData& d) { EXPECT_EQ(d.TransitionWaitType, 1); }},
    {"comment inside a token", kLineHeadKey + "a//b",
     [](const SystemData& d) { EXPECT_STREQ(d.LineHeadManageCharacter.get(), "a"); }},
    {"later = stays in its token", kLineHeadKey + "a=b c",
     [](const SystemData& d) { EXPECT_STREQ(d.LineHeadManageCharacter.get(), "a=b"); }},
    {"double-byte value before CR LF", kLineHeadKey + "\x82\xa0\r\nHistoryRowsMargin=5",
     [](const SystemData& d) {
       // The two-byte character is taken whole, and the CR LF after it ends the line.
       EXPECT_STREQ(d.LineHeadManageCharacter.get(), "\x82\xa0");
       EXPECT_EQ(d.HistoryRowsMargin, 5);
     }},
    {"separators in a double-byte character", kLineHeadKey + "\x81\x2c\x81\x3d\x81\x2f\x2f",
     [](const SystemData& d) { EXPECT_STREQ(d.LineHeadManageCharacter.get(), "\x81\x2c\x81\x3d\x81\x2f\x2f"); }},
    {"lone lead byte before LF takes the LF", kLineHeadKey + "x\x82\nHistoryRowsMargin=5",
     [](const SystemData& d) {
       // The lead byte swallows the LF after it, so the rest joins this value and the next line is
       // never read as a line.
       EXPECT_STREQ(d.LineHeadManageCharacter.get(), "x\x82\nHistoryRowsMargin=5");
       EXPECT_EQ(d.HistoryRowsMargin, 30);
     }},
    {"lone lead byte at the end", "HistoryRowsMargin=5\x82",
     [](const SystemData& d) { EXPECT_EQ(d.HistoryRowsMargin, 5); }},
    {"CR only", "HistoryRowsMargin=5\rHistoryLineMargin=6\r",
     [](const SystemData& d) {
       EXPECT_EQ(d.HistoryRowsMargin, 5);
       EXPECT_EQ(d.HistoryLineMargin, 6);
     }},
    {"LF only, no final line end", "\n\nHistoryRowsMargin=5\nHistoryLineMargin=6",
     [](const SystemData& d) {
       EXPECT_EQ(d.HistoryRowsMargin, 5);
       EXPECT_EQ(d.HistoryLineMargin, 6);
     }},
    {"zero byte ends the text", "HistoryRowsMargin=5\n\0HistoryLineMargin=6"s,
     [](const SystemData& d) {
       EXPECT_EQ(d.HistoryRowsMargin, 5);
       // Nothing after the zero byte is parsed, so HistoryLineMargin keeps its default of 0.
       EXPECT_EQ(d.HistoryLineMargin, 0);
     }},
    {"0xFFFFFFFF saturates", "SaveDataIndexCommentStartLength=0xFFFFFFFF",
     [](const SystemData& d) { EXPECT_EQ(d.SaveDataIndexCommentStartLength, INT32_MAX); }},
    {"below 32 bits saturates", "HistoryFontEffectSet=-99999999999",
     [](const SystemData& d) { EXPECT_EQ(d.HistoryFontEffectSet, INT32_MIN); }},
    {"not a number reads 0", "HistoryRowsMargin=abc", [](const SystemData& d) { EXPECT_EQ(d.HistoryRowsMargin, 0); }},
    {"later line wins", "HistoryRowsMargin=5\nHistoryRowsMargin=7",
     [](const SystemData& d) { EXPECT_EQ(d.HistoryRowsMargin, 7); }},
    {"two keys of one field", "SelectPointSaveDataEnable=1\nSaveDataIntoSelectPointData=0\nHistoryLineMargin=1",
     [](const SystemData& d) { EXPECT_EQ(d.SelectPointSaveDataEnable, 0); }},
    {"the other key of that field", "SaveDataIntoSelectPointData=1",
     [](const SystemData& d) { EXPECT_EQ(d.SelectPointSaveDataEnable, 1); }},
    {"20 values: the first 16", "SaveDataWithoutGraphicLayer=" + Numbers(1, 20),
     [](const SystemData& d) { EXPECT_EQ(d.SaveDataWithoutGraphicLayerList, Range(1, 16)); }},
    {"a list key on two lines",
     "SaveDataWithoutGraphicFile=1,2\nSaveDataWithoutGraphicFile\nSaveDataWithoutGraphicFile=3",
     [](const SystemData& d) { EXPECT_EQ(d.SaveDataWithoutGraphicFileList, Range(1, 3)); }},
    {"the other lists", "SaveDataWithoutGraphicTransmittance=4\nSpriteWithoutGraphicAttribute=5,6",
     [](const SystemData& d) {
       EXPECT_EQ(d.SaveDataWithoutGraphicTransmittanceList, std::vector<int32_t>{4});
       EXPECT_EQ(d.SpriteWithoutGraphicAttributeList, Range(5, 6));
     }},
    {"pairs and numbers",
     "HistorySoundIconPositionSet=3,4\nHistorySoundIconPositionType=2\nFontShadowThickSize=5\nFontBorderThickSize=6",
     [](const SystemData& d) {
       EXPECT_EQ(d.HistorySoundIconPositionSet.x, 3);
       EXPECT_EQ(d.HistorySoundIconPositionSet.y, 4);
       EXPECT_EQ(d.HistorySoundIconPositionType, 2);
       EXPECT_EQ(d.FontShadowThickSize, 5);
       EXPECT_EQ(d.FontBorderThickSize, 6);
     }},
    {"one value of a pair", "HistorySoundIconPositionSet=3",
     [](const SystemData& d) { EXPECT_EQ(d.HistorySoundIconPositionSet.x, 0); }},
    {"the remaining flags",
     "HistoryStringVisibleCompleteOnly=1\nPopmenuDisableHistoryMode=1\nPopmenuDisableViewMode=1\nSelectIDAutoSet=1\n"
     "SaveDataIntoKeyWaitIconNumber=1\nSaveDataIntoMouseCursor=1\nSaveDataWithoutScriptData=1",
     [](const SystemData& d) {
       for (uint8_t flag : {d.HistoryStringVisibleCompleteOnly, d.PopmenuDisableHistoryMode, d.PopmenuDisableViewMode,
                            d.SelectIDAutoSet, d.SaveDataIntoKeyWaitIconNumber, d.SaveDataIntoMouseCursor,
                            d.SaveDataWithoutScriptData}) {
         EXPECT_EQ(flag, 1);
       }
     }},
    {"volume curves on", "SoundVolumeType=1",
     [](const SystemData&) {
       // SoundVolumeType sets the voice and movie curves, which are kept outside SystemData.
       EXPECT_TRUE(VoiceVolumeLogarithmic());
       EXPECT_TRUE(MovieVolumeLogarithmic());
     }},
    {"volume curves cleared", "SoundVolumeType=1\nSoundVolumeType",
     [](const SystemData&) {
       EXPECT_FALSE(VoiceVolumeLogarithmic());
       EXPECT_FALSE(MovieVolumeLogarithmic());
     }},
    {"cursors keep their setting names", "NomalCursor=arrow.cur\nSelectCursor=hand.ani",
     [](const SystemData& d) {
       // Only the names from the file are stored; parsing loads no cursor.
       EXPECT_STREQ(d.NormalCursorSetting, "arrow.cur");
       EXPECT_STREQ(d.SelectCursorSetting, "hand.ani");
       EXPECT_STREQ(d.NormalCursorFile, "") << "no cursor was loaded";
       EXPECT_EQ(d.NormalCursor, nullptr);
     }},
    {"cursor name of 259 bytes", "NomalCursor=" + std::string(259, 'c'),
     [](const SystemData& d) { EXPECT_EQ(std::string(d.NormalCursorSetting), std::string(259, 'c')); }},
    {"cursor name of 260 bytes refused", "SelectCursor=" + std::string(260, 'c'),
     [](const SystemData& d) { EXPECT_STREQ(d.SelectCursorSetting, ""); }},
    {"line over 1023 bytes: the first 1023 count", kLineHeadKey + std::string(2000, 'a') + "\nHistoryRowsMargin=5",
     [](const SystemData& d) {
       // The first 1023 bytes of the line include the key, so the value keeps 1023 minus the key's
       // length.
       EXPECT_EQ(std::string(d.LineHeadManageCharacter.get()), std::string(1023 - kLineHeadKey.size(), 'a'));
       EXPECT_EQ(d.HistoryRowsMargin, 5);
     }},
    {"the cut keeps whole characters", kLineHeadKey + std::string(1022 - kLineHeadKey.size(), 'a') + "\x82\xa0",
     [](const SystemData& d) {
       // The key and the letters fill 1022 bytes, so the two-byte character would end at byte
       // 1024, past the limit; it is dropped whole rather than split.
       EXPECT_EQ(std::string(d.LineHeadManageCharacter.get()), std::string(1022 - kLineHeadKey.size(), 'a'));
     }},
};

// Each case resets the curves, since a SoundVolumeType case changes them for the whole process; no
// case may raise a box.
TEST_F(DefaultIniTest, LineSyntaxAndKeys) {
  for (const IniCase& c : kIniCases) {
    SCOPED_TRACE(c.name);
    SetVoiceVolumeLogarithmic(false);
    SetMovieVolumeLogarithmic(false);
    const auto data = FreshDefaults();
    ParseDefaultIni(*data, c.text);
    c.check(*data);
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// An archived default.ini is preferred over the file on disk; once the archive is removed and the
// cache reset, the disk file is read instead.
TEST_F(DefaultIniTest, ArchiveBeatsDiskFile) {
  dir_.Write("default.ini", "HistoryRowsMargin=22\n");
  quon_test::ArchiveBuilder archive;
  archive.Add("default.ini", "HistoryRowsMargin=11\r\n");
  archive.AppendIndex();
  dir_.Write("data01.qnc", archive.Bytes());

  EXPECT_TRUE(ReadDefaultIni(*data_));
  EXPECT_EQ(data_->HistoryRowsMargin, 11);

  ResetArchivesForTest();
  std::filesystem::remove(dir_.path() / "data01.qnc");
  EXPECT_TRUE(ReadDefaultIni(*data_));
  EXPECT_EQ(data_->HistoryRowsMargin, 22);
}

// Without any default.ini, ReadDefaultIni returns false and the defaults stay.
TEST_F(DefaultIniTest, NoFileKeepsDefaults) {
  EXPECT_FALSE(ReadDefaultIni(*data_));
  ExpectWindow(*data_, 640, 480);
  EXPECT_EQ(data_->HistoryRowsMargin, 30);
  EXPECT_EQ(data_->SaveDataDirectory, nullptr);

  dir_.Write("default.ini", "");
  EXPECT_TRUE(ReadDefaultIni(*data_)) << "an empty file is still a settings file";
}

// "%sが存在しません。フォルダを作成しますか？"
std::string CreateQuestion(const std::string& folder) {
  // The folder, with its backslash, comes first, followed by the fixed question text.
  return folder +
         "\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xf0"
         "\x8d\xec\x90\xac\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
}

// A missing trailing backslash is added once, and one already present is kept.
TEST_F(DefaultIniTest, SaveFolderGetsItsBackslash) {
  std::filesystem::create_directory(dir_.path() / "save");
  ParseDefaultIni(*data_, "SaveDataDirectory=save");
  EXPECT_STREQ(data_->SaveDataDirectory.get(), "save\\");
  ParseDefaultIni(*data_, "SaveDataDirectory=save\\");
  EXPECT_STREQ(data_->SaveDataDirectory.get(), "save\\");
  EXPECT_TRUE(boxes_.Boxes().empty()) << "the folder exists";

  // 表 ends in the byte 0x5C, which is not a separator.
  ParseDefaultIni(*data_, "SaveDataDirectory=\x95\x5c");
  EXPECT_STREQ(data_->SaveDataDirectory.get(), "\x95\x5c\\");
}

// On OK each missing level is created, a, b and c at once, and one box asks about the folder with
// its backslash added.
TEST_F(DefaultIniTest, MissingSaveFolderCreatedOnOk) {
  answer_ = [](const platform::MessageBoxRequest&) { return platform::IDOK; };
  ParseDefaultIni(*data_, "SaveDataDirectory=a\\b\\c");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "a" / "b" / "c"));
  EXPECT_STREQ(data_->SaveDataDirectory.get(), "a\\b\\c\\");
  const auto boxes = boxes_.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.text, CreateQuestion("a\\b\\c\\"));
  EXPECT_EQ(boxes[0].request.caption, "\x8a\x6d\x94\x46");
  EXPECT_EQ(boxes[0].request.flags, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
}

// Cancel creates nothing, yet the setting is kept.
TEST_F(DefaultIniTest, MissingSaveFolderCancelledKeepsSetting) {
  ParseDefaultIni(*data_, "SaveDataDirectory=save");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "save"));
  EXPECT_STREQ(data_->SaveDataDirectory.get(), "save\\");
  EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

// When creation fails, an error box naming the folder follows the question, and the setting is
// kept anyway; blocker is a file, so no folder can be made beneath it.
TEST_F(DefaultIniTest, FailedCreationShowsError) {
  answer_ = [](const platform::MessageBoxRequest&) { return platform::IDOK; };
  dir_.Write("blocker", "a file where a folder should be");
  // A drive-letter folder is refused by the path mapping: missing, and not creatable.
  for (const std::string folder : {"blocker\\save\\", "C:\\save\\"}) {
    SCOPED_TRACE(folder);
    platform::MessageBoxRecorder boxes;
    ParseDefaultIni(*data_, "SaveDataDirectory=" + folder);
    EXPECT_EQ(data_->SaveDataDirectory.get(), folder);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request.text, CreateQuestion(folder));
    EXPECT_EQ(shown[1].request.text, "Directory Create Error [" + folder + "]");
    EXPECT_EQ(shown[1].request.caption, "Error");
    EXPECT_EQ(shown[1].request.flags, platform::MB_OK | platform::MB_ICONHAND);
  }
}

// 259 bytes fit as 260 with the backslash. 260 bytes are refused outright: the setting is left
// null and no box is shown, so only the first, missing folder raised the question.
TEST_F(DefaultIniTest, OverlongSaveFolderRefused) {
  const std::string fits(259, 'f');
  ParseDefaultIni(*data_, "SaveDataDirectory=" + fits);
  EXPECT_EQ(data_->SaveDataDirectory.get(), fits + "\\") << "260 bytes with the backslash";

  ParseDefaultIni(*data_, "SaveDataDirectory=" + std::string(260, 'f'));
  EXPECT_EQ(data_->SaveDataDirectory, nullptr);
  EXPECT_EQ(boxes_.Boxes().size(), 1u) << "only the folder that fits is offered";
}

}  // namespace
