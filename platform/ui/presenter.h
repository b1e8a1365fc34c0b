#pragma once

// The front buffer between the threads that finish frames and the UI thread that shows
// them, and the mapping between the game picture and the window it is scaled into.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/window_messages.h"

namespace platform {

// A finished frame as the engine keeps it: rows bottom-up, 0x00RRGGBB, width pixels
// per row.
struct FrameView {
  const uint32_t* bottomUpPixels;
  int width;
  int height;
};

// Where the game picture goes in an output of the given size: as large as fits with its
// aspect kept, centred, the rest left for black bars.
Rect PictureRect(int gameWidth, int gameHeight, int outputWidth, int outputHeight);

// An output point (window pixels) to the game point it shows, rounding down; points in
// the bars or outside land outside the game.
Point OutputToGame(const Rect& picture, int gameWidth, int gameHeight, Point output);
// The output point where a game point is shown (its top-left corner when scaled up).
Point GameToOutput(const Rect& picture, int gameWidth, int gameHeight, Point game);

// Holds the latest picture, top-down. Any thread stores; the UI thread takes what
// changed to draw it. Its lock is its own and nothing else is taken under it.
class Presenter {
 public:
  // wake is called, without the lock, when a stored change waits to be drawn and the
  // UI thread has not been woken for it yet.
  Presenter(int width, int height, std::function<void()> wake);
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Copies the rectangle (null: everything) of the frame, clipped to both pictures, and
  // flips it upright. False when nothing was copied or the presenter is closed.
  bool Store(const FrameView& frame, const Rect* rect);
  // Has fill write the whole picture in place (top-down rows, stride in pixels), under
  // the presenter's lock, so fill takes no other lock. False when closed.
  using Fill = std::function<void(uint32_t* pixels, int stride)>;
  bool Draw(const Fill& fill);

  // UI thread: passes the part changed since the last call (if any) to upload, with the
  // picture's rows and their stride in pixels, and returns the number of the latest
  // stored change.
  using Upload = std::function<void(const uint32_t* pixels, int stride, const Rect& changed)>;
  uint64_t TakeChanges(const Upload& upload);
  // UI thread: the changes up to this number are on the screen.
  void MarkShown(uint64_t change);
  bool HasUnshownChanges();
  // How many stores have changed the picture so far.
  uint64_t StoredCount();

  // Blocks until every change stored before the call is on the screen, at most ms on
  // the time source.
  void WaitShown(uint32_t ms);

  std::vector<uint32_t> Pixels();

  // Stores are refused from now on and waiters released.
  void Close();

 private:
  const int width_;
  const int height_;
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable shownChanged_;
  std::vector<uint32_t> pixels_;
  Rect changed_{0, 0, 0, 0};
  uint64_t stored_ = 0;
  uint64_t shown_ = 0;
  bool woken_ = false;
  bool closed_ = false;
};

}  // namespace platform
