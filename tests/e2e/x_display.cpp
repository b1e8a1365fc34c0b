#include "x_display.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace e2e {
namespace fs = std::filesystem;

namespace {

constexpr auto kServerStartLimit = std::chrono::seconds{30};
constexpr auto kEndLimit = std::chrono::seconds{10};
constexpr auto kPoll = std::chrono::milliseconds{50};

// The last line of the log that is only digits: what Xvfb's -displayfd wrote.
std::string DisplayNumberIn(const fs::path& log) {
  std::istringstream lines(quon_test::ReadFile(log));
  std::string number;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) number = line;
  }
  return number;
}

}  // namespace

std::string MissingProgram(std::initializer_list<const char*> programs) {
  for (const char* program : programs) {
    const std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return program;
  }
  return "";
}

bool Eventually(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Xvfb writes the number of the display it found free to the descriptor named, here its
// log.
XDisplay::XDisplay(const fs::path& folder) : folder_(folder) {
  if (!Start("xvfb", "Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp")) return;
  const fs::path log = folder_ / "xvfb.log";
  if (Eventually([&] { return !DisplayNumberIn(log).empty(); }, kServerStartLimit)) name_ = ":" + DisplayNumberIn(log);
}

// Asked to end, each takes its own leave; the server takes its lock file with it.
XDisplay::~XDisplay() {
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    quon_test::AskChildToEnd(*child);
    quon_test::FinishChild(*child, kEndLimit);
  }
}

std::vector<std::string> XDisplay::Environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> variables = quon_test::HeadlessEnvironment({"DISPLAY=", "QUONGAME_", "SDL_"});
  std::erase(variables, "SDL_VIDEODRIVER=offscreen");
  variables.push_back("SDL_VIDEODRIVER=x11");
  variables.push_back("DISPLAY=" + name_);
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

// Through a script of the shell, which finds the program on the path; its exec keeps
// the child's id the program's own.
bool XDisplay::Start(const std::string& name, const std::string& commandLine) {
  const fs::path script = folder_ / (name + ".sh");
  std::ofstream(script) << "#!/bin/sh\nexec " << commandLine << "\n";
  fs::permissions(script, fs::perms::owner_all);
  children_.push_back(quon_test::StartChild(script.string(), folder_, Environment(), folder_ / (name + ".log")));
  return children_.back().pid != 0;
}

std::string XDisplay::Output(const std::string& command) const {
  std::string output;
  if (FILE* pipe = popen(("DISPLAY=" + name_ + " " + command).c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace e2e
