/*
 * Reads a file of test steps, one per line. Words splits a line on blanks. ParseTestStep takes an
 * optional leading "then", looks the step word up in kStepWords, and then either keeps the rest of
 * the line as text or reads the fixed count of numbers that the kind takes, which CheckValue then
 * checks. ReadTestSteps skips blank lines and stops at the first bad line, returning its file,
 * line number and text with no steps. An empty file gives no steps and no error.
 */
#include "game/test_steps.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>

#include "platform/ui/event_injection.h"

namespace {

// The wheel turns at most this many notches in one message: 120 a notch must fit the
// message's signed 16-bit delta.
constexpr int32_t kMaxWheelNotches = 273;

struct StepWord {
  std::string_view word;
  TestStepKind kind;
};

// Each word appears once here, so the lookup finds at most one entry.
constexpr StepWord kStepWords[] = {
    {"click", TestStepKind::Click}, {"rclick", TestStepKind::RightClick}, {"key", TestStepKind::Key},
    {"hold", TestStepKind::Hold},   {"release", TestStepKind::Release},   {"wheel", TestStepKind::Wheel},
    {"none", TestStepKind::None},   {"move", TestStepKind::Move},         {"type", TestStepKind::Type},
    {"compose", TestStepKind::Compose},
};

constexpr std::string_view kThenWord = "then";

// The newline is not among the blanks because getline removes it. '\r' is among them for files
// with CRLF line ends.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsSpace(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsSpace(line[at])) ++at;
    // Blanks at either end of the line give no empty word.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

std::optional<int32_t> ParseNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  // The sign comes before the base prefix, so "-0x10" is -16 while "0x-10" is refused.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  // Unsigned, so that a second sign is refused.
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
  // An empty rest, such as "-" or "0x" alone, is refused. The magnitude may reach 2147483648 so
  // that "-2147483648" parses.
  if (text.empty() || error != std::errc() || stop != end || magnitude > uint64_t{INT32_MAX} + 1) {
    return std::nullopt;
  }
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // "+2147483648" passes the magnitude check but is refused here.
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

size_t ArgumentsOf(TestStepKind kind) {
  switch (kind) {
    case TestStepKind::Click:
    case TestStepKind::RightClick:
    case TestStepKind::Move:
      return 2;
    case TestStepKind::None:
      return 0;
    // Key, Hold, Release and Wheel take one number. Type and Compose fall here too, but
    // ParseTestStep handles them before asking.
    default:
      return 1;
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string CheckValue(const TestStep& step) {
  switch (step.kind) {
    case TestStepKind::Key:
    case TestStepKind::Hold:
    case TestStepKind::Release:
      if (!platform::HasKeyForVirtualKey(step.value)) {
        return "no key has the virtual-key code " + std::to_string(step.value);
      }
      return {};
    case TestStepKind::Wheel:
      // "wheel -3" passes, while "wheel 0" and "wheel 300" are refused. 273 notches of 120 is
      // 32760, within the 16-bit limit.
      if (step.value == 0 || step.value < -kMaxWheelNotches || step.value > kMaxWheelNotches) {
        return "the wheel turns 1 to " + std::to_string(kMaxWheelNotches) + " notches either way, not " +
               std::to_string(step.value);
      }
      return {};
    default:
      return {};
  }
}

}  // namespace

// OnWait gives the next step at once after one of these.
bool EndsNoWait(const TestStep& step) { return step.kind == TestStepKind::Type || step.kind == TestStepKind::Compose; }

// The text after the step's word and the blanks that follow it.
ParsedTestStep TextStep(TestStepKind kind, std::string_view line, std::string_view word) {
  // Neither "then" nor blanks contain a step word, so find lands on the step word itself. "then
  // type hello world" gives "hello world", with its inner blanks kept.
  std::string_view text = line.substr(line.find(word) + word.size());
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return Quoted(word) + " takes a text";
  TestStep step;
  step.kind = kind;
  step.text = std::string(text);
  return step;
}

ParsedTestStep ParseTestStep(std::string_view line) {
  std::vector<std::string_view> words = Words(line);
  if (words.empty()) return std::string("empty step");
  const bool then = words[0] == kThenWord;
  if (then) {
    words.erase(words.begin());
    if (words.empty()) return std::string("'then' needs a step after it");
    // Only one leading "then" is taken, so "then then click 1 2" is refused.
    if (words[0] == kThenWord) return std::string("'then' takes one step, not another 'then'");
  }
  const StepWord* found = nullptr;
  for (const StepWord& entry : kStepWords) {
    if (entry.word == words[0]) found = &entry;
  }
  if (!found) return "unknown step " + Quoted(words[0]);
  if (found->kind == TestStepKind::Type || found->kind == TestStepKind::Compose) {
    ParsedTestStep parsed = TextStep(found->kind, line, words[0]);
    // The "then" mark is set on a text step only when parsing succeeded.
    if (auto* step = std::get_if<TestStep>(&parsed)) step->then = then;
    return parsed;
  }
  const size_t wanted = ArgumentsOf(found->kind);
  // "click 10" gives "'click' takes 2 number(s), not 1".
  if (words.size() != wanted + 1) {
    return Quoted(words[0]) + " takes " + std::to_string(wanted) + " number(s), not " +
           std::to_string(words.size() - 1);
  }
  std::vector<int32_t> numbers;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::optional<int32_t> number = ParseNumber(words[i]);
    if (!number) return Quoted(words[i]) + " is not a number";
    numbers.push_back(*number);
  }
  TestStep step;
  step.kind = found->kind;
  step.then = then;
  if (wanted == 2) {
    step.x = numbers[0];
    step.y = numbers[1];
  } else if (wanted == 1) {
    step.value = numbers[0];
  }
  // Values are checked only after every number has parsed, so a word that is not a number is
  // reported first.
  if (std::string problem = CheckValue(step); !problem.empty()) return problem;
  return step;
}

TestStepFile ReadTestSteps(const std::filesystem::path& file) {
  TestStepFile result;
  std::ifstream in(file);
  if (!in) {
    result.error = file.string() + ": cannot be read";
    return result;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Removing the '\r' keeps the line quoted in an error message free of it.
    if (line.ends_with('\r')) line.pop_back();
    // Blank lines are skipped but still counted, so the line number in an error matches the file.
    if (Words(line).empty()) continue;
    ParsedTestStep parsed = ParseTestStep(line);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      result.error = file.string() + " line " + std::to_string(number) + ": " + *problem + " (" + line + ")";
      // An error returns no steps at all, never the ones parsed before the bad line.
      result.steps.clear();
      return result;
    }
    result.steps.push_back(std::get<TestStep>(parsed));
  }
  return result;
}
