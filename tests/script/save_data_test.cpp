/*
 * Tests the save file writer and readers directly, without script commands. The file header is a
 * run of little-endian 32-bit offset/length pairs, read with Le32At. Block cuts out the block a
 * pair points at. The tests write saves and check the header layout, the thumbnail, mode-icon
 * hiding, index text and history, and slot naming. They check that writers failing at each file
 * step keep the old file, that a save held open by a reader is retried, that player saves show an
 * error box, that damaged files are read as empty, and that comments are appended and thumbnails
 * replaced.
 */
#include "script/save_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/decoded_picture.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/image_decode_bmp.h"
#include "graphics/render_mode.h"
#include "graphics/surface.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "save_data_fixture.h"
#include "script/history.h"
#include "script/modes.h"
#include "script/save_slots.h"
#include "shell/system_data.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

// The pair's block as bytes.
std::string Block(const std::string& file, uint32_t pair) {
  // pair is the header position of a block's offset, and the length follows 4 bytes later. For
  // example, Block(file, 16) reads the offset at 16 and the length at 20 and returns the comment.
  return file.substr(Le32At(file, pair), Le32At(file, pair + 4));
}

TEST_F(SaveDataTest, WrittenSaveHasTheHeaderAndBlocksInOrder) {
  theSystemData.SelectPointSaveDataEnable = 1;
  SaveDataBuilder selectPoint;
  selectPoint.comment = "select";
  const std::string selectFile = selectPoint.Build();
  folder_.Write("savedata.000", selectFile);
  const std::string longComment(300, 'c');
  // The 300-byte comment is cut to 255 bytes plus a NUL, 256 in all.
  ASSERT_TRUE(SaveDataWriteSlotComment(5, *engine_, longComment.c_str()));
  const std::string file = Slot(5);
  ASSERT_GT(file.size(), 72u);

  // Block layout follows the header in order: comment at 72 with 256 bytes, title at 328 with 5
  // bytes ("Game" and its NUL), thumbnail at 333.
  const uint32_t comment = 72, title = comment + 256, thumbnail = title + 5;
  // An 80 x 60 BMP at 24 bits: 240 bytes per row, already a multiple of 4, times 60 rows, plus a
  // 54-byte header gives 14454. The state block then starts at 14787.
  const uint32_t bmpSize = 54 + 240 * 60;
  const uint32_t state = thumbnail + bmpSize, stateEnd = state + Le32At(file, 36);
  EXPECT_GT(stateEnd, state + 348 + 65536 * 12) << "record, Flag array and String directory at least";
  const struct {
    const char* what;
    size_t offset;
    uint32_t value;
  } fields[] = {
      {"header size", 8, 72},
      {"reserved", 12, 0},
      {"comment offset", 16, comment},
      {"comment length: 255 and its NUL", 20, 256},
      {"no Index text: offset", 24, 0},
      {"no Index text: length", 28, 0},
      {"state block right after the thumbnail", 32, state},
      {"history offset set with the setting off", 40, stateEnd},
      {"history empty", 44, 0},
      {"thumbnail offset", 48, thumbnail},
      {"thumbnail length", 52, bmpSize},
      {"select-point copy offset", 56, stateEnd},
      {"select-point copy length", 60, static_cast<uint32_t>(selectFile.size())},
      {"title offset", 64, title},
      {"title length", 68, 5},
  };
  // The history and the select-point copy both start at stateEnd: history has length 0 there, and
  // the copy of savedata.000 follows it.
  for (const auto& field : fields) EXPECT_EQ(Le32At(file, field.offset), field.value) << field.what;
  EXPECT_EQ(file.substr(0, 8), std::string("Quon  \0\0", 8));
  EXPECT_EQ(Block(file, 16), std::string(255, 'c') + '\0');
  EXPECT_EQ(Block(file, 64), std::string("Game\0", 5));
  EXPECT_EQ(Block(file, 56), selectFile);

  const std::string bmp = Block(file, 48);
  DecodedPicture picture;
  ASSERT_TRUE(DecodeBmpPicture(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), picture));
  EXPECT_EQ(picture.width, 80);
  EXPECT_EQ(picture.height, 60);
  // Bits per pixel sit in the low 16 bits at BMP offset 28.
  EXPECT_EQ(Le32At(bmp, 28) & 0xFFFF, 24u);
  EXPECT_EQ(picture.pixels[0], kSceneColor);

  ASSERT_TRUE(SaveDataWriteSlot(0, *engine_));
  // Writing slot 0 stores no select-point copy, since that copy is of slot 0 itself. An absent
  // comment is stored as a lone NUL.
  EXPECT_EQ(Le32At(Slot(0), 56), 0u) << "slot 000 never holds itself";
  EXPECT_EQ(Le32At(Slot(0), 60), 0u);
  EXPECT_EQ(Block(Slot(0), 16), std::string(1, '\0'));
}

