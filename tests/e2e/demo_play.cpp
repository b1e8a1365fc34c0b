#include "demo_play.h"

#include <fstream>
#include <iostream>

#include "shell/test_frames.h"

namespace e2e {
namespace fs = std::filesystem;

void DemoPlayTest::TearDown() {
  if (HasFailure()) {
    folder_.Keep();
    std::cerr << "the game folder, steps, logs and frames are kept in " << folder_.path() << "\n";
  }
}

void DemoPlayTest::WriteStart(const std::string& script) const {
  std::ofstream(game() / "start.qns", std::ios::binary | std::ios::trunc) << script;
}

void DemoPlayTest::StartAtScene(const std::string& scene) const {
  WriteStart("ScriptSkipMode(1);\nScriptCall(\"setup.qns\");\nSubMenuEnableMode(1);\nScriptCall(\"" + scene + "\");\nScriptExit(1);\n");
}

GameRun DemoPlayTest::Play(int play, const std::string& steps, const std::vector<std::string>& extraVariables,
                           std::chrono::seconds limit) const {
  const GameRun run = RunGame(game(), steps, frames(play), limit, extraVariables);
  EXPECT_FALSE(run.timedOut) << "the play outlasted " << limit.count() << " s and was killed; its frames so far are in "
                             << frames(play) << "\n"
                             << run.log;
  EXPECT_EQ(run.exitCode, 0) << run.log;
  EXPECT_FALSE(HasSanitizerReport(run.log)) << run.log;
  return run;
}

FramePicture DemoPlayTest::Frame(int play, size_t number) const {
  return FramePicture(frames(play) / TestFrames::FileName(static_cast<uint32_t>(number)), kDemoWidth, kDemoHeight);
}

}  // namespace e2e
