/*
 * Maps points between the game picture and the window it is letterboxed into, and keeps a top-down
 * copy of the latest frame that producer threads write and the UI thread reads. Store and Draw
 * write pixels under the mutex, widen the changed rectangle, count the store and call wake only
 * for the first change since the UI thread last took changes. TakeChanges hands the changed part
 * to upload and re-arms the wake; MarkShown records which store count is on screen and releases
 * WaitShown. Close refuses later stores and releases waiters.
 */
#include "platform/ui/presenter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/core/sync.h"

namespace platform {
namespace {

// Zero or negative width or height is empty, which also covers the inverted rectangle that
// Intersection returns for disjoint inputs.
bool IsEmpty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

Rect Intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Rect Union(const Rect& a, const Rect& b) {
  // An empty accumulator yields b alone, so the {0,0,0,0} reset does not stretch the union to the
  // origin: after a reset, area {10,10,20,20} stays {10,10,20,20} rather than {0,0,20,20}.
  if (IsEmpty(a)) return b;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Division rounding towards minus infinity, so that points left of or above the
// picture never round into it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

Rect PictureRect(int gameWidth, int gameHeight, int outputWidth, int outputHeight) {
  if (gameWidth <= 0 || gameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) {
    return {0, 0, 0, 0};
  }
  int64_t width = outputWidth;
  int64_t height = outputHeight;
  // Compares aspect ratios by cross-multiplying in 64 bits. Game 640x480 in output 1920x1080:
  // 921600 > 691200, so width = 1080*640/480 = 1440 and left = 240, giving {240,0,1680,1080}.
  if (int64_t{outputWidth} * gameHeight > int64_t{outputHeight} * gameWidth) {
    width = int64_t{outputHeight} * gameWidth / gameHeight;
  } else {
    height = int64_t{outputWidth} * gameHeight / gameWidth;
  }
  const int left = static_cast<int>((outputWidth - width) / 2);
  const int top = static_cast<int>((outputHeight - height) / 2);
  return {left, top, left + static_cast<int>(width), top + static_cast<int>(height)};
}

Point OutputToGame(const Rect& picture, int gameWidth, int gameHeight, Point output) {
  const int64_t width = picture.right - picture.left;
  const int64_t height = picture.bottom - picture.top;
  // A degenerate picture maps every point to (-1,-1), outside any game.
  if (width <= 0 || height <= 0) return {-1, -1};
  // Output x=239 in picture {240,0,1680,1080} with game width 640 gives floor(-640/1440) = -1, so
  // it stays outside; x=1679 gives 1439*640/1440 = 639.5, which floors to 639.
  return {static_cast<int32_t>(FloorDiv((output.x - int64_t{picture.left}) * gameWidth, width)),
          static_cast<int32_t>(FloorDiv((output.y - int64_t{picture.top}) * gameHeight, height))};
}

Point GameToOutput(const Rect& picture, int gameWidth, int gameHeight, Point game) {
  // A zero game size would divide by zero, so the picture corner is returned instead.
  if (gameWidth <= 0 || gameHeight <= 0) return {picture.left, picture.top};
  const int64_t width = picture.right - picture.left;
  const int64_t height = picture.bottom - picture.top;
  // Game x=1 in a 1440-wide picture of a 640-wide game lands at 240 + floor(1440/640) = 242.
  return {static_cast<int32_t>(picture.left + FloorDiv(game.x * width, gameWidth)),
          static_cast<int32_t>(picture.top + FloorDiv(game.y * height, gameHeight))};
}

// The pixel count is multiplied in size_t so large sizes do not overflow int; the buffer starts
// zero-filled.
Presenter::Presenter(int width, int height, std::function<void()> wake)
    : width_(width),
      height_(height),
      wake_(std::move(wake)),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

bool Presenter::Store(const FrameView& frame, const Rect* rect) {
  if (frame.bottomUpPixels == nullptr || frame.width <= 0 || frame.height <= 0) return false;
  // Clipped to both this picture and the frame, then to rect if one is given; rows here are
  // counted from the top.
  Rect area = Intersection({0, 0, width_, height_}, {0, 0, frame.width, frame.height});
  if (rect != nullptr) area = Intersection(area, *rect);
  if (IsEmpty(area)) return false;

  bool wakeNow = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const size_t rowBytes = static_cast<size_t>(area.right - area.left) * sizeof(uint32_t);
    for (int y = area.top; y < area.bottom; ++y) {
      // Top row y reads row height-1-y of the bottom-up frame, whose stride is frame.width: with
      // height 480, y=0 reads source row 479.
      const uint32_t* source =
          frame.bottomUpPixels + static_cast<size_t>(frame.height - 1 - y) * frame.width + area.left;
      std::memcpy(&pixels_[static_cast<size_t>(y) * width_ + area.left], source, rowBytes);
    }
    changed_ = Union(changed_, area);
    ++stored_;
    // wakeNow is true only when woken_ was false, so a burst of stores wakes the UI thread once;
    // wake runs after the lock is released.
    wakeNow = !std::exchange(woken_, true);
  }
  if (wakeNow && wake_) wake_();
  return true;
}

bool Presenter::Draw(const Fill& fill) {
  bool wakeNow = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    fill(pixels_.data(), width_);
    // Fill may touch any pixel, so the whole picture counts as changed.
    changed_ = {0, 0, width_, height_};
    ++stored_;
    wakeNow = !std::exchange(woken_, true);
  }
  if (wakeNow && wake_) wake_();
  return true;
}

uint64_t Presenter::TakeChanges(const Upload& upload) {
  std::lock_guard lock(mutex_);
  // Cleared under the lock, so the first store after this call wakes the UI thread again.
  woken_ = false;
  if (!IsEmpty(changed_)) {
    upload(pixels_.data(), width_, changed_);
    changed_ = {0, 0, 0, 0};
  }
  // Returned even when nothing changed, for the caller to pass to MarkShown.
  return stored_;
}

void Presenter::MarkShown(uint64_t change) {
  {
    std::lock_guard lock(mutex_);
    // max keeps shown_ from moving backwards when an older number is marked late.
    shown_ = std::max(shown_, change);
  }
  shownChanged_.notify_all();
}

bool Presenter::HasUnshownChanges() {
  std::lock_guard lock(mutex_);
  // A closed presenter reports nothing left to show.
  return !closed_ && shown_ < stored_;
}

uint64_t Presenter::StoredCount() {
  std::lock_guard lock(mutex_);
  return stored_;
}

void Presenter::WaitShown(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // The target is fixed at call time, so stores made during the wait do not lengthen it.
  const uint64_t target = stored_;
  TimedWait(lock, shownChanged_, ms, [&] { return closed_ || shown_ >= target; });
}

std::vector<uint32_t> Presenter::Pixels() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock.
  return pixels_;
}

void Presenter::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Notified after the lock is released, so woken waiters see closed_ set.
  shownChanged_.notify_all();
}

}  // namespace platform
