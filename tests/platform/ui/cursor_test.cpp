/*
 * Exercises the cursor layer over real SDL windows: each window's class cursor and which one shows
 * under the pointer. It also covers mapping the pointer into game coordinates through the
 * picture's scale and side bars, and the by-name store of loaded cursors. Further tests cover
 * animation stepping on a virtual clock and the SDL surface made from a frame. Events are pushed
 * onto the SDL queue, and DispatchAll handles them before each check.
 */
#include "platform/ui/cursor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/core/clock.h"
#include "support/cursor_writer.h"
#include "ui_fixture.h"

namespace platform {
namespace {

class CursorTest : public UiTest {
 protected:
  // Leave events for both windows first, so no test begins with the pointer counted as over either
  // one.
  void SetUp() override {
    UiTest::SetUp();
    Leave(window_);
    Leave(other_);
  }

  static void Motion(const RecordingWindow& window, int x, int y) {
    PushMotionEvent(window.handle(), x, y);
    DispatchAll();
  }
  static void Leave(const RecordingWindow& window) {
    PushWindowEvent(window.handle(), SDL_WINDOWEVENT_LEAVE);
    DispatchAll();
  }

  RecordingWindow window_;
  RecordingWindow other_{320, 240};
};

TEST_F(CursorTest, EachWindowKeepsItsClassCursor) {
  Cursor select;
  EXPECT_EQ(GetClassCursor(window_.handle()), nullptr);
  EXPECT_TRUE(SetClassCursor(window_.handle(), &select));
  EXPECT_EQ(GetClassCursor(window_.handle()), &select);
  EXPECT_EQ(GetClassCursor(other_.handle()), nullptr);

  // The window is destroyed at the end of the block, leaving a handle to a window that no longer
  // exists; setting its cursor must fail.
  HWND gone = nullptr;
  {
    RecordingWindow brief;
    gone = brief.handle();
  }
  EXPECT_FALSE(SetClassCursor(gone, &select));
  // Cleared because select lives on this test's stack.
  SetClassCursor(window_.handle(), nullptr);
}

TEST_F(CursorTest, ThePointerOverTheWindowShowsItsClassCursor) {
  Cursor normal;
  Cursor select;
  SetClassCursor(window_.handle(), &normal);
  SetClassCursor(other_.handle(), &select);
  // The shown cursor follows the window of the latest motion event.
  Motion(window_, 10, 10);
  EXPECT_EQ(GetCursor(), &normal);
  Motion(other_, 10, 10);
  EXPECT_EQ(GetCursor(), &select);
  // A change while the pointer is over the window shows at once.
  SetClassCursor(other_.handle(), &normal);
  EXPECT_EQ(GetCursor(), &normal);
  SetClassCursor(window_.handle(), nullptr);
  SetClassCursor(other_.handle(), nullptr);
  Motion(window_, 11, 10);
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(CursorTest, ThePointersGamePositionGoesThroughThePicturesScaleAndBars) {
  Point point{-1, -1};
  // No motion has reached the window yet, so there is no position.
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), &point));
  // The picture is 640 x 480, the window 1000 x 480: 180 pixels of bar either side.
  SDL_SetWindowSize(SdlWindowOf(window_.handle()), 1000, 480);
  DispatchAll();
  Motion(window_, 500, 100);
  ASSERT_TRUE(GetCursorGamePos(window_.handle(), &point));
  EXPECT_EQ(point.x, 320);
  EXPECT_EQ(point.y, 100);
  // Only the window under the pointer gives a position; a null out pointer and a Leave both give
  // false.
  EXPECT_FALSE(GetCursorGamePos(other_.handle(), &point));
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), nullptr));
  Leave(window_);
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), &point));
}

