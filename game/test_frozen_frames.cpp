/*
 * Writes frames every 40 ms while a transition or a live effect runs, into the folder that
 * QUONGAME_TEST_FROZEN_FRAMES names. StartFrozenFrames makes a writer only when the variable is
 * set and its folder can be used. The first FrozenFramesWindowKnown starts the writer's thread on
 * that window. The thread wakes each period and writes a frame only while window.transitionRunning
 * is nonzero or liveEffect_ is set. EndFrozenFrames and the destructor stop the thread and join
 * it.
 */
#include "game/test_frozen_frames.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "game/test_frames.h"
#include "graphics/window.h"

namespace {

constexpr char kVariable[] = "QUONGAME_TEST_FROZEN_FRAMES";
constexpr auto kPeriod = std::chrono::milliseconds(40);

class FrozenFrameWriter {
 public:
  explicit FrozenFrameWriter(const char* folder) : frames_(folder) {}
  ~FrozenFrameWriter() { Stop(); }

  const std::string& error() const { return frames_.error(); }

  void Start(classWindow& window) {
    // Later calls change nothing, so the writer stays on the first window it is given.
    if (thread_.joinable()) return;
    thread_ = std::thread([this, &window] { Run(window); });
  }

  void LiveEffect(bool running) { liveEffect_ = running; }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      // stop_ is set under the mutex, so the thread cannot check the flag and then miss the notify
      // before it sleeps.
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(classWindow& window) {
    std::unique_lock lock(mutex_);
    // The predicate makes wait_for return true only once stop_ is set. A timeout returns false and
    // runs one period.
    while (!wake_.wait_for(lock, kPeriod, [this] { return stop_; })) {
      if (window.transitionRunning.load() == 0 && !liveEffect_.load()) continue;
      // The mutex is released for the write, so Stop can set the flag meanwhile. Its join still
      // waits for a write already under way.
      lock.unlock();
      frames_.Write(window.hwnd);
      lock.lock();
    }
  }

  TestFrames frames_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<bool> liveEffect_{false};
  std::thread thread_;
};

std::unique_ptr<FrozenFrameWriter> writer;

}  // namespace

bool StartFrozenFrames() {
  // A second start drops the earlier writer first, which stops and joins its thread.
  writer.reset();
  const char* folder = std::getenv(kVariable);
  // An unset or empty variable is not an error: no writer is made, and the other calls do nothing.
  if (folder == nullptr || *folder == '\0') return true;
  auto made = std::make_unique<FrozenFrameWriter>(folder);
  if (!made->error().empty()) {
    std::fprintf(stderr, "%s: %s\n", kVariable, made->error().c_str());
    return false;
  }
  writer = std::move(made);
  return true;
}

void FrozenFramesWindowKnown(classWindow& window) {
  if (writer) writer->Start(window);
}

void FrozenFramesLiveEffect(bool running) {
  if (writer) writer->LiveEffect(running);
}

void EndFrozenFrames() {
  if (writer) writer->Stop();
}
