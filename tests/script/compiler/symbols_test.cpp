/*
 * Tests the script compiler's operand table and its expression tokeniser through their public
 * calls. Number tokens are read with C-style base prefixes and clamped to the 32-bit range.
 * Commands and words are shared, so the same token always gives the same operand index, while
 * flags and constants get a new operand on each use. The pool test fixes the byte layout of
 * labels, strings and integers. The last test chains SpaceOutTokens, TokeniseExpression and
 * MergeSigns in that order.
 */
#include "script/compiler/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/tokens.h"

namespace {

TEST(CompilerSymbols, NumbersReadWithAutomaticBaseAndSaturate) {
  const struct {
    const char* token;
    int32_t value;
  } cases[] = {{"0x10", 16}, {"010", 8}, {"08", 0}, {"2147483648", 2147483647}, {"-2147483649", INT32_MIN}, {"+7", 7}};
  for (const auto& c : cases) {
    CompileState state;
    const uint32_t operand = CompileOperand(state, c.token);
    EXPECT_EQ(state.Operand(operand).kind, ScriptOperandKind::IntegerConstant) << c.token;
    EXPECT_EQ(state.ValueOf(operand), c.value) << c.token;
  }
}

TEST(CompilerSymbols, CommandsAndWordsAreSharedAndEverythingElseIsNew) {
  CompileState state;
  EXPECT_EQ(CompileOperand(state, "LOOP"), CompileOperand(state, "LOOP"));
  EXPECT_EQ(CompileOperand(state, "Random"), CompileOperand(state, "Random"));
  // A flag and a number constant each get a new operand every time, so two compilations of the
  // same token give different indices.
  EXPECT_NE(CompileOperand(state, "Flag"), CompileOperand(state, "Flag"));
  EXPECT_NE(CompileOperand(state, "1"), CompileOperand(state, "1"));
  const struct {
    const char* token;
    ScriptOperandKind kind;
  } kinds[] = {{"random", ScriptOperandKind::Word},         {"Random", ScriptOperandKind::Command},
               {"GlobalFlag", ScriptOperandKind::IntegerFamily}, {"tempglobalstring", ScriptOperandKind::TextVariable},
               {"\x8e\xe5\x90\x6c\x8c\xf6", ScriptOperandKind::TextVariable},  // 主人公
               {"\"a,(b\"", ScriptOperandKind::TextConstant}};
  // Case matters: lower-case "random" is a plain Word, while "Random" is the Command.
  for (const auto& k : kinds) EXPECT_EQ(state.Operand(CompileOperand(state, k.token)).kind, k.kind) << k.token;
}

TEST(CompilerSymbols, PoolLayout) {
  CompileState state;
  state.AddLabelOperand("LOOP");
  state.AddStringConstOperand("ab");
  state.AddIntConstOperand(0x01020304);
  const std::vector<uint8_t> pool = state.TakePool();
  // Labels and strings end in a zero byte, and the label is followed by four 0xFF bytes. The
  // integer is stored low byte first, so 0x01020304 becomes 04 03 02 01. That makes 5+4, 3 and 4
  // bytes, 16 in all, and the length is given because the text holds zero bytes.
  const std::string expected("LOOP\0\xFF\xFF\xFF\xFF" "ab\0\x04\x03\x02\x01", 16);
  EXPECT_EQ(std::string(pool.begin(), pool.end()), expected);
}

TEST(CompilerTokens, ExpressionsCutIntoTokensWithSignsMerged) {
  const struct {
    const char* expression;
    std::vector<std::string> tokens;
  } cases[] = {
      {"5-3", {"5", "-", "3"}},
      {"5*-3", {"5", "*", "-3"}},
      {"-5", {"-5"}},
      {"- 5 + 1", {"-", "5", "+", "1"}},
      {"a&b", {"a", "&", "b"}},
      {"a|!b?]", {"a", "|", "!", "b", "?", "]"}},
      {"\"a,(b\" + 1", {"\"a,(b\"", "+", "1"}},
      {"f(\")\", \"(\")+1", {"f", "(\")\", \"(\")", "+", "1"}},
      {"Flag[Flag[1]+1]*2", {"Flag", "[Flag[1]+1]", "*", "2"}},
      {"a,b;c:d", {"a", "b", "c", "d"}},
      {"x<-0x10", {"x", "<", "-0x10"}},
  };
  // A minus joins the number after it only at the start or after another operator, and not across
  // a space as in "- 5". Quoted text and bracketed or parenthesised groups stay whole. Commas,
  // semicolons and colons split tokens without becoming tokens.
  for (const auto& c : cases) {
    EXPECT_EQ(MergeSigns(TokeniseExpression(SpaceOutTokens(c.expression))), c.tokens) << c.expression;
  }
}

}  // namespace