HCURSOR CursorOf(const std::string& name, const std::string& bytes) {
  return CreateCursorFromFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A 2x2 cursor of one colour.
std::string OneColourCursor(uint32_t colour) {
  quon_test::CursorImageSpec image;
  image.width = 2;
  image.height = 2;
  image.pixels.assign(4, colour);
  return quon_test::WriteCur({image});
}

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// 0 stands for no frame shown; these test cursors are one colour, so pixel 0 is the whole
// picture's colour.
uint32_t ShownColour() {
  const CursorFrame* frame = GetCursorFrame();
  return frame ? frame->pixels[0] : 0;
}

TEST_F(CursorTest, CursorsAreKeptByName) {
  // A file that fails to read is not stored under its name.
  EXPECT_EQ(CursorOf("kept-damaged.cur", "not a cursor"), nullptr);
  EXPECT_EQ(FindCursor("kept-damaged.cur"), nullptr);
  const HCURSOR red = CursorOf("kept.cur", OneColourCursor(kRed));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(FindCursor("kept.cur"), red);
  // The name gives the cursor made first, whatever the bytes now; it is never freed.
  EXPECT_EQ(CursorOf("kept.cur", OneColourCursor(kBlue)), red);
  EXPECT_EQ(red->file.frames[0].pixels[0], kRed);
  const HCURSOR blue = CursorOf("kept-blue.cur", OneColourCursor(kBlue));
  ASSERT_NE(blue, nullptr);
  EXPECT_NE(blue, red);
}

TEST_F(CursorTest, AnAnimatedCursorStepsAtItsRates) {
  ScopedVirtualClock clock(5000);
  quon_test::AniSpec spec;
  spec.frames = {OneColourCursor(kRed), OneColourCursor(kBlue)};
  spec.rates = {6, 3};  // 100 ms red, 50 ms blue
  const HCURSOR cursor = CursorOf("steps.ani", quon_test::WriteAni(spec));
  ASSERT_NE(cursor, nullptr);
  SetClassCursor(window_.handle(), cursor);
  Motion(window_, 10, 10);
  ASSERT_EQ(GetCursor(), cursor);
  EXPECT_EQ(ShownColour(), kRed);
  // The clock starts at 5000, so the 100 ms red step ends at 5100.
  EXPECT_EQ(ui::NextCursorStepDueMs(), 5100u);
  // The advances add up to 99 red, 100 blue, 149 blue, and 150 red as the 150 ms cycle restarts,
  // then 250 blue again. That blue step ends at 5300.
  const std::pair<uint64_t, uint32_t> after[] = {{99, kRed}, {1, kBlue}, {49, kBlue}, {1, kRed}, {100, kBlue}};
  uint64_t elapsed = 0;
  for (const auto& [advance, colour] : after) {
    clock.Advance(advance);
    elapsed += advance;
    DispatchAll();
    EXPECT_EQ(ShownColour(), colour) << elapsed;
  }
  EXPECT_EQ(ui::NextCursorStepDueMs(), 5300u);
  // Moving the pointer shows the same cursor on: its animation goes on where it was.
  Motion(window_, 12, 10);
  // The clock now stands at 5300, where blue's step ended, so red shows.
  clock.Advance(50);
  DispatchAll();
  EXPECT_EQ(ShownColour(), kRed);
  // One SDL cursor was made per frame.
  EXPECT_EQ(cursor->pictures.size(), 2u);

  SetClassCursor(window_.handle(), nullptr);
  Motion(window_, 11, 10);
  EXPECT_EQ(GetCursorFrame(), nullptr);
  EXPECT_EQ(ui::NextCursorStepDueMs(), std::nullopt);
}

TEST_F(CursorTest, AColourCursorsSurfaceHoldsTheFramesPixels) {
  CursorFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels = {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF};
  SDL_Surface* surface = ui::CreateCursorSurface(frame);
  ASSERT_NE(surface, nullptr);
  // Frame pixels are 0xAARRGGBB. Read back through the surface's own format they must give the
  // same channels, with alpha 128 kept and the clear pixel all zero.
  const std::array<std::array<uint8_t, 4>, 4> expected{
      {{255, 0, 0, 128}, {0, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}}};
  for (int i = 0; i < 4; ++i) {
    // Rows are reached by pitch, since a row may hold more bytes than four per pixel.
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + (i / 2) * surface->pitch;
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + 4 * (i % 2), 4);
    std::array<uint8_t, 4> rgba{};
    SDL_GetRGBA(pixel, surface->format, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(rgba, expected[i]) << i;
  }
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace platform
