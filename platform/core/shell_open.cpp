/*
 * Starts the desktop opener on a target in a given folder and judges success from how it ends. An
 * exit within the failure window reports its exit status. An opener still running after the window
 * counts as success and is reaped by a detached thread. A start that fails sets the last error.
 */
#include "platform/core/shell_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"

extern char** environ;

namespace platform {
namespace {

constexpr char kOpener[] = "xdg-open";
// How long the opener has to report a failure; one still running by then is taken to
// show the document.
constexpr uint32_t kFailureWindowMs = 2000;
constexpr uint32_t kPollMs = 10;

// Whatever ends the opener later, no zombie stays behind.
void ReapWhenItEnds(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

pid_t StartOpener(const std::string& target, const std::string& workingFolder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // The change of folder happens only in the child, so the caller's current folder never moves.
  int error = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  std::string opener = kOpener;
  std::string argument = target;
  char* argv[] = {opener.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // spawnp searches PATH for the opener. Spawn errors come back as the return value, not in errno.
  if (error == 0) error = posix_spawnp(&pid, kOpener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) return pid;
  SetLastError(ErrorFromErrno(error));
  return 0;
}

}  // namespace

bool ShellOpen(const std::string& target, const std::string& workingFolder) {
  const pid_t pid = StartOpener(target, workingFolder);
  if (pid == 0) return false;
  // waited counts sleeps, so about 200 polls pass before the window ends; the real time can be
  // longer.
  for (uint32_t waited = 0;; waited += kPollMs) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ended < 0 && errno != EINTR) return false;
    if (waited >= kFailureWindowMs) {
      ReapWhenItEnds(pid);
      return true;
    }
    Sleep(kPollMs);
  }
}

}  // namespace platform