// A shown mode icon is hidden for the save, so the thumbnail shows the scene without
// it, and is shown again afterwards.
TEST_F(SaveDataTest, ModeIconIsNotInTheThumbnail) {
  classGraphicLayerList layers;
  engine_->layerList = &layers;
  classGraphicLayer* scene = layers.CreateLayer(0);
  scene->Image.Create(640, 480, 32);
  scene->Image.kind = SurfaceOpaque;
  std::fill_n(scene->Image.imagePixels, 640 * 480, kSceneColor);
  scene->SetVisible(1);
  classGraphicLayer* icons = layers.CreateLayer(21);
  icons->Image.Create(8, 8, 32);
  icons->Image.kind = SurfaceOpaque;
  std::fill_n(icons->Image.imagePixels, 8 * 8, 0xFFFFFFu);
  CellTable& cells = icons->Image.cellTable;
  // One cell record covering the whole white 8 x 8 icon, in one group.
  cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}};
  cells.recordCount = 1;
  cells.groupCount = 1;
  cells.groupFirstRecord = {0};
  cells.groupRecordCount = {1};
  DefineModeIcon(kAutoModeIcon, 0, 0, 0, 21, 0);
  theSystemData.AutoMode = 1;
  ShowModeIcon(*engine_, kAutoModeIcon);
  ASSERT_TRUE(IsModeIconShown(kAutoModeIcon));
  // Composing the layers puts the icon's white at the screen's top-left, so the check below proves
  // the save hid it.
  layers.Compose(theMainWindow.currentScreen, kWholeScreen, 0);
  ASSERT_EQ(theMainWindow.currentScreen.At(0, 0), 0xFFFFFFu) << "the icon is on the screen";

  ASSERT_TRUE(SaveDataWriteSlot(1, *engine_));
  const std::string bmp = Block(Slot(1), 48);
  DecodedPicture picture;
  ASSERT_TRUE(DecodeBmpPicture(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), picture));
  EXPECT_EQ(picture.pixels[static_cast<size_t>(picture.height - 1) * picture.width], kSceneColor);
  EXPECT_TRUE(IsModeIconShown(kAutoModeIcon)) << "back after the save";

  // The icon definition, AutoMode and the engine's pointer to this local layer list are undone, so
  // later tests do not see them.
  HideModeIcon(*engine_, kAutoModeIcon);
  DefineModeIcon(kAutoModeIcon, 0, 0, 0, 0, 0);
  theSystemData.AutoMode = 0;
  engine_->layerList = nullptr;
}

TEST_F(SaveDataTest, IndexTextAndHistoryBlockWhenPresent) {
  theSystemData.SaveDataIntoHistoryData = 1;
  engine_->indexText.Set("chapter");
  // 1005 entries go into the ring. The 999 that survive are v6 to v1004.
  for (int i = 0; i < 1005; ++i) HistoryAppend(engine_->history.ring, nullptr, 0, "v" + std::to_string(i));
  ASSERT_TRUE(SaveDataWriteSlot(1, *engine_));
  const std::string file = Slot(1);
  EXPECT_EQ(Block(file, 24), std::string("chapter\0", 8));
  const std::string history = Block(file, 40);
  // 999 live entries of (0 pieces, voice-text length, text): the oldest is the 7th page.
  ASSERT_GE(history.size(), 12u);
  // Each history entry is a 4-byte piece count (0 here), a 4-byte text length, then the text with
  // its NUL. The first is "v6".
  EXPECT_EQ(Le32At(history, 0), 0u);
  EXPECT_EQ(history.substr(8, Le32At(history, 4)), std::string("v6\0", 3));
  size_t entries = 0;
  // Walks the entries by skipping 8 header bytes plus each length, counting until none fits.
  for (size_t at = 0; at + 8 <= history.size(); ++entries) at += 8 + Le32At(history, at + 4);
  EXPECT_EQ(entries, 999u);

  SaveFileInfo info;
  ASSERT_TRUE(ReadSaveSlotInfo(1, info));
  // With index text present, it is the text the slot reports.
  EXPECT_EQ(info.text, "chapter");
}

