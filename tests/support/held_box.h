#pragma once

// Message boxes that stay up until something closes them, held as SDL holds one on X11:
// in a child process of the asking thread, which that thread waits for.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace quon_test {

class HeldBoxes {
 public:
  // Whether the kernel lists each thread's child processes, by which the engine finds the
  // process of a box to close it.
  static bool CanBeClosed() {
    return std::filesystem::exists("/proc/self/task/" + std::to_string(gettid()) + "/children");
  }

  // As SDL_ShowMessageBox once the box is gone: 0 with no answer (-1), -1 when no box came
  // up. A box nothing closes within limit is closed here, which Outlived then tells.
  int Hold(int* answer, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const pid_t box = fork();
    if (box == -1) return -1;
    if (box == 0) {
      for (;;) pause();
    }
    ++up_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(box, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        outlived_ = true;
        kill(box, SIGKILL);
        waitpid(box, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    --up_;
    *answer = -1;
    return 0;
  }

  // Boxes up now.
  int Up() const { return up_; }
  // Waits (a bounded real time, so that a box that never comes is a failure, not a hang)
  // until count boxes are up.
  bool AwaitUp(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (up_ < count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool Outlived() const { return outlived_; }

 private:
  std::atomic<int> up_{0};
  std::atomic<bool> outlived_{false};
};

}  // namespace quon_test
