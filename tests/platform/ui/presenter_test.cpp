/*
 * Checks the presenter against a real window: a bottom-up frame of 32-bit pixels must appear
 * upright with exact colours, a rectangle copies and clips only its own part, the 640x480 picture
 * is centred and scaled with its aspect kept while points map both ways, and presenting and
 * waiting for the vertical blank behave across threads. Frames come from BottomUpFrame and are
 * compared with UprightPicture, and both take their colours from ColourAt, so any flip or mix-up
 * of rows shows as a mismatch. UiTest gives each test a drained queue and released keys.
 */
#include "platform/ui/presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "ui_fixture.h"

namespace {

using namespace platform;

class PresenterTest : public UiTest {};

// A bottom-up frame whose upright pixel (x, y) is ColourAt(x, y).
uint32_t ColourAt(int x, int y) { return 0x00102030u + static_cast<uint32_t>(x * 0x010000 + y * 0x000100); }

// Stores upright row y at memory row height-1-y, so memory starts with the bottom of the picture;
// for 4x3, pixel (0, 0) lands at index 8 and (0, 2) at index 0.
std::vector<uint32_t> BottomUpFrame(int width, int height) {
  std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame[(height - 1 - y) * width + x] = ColourAt(x, y);
  }
  return frame;
}

// The same colours in top-down row order, which is what the presenter must end up holding.
std::vector<uint32_t> UprightPicture(int width, int height) {
  std::vector<uint32_t> picture;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.push_back(ColourAt(x, y));
  }
  return picture;
}

TEST_F(PresenterTest, APictureIsShownUprightWithExactColours) {
  RecordingWindow window(4, 3);
  ASSERT_NE(window.handle(), nullptr);
  const std::vector<uint32_t> frame = BottomUpFrame(4, 3);
  ASSERT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, nullptr));
  // PresentedPixels gives the presenter's stored copy, and ReadWindowPixels the pixels read back
  // from the window itself, so both the turn upright and the drawing are checked.
  EXPECT_EQ(PresentedPixels(window.handle()), UprightPicture(4, 3));

  const WindowPixels shown = ReadWindowPixels(window.handle());
  ASSERT_EQ(shown.width, 4);
  ASSERT_EQ(shown.height, 3);
  EXPECT_EQ(shown.pixels, UprightPicture(4, 3));
}

TEST_F(PresenterTest, ARectangleCopiesOnlyItselfAndIsClipped) {
  RecordingWindow window(4, 3);
  const std::vector<uint32_t> black(12, 0);
  const std::vector<uint32_t> frame = BottomUpFrame(4, 3);
  // An all-black full frame first, so pixels outside the later rectangles read 0.
  ASSERT_TRUE(Present(window.handle(), {black.data(), 4, 3}, nullptr));

  // Right and bottom are exclusive: {1, 1, 3, 2} covers x 1 and 2 on row 1 only, which are the two
  // pixels set in expected, at indices 5 and 6.
  const Rect middle{1, 1, 3, 2};
  ASSERT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, &middle));
  std::vector<uint32_t> expected(12, 0);
  expected[1 * 4 + 1] = ColourAt(1, 1);
  expected[1 * 4 + 2] = ColourAt(2, 1);
  EXPECT_EQ(PresentedPixels(window.handle()), expected);

  // A rectangle far past every edge is clipped to the frame and copies all of it.
  const Rect huge{-5, -5, 9999, 9999};
  ASSERT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, &huge));
  EXPECT_EQ(PresentedPixels(window.handle()), UprightPicture(4, 3));

  // Left past right, and left equal to right, leave nothing to copy, and Present refuses both with
  // false.
  const Rect inverted{3, 2, 1, 1};
  const Rect empty{2, 0, 2, 3};
  EXPECT_FALSE(Present(window.handle(), {frame.data(), 4, 3}, &inverted));
  EXPECT_FALSE(Present(window.handle(), {frame.data(), 4, 3}, &empty));
  // A smaller frame than the window fills only its own part.
  const std::vector<uint32_t> small(2, 0x00FFFFFF);
  // The 1x2 frame covers column 0 of rows 0 and 1, indices 0 and 4; index 8, on row 2, keeps the
  // colour from the full copy just before.
  ASSERT_TRUE(Present(window.handle(), {small.data(), 1, 2}, nullptr));
  EXPECT_EQ(PresentedPixels(window.handle())[0], 0x00FFFFFFu);
  EXPECT_EQ(PresentedPixels(window.handle())[4], 0x00FFFFFFu);
  EXPECT_EQ(PresentedPixels(window.handle())[8], ColourAt(0, 2));
}