TEST_F(SaveDataTest, BuilderFilesReadBack) {
  SaveDataBuilder save;
  save.comment = "my comment";
  save.thumbnail = SolidBmp(80, 60, 0x112233);
  folder_.Write("savedata.002", save.Build());
  SaveFileInfo info;
  ASSERT_TRUE(ReadSaveSlotInfo(2, info));
  EXPECT_EQ(info.comment, "my comment");
  // A save without index text reports its stored window title instead.
  EXPECT_EQ(info.text, "title") << "no Index text: the window title";
  EXPECT_EQ(info.thumbnail.size(), save.thumbnail.size());
  EXPECT_EQ(ReadSaveSlotComment(2), "my comment");
}

TEST_F(SaveDataTest, SlotNames) {
  const struct {
    int32_t slot;
    const char* name;
  } names[] = {{7, "savedata.007"}, {0, "savedata.000"}, {1000, "savedata.1000"}, {-5, "savedata.-005"}};
  for (const auto& name : names) EXPECT_EQ(SaveSlotFileName(name.slot), name.name);
  theSystemData.SaveDataDirectory = CopyText("save\\");
  // SaveDataDirectory is put in front of the name exactly as given, backslash included.
  EXPECT_EQ(SaveSlotFileName(3), "save\\savedata.003");
  EXPECT_EQ(SaveDirFileName(kSnapshotName), "save\\savedata.---");
  theSystemData.SaveDataDirectory.reset();
}

// Each writer over a good slot 1 with a fault at one step: false, the old file byte for
// byte, no temporary file left.
TEST_F(SaveDataTest, FailedWritesKeepTheOldFile) {
  SaveDataBuilder good;
  good.comment = "old";
  good.thumbnail = SolidBmp(80, 60, 0x445566);
  const std::string old = good.Build();
  SaveDataBuilder snapshot;
  snapshot.comment = "snap";
  folder_.Write(kSnapshotName, snapshot.Build());
  SaveDataBuilder three = good;
  three.comment = "three";
  folder_.Write("savedata.003", three.Build());
  folder_.Write("picture.bmp", SolidBmp(16, 16, 0xFF0000));
  // Every file the writers may touch. Any extra name in the folder after a failed write means a
  // temporary file was left behind.
  const std::vector<std::string> files = {"savedata.001", "savedata.003", kSnapshotName, "picture.bmp",
                                          "start.qns"};
  folder_.Write("start.qns", "");

  const struct {
    const char* what;
    std::function<bool()> write;
  } writers[] = {
      {"SaveDataWrite", [&] { return SaveDataWriteSlotComment(1, *engine_, "new"); }},
      {"AppendSaveComment", [&] { return AppendSaveSlotComment(1, "new"); }},
      {"ReplaceSaveThumbnail", [&] { return ReplaceSaveThumbnail("savedata.001", "picture.bmp"); }},
      {"CopySaveSlot", [&] { return CopySaveSlot(3, 1); }},
      {"copy with a comment", [&] { return SaveCopyOfSnapshot(1, *engine_, "new"); }},
  };
  // Each writer meets a disk-full fault at opening, at writing and at committing slot 1.
  const platform::FileOp faults[] = {platform::FileOp::Open, platform::FileOp::Write, platform::FileOp::Commit};
  for (const auto& writer : writers) {
    for (const platform::FileOp fault : faults) {
      // Slot 1 is reset to the old bytes before each try.
      folder_.Write("savedata.001", old);
      platform::InjectFileFault("savedata.001", fault, platform::ERROR_DISK_FULL, 1);
      EXPECT_FALSE(writer.write()) << writer.what << " " << static_cast<int>(fault);
      platform::ClearFileFaults();
      EXPECT_TRUE(Slot(1) == old) << writer.what << " " << static_cast<int>(fault);
      EXPECT_TRUE(OnlyExpectedFiles(files)) << writer.what;
    }
    // Once the faults are cleared, the same writer must succeed and change the file, so the
    // earlier false results came from the faults.
    EXPECT_TRUE(writer.write()) << writer.what << " without a fault";
    EXPECT_TRUE(Slot(1) != old) << writer.what;
  }
  EXPECT_EQ(FileBoxes(), 0u) << "the writers themselves show no box";
}

