#include "platform/ui/cursor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace platform {
namespace {

class CursorTest : public UiTest {
 protected:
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

  HWND gone = nullptr;
  {
    RecordingWindow brief;
    gone = brief.handle();
  }
  EXPECT_FALSE(SetClassCursor(gone, &select));
  SetClassCursor(window_.handle(), nullptr);
}

TEST_F(CursorTest, ThePointerOverTheWindowShowsItsClassCursor) {
  Cursor normal;
  Cursor select;
  SetClassCursor(window_.handle(), &normal);
  SetClassCursor(other_.handle(), &select);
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
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), &point));
  // The picture is 640 x 480, the window 1000 x 480: 180 pixels of bar either side.
  SDL_SetWindowSize(SdlWindowOf(window_.handle()), 1000, 480);
  DispatchAll();
  Motion(window_, 500, 100);
  ASSERT_TRUE(GetCursorGamePos(window_.handle(), &point));
  EXPECT_EQ(point.x, 320);
  EXPECT_EQ(point.y, 100);
  EXPECT_FALSE(GetCursorGamePos(other_.handle(), &point));
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), nullptr));
  Leave(window_);
  EXPECT_FALSE(GetCursorGamePos(window_.handle(), &point));
}

}  // namespace
}  // namespace platform
