// The demo's saves scene played in both drawing modes: it saves a slot with a comment,
// copies it to another with a comment and thumbnail of its own, shows both slots, and
// after the load the scene is the one saved, not the one changed after the save.

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "demo_play.h"
#include "graphics/surface.h"
#include "support/save_data_builder.h"

namespace saves_play {
namespace {

namespace fs = std::filesystem;
using e2e::DemoPicture;
using e2e::FramePicture;
using platform::Point;

// "朝の丘のハル", "コピーしたセーブ" and "朝の丘" in Shift-JIS.
constexpr char kSavedComment[] = "\x92\xa9\x82\xcc\x8b\x75\x82\xcc\x83\x6e\x83\x8b";
constexpr char kCopyComment[] = "\x83\x52\x83\x73\x81\x5b\x82\xb5\x82\xbd\x83\x5a\x81\x5b\x83\x75";
constexpr char kSavedPlace[] = "\x92\xa9\x82\xcc\x8b\x75";

// Clear of the clouds, the sun, the character and the windows on both backgrounds.
constexpr Point kBackground[] = {{5, 5}, {630, 5}, {100, 250}, {600, 290}};
// The character's dress, where the meadow shows when she is missing.
constexpr Point kCharacter{320, 290};
// Where the slots' thumbnails are drawn, just inside their top left corners.
constexpr Point kSlot9Thumbnail{32, 67};
constexpr Point kSlot10Thumbnail{332, 67};
constexpr int32_t kFirstLine[] = {40, 352, 600, 378};

// The comment of a save file and the top left pixel of its thumbnail.
struct SlotFile {
  std::string comment;
  uint32_t thumbnailCorner = 0;
  int32_t thumbnailWidth = 0;
};

SlotFile ReadSlot(const fs::path& file) {
  const std::string bytes = e2e::ReadFile(file);
  SlotFile slot;
  if (bytes.size() <= 72) return slot;
  slot.comment = bytes.substr(quon_test::Le32At(bytes, 16), quon_test::Le32At(bytes, 20));
  const std::string bmp = bytes.substr(quon_test::Le32At(bytes, 48), quon_test::Le32At(bytes, 52));
  classSurface thumbnail;
  if (!thumbnail.Decode(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size())) return slot;
  slot.thumbnailWidth = thumbnail.width;
  slot.thumbnailCorner = thumbnail.imagePixels[static_cast<size_t>(thumbnail.height - 1) * thumbnail.width];
  return slot;
}

// The thumbnails are the screen scaled down: they take a wider tolerance in both modes.
constexpr int kThumbnailTolerance = 24;

class SavesScenePlay : public e2e::DemoPlayTest, public ::testing::WithParamInterface<e2e::DrawingMode> {};

TEST_P(SavesScenePlay, SlotsCarryThumbnailsAndCommentsAndTheLoadBringsTheSaveBack) {
  const e2e::DrawingMode& mode = GetParam();
  UseDrawingMode(mode);
  StartAtScene("saves.qns");
  const e2e::GameRun run = Play(1, "click 100 100\nclick 100 100\nclick 100 100\nclick 100 100\n");
  EXPECT_EQ(run.log.find("3D mode on ") != std::string::npos, mode.graphicMode != 0) << run.log;
  const FramePicture meadow = DemoPicture("bg_meadow.png");
  const FramePicture room = DemoPicture("bg_room.png");

  const SlotFile saved = ReadSlot(game() / "savedata.009");
  EXPECT_EQ(saved.comment, std::string(kSavedComment) + '\0');
  EXPECT_EQ(saved.thumbnailWidth, 80);
  EXPECT_TRUE(e2e::ChannelsNear(saved.thumbnailCorner, meadow.At(0, 0), kThumbnailTolerance)) << std::hex << saved.thumbnailCorner;
  const SlotFile copy = ReadSlot(game() / "savedata.010");
  EXPECT_EQ(copy.comment, std::string(kCopyComment) + '\0');
  EXPECT_TRUE(e2e::ChannelsNear(copy.thumbnailCorner, room.At(0, 0), kThumbnailTolerance)) << std::hex << copy.thumbnailCorner;

  // 1 the meadow before the save, 2 the room after it, 3 the two slots, 4 after the load.
  ASSERT_GE(e2e::FramesIn(frames(1)).size(), 4u) << run.log;
  e2e::ExpectShows(Frame(1, 1), meadow, kBackground, true, mode.tolerance);
  e2e::ExpectShows(Frame(1, 2), room, kBackground, true, mode.tolerance);
  const FramePicture slots = Frame(1, 3);
  EXPECT_TRUE(e2e::ChannelsNear(slots.At(kSlot9Thumbnail.x, kSlot9Thumbnail.y), meadow.At(0, 0), kThumbnailTolerance));
  EXPECT_TRUE(e2e::ChannelsNear(slots.At(kSlot10Thumbnail.x, kSlot10Thumbnail.y), room.At(0, 0), kThumbnailTolerance));
  const FramePicture loaded = Frame(1, 4);
  e2e::ExpectShows(loaded, meadow, kBackground, true, mode.tolerance);
  EXPECT_FALSE(e2e::ChannelsNear(loaded.At(kCharacter.x, kCharacter.y), meadow.At(kCharacter.x, kCharacter.y), mode.tolerance))
      << "the character of the save is missing";
  EXPECT_GT(loaded.CountOf(0xFFFFFF, kFirstLine[0], kFirstLine[1], kFirstLine[2], kFirstLine[3]), 100u);
  EXPECT_EQ(e2e::StoredGlobalFlag(game(), 101), 1) << "Flag[100] of the save";
  EXPECT_EQ(e2e::StoredGlobalString(game(), 100), kSavedPlace);
}

INSTANTIATE_TEST_SUITE_P(SavesScenePlay, SavesScenePlay, ::testing::ValuesIn(e2e::kDrawingModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace saves_play
