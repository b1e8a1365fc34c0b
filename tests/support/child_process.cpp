/*
 * Starts a test program with posix_spawn and collects it. HeadlessEnvironment builds a variable
 * list that forces offscreen video and dummy audio. StartChild runs the program in a folder with
 * its output going to a log file, and FinishChild reaps it, killing it at an optional deadline,
 * then returns the exit code and the log. ChildEnded only peeks, so FinishChild remains the call
 * that collects the child.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace quon_test {
namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A child ended by SIGTERM (15) gives 143; a normal exit gives its own status.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The exit code, or nothing when the limit passed first and the child was killed.
std::optional<int> WaitWithLimit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The kill is followed by a blocking wait, so the killed child is reaped rather than left
      // behind as a zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ExitCodeOf(status);
}

}  // namespace

std::vector<std::string> HeadlessEnvironment(std::initializer_list<std::string_view> leftOut,
                                             const std::vector<std::string>& extra) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // Any inherited driver settings are dropped, so the two added below are the only ones.
    bool keep = !variable.starts_with("SDL_VIDEODRIVER=") && !variable.starts_with("SDL_AUDIODRIVER=");
    for (const std::string_view prefix : leftOut) keep = keep && !variable.starts_with(prefix);
    if (keep) variables.emplace_back(variable);
  }
  variables.emplace_back("SDL_VIDEODRIVER=offscreen");
  variables.emplace_back("SDL_AUDIODRIVER=dummy");
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

ChildProcess StartChild(const std::string& program, const fs::path& folder, std::vector<std::string> environment,
                        const fs::path& logFile) {
  ChildProcess child;
  child.program = program;
  child.logFile = logFile;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Opens the log as descriptor 2, truncating an earlier run's log, then makes descriptor 1 a copy
  // so both streams share the file.
  posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  std::vector<char*> envp;
  // These pointers point into the by-value environment copy, which lives until posix_spawn has
  // returned.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) child.pid = pid;
  return child;
}

bool ChildEnded(const ChildProcess& child) {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable for FinishChild. With WNOHANG a still-running child leaves
  // the zeroed si_pid at 0, and a failing waitid also counts as ended.
  return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

void AskChildToEnd(const ChildProcess& child) { kill(child.pid, SIGTERM); }

ChildRun FinishChild(const ChildProcess& child, std::optional<std::chrono::milliseconds> limit) {
  ChildRun run;
  if (child.pid == 0) {
    run.log = "cannot start " + child.program;
    return run;
  }
  std::optional<int> exitCode;
  if (limit) {
    exitCode = WaitWithLimit(child.pid, *limit);
  } else {
    int status = 0;
    waitpid(child.pid, &status, 0);
    exitCode = ExitCodeOf(status);
  }
  run.timedOut = !exitCode;
  run.exitCode = exitCode.value_or(-1);
  run.log = ReadFile(child.logFile);
  return run;
}

}  // namespace quon_test
