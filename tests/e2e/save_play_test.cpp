// The built program saving a slot and drawing its information on a layer: the
// presented frame shows the thumbnail of the scene at the save, and the scratch saves
// are gone after the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_play.h"
#include "game/test_frames.h"
#include "graphics/surface.h"
#include "support/save_data_builder.h"

namespace save_play {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kGameWidth = e2e::kDemoWidth;
constexpr int32_t kGameHeight = e2e::kDemoHeight;
// The scene saved is one solid colour and the scene drawn afterwards another, so a thumbnail
// showing kSavedScene proves it holds the screen at the save and not at the later drawing.
constexpr uint32_t kSavedScene = 0xC03020;
constexpr uint32_t kLaterScene = 0x2040A0;

// "テスト" in Shift-JIS.
constexpr char kComment[] = "\x83\x65\x83\x58\x83\x67";

// Results of GraphicCreateSaveData and SaveDataCheck go into global flags 1 and 2, and
// SystemDataWrite stores them so the test can read them after the program exits.
std::string Script() {
  return std::string("GraphicLoad(0, \"saved.bmp\");\n"
                     "SaveDataSave(3, \"") +
         kComment +
         "\");\n"
         "GraphicLoad(0, \"later.bmp\");\n"
         "GlobalFlag[1] = GraphicCreateSaveData(30, 3, 200, 100);\n"
         "GlobalFlag[2] = SaveDataCheck(3);\n"
         "SystemDataWrite();\n"
         "KeyWait();\n";
}

class SavePlay : public e2e::DemoPlayTest {
 protected:
  void SetUp() override {
    WriteStart(Script());
    std::ofstream(game() / "saved.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kSavedScene);
    std::ofstream(game() / "later.bmp", std::ios::binary) << quon_test::SolidBmp(kGameWidth, kGameHeight, kLaterScene);
    // These scratch saves exist before the run; the test expects both gone after it.
    std::ofstream(game() / "savedata.000", std::ios::binary) << quon_test::SaveDataBuilder{}.Build();
    std::ofstream(game() / "savedata.---", std::ios::binary) << quon_test::SaveDataBuilder{}.Build();
  }
};

TEST_F(SavePlay, AScriptSavesASlotAndDrawsItsThumbnail) {
  const e2e::GameRun run = Play(1, "click 10 10\n");
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 1), 1) << run.log;
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 2), 1);

  const std::string slot = e2e::ReadFile(game() / "savedata.003");
  ASSERT_GT(slot.size(), 72u);
  // The comment's offset and length are little-endian 32-bit values at bytes 16 and 20, and the
  // stored comment keeps its closing NUL.
  EXPECT_EQ(slot.substr(quon_test::Le32At(slot, 16), quon_test::Le32At(slot, 20)), std::string(kComment) + '\0');
  EXPECT_FALSE(fs::exists(game() / "savedata.000"));
  EXPECT_FALSE(fs::exists(game() / "savedata.---"));

  // The thumbnail, 80 x 60 at (5, 5) of the layer at (200, 100), shows the saved scene.
  const std::vector<fs::path> shown = e2e::FramesIn(frames(1));
  ASSERT_FALSE(shown.empty()) << run.log;
  const std::string bytes = e2e::ReadFile(shown.back());
  classSurface frame;
  ASSERT_TRUE(frame.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_EQ(frame.width, kGameWidth);
  const auto at = [&](int x, int y) {
    // Decoded rows run bottom-up, so y is flipped to row kGameHeight - 1 - y; the mask drops the
    // top byte.
    return frame.imagePixels[static_cast<size_t>(kGameHeight - 1 - y) * kGameWidth + x] & 0xFFFFFF;
  };
  // The thumbnail's corner is the layer's (200, 100) plus (5, 5); offsets 1 and 78/58 test just
  // inside its 80 x 60 edges, while +90 lies past its width and shows the later scene.
  EXPECT_EQ(at(205 + 40, 105 + 30), kSavedScene);
  EXPECT_EQ(at(205 + 1, 105 + 1), kSavedScene);
  EXPECT_EQ(at(205 + 78, 105 + 58), kSavedScene);
  EXPECT_EQ(at(205 + 90, 105 + 30), kLaterScene) << "beside the thumbnail";
  EXPECT_EQ(at(10, 400), kLaterScene);
}

}  // namespace
}  // namespace save_play