struct MappingCase {
  int outputWidth;
  int outputHeight;
  Rect picture;
  Point output;
  Point game;
};

TEST_F(PresenterTest, ThePictureIsCentredWithItsAspectKeptAndPointsMapThroughIt) {
  const MappingCase cases[] = {
      {1000, 480, {180, 0, 820, 480}, {180, 0}, {0, 0}},
      {1000, 480, {180, 0, 820, 480}, {819, 479}, {639, 479}},
      {1000, 480, {180, 0, 820, 480}, {179, 0}, {-1, 0}},
      {1000, 480, {180, 0, 820, 480}, {820, 10}, {640, 10}},
      {1000, 480, {180, 0, 820, 480}, {0, 0}, {-180, 0}},
      {640, 1000, {0, 260, 640, 740}, {0, 259}, {0, -1}},
      {1280, 960, {0, 0, 1280, 960}, {1279, 959}, {639, 479}},
      {1024, 768, {0, 0, 1024, 768}, {1023, 767}, {639, 479}},
      {1920, 1080, {240, 0, 1680, 1080}, {239, 0}, {-1, 0}},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputWidth << "x" << c.outputHeight << " at "
                                    << c.output.x << "," << c.output.y);
    // For a 640x480 picture the scale is the smaller of the two output ratios: 1000x480 gives 1,
    // so the picture is 640 wide with (1000 - 640) / 2 = 180 on each side; 1920x1080 gives 2.25,
    // 1440 wide, left 240; 640x1000 gives top (1000 - 480) / 2 = 260.
    const Rect picture = PictureRect(640, 480, c.outputWidth, c.outputHeight);
    EXPECT_EQ(picture.left, c.picture.left);
    EXPECT_EQ(picture.top, c.picture.top);
    EXPECT_EQ(picture.right, c.picture.right);
    EXPECT_EQ(picture.bottom, c.picture.bottom);
    // Points outside the picture are not clamped, and they round down: at 1920x1080, output x 239
    // is (239 - 240) / 2.25, about -0.44, which becomes -1; at 1024x768, output 1023 is 639.375,
    // which becomes 639.
    const Point game = OutputToGame(picture, 640, 480, c.output);
    EXPECT_EQ(game.x, c.game.x);
    EXPECT_EQ(game.y, c.game.y);
  }
  // GameToOutput goes the other way: game (0, 0) lands on the picture's left edge, 180.
  const Point corner = GameToOutput(PictureRect(640, 480, 1000, 480), 640, 480, {0, 0});
  EXPECT_EQ(corner.x, 180);
  EXPECT_EQ(corner.y, 0);
}

TEST_F(PresenterTest, AWiderWindowShowsThePictureBetweenBlackBars) {
  RecordingWindow window;
  // The size is changed through SDL directly, as the desktop would change it, not through the
  // window layer.
  SDL_SetWindowSize(SdlWindowOf(window.handle()), 1000, 480);
  const std::vector<uint32_t> white(640 * 480, 0x00FFFFFF);
  ASSERT_TRUE(Present(window.handle(), {white.data(), 640, 480}, nullptr));
  Rect overlaid{0, 0, 0, 0};
  // The checks of overlaid come after ReadWindowPixels, by which point the overlay has been handed
  // the picture rectangle.
  SetWindowOverlay(window.handle(), [&](SDL_Renderer*, const Rect& picture) { overlaid = picture; });

  const WindowPixels shown = ReadWindowPixels(window.handle());
  ASSERT_EQ(shown.width, 1000);
  ASSERT_EQ(shown.height, 480);
  // Columns 179 and 820 are the bar pixels right beside the picture's 640 columns, checked on the
  // top, middle and bottom rows.
  for (int y : {0, 240, 479}) {
    SCOPED_TRACE(y);
    const uint32_t* row = &shown.pixels[static_cast<size_t>(y) * 1000];
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[179], 0u);
    EXPECT_EQ(row[180], 0x00FFFFFFu);
    EXPECT_EQ(row[819], 0x00FFFFFFu);
    EXPECT_EQ(row[820], 0u);
    EXPECT_EQ(row[999], 0u);
  }
  EXPECT_EQ(overlaid.left, 180);
  EXPECT_EQ(overlaid.right, 820);
}

