#pragma once

// Scripted runs, off unless their environment variables are set:
// QUONGAME_TEST_INPUT names a file of steps (game/test_steps.h), one of which is given
// to each wait of the game thread in a selecter, through the same event path as a
// player's input; once they are used up, the next wait ends the game as a close does.
// QUONGAME_TEST_FRAMES names a folder where the presented frame is written before each
// step and at exit (game/test_frames.h).
// QUONGAME_TEST_AUDIO names a WAV file that gets the run's mix, with the position of
// each wait in a marks file beside it (sound/sound_capture.h).

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "game/test_steps.h"
#include "platform/ui/window_messages.h"

class classWindow;
class TestFrames;

class TestInput {
 public:
  // frames may be null: no pictures.
  TestInput(std::vector<TestStep> steps, TestFrames* frames);

  // Game thread, in a wait whose hook is in place: makes sure a frame of the waiting
  // screen has been presented, writes it, and gives the next step; with none left, asks
  // the game to quit, which ends the wait. Nothing while a request (a quit, a load, the
  // title) already ends the wait. Then the steps marked "then" go to the same wait while
  // waitEnded (empty: never) says it still runs, each once the window has handled the
  // step before and a frame was written; a step that ends no wait is followed at once.
  // A movie's wait passes presentScene false: the movie is what the window shows.
  void OnWait(classWindow& owner, const std::function<bool()>& waitEnded = {}, bool presentScene = true);
  size_t delivered() const { return next_; }

 private:
  bool Deliver(const TestStep& step, classWindow& owner);
  // False, with nothing given, when a request came while the frame was awaited.
  bool Give(classWindow& owner, bool presentScene);

  std::vector<TestStep> steps_;
  TestFrames* frames_;
  size_t next_ = 0;
  // Where the pointer was put last; the wheel turns there.
  std::optional<platform::Point> pointer_;
};

// From WinMain before anything else: reads the variables. False, with the reason on
// standard error, when one names something that cannot be used.
bool StartTestRun();
// From WinMain when the message loop has ended: the exit frame of the window.
void EndTestRun(classWindow& window);
// The selecter's wait, game thread, once its hook is in place; waitEnded tells whether
// a decision has ended it meanwhile.
void TestInputWaitBegins(classWindow* owner, const std::function<bool()>& waitEnded);
// A movie playing in the window, game thread, once its first pictures are shown.
void TestInputMovieWaitBegins(classWindow* owner);
