// The built program running a script of the settings and system commands on a copy of
// the demo: what the script kept lands in System.dat, the extracted file in the game
// folder and nothing outside it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_play.h"
#include "support/archive_builder.h"

namespace system_commands_play {
namespace {

namespace fs = std::filesystem;

// With the text speed taken as 2^32 - 5 ms, the text would keep the run for weeks.
constexpr char kScript[] = R"(
TextSpeedSet(-5);
GraphicLoadHide(10, "window.png", 20, 340);
TextWindowSet(10, 20, 14, 580, 100);
GraphicShow(10);
StrOut("abc");
TextSpeedSet(45);
GlobalFlag[1] = FileExtract("dir\a.txt", "out\a.txt");
GlobalFlag[2] = FileExtract("dir\a.txt", "..\evil.txt");
GlobalFlag[3] = FileExistCheck("out\a.txt");
GlobalFlag[4] = FileExistCheck("..\evil.txt");
GlobalFlag[5] = Confirmation("Check", "Go on?", 2);
GlobalFlag[6] = FileExistCheckFromQNC("dir\a.txt");
FullScreenMode(1);
GlobalFlag[7] = FullScreenModeGet();
FullScreenMode(0);
GlobalFlag[8] = FullScreenModeGet();
GlobalFlag[9] = 1;
SystemDataWrite();
ScriptExit(1);
)";

int32_t I32At(const std::string& bytes, size_t at) {
  int32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class SystemCommandsPlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    WriteStart(kScript);
    quon_test::ArchiveBuilder archive;
    archive.Add("dir\\a.txt", "hello");
    archive.AppendIndex();
    std::ofstream(game() / "data01.qnc", std::ios::binary) << archive.Bytes();
    fs::create_directory(game() / "out");
  }
};

TEST_F(SystemCommandsPlay, TheScriptsResultsAreStoredAndNothingLeavesTheGameFolder) {
  const e2e::GameRun run = Play(1, "", {"QUONGAME_BOX_ANSWERS=yes"}, e2e::kRunLimit);

  const std::string systemDat = e2e::ReadFile(game() / "System.dat");
  ASSERT_GE(systemDat.size(), 104u) << run.log;
  EXPECT_EQ(I32At(systemDat, 44), 45) << "the text speed";
  EXPECT_EQ(I32At(systemDat, 40), 0) << "back in a window";
  const size_t flags = static_cast<size_t>(I32At(systemDat, 24));
  const auto flag = [&](int i) { return I32At(systemDat, flags + 4 * static_cast<size_t>(i)); };
  EXPECT_EQ(flag(9), 1) << "the script ran to its end\n" << run.log;
  EXPECT_EQ(flag(1), 1) << "extracted";
  EXPECT_EQ(flag(2), 0) << "refused outside the game folder";
  EXPECT_EQ(flag(3), 1);
  EXPECT_EQ(flag(4), 0);
  EXPECT_EQ(flag(5), 1) << "Yes";
  EXPECT_EQ(flag(6), 1);
  EXPECT_EQ(flag(7), 1) << "full screen";
  EXPECT_EQ(flag(8), 0) << "windowed again";

  EXPECT_EQ(e2e::ReadFile(game() / "out" / "a.txt"), "hello");
  EXPECT_FALSE(fs::exists(folder_.path() / "evil.txt"));
  EXPECT_NE(run.log.find("Go on?"), std::string::npos) << run.log;
}

}  // namespace
}  // namespace system_commands_play
