#pragma once

// A fresh engine over a game folder of text scripts, with the request and mode flags
// cleared and every box recorded (OK, or Ignore for file boxes).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message_box.h"
#include "script/script_engine.h"
#include "support/temp_dir.h"

namespace quon_test {

// How long a test lets a wait of the engine take to end by itself: only a fault takes
// that long, however loaded the machine.
inline constexpr auto kWaitEnds = std::chrono::seconds(60);

void ResetRunFlags();

class ScriptRunTest : public testing::Test {
 protected:
  ScriptRunTest();
  ~ScriptRunTest() override;

  // Writes a UTF-8 script as Shift-JIS.
  void WriteScript(const std::string& name, std::string_view utf8);
  // Writes "start.qns", pushes it and runs the run loop; returns ScriptThreadRun's result.
  bool Run(std::string_view utf8);
  // The texts (UTF-8) of the boxes shown so far.
  std::vector<std::string> BoxTexts() const;
  std::string StringOf(int index) const;

  TempDir folder_;
  platform::ScopedMessageBoxResponder responder_;
  std::unique_ptr<platform::MessageBoxRecorder> recorder_;
  std::unique_ptr<ScriptEngine> engine_;
};

}  // namespace quon_test
