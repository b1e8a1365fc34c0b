#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "command_call.h"
#include "game_window_fixture.h"
#include "platform/ui/held_keys.h"

namespace quon_test {
namespace {

// The pointer rows on the real game window, the test thread serving it as the UI thread.
class PointerCommands : public GameWindowTest {
 protected:
  PointerCommands()
      : created_(CreateGameWindow(window_test::kWidth, window_test::kHeight,
                                  std::make_unique<window_test::FakeLayers>())),
        call(*engine_) {}
  ~PointerCommands() override { platform::FocusLost(theMainWindow.hwnd); }

  // Moves the pointer, then lets the window see the motion that the move made.
  void MoveTo(int32_t x, int32_t y) {
    call("MousePointSet", {x, y});
    platform::DispatchAll();
  }
  Argument X() { return *call("MouseXPointGet"); }
  Argument Y() { return *call("MouseYPointGet"); }

  static SDL_Window* Sdl() { return platform::SdlWindowOf(theMainWindow.hwnd); }

  bool created_;
  CommandCaller call;
};

TEST_F(PointerCommands, ThePointerMovesOnlyWhileTheWindowHasTheFocus) {
  ASSERT_TRUE(created_);
  platform::FocusGained(theMainWindow.hwnd);
  MoveTo(10, 20);
  EXPECT_EQ(X(), Argument(10));
  EXPECT_EQ(Y(), Argument(20));

  platform::FocusLost(theMainWindow.hwnd);
  MoveTo(30, 40);
  EXPECT_EQ(X(), Argument(10)) << "another program is in front";
  EXPECT_EQ(Y(), Argument(20));
}

TEST_F(PointerCommands, GamePointsGoThroughThePicturesScale) {
  ASSERT_TRUE(created_);
  SDL_SetWindowSize(Sdl(), window_test::kWidth * 2, window_test::kHeight * 2);
  platform::DispatchAll();
  platform::FocusGained(theMainWindow.hwnd);
  MoveTo(10, 20);
  int x = 0;
  int y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(X(), Argument(10));
  EXPECT_EQ(Y(), Argument(20));
}

TEST_F(PointerCommands, ExtremePointsAndMissingArgumentsAreSafe) {
  ASSERT_TRUE(created_);
  platform::FocusGained(theMainWindow.hwnd);
  MoveTo(5, 6);
  call("MousePointSet", {7});
  call("MousePointSet", {std::string("7"), 8});
  platform::DispatchAll();
  EXPECT_EQ(X(), Argument(5));
  for (const auto& [x, y] : {std::pair{INT_MAX, INT_MIN}, std::pair{INT_MIN, INT_MAX}}) {
    MoveTo(x, y);
    // Held to the display: the game point is where the pointer really is, unclamped.
    const int32_t gameX = std::get<int32_t>(X());
    EXPECT_TRUE(x > 0 ? gameX >= 5 : gameX <= 0) << gameX;
  }
}

}  // namespace
}  // namespace quon_test
