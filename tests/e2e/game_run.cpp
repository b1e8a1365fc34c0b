#include "game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

#include "script/compiler/compile_script.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::vector<std::string> ChildEnvironment(const fs::path& stepsFile, const fs::path& framesFolder) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("SDL_VIDEODRIVER=") || variable.starts_with("SDL_AUDIODRIVER=") ||
        variable.starts_with("QUONGAME_")) {
      continue;
    }
    variables.emplace_back(variable);
  }
  variables.emplace_back("SDL_VIDEODRIVER=offscreen");
  variables.emplace_back("SDL_AUDIODRIVER=dummy");
  variables.push_back("QUONGAME_TEST_INPUT=" + stepsFile.string());
  variables.push_back("QUONGAME_TEST_FRAMES=" + framesFolder.string());
  return variables;
}

// The exit status, or nothing when the limit passed first and the child was killed.
std::optional<int> WaitWithLimit(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The engine reads and writes System.dat in the current folder.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

}  // namespace

RunFolder::RunFolder() {
  std::string name = (fs::temp_directory_path() / "quongame-e2e-XXXXXX").string();
  if (mkdtemp(name.data()) != nullptr) path_ = name;
}

RunFolder::~RunFolder() {
  std::error_code ignored;
  if (!keep_ && !path_.empty()) fs::remove_all(path_, ignored);
}

void CopyDemo(const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(QUON_DEMO_FOLDER)) {
    if (entry.path().filename() == "generator") continue;
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
  }
}

GameChild StartGame(const fs::path& gameFolder, const std::string& steps, const fs::path& framesFolder,
                    const std::vector<std::string>& extraVariables) {
  const fs::path stepsFile = framesFolder.string() + ".steps";
  GameChild child;
  child.logFile = framesFolder.string() + ".log";
  std::ofstream(stepsFile, std::ios::binary) << steps;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, gameFolder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, child.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  std::vector<std::string> variables = ChildEnvironment(stepsFile, framesFolder);
  variables.insert(variables.end(), extraVariables.begin(), extraVariables.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = QUONGAME_BINARY;
  char* argv[] = {program.data(), nullptr};

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) child.pid = pid;
  return child;
}

GameRun FinishGame(const GameChild& child, std::chrono::seconds limit) {
  GameRun run;
  if (child.pid == 0) {
    run.log = std::string("cannot start ") + QUONGAME_BINARY;
    return run;
  }
  const std::optional<int> exitCode = WaitWithLimit(child.pid, limit);
  run.timedOut = !exitCode;
  run.exitCode = exitCode.value_or(-1);
  run.log = ReadFile(child.logFile);
  return run;
}

GameRun RunGame(const fs::path& gameFolder, const std::string& steps, const fs::path& framesFolder,
                std::chrono::seconds limit, const std::vector<std::string>& extraVariables) {
  return FinishGame(StartGame(gameFolder, steps, framesFolder, extraVariables), limit);
}

bool HasSanitizerReport(const std::string& log) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    if (log.find(mark) != std::string::npos) return true;
  }
  return false;
}

std::vector<fs::path> FramesIn(const fs::path& folder) {
  std::vector<fs::path> frames;
  std::error_code missing;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) {
    if (entry.path().extension() == ".bmp") frames.push_back(entry.path());
  }
  std::sort(frames.begin(), frames.end());
  return frames;
}

std::optional<int32_t> PlayCounter(const fs::path& gameFolder) {
  const InFolder in(gameFolder);
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  if (!data->Load()) return std::nullopt;
  return data->GlobalFlag[0];
}

std::optional<std::vector<uint8_t>> ReadMarks(const fs::path& gameFolder, const std::string& script) {
  const std::string source = ReadFile(gameFolder / script);
  CompiledScript compiled;
  if (!CompileScript(reinterpret_cast<const uint8_t*>(source.data()), source.size(), compiled)) return std::nullopt;
  const InFolder in(gameFolder);
  AlreadyData store;
  store.SetQuiet(true);
  store.Load();
  const auto size = static_cast<uint32_t>(compiled.code.size());
  const uint8_t* marks = store.GetBlock(script.c_str(), size);
  return std::vector<uint8_t>(marks, marks + size);
}

bool WriteSystemDatWithGraphicMode(const fs::path& gameFolder, int32_t mode) {
  const InFolder in(gameFolder);
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  data->GraphicMode = mode;
  return data->Save();
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace e2e
