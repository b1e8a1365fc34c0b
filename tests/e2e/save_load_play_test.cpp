// The built program saving a scene and loading it back after the script has changed it
// all: the screen at the key wait behind the save is the same after the load, the game
// goes on from there, and the variables and voices are those of the save. A global
// flag, which saves do not hold, tells the two passes apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "sound_files.h"
#include "support/save_data_builder.h"

namespace save_load_play {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameWidth = e2e::kDemoWidth;
constexpr int32_t kGameHeight = e2e::kDemoHeight;

// "セーブ" and "変更" in Shift-JIS.
constexpr char kSavedText[] = "\x83\x5a\x81\x5b\x83\x75";
constexpr char kChangedText[] = "\x95\xcf\x8d\x58";

std::string Script() {
  return std::string(
             "GraphicLoad(0, \"bg.bmp\");\n"
             "GraphicLoad(3, \"a.bmp\", 100, 60);\n"
             "GraphicLoad(4, \"b.bmp\", 300, 160);\n"
             "Flag[1] = 11;\n"
             "String[1] = \"saved\";\n"
             "LoadEnableMode(0);\n"
             "SoundLoad(1, \"loop.wav\");\n"
             "SoundPlayLoop(1);\n"
             "SoundLoad(2, \"once.wav\");\n"
             "SoundPlay(2);\n"
             "StrOut(\"") +
         kSavedText +
         "\");\n"
         "SaveDataSave(1);\n"
         "KeyWait();\n"
         "if (GlobalFlag[1] = 0) {\n"
         "  GlobalFlag[1] = 1;\n"
         "  GraphicDelete(3);\n"
         "  GraphicLoad(0, \"b.bmp\");\n"
         "  GraphicLoad(5, \"a.bmp\", 0, 0);\n"
         "  Flag[1] = 22;\n"
         "  String[1] = \"later\";\n"
         "  LoadEnableMode(1);\n"
         "  SoundStop(1);\n"
         "  StrOut(\"" +
         kChangedText +
         "\");\n"
         "  SaveDataLoad(1);\n"
         "  GlobalFlag[9] = 1;\n"
         "}\n"
         "GlobalFlag[2] = Flag[1];\n"
         "GlobalString[1] = String[1];\n"
         "GlobalFlag[3] = SoundPlayCheck(1);\n"
         "GlobalFlag[4] = SoundPlayCheck(2);\n"
         "SystemDataWrite();\n"
         "KeyWait();\n";
}

class SaveLoadPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    WriteStart(Script());
    std::ofstream(game() / "bg.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, 0x305070);
    std::ofstream(game() / "a.bmp", std::ios::binary) << quon_test::SolidBmp(120, 80, 0xE04040);
    std::ofstream(game() / "b.bmp", std::ios::binary) << quon_test::SolidBmp(160, 100, 0x40E040);
    const platform::PcmFormat format = quon_test::PcmFormatOf(2, 44100, 16);
    std::ofstream(game() / "loop.wav", std::ios::binary)
        << quon_test::WaveFile(format, quon_test::TonePcm(format, 440, 0.2, 44100));
    std::ofstream(game() / "once.wav", std::ios::binary)
        << quon_test::WaveFile(format, quon_test::TonePcm(format, 880, 0.2, 441));
  }
};

TEST_F(SaveLoadPlay, TheLoadedGameIsTheSavedOne) {
  const e2e::GameRun run = Play(1, "click 10 10\nclick 10 10\n", {}, e2e::kRunLimit);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 1) << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 9), 0) << "the load ended the changed pass";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 2), 11) << "Flag[1] of the save";
  EXPECT_EQ(e2e::StoredGlobalString(game(), 1), "saved");
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 3), 2) << "the looping voice restarted, looping";
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 4), 0) << "the once voice loaded and stopped";

  // One frame at each key wait: the save's, the same one after the load, the last.
  const std::vector<fs::path> shown = e2e::FramesIn(frames(1));
  ASSERT_GE(shown.size(), 3u) << run.log;
  const std::string atSave = e2e::ReadFile(shown[0]);
  const std::string afterLoad = e2e::ReadFile(shown[1]);
  const e2e::FramePicture saved(shown[0], kGameWidth, kGameHeight);
  EXPECT_EQ(saved.At(110, 70) & 0xFFFFFF, 0xE04040u) << "layer 3";
  EXPECT_EQ(saved.At(310, 170) & 0xFFFFFF, 0x40E040u) << "layer 4";
  EXPECT_EQ(saved.At(5, 5) & 0xFFFFFF, 0x305070u) << "layer 0";
  EXPECT_TRUE(afterLoad == atSave) << "the screen after the load differs from the one at the save";
}

}  // namespace
}  // namespace save_load_play
