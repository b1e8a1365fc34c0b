/*
 * Runs small scripts through ScriptRunTest and reads the resulting flags and strings to pin down
 * how expressions evaluate. Integer arithmetic wraps, division by zero gives 0, comparisons give 1
 * or 0, and built-ins such as Random, sin, StringLength and NumberToString cope with wrong
 * argument counts. Parameterised suites cover integer and text assignment. A randomised test
 * checks each binary expression against the same expression with "+ 0" after it, which forces the
 * whole evaluation. Random is seeded before runs that depend on it, and global flags are cleared
 * afterwards because they outlive the engine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "platform/core/crt.h"
#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

struct IntegerCase {
  const char* expression;  // assigned to Flag[1], after Flag[2]=5 and Flag[1]=99
  int32_t expected;
};

class ExpressionCommandsInteger : public ScriptRunTest, public testing::WithParamInterface<IntegerCase> {};

TEST_P(ExpressionCommandsInteger, GivesTheValue) {
  // Seeded so the Random cases draw the same values on every run.
  platform::srand(1);
  ASSERT_TRUE(Run(std::string("Flag[2]=5; Flag[1]=99; Flag[1]=") + GetParam().expression + ";"));
  EXPECT_EQ(engine_->Flag[1], GetParam().expected) << GetParam().expression;
}

// Worked values: -7/2 is -3 and -7%2 is -1, both truncating toward zero. 2147483647+1 wraps to
// INT32_MIN and 65536*65536 wraps to 0. INT32_MIN/-1 gives INT32_MIN and INT32_MIN%-1 gives 0. sin
// takes degrees scaled by 1000. A call with too many arguments, such as sin(1,2), leaves the old
// 99 in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionCommandsInteger,
    testing::Values(IntegerCase{"7%0", 0}, IntegerCase{"7/0", 0}, IntegerCase{"0/5", 0}, IntegerCase{"-7/2", -3},
                    IntegerCase{"-7%2", -1}, IntegerCase{"2+3*4", 14}, IntegerCase{"10-3-2", 5},
                    IntegerCase{"1+1=2", 1}, IntegerCase{"3<Flag[2]", 1}, IntegerCase{"3>Flag[2]", 0},
                    IntegerCase{"2147483647+1", INT32_MIN}, IntegerCase{"65536*65536", 0},
                    IntegerCase{"(-2147483647-1)/-1", INT32_MIN}, IntegerCase{"(-2147483647-1)%-1", 0},
                    // A missing operand is 0, so a leading minus negates; an unknown
                    // operator is passed over and the last value is on top.
                    IntegerCase{"-Flag[2]", -5}, IntegerCase{"Flag[2]^2", 2},
                    IntegerCase{"Random(5,5)", 5}, IntegerCase{"Random(0)", 0}, IntegerCase{"Random(7,3)", 0},
                    IntegerCase{"Random(-1)", 0}, IntegerCase{"Random(1,2,3)", 0},
                    IntegerCase{"sin(90)", 1000}, IntegerCase{"sin(-90)", -999}, IntegerCase{"cos(90)", 0},
                    IntegerCase{"tan(45)", 1000}, IntegerCase{"tan(90)", INT32_MIN}, IntegerCase{"sin(1,2)", 99},
                    IntegerCase{"StringLength(\"abc\")", 3}, IntegerCase{"StringLength()", 0},
                    IntegerCase{"StringLength(String[7])", 0}, IntegerCase{"\"ab\"=\"ab\"", 1},
                    IntegerCase{"\"ab\"=\"a\"+\"b\"", 1}, IntegerCase{"\"ab\"=\"abc\"", 0},
                    IntegerCase{"\"x\"=\"x\"=\"y\"", 1}, IntegerCase{"NumberToString()", 99}));

// A value, an operator and a value are worked out on their own; the same three with
// "+ 0" after them go through the whole evaluation, which gives the same value.
TEST_F(ScriptRunTest, ExpressionCommandsBinaryFormAgreesWithTheWholeEvaluation) {
  constexpr int32_t kEdges[] = {0, 1, -1, 2, 7, INT32_MAX, INT32_MIN, 65536};
  constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "<", "=", ">", "^"};
  // The integer operands a text script makes: a constant, a flag, a global flag, a temporary.
  constexpr const char* kLeft[] = {"Flag[10]", "3", "Random(4,4)", "GlobalFlag[10]"};
  constexpr const char* kRight[] = {"Flag[11]", "5", "Random(6,6)", "GlobalFlag[11]"};
  std::mt19937 random(17);
  const auto value = [&] {
    // Half the values come from the edge list and half are any 32-bit draw. The generator has a
    // fixed seed, so a failing script is the same on every run.
    return random() % 2 == 0 ? kEdges[random() % std::size(kEdges)] : static_cast<int32_t>(random());
  };
  for (int round = 0; round < 20; ++round) {
    engine_->Flag[10] = value();
    engine_->Flag[11] = value();
    theSystemData.GlobalFlag[10] = value();
    theSystemData.GlobalFlag[11] = value();
    std::string script;
    constexpr int kCases = 40;
    for (int i = 0; i < kCases; ++i) {
      const std::string expression = std::string(kLeft[random() % std::size(kLeft)]) +
                                     kOperators[random() % std::size(kOperators)] +
                                     kRight[random() % std::size(kRight)];
      // Each expression is stored twice, in Flag[100+i] and Flag[200+i]. With 40 cases these run
      // from 100 to 139 and from 200 to 239, so they never overlap each other or flags 10 and 11.
      script += "Flag[" + std::to_string(100 + i) + "]=" + expression + ";Flag[" + std::to_string(200 + i) +
                "]=" + expression + "+0;";
    }
    ASSERT_TRUE(Run(script));
    // The whole script is printed on a mismatch so the failing pair can be found in it.
    for (int i = 0; i < kCases; ++i) ASSERT_EQ(engine_->Flag[100 + i], engine_->Flag[200 + i]) << script;
  }
  // Global flags sit in the shared system data, not the engine, so they are reset by hand.
  theSystemData.GlobalFlag[10] = theSystemData.GlobalFlag[11] = 0;
}

struct TextCase {
  const char* expression;  // assigned to String[1] after String[1]="old"
  const char* expected;
};

class ExpressionCommandsText : public ScriptRunTest, public testing::WithParamInterface<TextCase> {};

TEST_P(ExpressionCommandsText, GivesTheText) {
  ASSERT_TRUE(Run(std::string("String[1]=\"old\"; String[1]=") + GetParam().expression + ";"));
  EXPECT_EQ(StringOf(1), GetParam().expected) << GetParam().expression;
}

// A number added to text is dropped, so "a"+5 gives "a". NumberToString writes INT32_MIN out in
// full as -2147483648.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionCommandsText,
                         testing::Values(TextCase{"\"ab\"+\"c\"", "abc"}, TextCase{"\"a\"+5", "a"},
                                         TextCase{"String[8]+String[9]", "old"}, TextCase{"\"\"", ""},
                                         TextCase{"NumberToString(-5)", "-5"},
                                         TextCase{"NumberToString(-2147483647-1)", "-2147483648"}));

TEST_F(ScriptRunTest, ExpressionCommandsRandomStaysInRangeAndEnds) {
  platform::srand(7);
  // Covers the full int32 span as bounds and INT32_MAX as a maximum. Random() with no argument
  // stays within 0 to 32767.
  ASSERT_TRUE(Run("Flag[1]=Random(40000); Flag[2]=Random(-2147483647-1, 2147483647); Flag[3]=Random(10);"
                  "Flag[4]=Random(2147483647); Flag[5]=Random();"));
  EXPECT_GE(engine_->Flag[1], 0);
  EXPECT_LE(engine_->Flag[1], 40000);
  EXPECT_GE(engine_->Flag[3], 0);
  EXPECT_LE(engine_->Flag[3], 10);
  EXPECT_GE(engine_->Flag[4], 0);
  EXPECT_GE(engine_->Flag[5], 0);
  EXPECT_LE(engine_->Flag[5], 32767);
}

// Random(max) takes draws below the largest multiple of max + 1 as they come.
TEST_F(ScriptRunTest, ExpressionCommandsRandomDrawsAsTheGenerator) {
  platform::srand(3);
  std::string expected;
  for (int i = 0; i < 4; ++i) {
    int value;
    do {
      value = platform::rand();
    } while (value >= 32767 - 32767 % 7);
    expected += std::to_string(value % 7);
  }
  platform::srand(3);
  ASSERT_TRUE(Run("Flag[1]=Random(6); Flag[2]=Random(6); Flag[3]=Random(6); Flag[4]=Random(6);"));
  EXPECT_EQ(std::to_string(engine_->Flag[1]) + std::to_string(engine_->Flag[2]) + std::to_string(engine_->Flag[3]) +
                std::to_string(engine_->Flag[4]),
            expected);
}

TEST_F(ScriptRunTest, ExpressionCommandsFlagResetAndIndex) {
  // FlagReset() with no argument clears every flag up to index 65535, and Index stores its text.
  ASSERT_TRUE(Run("Flag[1]=1; Flag[65535]=2; FlagReset(); Index(\"chapter\"); Flag[2]=3;"));
  EXPECT_EQ(engine_->Flag[1], 0);
  EXPECT_EQ(engine_->Flag[65535], 0);
  EXPECT_EQ(engine_->Flag[2], 3);
  EXPECT_STREQ(engine_->indexText.Get(), "chapter");
  // Index() with no text clears the stored text to null, while FlagReset with an argument leaves
  // Flag[1] as it was.
  ASSERT_TRUE(Run("Index(); Flag[1]=1; FlagReset(1);"));
  EXPECT_EQ(engine_->indexText.Get(), nullptr);
  EXPECT_EQ(engine_->Flag[1], 1);
}

// 7/0 and tan(90) into the global flags give 0 and INT_MIN.
TEST_F(ScriptRunTest, ExpressionCommandsEdgeValuesIntoGlobals) {
  ASSERT_TRUE(Run("GlobalFlag[20]=7/0; GlobalFlag[21]=tan(90);"));
  EXPECT_EQ(theSystemData.GlobalFlag[20], 0);
  EXPECT_EQ(theSystemData.GlobalFlag[21], INT32_MIN);
  theSystemData.GlobalFlag[21] = 0;
}

}  // namespace
}  // namespace quon_test