// The menus' watcher reads a save as soon as it changes: a change of it that finds the
// file held by that reader, at its read or at its write, is tried again.
TEST_F(SaveDataTest, ChangesWaitWhileAnotherHandleHoldsTheSave) {
  SaveDataBuilder save;
  save.comment = "old";
  const std::string old = save.Build();
  folder_.Write("picture.bmp", SolidBmp(16, 16, 0xFF0000));
  folder_.Write(kSnapshotName, old);
  const struct {
    const char* what;
    std::function<bool()> change;
    uint32_t pair;
  } changes[] = {
      {"AppendSaveComment", [] { return AppendSaveSlotComment(1, "new"); }, 16},
      {"ReplaceSaveThumbnail", [] { return ReplaceSaveThumbnail("savedata.001", "picture.bmp"); }, 48},
      {"copy with a comment", [&] { return SaveCopyOfSnapshot(1, *engine_, "new"); }, 16},
  };
  for (const auto& change : changes) {
    for (const platform::FileOp held : {platform::FileOp::Open, platform::FileOp::Commit}) {
      folder_.Write("savedata.001", old);
      // A sharing violation at open or at commit stands for another handle holding the save. The
      // change must still succeed and alter the block named by pair: 16 for the comment, 48 for
      // the thumbnail.
      platform::InjectFileFault("savedata.001", held, platform::ERROR_SHARING_VIOLATION, 1);
      EXPECT_TRUE(change.change()) << change.what << " " << static_cast<int>(held);
      platform::ClearFileFaults();
      EXPECT_NE(Block(Slot(1), change.pair), Block(old, change.pair)) << change.what << " " << static_cast<int>(held);
    }
  }
}

TEST_F(SaveDataTest, PlayerSaveFailureOffersTheBoxUnlessQuiet) {
  SaveDataBuilder good;
  const std::string old = good.Build();
  folder_.Write("savedata.004", old);
  // The fault repeats, so every commit PlayerSave tries fails.
  platform::InjectFileFault("savedata.004", platform::FileOp::Commit, platform::ERROR_DISK_FULL, 100);
  EXPECT_FALSE(PlayerSave(4, SaveDataWriteSlotComment, *engine_, "x"));
  // A failed player save shows one file-access box.
  EXPECT_EQ(FileBoxes(), 1u);
  theSystemData.FileWriteFalseContinue = 1;
  EXPECT_FALSE(PlayerSave(4, SaveDataWriteSlotComment, *engine_, "x"));
  EXPECT_EQ(FileBoxes(), 1u) << "FileWriteFalseContinue gives up without a box";
  // Neither failure touched the old file.
  EXPECT_EQ(Slot(4), old);
  platform::ClearFileFaults();
  EXPECT_TRUE(PlayerSave(4, SaveDataWriteSlotComment, *engine_, "x"));
}

