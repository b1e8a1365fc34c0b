#pragma once

// An X server of a run's own (Xvfb), for plays and measurements that need the game on a
// real display as players have it: the programs started on it, and the X tools
// (xdotool, xprop) run against it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace e2e {

// The first of the programs that is not on the path; empty when all are.
std::string MissingProgram(std::initializer_list<const char*> programs);

class XDisplay {
 public:
  // Starts Xvfb, its log and the scripts that start programs kept in folder; Started()
  // tells whether it took a display within the limit.
  explicit XDisplay(const std::filesystem::path& folder);
  // Ends what was started on it, the server last.
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Started() const { return !name_.empty(); }
  // ":N"
  const std::string& Name() const { return name_; }
  const std::filesystem::path& Folder() const { return folder_; }

  // This process's variables less the display, SDL's and the game's, with this display,
  // SDL's X11 video driver, the dummy audio driver and extra ("NAME=value").
  std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;
  // A command line as the shell reads it (a program on the path and its arguments), run
  // on this display with its output in NAME.log; asked to end with the display. False
  // when it could not be started.
  bool Start(const std::string& name, const std::string& commandLine);
  // What a shell command writes to standard output, without its last line end, run
  // with this display.
  std::string Output(const std::string& command) const;

 private:
  std::filesystem::path folder_;
  std::string name_;
  std::vector<quon_test::ChildProcess> children_;
};

// Asked again until it holds or the limit has passed; false then.
bool Eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit);

}  // namespace e2e
