/*
 * Support for script-run tests. ResetRunFlags clears the quit, load, title, skip and auto flags
 * and marks every press already counted on the main window's buttons as seen. ScriptRunTest gives
 * each test a fresh engine, a temporary game folder and a box recorder, answering Ignore for file
 * boxes and OK otherwise. Scripts are written in UTF-8 and stored as Shift-JIS, and box texts and
 * engine strings are converted back to UTF-8 for comparison.
 */
#include "script_run_support.h"

#include "game/main_window.h"
#include "platform/core/codepage.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace quon_test {

namespace {

int Answer(const platform::MessageBoxRequest& box) {
  return (box.flags & 0xF) == platform::MB_ABORTRETRYIGNORE ? platform::IDIGNORE : platform::IDOK;
}

// Acknowledging up to the current count leaves no press that the engine would read as new.
void TakeAll(PressCounter& counter) { counter.acknowledged = counter.presses.load(); }

}  // namespace

void ResetRunFlags() {
  SystemData& data = theSystemData;
  data.QuitRequested = 0;
  data.LoadRequested = 0;
  data.TitleRequested = 0;
  data.AppClosing = 0;
  data.SkipMode = 0;
  data.AlreadySkipMode = 0;
  data.AutoMode = 0;
  data.AutoModeCancelLKey = 1;
  data.AlreadySkipModeCancelLKey = 1;
  data.SkipModeCancelLKey = 1;
  data.ModeExclusive = 0;
  for (PressCounter* counter : {&theMainWindow.decide, &theMainWindow.windowErase, &theMainWindow.leftButton,
                                &theMainWindow.rightButton}) {
    TakeAll(*counter);
  }
}

ScriptRunTest::ScriptRunTest()
    : responder_(Answer),
      recorder_(std::make_unique<platform::MessageBoxRecorder>()),
      engine_(std::make_unique<ScriptEngine>()) {
  ResetRunFlags();
}

ScriptRunTest::~ScriptRunTest() {
  // The engine is destroyed first, before the shared blocks and flags it used are cleared.
  engine_.reset();
  theAlreadyData.Clear();
  ResetRunFlags();
}

void ScriptRunTest::WriteScript(const std::string& name, std::string_view utf8) {
  // value() stops the test with an exception when the text cannot be converted.
  folder_.Write(name, platform::Utf8ToShiftJis(utf8).value());
}

bool ScriptRunTest::Run(std::string_view utf8) {
  WriteScript("start.qns", utf8);
  ScriptFramePushFile(*engine_, "start.qns");
  return ScriptThreadRun(*engine_);
}

std::vector<std::string> ScriptRunTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const platform::RecordedMessageBox& box : recorder_->Boxes()) {
    texts.push_back(platform::ShiftJisToUtf8(box.request.text));
  }
  return texts;
}

std::string ScriptRunTest::StringOf(int index) const {
  const char* text = engine_->String[index].Get();
  // A string that was never set reads as "(none)".
  return text != nullptr ? platform::ShiftJisToUtf8(text) : "(none)";
}

}  // namespace quon_test