TEST_F(PresenterTest, PresentAndPaintCompleteWhileAnotherThreadHoldsAnEngineLock) {
  RecordingWindow window(4, 3);
  // Only the holder thread ever takes this lock, and nothing here hands it to Present or the
  // paint, so the test shows both finish while it is held.
  RecursiveLock screenLock;
  std::promise<void> release;
  std::promise<void> held;
  std::thread holder([&] {
    screenLock.Lock();
    held.set_value();
    release.get_future().wait();
    screenLock.Unlock();
  });
  // Waiting for held makes sure the lock is taken before anything is presented.
  held.get_future().wait();

  // Another thread presents while the UI thread is busy elsewhere: it does not wait.
  const std::vector<uint32_t> frame = BottomUpFrame(4, 3);
  // get() blocks until Present has returned on the other thread, so its result is known before the
  // paint.
  std::async(std::launch::async, [&] {
    EXPECT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, nullptr));
  }).get();
  ASSERT_TRUE(InvalidateWindow(window.handle()));
  DispatchAll();
  // The single invalidation gives exactly one WM_PAINT, and the pixels read after it are the
  // presented frame.
  EXPECT_EQ(window.Seen(WM_PAINT).size(), 1u);
  EXPECT_EQ(ReadWindowPixels(window.handle()).pixels, UprightPicture(4, 3));

  // Releasing only after the checks keeps the lock held throughout; without the release, join
  // would never return.
  release.set_value();
  holder.join();
}

TEST_F(PresenterTest, WaitVerticalBlankEndsWhenTheFrameIsDrawnOrAfterOneRefresh) {
  RecordingWindow window(4, 3);
  const std::vector<uint32_t> frame = BottomUpFrame(4, 3);
  {
    // The virtual clock makes the refresh wait depend on Advance instead of real time.
    ScopedVirtualClock clock(1000);
    ASSERT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, nullptr));
    auto waiter = std::async(std::launch::async, [&] { WaitVerticalBlank(window.handle()); });
    // AwaitWaiters(1) confirms the waiter is blocked on the clock before the zero-length wait_for
    // shows it has not finished.
    ASSERT_TRUE(clock.AwaitWaiters(1));
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Moving the clock by 1000 ends the wait even though the frame was never drawn.
    clock.Advance(1000);
    waiter.get();
  }
  {
    ScopedVirtualClock clock(1000);
    ASSERT_TRUE(Present(window.handle(), {frame.data(), 4, 3}, nullptr));
    auto waiter = std::async(std::launch::async, [&] { WaitVerticalBlank(window.handle()); });
    DispatchAll();  // draws the frame; the clock never moves
    // Returning here with the clock unmoved shows that drawing the frame alone ends the wait.
    waiter.get();
  }
}

TEST_F(PresenterTest, AGoneWindowTakesNoFrames) {
  auto window = std::make_unique<RecordingWindow>(4, 3);
  HWND handle = window->handle();
  // The handle value outlives its window, so every call below is made on a destroyed window.
  window.reset();
  const std::vector<uint32_t> frame = BottomUpFrame(4, 3);
  EXPECT_FALSE(Present(handle, {frame.data(), 4, 3}, nullptr));
  WaitVerticalBlank(handle);
  // A gone window holds no pixels, not even the refused frame.
  EXPECT_TRUE(PresentedPixels(handle).empty());
}

}  // namespace