// Damaged headers and blocks: the readers give empty texts and no thumbnail, the
// in-place changes refuse, nothing reads outside the file.
TEST_F(SaveDataTest, DamagedFilesGiveEmptyResults) {
  SaveDataBuilder save;
  save.comment = "comment";
  save.thumbnail = SolidBmp(8, 8, 0x010203);
  const std::string good = save.Build();
  // File position of the thumbnail BMP, used to damage its width field at BMP offset 18.
  const uint32_t thumbnailAt = Le32At(good, 48);
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    bool commentKept;
    bool thumbnailKept;
  } cases[] = {
      {"comment past the end", [](std::string& f) { SetLe32At(f, 20, static_cast<uint32_t>(f.size())); }, false,
       true},
      {"offset + length wraps 32 bits",
       [](std::string& f) {
         // The offset plus the length passes 2^32 and would wrap to a small value.
         SetLe32At(f, 16, 0xFFFFFFF0);
         SetLe32At(f, 20, 0x20);
       },
       false, true},
      {"comment without its NUL", [](std::string& f) { SetLe32At(f, 20, 3); }, false, true},
      {"thumbnail length 0xFFFFFFFF", [](std::string& f) { SetLe32At(f, 52, 0xFFFFFFFF); }, true, false},
      {"BMP 60000 wide", [&](std::string& f) { SetLe32At(f, thumbnailAt + 18, 60000); }, true, false},
      {"header size 0", [](std::string& f) { SetLe32At(f, 8, 0); }, false, false},
      {"header size 1000", [](std::string& f) { SetLe32At(f, 8, 1000); }, true, true},
      {"72 bytes only", [](std::string& f) { f.resize(72); }, false, false},
  };
  for (const auto& c : cases) {
    std::string file = good;
    c.damage(file);
    folder_.Write("savedata.009", file);
    SaveFileInfo info;
    // A damaged but present file still reads as found. Only the affected texts or thumbnail come
    // back empty.
    EXPECT_TRUE(ReadSaveSlotInfo(9, info)) << c.what;
    EXPECT_EQ(info.comment, c.commentKept ? "comment" : "") << c.what;
    EXPECT_EQ(!info.thumbnail.empty(), c.thumbnailKept) << c.what;
  }
  SaveFileInfo info;
  // The widths 4096 and 4097 straddle kMaxThumbnailSide. A thumbnail wider than it is dropped.
  for (const int32_t width : {4096, 4097}) {
    save.thumbnail = SolidBmp(width, 1, 0);
    folder_.Write("savedata.009", save.Build());
    ASSERT_TRUE(ReadSaveSlotInfo(9, info));
    EXPECT_EQ(info.thumbnail.empty(), width > kMaxThumbnailSide) << width;
  }
  // A missing file, a folder with the slot's name, and a save directory that does not exist all
  // read as no save.
  EXPECT_FALSE(ReadSaveSlotInfo(10, info)) << "missing";
  std::filesystem::create_directory(folder_.path() / "savedata.011");
  EXPECT_FALSE(ReadSaveSlotInfo(11, info)) << "a folder";
  EXPECT_FALSE(SaveSlotExists(11));
  theSystemData.SaveDataDirectory = CopyText("nowhere\\");
  EXPECT_FALSE(ReadSaveSlotInfo(9, info)) << "no save folder";
  EXPECT_FALSE(SaveSlotExists(9));
  theSystemData.SaveDataDirectory.reset();

  folder_.Write("picture.bmp", SolidBmp(4, 4, 0));
  std::string noHeaderSize = good;
  SetLe32At(noHeaderSize, 8, 0);
  for (const std::string& bad :
       {std::string(71, 'Q'), std::string("Quon  X\0", 8) + std::string(100, '\0'), noHeaderSize}) {
    folder_.Write("savedata.012", bad);
    EXPECT_FALSE(AppendSaveSlotComment(12, "c"));
    EXPECT_FALSE(ReplaceSaveThumbnail("savedata.012", "picture.bmp"));
    EXPECT_EQ(Slot(12), bad);
  }
}

TEST_F(SaveDataTest, AppendedCommentIsCutAndTheOldOneStays) {
  SaveDataBuilder save;
  save.comment = "first";
  const std::string old = save.Build();
  folder_.Write("savedata.006", old);
  const std::string longComment(300, 'x');
  ASSERT_TRUE(AppendSaveSlotComment(6, longComment.c_str()));
  const std::string file = Slot(6);
  // The comment is appended at the end of the file. Every byte after the header stays as it was,
  // and only the comment pair is rewritten.
  EXPECT_EQ(file.substr(72, old.size() - 72), old.substr(72));
  EXPECT_EQ(Le32At(file, 16), old.size());
  EXPECT_EQ(Block(file, 16), std::string(255, 'x') + '\0');
}

TEST_F(SaveDataTest, ThumbnailReplacedByTheScaledPicture) {
  SaveDataBuilder save;
  folder_.Write("savedata.006", save.Build());
  // 320 x 240 must be scaled down to the 80 x 60 thumbnail size.
  folder_.Write("picture.bmp", SolidBmp(320, 240, 0x00FF00));
  ASSERT_TRUE(ReplaceSaveThumbnail("savedata.006", "picture.bmp"));
  SaveFileInfo info;
  ASSERT_TRUE(ReadSaveSlotInfo(6, info));
  DecodedPicture picture;
  ASSERT_TRUE(DecodeBmpPicture(info.thumbnail.data(), info.thumbnail.size(), picture));
  EXPECT_EQ(picture.width, 80);
  EXPECT_EQ(picture.height, 60);
  EXPECT_EQ(picture.pixels[0], 0x00FF00u);
}

}  // namespace
}  // namespace quon_test
