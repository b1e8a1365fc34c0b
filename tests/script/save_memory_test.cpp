// What a load asks of operator new: a save whose parts share one region of the file is
// refused before its copies multiply, and the load that follows a check takes the save
// the check read.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "graphics/allocation_watch.h"
#include "save_data_fixture.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

constexpr size_t kLoadAllocationLimit = 64u << 20;
constexpr size_t kSharedTextBytes = 256u << 10;
constexpr uint32_t kSharers = 600;
constexpr int32_t kSentinel = 0x5A5A;

// The state block's record starts where the header's state pair says.
uint32_t StateAt(const std::string& file) { return Le32At(file, 32); }

// Points the (offset, length) pair at field of the record at `at` where the pair at
// `from` points.
void ShareWith(std::string& file, uint32_t at, uint32_t from, uint32_t field) {
  SetLe32At(file, at + field, Le32At(file, from + field));
  SetLe32At(file, at + field + 4, Le32At(file, from + field + 4));
}

// The records of a chain from the one at first, each naming where the next starts.
std::vector<uint32_t> Chain(const std::string& file, uint32_t first, uint32_t count) {
  std::vector<uint32_t> records;
  for (uint32_t at = first; records.size() < count; at = Le32At(file, at + 4)) records.push_back(at);
  return records;
}

struct SharedRegionCase {
  const char* what;
  // The sound save, each part in a region of its own.
  std::function<SaveDataBuilder()> build;
  // Points the parts of the sound save at one region.
  std::function<void(std::string&)> share;
};

const SharedRegionCase kSharedRegionCases[] = {
    {"String entries on one text",
     [] {
       SaveDataBuilder save;
       save.stateBlock.emplace().strings[0] = std::string(kSharedTextBytes, 'a');
       return save;
     },
     [](std::string& file) {
       const uint32_t directory = Le32At(file, StateAt(file) + 272);
       for (uint32_t i = 1; i < kSharers; ++i) ShareWith(file, directory + 8 * i, directory, 0);
     }},
    {"layer records on one sprite run",
     [] {
       SaveDataBuilder save;
       StateBlockBuilder& block = save.stateBlock.emplace();
       block.layers.resize(1000);
       block.layers[0].sprites.assign(1000, {7, std::nullopt});
       for (int32_t i = 0; i < 1000; ++i) block.layers[static_cast<size_t>(i)].number = i;
       return save;
     },
     [](std::string& file) {
       const uint32_t state = StateAt(file);
       const std::vector<uint32_t> layers = Chain(file, Le32At(file, state + 36), Le32At(file, state + 40));
       for (const uint32_t layer : layers) ShareWith(file, layer, layers[0], 108);
     }},
    {"temporary records on one text",
     [] {
       SaveDataBuilder save;
       FrameSectionBuilder& frame = save.stateBlock.emplace().frames.emplace_back();
       frame.fileName = "f.qns";
       frame.values.assign(kSharers, {1, 0, ""});
       frame.values[0] = {2, 0, std::string(kSharedTextBytes, 't')};
       return save;
     },
     [](std::string& file) {
       const uint32_t values = Le32At(file, Le32At(file, StateAt(file) + 44) + 64);
       for (uint32_t i = 1; i < kSharers; ++i) {
         SetLe32At(file, values + 12 * i, 2);
         ShareWith(file, values + 12 * i, values, 4);
       }
     }},
    {"voice records on one name",
     [] {
       SaveDataBuilder save;
       StateBlockBuilder& block = save.stateBlock.emplace();
       for (uint32_t i = 0; i < kSharers; ++i) block.voices.push_back({static_cast<int32_t>(i + 1), "x"});
       block.voices[0].names = std::string(kSharedTextBytes, 'v');
       return save;
     },
     [](std::string& file) {
       const uint32_t state = StateAt(file);
       const std::vector<uint32_t> voices = Chain(file, Le32At(file, state + 28), Le32At(file, state + 32));
       for (const uint32_t voice : voices) ShareWith(file, voice, voices[0], 16);
     }},
};

class SaveMemoryTest : public SaveDataTest {};

// The sound save passes the check; the one whose parts share a region is refused by the
// check and the load alike, with the engine as it was, and neither asks for more than
// 64 MB.
TEST_F(SaveMemoryTest, SavesWhosePartsShareARegionAreRefusedWithinTheLimit) {
  for (const SharedRegionCase& c : kSharedRegionCases) {
    SCOPED_TRACE(c.what);
    std::string file = c.build().Build();
    folder_.Write("savedata.001", file);
    EXPECT_TRUE(SaveSlotLoadable(1)) << "the sound save";
    c.share(file);
    folder_.Write("savedata.002", file);
    engine_->Flag[0] = kSentinel;
    size_t asked = 0;
    {
      const AllocationWatch watch;
      EXPECT_FALSE(SaveSlotLoadable(2));
      EXPECT_FALSE(SaveDataReadSlot(2, *engine_));
      asked = watch.Bytes();
    }
    EXPECT_LT(asked, kLoadAllocationLimit);
    EXPECT_EQ(engine_->Flag[0], kSentinel);
  }
}

// The load after a check takes what the check read: it reads no part of the file again,
// which shows in a big thumbnail that only the read of the whole file asks room for.
// A save written or copied over the slot after the check (a copy keeps its source's
// time) is loaded as it is now.
TEST_F(SaveMemoryTest, TheLoadAfterACheckTakesWhatTheCheckRead) {
  SaveDataBuilder save;
  save.thumbnail = SolidBmp(1024, 1024, 0x808080);
  save.stateBlock.emplace().flags[1] = 1;
  folder_.Write("savedata.003", save.Build());
  ASSERT_TRUE(SaveSlotLoadable(3));
  size_t asked = 0;
  {
    const AllocationWatch watch;
    ASSERT_TRUE(SaveDataReadSlot(3, *engine_));
    asked = watch.Bytes();
  }
  EXPECT_LT(asked, save.thumbnail.size());
  EXPECT_EQ(engine_->Flag[1], 1);

  ASSERT_TRUE(SaveSlotLoadable(3));
  engine_->Flag[1] = 2;
  ASSERT_TRUE(SaveDataWriteSlot(3, *engine_));
  engine_->Flag[1] = 0;
  ASSERT_TRUE(SaveDataReadSlot(3, *engine_));
  EXPECT_EQ(engine_->Flag[1], 2) << "saved after the check";

  save.stateBlock->flags[1] = 4;
  folder_.Write("savedata.004", save.Build());
  ASSERT_TRUE(SaveSlotLoadable(3));
  ASSERT_TRUE(CopySaveSlot(4, 3));
  ASSERT_TRUE(SaveDataReadSlot(3, *engine_));
  EXPECT_EQ(engine_->Flag[1], 4) << "copied over after the check";
}

}  // namespace
}  // namespace quon_test
