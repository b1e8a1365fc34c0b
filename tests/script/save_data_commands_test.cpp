/*
 * Tests the script commands that check, delete, copy and load save slots, draw a slot's
 * information onto a graphic layer, and change the slot display settings. It also tests the
 * save-date formatter directly. Each command runs through CommandCaller against the engine.
 * SaveDataCommandsTest builds on SaveDataTest: it gives the engine its own layer list, writes
 * builder saves with a fixed modification time so the drawn date can be predicted, and lets a
 * RecordingHook in the main window's hook table catch the message a load sends. The destructor
 * empties the hooks, detaches the layers and turns 3D mode off, so the next test starts from the
 * same state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_call.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/sprite.h"
#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "save_data_fixture.h"
#include "script/game_thread_parking.h"
#include "support/save_data_builder.h"

namespace quon_test {
namespace {

// 2005-07-14 23:05:09 UTC.
constexpr time_t kSavedAt = 1121382309;

// A window hook that keeps each message it is offered, in order, and answers false for every one.
// The load test counts and inspects these.
class RecordingHook final : public classWindowMessageHook {
 public:
  bool OnMessage(platform::HWND, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override {
    messages.push_back({message, wParam, lParam});
    return false;
  }
  struct Message {
    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
  };
  std::vector<Message> messages;
};

class SaveDataCommandsTest : public SaveDataTest {
 protected:
  // The engine needs a layer list so GraphicCreateSaveData can find and create layers.
  // DefaultFontEffect starts at 0 so a later change to it, or its restoration, can be seen.
  SaveDataCommandsTest() : call_(*engine_) {
    engine_->layerList = layers_.get();
    theSystemData.DefaultFontEffect = 0;
  }
  // Hooks are locals inside the tests. Clearing every slot keeps the window from holding a pointer
  // to a hook that no longer exists. The body also runs before layers_ is destroyed, so the engine
  // never points at a freed list.
  ~SaveDataCommandsTest() override {
    for (auto& slot : theMainWindow.hooks) slot = nullptr;
    engine_->layerList = nullptr;
    SetDirect3DModeForTest(false);
  }

  // A builder save in the slot, last written at kSavedAt.
  void WriteSlot(int32_t slot, const SaveDataBuilder& save) {
    // The name comes from SaveSlotFileName, so any SaveDataDirectory prefix is applied the same
    // way the commands apply it.
    const std::string name = SaveSlotFileName(slot);
    folder_.Write(name, save.Build());
    // Access and modification times are both set to kSavedAt. With the fixture's UTC time zone,
    // the date sprite is then the exact text SlotInformationDrawnOnALayer expects. A failed ASSERT
    // here returns only from this helper.
    const timespec times[2] = {{kSavedAt, 0}, {kSavedAt, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder_.path() / name).c_str(), times, 0), 0);
  }

  // Owned by the fixture. The engine only borrows it through layerList.
  std::unique_ptr<classGraphicLayerList> layers_ = std::make_unique<classGraphicLayerList>();
  CommandCaller call_;
};

TEST_F(SaveDataCommandsTest, CheckDeleteAndCopy) {
  WriteSlot(0, SaveDataBuilder{});
  WriteSlot(2, SaveDataBuilder{});
  // With no argument, SaveDataCheck looks at slot 0.
  EXPECT_EQ(call_("SaveDataCheck"), 1) << "slot 0 without an argument";
  EXPECT_EQ(call_("SaveDataCheck", {2}), 1);
  EXPECT_EQ(call_("SaveDataCheck", {3}), 0);
  // Copying from the empty slot 7 onto slot 2 must leave slot 2 in place, not delete it.
  call_("SaveDataCopy", {7, 2});
  EXPECT_EQ(call_("SaveDataCheck", {2}), 1) << "a missing source leaves the target";
  call_("SaveDataCopy", {2, 4});
  // A copy is byte for byte.
  EXPECT_EQ(Slot(4), Slot(2));
  call_("SaveDataDelete", {2});
  EXPECT_EQ(call_("SaveDataCheck", {2}), 0);
  // With no argument, SaveDataDelete removes slot 0, mirroring SaveDataCheck.
  call_("SaveDataDelete");
  EXPECT_EQ(call_("SaveDataCheck"), 0);
}

// A save a load takes: a state block with nothing in it.
SaveDataBuilder LoadableSave() {
  // Slot 6 in the load test is built without a state block, and that alone makes it not loadable.
  SaveDataBuilder save;
  save.stateBlock.emplace();
  return save;
}

// A damaged save counts as missing: the request is never made for it.
TEST_F(SaveDataCommandsTest, LoadSetsTheRequestOnlyForALoadableSlot) {
  // The hook lives on this stack frame. The fixture destructor clears the hook slot before the
  // frame's memory is reused.
  RecordingHook hook;
  theMainWindow.hooks[0] = &hook;
  WriteSlot(5, LoadableSave());
  WriteSlot(6, SaveDataBuilder{});
  const struct {
    std::vector<Argument> arguments;
    bool requested;
  } cases[] = {{{6}, false}, {{7}, false}, {{-5}, false}, {{5, 1}, false}, {{5}, true}};
  for (const auto& c : cases) {
    // The request fields and the message list are reset each pass, so each case is judged on its
    // own.
    theSystemData.LoadRequested = 0;
    theSystemData.LoadRequestSlot = 0;
    hook.messages.clear();
    call_("SaveDataLoad", c.arguments);
    EXPECT_EQ(theSystemData.LoadRequested == 1, c.requested) << c.arguments.size();
    EXPECT_EQ(hook.messages.size(), c.requested ? 1u : 0u);
  }
  // Only the last, successful case sets the slot number, so it still holds 5 after the loop.
  EXPECT_EQ(theSystemData.LoadRequestSlot, 5);
  ASSERT_EQ(hook.messages.size(), 1u);
  // A successful request posts exactly one message, WM_DESTROY, to the window hooks.
  EXPECT_EQ(hook.messages[0].message, static_cast<platform::UINT>(platform::WM_DESTROY));
}

// In 3D mode the load waits for the frame thread's capture; with no frame thread it
// gives up after about 200 ms, at once on a request or without a window, and takes the
// capture request back.
TEST_F(SaveDataCommandsTest, CaptureWaitEndsWithoutAFrameThread) {
  // 3D mode makes the load wait for a capture. No frame thread runs in this test, so nothing ever
  // serves that capture.
  SetDirect3DModeForTest(true);
  WriteSlot(5, LoadableSave());
  const struct {
    const char* what;
    bool window;
    uint8_t quit;
    uint32_t waitedMs;
  } cases[] = {{"no frame thread", true, 0, 200}, {"a quit", true, 1, 0}, {"no window", false, 0, 0}};
  for (const auto& c : cases) {
    // Any non-null handle counts as a window here, so the fixture's own address is used.
    theMainWindow.hwnd = c.window ? reinterpret_cast<platform::HWND>(&theMainWindow) : nullptr;
    theSystemData.QuitRequested = c.quit;
    theSystemData.LoadRequested = 0;
    const uint32_t start = platform::timeGetTime();
    call_("SaveDataLoad", {5});
    // The handle is cleared at once so nothing after the call sees it.
    theMainWindow.hwnd = nullptr;
    // The wait is allowed 10 ms of slack above the expected value.
    EXPECT_GE(platform::timeGetTime() - start, c.waitedMs) << c.what;
    EXPECT_LE(platform::timeGetTime() - start, c.waitedMs + 10) << c.what;
    // Whichever way the wait ends, the capture request is taken back and the load request is still
    // made.
    EXPECT_EQ(layers_->CaptureRequest, 0) << c.what;
    EXPECT_EQ(theSystemData.LoadRequested, 1) << c.what;
  }
}

// Returns the index-th non-null sprite of the given kind, in slot order, or nullptr. index is
// decremented only for sprites of that kind, because && stops early on other sprites. For example,
// index 1 skips the first matching sprite and returns the second.
const classSprite* SpriteOfKind(classGraphicLayer& layer, int32_t kind, int index = 0) {
  for (int32_t i = 0; i < layer.SpriteCount; ++i) {
    const classSprite* sprite = layer.Sprites[i];
    if (sprite != nullptr && sprite->Kind == kind && index-- == 0) return sprite;
  }
  return nullptr;
}

// A sprite either owns a Text string or holds one character in Char. The character is two bytes
// when Char[1] is non-zero, otherwise one byte.
std::string TextOf(const classSprite& sprite) {
  if (sprite.Text) return sprite.Text.get();
  return std::string(reinterpret_cast<const char*>(sprite.Char), sprite.Char[1] != 0 ? 2 : 1);
}

TEST_F(SaveDataCommandsTest, SlotInformationDrawnOnALayer) {
  SaveDataBuilder save;
  save.comment = "comment";
  save.indexText = "Chapter";
  // An 80 x 60 thumbnail fills the default thumbnail size exactly, so its pixels come through
  // unscaled.
  save.thumbnail = SolidBmp(80, 60, 0x123456);
  WriteSlot(3, save);
  theSystemData.DefaultFontEffect = 7;
  // The first line of index text starts this many bytes in: "Chapter" skipping 3 bytes gives
  // "pter".
  theSystemData.SaveDataIndexCommentStartLength = 3;

  // Arguments are layer 20, slot 3, and the layer position 100, 50. The result 1 means the slot
  // was drawn.
  EXPECT_EQ(call_("GraphicCreateSaveData", {20, 3, 100, 50}), 1);
  EXPECT_EQ(theSystemData.DefaultFontEffect, 7) << "the default font effect is put back";
  classGraphicLayer* layer = layers_->FindLayer(20);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->X, 100);
  EXPECT_EQ(layer->Y, 50);
  EXPECT_EQ(layer->Visible, 1);
  const classSprite* thumbnail = SpriteOfKind(*layer, SpriteOwnPicture);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->X, 5);
  EXPECT_EQ(thumbnail->Y, 5);
  ASSERT_NE(thumbnail->Source, nullptr);
  EXPECT_EQ(thumbnail->Source->width, 80);
  EXPECT_EQ(thumbnail->Source->imagePixels[0], 0x123456u);
  // The text sprites are, in order: the date, the index-text line, and the comment.
  const classSprite* date = SpriteOfKind(*layer, SpriteText, 0);
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(TextOf(*date), "2005/07/14 23:05");
  EXPECT_EQ(date->X, 140);
  EXPECT_EQ(date->Y, 5);
  EXPECT_EQ(date->Visible, 1);
  const classSprite* line1 = SpriteOfKind(*layer, SpriteText, 1);
  ASSERT_NE(line1, nullptr);
  EXPECT_EQ(TextOf(*line1), "pter") << "from SaveDataIndexCommentStartLength on";
  const classSprite* line2 = SpriteOfKind(*layer, SpriteText, 2);
  ASSERT_NE(line2, nullptr);
  EXPECT_EQ(TextOf(*line2), "comment");
  EXPECT_EQ(line2->Y, 45);

  // 1000 is far past the 7 bytes of "Chapter". The command must clamp the start to the text length
  // rather than read past it.
  theSystemData.SaveDataIndexCommentStartLength = 1000;
  EXPECT_EQ(call_("GraphicCreateSaveData", {20, 3, 0, 0}), 1) << "a start past the text is held to it";
  theSystemData.SaveDataIndexCommentStartLength = 0;

  // Layer 21 exists before the call, with X = 9. It is used to show that drawing an empty slot
  // leaves an existing layer alone.
  classGraphicLayer* kept = layers_->CreateLayer(21);
  kept->X = 9;
  EXPECT_EQ(call_("GraphicCreateSaveData", {21, 8, 0, 0}), 0) << "an empty slot";
  EXPECT_EQ(layers_->FindLayer(21), kept);
  EXPECT_EQ(kept->X, 9);
  EXPECT_EQ(theSystemData.DefaultFontEffect, 7);
  // With one argument short, the command gives no result at all rather than 0.
  EXPECT_EQ(call_("GraphicCreateSaveData", {21, 3, 0}), std::nullopt) << "three arguments";
}

TEST_F(SaveDataCommandsTest, ClippedCommentEndsWithAnEllipsis) {
  SaveDataBuilder save;
  // 200 characters cannot fit the 200 x 40 clipping rectangle set below.
  save.comment = std::string(200, 'w');
  WriteSlot(3, save);
  // Called with no arguments, each display setter switches its part off. Here that removes the
  // thumbnail, date and first comment line, so only the clipped comment is drawn.
  call_("SaveDataDisplaySetToGraphic");
  call_("SaveDataDisplaySetToDate");
  call_("SaveDataDisplaySetToComment1");
  call_("SaveDataDisplaySetToComment2", {0, 0, 200, 40});
  ASSERT_EQ(call_("GraphicCreateSaveData", {20, 3, 0, 0}), 1);
  classGraphicLayer* layer = layers_->FindLayer(20);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(SpriteOfKind(*layer, SpriteOwnPicture), nullptr) << "the thumbnail is off";
  int count = 0;
  const classSprite* last = nullptr;
  for (int32_t i = 0; i < layer->SpriteCount; ++i) {
    if (layer->Sprites[i] != nullptr) {
      last = layer->Sprites[i];
      ++count;
    }
  }
  ASSERT_NE(last, nullptr);
  // Characters that do not fit are not drawn. Fewer than 200 sprites remain.
  EXPECT_LT(count, 200) << "the rest is dropped";
  // The last sprite holds the two-byte end marker, inside the clipping height.
  EXPECT_EQ(TextOf(*last), "\x81\x63");
  EXPECT_LT(last->Y, 40);
  // The clipping is applied through the layer's TextRect for the draw only. The rectangle goes
  // back to empty afterwards.
  EXPECT_EQ(layer->TextRect.right, 0) << "the layer's text rectangle is put back";
}

TEST_F(SaveDataCommandsTest, DisplaySettings) {
  // Arguments are position x, y, then width and height. A width of 0 and a height of -4 both leave
  // the default 80 x 60.
  call_("SaveDataDisplaySetToGraphic", {1, 2, 0, -4});
  EXPECT_EQ(theSaveSlotDisplay.thumbnailWidth, 80) << "a size of 0 or less keeps the old one";
  EXPECT_EQ(theSaveSlotDisplay.thumbnailHeight, 60);
  // Width 5000 is cut to 640, the fixture's WindowSize width. Height 30 is taken as given.
  call_("SaveDataDisplaySetToGraphic", {1, 2, 5000, 30});
  EXPECT_EQ(theSaveSlotDisplay.thumbnailWidth, 640) << "no wider than the window";
  EXPECT_EQ(theSaveSlotDisplay.thumbnailHeight, 30);
  EXPECT_EQ(theSaveSlotDisplay.thumbnailAt.x, 1);

  // Three arguments set only the position and the format. Selector 4 keeps its default of 13.
  call_("SaveDataDisplaySetToDate", {1, 2, "%d"});
  EXPECT_EQ(theSaveSlotDisplay.dateSelectors[4], 13) << "a format alone keeps the selectors";
  // 23 arguments fill every selector from the fourth argument on, all with 2 here.
  std::vector<Argument> many(23, Argument(2));
  many[0] = 1;
  many[2] = "%d";
  call_("SaveDataDisplaySetToDate", many);
  EXPECT_EQ(theSaveSlotDisplay.dateSelectors[15], 2);
  // A shorter selector list sets what it gives and zeroes the rest: selector 0 becomes 1 and
  // selector 1 becomes 0.
  call_("SaveDataDisplaySetToDate", {1, 2, "%d", 1});
  EXPECT_EQ(theSaveSlotDisplay.dateSelectors[1], 0);

  // Font slot and effect are given. The color, left out, is -1.
  call_("SaveDataDisplaySetToComment1Font", {4, 1});
  EXPECT_EQ(theSaveSlotDisplay.comment1Font.slot, 4);
  EXPECT_EQ(theSaveSlotDisplay.comment1Font.effect, 1);
  EXPECT_EQ(theSaveSlotDisplay.comment1Font.color, -1);
  call_("SaveDataDisplaySetToComment2", {1, 2, 3, 4});
  call_("SaveDataDisplaySetToComment2", {5, 6});
  // With only two arguments, the clipping rectangle from the previous call is emptied.
  EXPECT_EQ(theSaveSlotDisplay.comment2Clip.right, 0) << "two arguments empty the clipping rectangle";
  // One bit per part switched on. After all four setters with arguments the flags are 15. A bare
  // SaveDataDisplaySetToComment2 leaves 7.
  EXPECT_EQ(theSaveSlotDisplay.flags, 15u);
  call_("SaveDataDisplaySetToComment2");
  EXPECT_EQ(theSaveSlotDisplay.flags, 7u);
}

TEST(SaveDateFormat, OnlyIntegerConversionsTakeFields) {
  FileTimeLocal time;
  time.year = 2005;
  time.month = 7;
  time.day = 14;
  time.hour = 23;
  time.minute = 5;
  time.second = 9;
  // Each integer conversion in the format takes the field named by the next selector. Selector 1
  // gives the year. Selectors past the list, zero, negative or out of range produce a number
  // without reading past the time fields, as the expected strings show.
  const int32_t defaults[kDateSelectorCount] = {1, 3, 4, 12, 13};
  const int32_t year[kDateSelectorCount] = {1};
  const int32_t odd[kDateSelectorCount] = {2, 11, 14, 5, 15, -1};
  const struct {
    const char* format;
    const int32_t (&selectors)[kDateSelectorCount];
    std::string expected;
  } cases[] = {
      {kDefaultDateFormat, defaults, "2005/07/14 23:05"},
      {"%s%n%d", year, "%s%n2005"},
      {"%%d %d%", year, "%d 2005%"},
      {"%d-%d", year, "2005-0"},
      {"%-6d|%x", defaults, "2005  |7"},
      {"%d %d %d %d %d %d", odd, "5 11 9 0 0 0"},
      {"%ld %.3f", year, "%ld %.3f"},
  };
  // Conversions that are not integers (%s, %n, %ld, %.3f) are copied as plain text. %% gives one
  // %, and a lone trailing % stays. A second %d with only one selector set prints 0.
  for (const auto& c : cases) EXPECT_EQ(FormatSaveDate(c.format, c.selectors, time), c.expected) << c.format;
  // A huge field width still gives at most 64 characters.
  EXPECT_EQ(FormatSaveDate("%99999999d", year, time).size(), 64u) << "a width is bounded";
  const std::string longFormat(5000, 'a');
  // A 5000-byte format gives at most 1024 bytes of output.
  EXPECT_LE(FormatSaveDate(longFormat.c_str(), year, time).size(), 1024u);
}

}  // namespace
}  // namespace quon_test
