#pragma once

// Another program started in a folder of its own with a chosen environment, its output
// caught in a file, waited for or killed at a limit.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quon_test {

// A started child; pid is 0 when it could not be started.
struct ChildProcess {
  pid_t pid = 0;
  std::string program;
  std::filesystem::path logFile;
};

struct ChildRun {
  int exitCode = -1;  // 128 + the signal when one ended it; -1 when not started or killed at the limit
  bool timedOut = false;
  std::string log;  // standard error and output
};

// This process's variables but those starting with one of leftOut, with the headless
// video and audio drivers, then extra ("NAME=value").
std::vector<std::string> HeadlessEnvironment(std::initializer_list<std::string_view> leftOut,
                                             const std::vector<std::string>& extra = {});

// program started in folder with exactly the environment given, standard error and
// output both going to logFile.
ChildProcess StartChild(const std::string& program, const std::filesystem::path& folder,
                        std::vector<std::string> environment, const std::filesystem::path& logFile);

// Whether the child has ended; FinishChild still collects it.
bool ChildEnded(const ChildProcess& child);
// Asks the child to end, as the desktop's session end does (SIGTERM).
void AskChildToEnd(const ChildProcess& child);

// Waits for the child to end and reads its log; without a limit it waits for as long as
// the child runs, with one the child is killed once limit has passed from now.
ChildRun FinishChild(const ChildProcess& child, std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace quon_test
