/*
 * Checks the parser for lines of a test-input steps file. ParseTestStep turns one line into either
 * a TestStep or a text naming the problem. ReadTestSteps reads a whole file line by line, passing
 * over blank lines, and either gives every step in order or stops with an error naming the path,
 * the line number and the line. The tables pin the exact wording of each error.
 */
#include "game/test_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "platform/ui/virtual_keys.h"
#include "support/temp_dir.h"

namespace {

struct GoodLine {
  const char* line;
  TestStep step;
};

TEST(TestSteps, GoodLinesGiveTheirSteps) {
  // Spaces and tabs around and between words are passed over, and a trailing carriage return is
  // dropped. Numbers may be signed or hex, so 0x10 gives 16. The type and compose steps keep the
  // rest of the line as text, inner spaces included, and a leading then sets the fifth field.
  const GoodLine cases[] = {
      {"click 100 200", {TestStepKind::Click, 100, 200, 0}},
      {"  click\t-5   0x10  ", {TestStepKind::Click, -5, 16, 0}},
      {"rclick 0 479", {TestStepKind::RightClick, 0, 479, 0}},
      {"key 13", {TestStepKind::Key, 0, 0, platform::VK_RETURN}},
      {"key 0x41", {TestStepKind::Key, 0, 0, 'A'}},
      {"hold 17", {TestStepKind::Hold, 0, 0, platform::VK_CONTROL}},
      {"release 17\r", {TestStepKind::Release, 0, 0, platform::VK_CONTROL}},
      {"wheel -3", {TestStepKind::Wheel, 0, 0, -3}},
      {"wheel +1", {TestStepKind::Wheel, 0, 0, 1}},
      {"none", {TestStepKind::None, 0, 0, 0}},
      {"type 山田 太郎\r", {TestStepKind::Type, 0, 0, 0, false, "山田 太郎"}},
      {"  compose\tやまだ ", {TestStepKind::Compose, 0, 0, 0, false, "やまだ"}},
      {"move 320 -1", {TestStepKind::Move, 320, -1, 0}},
      {"then key 40", {TestStepKind::Key, 0, 0, platform::VK_DOWN, true}},
      {" then  move 1 2", {TestStepKind::Move, 1, 2, 0, true}},
  };
  for (const GoodLine& test : cases) {
    SCOPED_TRACE(test.line);
    const ParsedTestStep parsed = ParseTestStep(test.line);
    // The streamed message is evaluated only when the assertion fails, so std::get of the error
    // text runs only when the variant holds one.
    ASSERT_TRUE(std::holds_alternative<TestStep>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<TestStep>(parsed), test.step);
  }
}

struct BadLine {
  const char* line;
  const char* problem;
};

TEST(TestSteps, BadLinesSayWhatIsWrong) {
  // Step names must match in case. Numbers must fit a 32-bit signed int, so 2147483648 is refused.
  // Key codes must name a known key, and the wheel takes 1 to 273 notches of either sign.
  const BadLine cases[] = {
      {"tap 1 2", "unknown step 'tap'"},
      {"then", "'then' needs a step after it"},
      {"then then key 13", "'then' takes one step, not another 'then'"},
      {"then tap", "unknown step 'tap'"},
      {"move 1", "'move' takes 2 number(s), not 1"},
      {"CLICK 1 2", "unknown step 'CLICK'"},
      {"click 1", "'click' takes 2 number(s), not 1"},
      {"click 1 2 3", "'click' takes 2 number(s), not 3"},
      {"none now", "'none' takes 0 number(s), not 1"},
      {"key", "'key' takes 1 number(s), not 0"},
      {"click x 2", "'x' is not a number"},
      {"click 1 2.5", "'2.5' is not a number"},
      {"click --1 2", "'--1' is not a number"},
      {"click 0x 2", "'0x' is not a number"},
      {"click 2147483648 0", "'2147483648' is not a number"},
      {"click -2147483649 0", "'-2147483649' is not a number"},
      {"key 7", "no key has the virtual-key code 7"},
      {"hold 256", "no key has the virtual-key code 256"},
      {"release -13", "no key has the virtual-key code -13"},
      {"type", "'type' takes a text"},
      {"compose  ", "'compose' takes a text"},
      {"wheel 0", "the wheel turns 1 to 273 notches either way, not 0"},
      {"wheel 274", "the wheel turns 1 to 273 notches either way, not 274"},
  };
  for (const BadLine& test : cases) {
    SCOPED_TRACE(test.line);
    const ParsedTestStep parsed = ParseTestStep(test.line);
    // This is ASSERT rather than EXPECT so that the std::get below never meets a TestStep.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), test.problem);
  }
}

TEST(TestSteps, FileGivesItsStepsInOrderPassingBlankLines) {
  const quon_test::TempDir dir(false);
  dir.Write("steps", "click 1 2\r\n\r\n   \nnone\nkey 32");
  const TestStepFile file = ReadTestSteps(dir.path() / "steps");
  EXPECT_EQ(file.error, "");
  const std::vector<TestStep> expected = {
      {TestStepKind::Click, 1, 2, 0}, {TestStepKind::None, 0, 0, 0}, {TestStepKind::Key, 0, 0, 32}};
  EXPECT_EQ(file.steps, expected);
}

TEST(TestSteps, FileErrorNamesTheFileTheLineAndTheProblem) {
  const quon_test::TempDir dir(false);
  dir.Write("steps", "none\n\nclick 1\r\nkey 13\n");
  const TestStepFile file = ReadTestSteps(dir.path() / "steps");
  // The blank line counts toward the 3. The quoted line has lost its carriage return, and one bad
  // line leaves steps empty rather than partly read.
  EXPECT_EQ(file.error, (dir.path() / "steps").string() + " line 3: 'click' takes 2 number(s), not 1 (click 1)");
  EXPECT_TRUE(file.steps.empty());

  const TestStepFile missing = ReadTestSteps(dir.path() / "absent");
  EXPECT_EQ(missing.error, (dir.path() / "absent").string() + ": cannot be read");
}

}  // namespace
