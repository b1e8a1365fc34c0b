// Reads arbitrary bytes as the steps file of a scripted run. A file either gives steps
// that each read back the same from their own text, or no step and a message that names
// the file and the line.
#include <cstdint>
#include <fstream>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "game/test_steps.h"

namespace {

// Inputs over one mebibyte (1 << 20 bytes) are dropped unread by the entry point.
constexpr size_t kMaxInput = 1 << 20;
constexpr char kStepsFile[] = "steps.txt";

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "test steps", what); }

// Writes a step back in the form the steps reader takes: one keyword per kind, followed by that
// kind's numbers or text. The final empty return is reached only by a kind value outside the
// listed cases.
std::string StepText(const TestStep& step) {
  switch (step.kind) {
    case TestStepKind::Click: return "click " + std::to_string(step.x) + " " + std::to_string(step.y);
    case TestStepKind::RightClick: return "rclick " + std::to_string(step.x) + " " + std::to_string(step.y);
    case TestStepKind::Key: return "key " + std::to_string(step.value);
    case TestStepKind::Hold: return "hold " + std::to_string(step.value);
    case TestStepKind::Release: return "release " + std::to_string(step.value);
    case TestStepKind::Wheel: return "wheel " + std::to_string(step.value);
    case TestStepKind::None: return "none";
    case TestStepKind::Move: return "move " + std::to_string(step.x) + " " + std::to_string(step.y);
    case TestStepKind::Type: return "type " + step.text;
    case TestStepKind::Compose: return "compose " + step.text;
  }
  return "";
}

// A step flagged then gets the "then " prefix ahead of its own text.
std::string TextOf(const TestStep& step) { return (step.then ? "then " : "") + StepText(step); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  // The input becomes steps.txt in a scratch folder that in makes current, so ReadTestSteps opens
  // it by bare name.
  std::ofstream(kStepsFile, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const TestStepFile file = ReadTestSteps(kStepsFile);
  // A failed read must keep no steps and begin its message with "steps.txt line ".
  if (!file.error.empty()) {
    Check(file.steps.empty(), "steps kept beside an error");
    Check(file.error.starts_with(std::string(kStepsFile) + " line "), "the error names no file and line");
    return 0;
  }
  for (const TestStep& step : file.steps) {
    // ParsedTestStep is a variant, and get_if yields null when the reparse holds anything but a
    // TestStep. The check then fails just as it does for an unequal step.
    const ParsedTestStep again = ParseTestStep(TextOf(step));
    const TestStep* parsed = std::get_if<TestStep>(&again);
    Check(parsed != nullptr && *parsed == step, "a step does not read back from its own text");
  }
  return 0;
}
