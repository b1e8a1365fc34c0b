/*
 * Tests the checks that run before compilation: quotation, parenthesis, bracket and brace
 * symmetry, operator pairs and full-width spaces. Expected boxes are rebuilt with snprintf from
 * the same formats the checks print, so a case gives only a line number and a text. Parameterised
 * cases fix which box comes first and how Retry and Cancel change the box count. Randomised tests
 * compare the one-scan SourceChecksPassSilently with the six checks run in turn, and
 * NormaliseSource with StripComments followed by CollapseSpaces.
 */
#include "script/compiler/source_checks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "compiler_test_support.h"

namespace quon_test {
namespace {

// Lines are counted from 0, as the cases show, and %12d right-aligns the line number in twelve
// columns.
constexpr char kQuote[] = "Quotation Symmetry Error（クォーテーション対応エラー）\nLine:  [%12d]\nString:[%s]";
constexpr char kSymmetry[] =
    "%s\nSymmetry Difference Count:[%12d]\nLine:                     [%12d]\nString:                   [%s]";
constexpr char kOperator[] = "Calculation Method Error（計算記号エラー）\nLine:  [%12d]\nString:[%s]";
constexpr char kSpace[] = "Double-byte Space Character Error（全角スペースエラー）\nLine:  [%12d]\nString:[%s]";
constexpr char kFlagName[] = "Flag Discrimination search Error（Flag識別子エラー []の前に\"Flag\"\"GlobalFlag\"等が見つかりません）";

// snprintf cuts any text longer than the 2048-byte buffer, and the cases here stay well below
// that.
std::string Printed(const char* format, auto... values) {
  char text[2048];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string LineBox(const char* format, int line, const char* text) { return Printed(format, line, text); }
// The symmetry format takes the title first, then the difference count, the line and the text.
std::string SymmetryBox(const char* title, int count, int line, const char* text) {
  return Printed(kSymmetry, title, count, line, text);
}

struct CheckCase {
  std::string source;  // UTF-8
  std::vector<std::string> boxes;
};

class CompilerSourceChecks : public testing::TestWithParam<CheckCase> {};

// Cancel stops a Retry/Cancel check at its first finding.
TEST_P(CompilerSourceChecks, ShowsTheFirstFailingCheckOnly) {
  // Sources are written in UTF-8 and converted to Shift-JIS, the bytes the checks scan.
  const CompileRun run = CheckWithBoxes(Sjis(GetParam().source), platform::IDCANCEL);
  // Here compiled holds whether the checks passed, so a case passes exactly when it expects no
  // box.
  EXPECT_EQ(run.compiled, GetParam().boxes.empty());
  EXPECT_EQ(run.boxes, GetParam().boxes);
}

// "(" inside a quote still trips the parenthesis check, while "[" inside a quote and "(" after
// "//" pass. "a< -1" passes where "<=" fails. Line numbers count from 0.
INSTANTIATE_TEST_SUITE_P(
    , CompilerSourceChecks,
    testing::Values(
        CheckCase{"A(1);\nB(\"x);\nC(2);", {LineBox(kQuote, 2, "C(2);")}},
        CheckCase{"A(1);\nB(\"x);", {LineBox(kQuote, 1, "B(\"x);")}},
        CheckCase{"StrOut(\"(\");", {SymmetryBox("Parenthesis Symmetry Error（括弧()対応エラー）", 1, 0, "StrOut(\"(\");")}},
        // The remembered line is where the unbalanced "(" began; its text runs on.
        CheckCase{"A(1);\nB((2);\nC(3);",
                  {SymmetryBox("Parenthesis Symmetry Error（括弧()対応エラー）", 1, 1, "B((2);\nC(3);")}},
        CheckCase{"StrOut(\"[\");", {}},
        CheckCase{"A(1); // (\nB(2);", {}},
        CheckCase{"Flag [1]=1;", {SymmetryBox(kFlagName, 1, 0, "Flag [1]=1;")}},
        CheckCase{"MyFlag[1]=1; GlobalString[2]=\"a\";", {}},
        CheckCase{"[1]", {SymmetryBox(kFlagName, 1, 0, "[1]")}},
        CheckCase{"Flag[1=2;", {SymmetryBox("Parenthesis Symmetry Error（括弧[]対応エラー）", 1, 0, "Flag[1=2;")}},
        CheckCase{"if(1){\nA(1);", {SymmetryBox("Parenthesis Symmetry Error（括弧{}対応エラー）", 1, 0, "if(1){\nA(1);")}},
        CheckCase{"A(1);\nFlag[1]=a<=b;", {LineBox(kOperator, 1, "<=")}},
        CheckCase{"Flag[1]=1*/2;", {LineBox(kOperator, 0, "*/")}},
        CheckCase{"Flag[1]=a< -1;", {}},
        CheckCase{"Flag[1]=1/ // c\n2;", {}},
        CheckCase{"A(1);\nB(1);　C(2);\r\nD(3);", {LineBox(kSpace, 1, "B(1);　C(2);")}},
        CheckCase{"StrOut(\"　\"); // 　", {}},
        // Trail bytes 0x5B, 0x5C and 0x7B are no brackets, escapes or braces.
        CheckCase{"ソー＋:", {}}));

// The bytes after the given size and after a NUL are not the script's.
TEST(CompilerScanBounds, EndsAtTheSizeAndAtANul) {
  // Dropping the last byte leaves the source ending on a lone lead byte, so the scan must stop at
  // the given size.
  const std::string cutSpace = "Wait(1);\x81\x40";
  const CompileRun lone = CompileWithBoxes(std::string_view(cutSpace).substr(0, cutSpace.size() - 1));
  EXPECT_TRUE(lone.compiled);
  EXPECT_EQ(lone.boxes, std::vector<std::string>{}) << "the lone lead byte is a label";
  // The NUL at index 8 ends the script. The unbalanced quote after it is never seen, and only
  // Wait(1) compiles, 3 code entries.
  const CompileRun nul = CompileWithBoxes(std::string("Wait(1);\0\"", 10));
  EXPECT_TRUE(nul.compiled);
  EXPECT_EQ(nul.script.code.size(), 3u);
}

struct AnswerCase {
  std::string source;
  int answer;
  size_t boxes;
};

class CompilerCheckAnswers : public testing::TestWithParam<AnswerCase> {};

// Each source holds two findings of the same check. Retry shows both, Cancel stops after the
// first, and the checks fail either way.
TEST_P(CompilerCheckAnswers, RetryScansOnAndCancelStops) {
  const CompileRun run = CheckWithBoxes(Sjis(GetParam().source), GetParam().answer);
  EXPECT_FALSE(run.compiled);
  EXPECT_EQ(run.boxes.size(), GetParam().boxes);
}

INSTANTIATE_TEST_SUITE_P(, CompilerCheckAnswers,
                         testing::Values(AnswerCase{"\"a\nb", platform::IDRETRY, 2},
                                         AnswerCase{"\"a\nb", platform::IDCANCEL, 1},
                                         AnswerCase{"Flag[1]=a<=b; Flag[2]=c>=d;", platform::IDRETRY, 2},
                                         AnswerCase{"Flag[1]=a<=b; Flag[2]=c>=d;", platform::IDCANCEL, 1},
                                         AnswerCase{"A(1);　B(1);　", platform::IDRETRY, 2},
                                         AnswerCase{"A(1);　B(1);　", platform::IDCANCEL, 1}));

TEST(CompilerCheckOrder, AnOpenQuoteHidesALaterFullWidthSpace) {
  const CompileRun run = CheckWithBoxes(Sjis("A(\"x);\n　B(1);"), platform::IDCANCEL);
  EXPECT_FALSE(run.compiled);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0], LineBox(kQuote, 1, "　B(1);"));
}

// Scripts cut from pieces that pass the checks and, now and then, pieces that may fail
// them, with lead bytes whose trail bytes look like marks, and lone lead bytes.
std::string RandomScript(std::mt19937& random) {
  // Each kPassing piece passes alone. Several of them hide marks behind quotes, comments or a lead
  // byte, so a wrong scan would flag them.
  static const char* const kPassing[] = {
      "Flag[1]=2;", "GlobalString[3]=\"a\";", "A(1, \"x\");", "B((2)+3);", "if(Flag[0]<1){ Wait(1); }", "else{ }",
      "// c ( \" [ {\n", "\r\n", "\n", "\t", " ", "  ", "x = 1;", "\"t\\\" ( {\"", "\x83\x5b", "\x82(",
      "\x81\"", "\x81/", "\xe0{", "L1:", ";", "a < -1", "1 / // c\n 2", "\"\x81\x40\"", "Flag[1]=a/ b;"};
  static const char* const kFailing[] = {"\"", "(", ")", "[", "]", "{", "}", "x[1]", "a<= b", "\x81\x40", "*", "=",
                                         "/", "%", "<", ">", "\x81", "\"\n"};
  std::string script;
  // 0 to 12 pieces, so the empty script is drawn too.
  const int pieces = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < pieces; ++i) {
    // Each piece has a one-in-ten chance of coming from kFailing.
    script += random() % 10 == 0 ? kFailing[random() % std::size(kFailing)] : kPassing[random() % std::size(kPassing)];
  }
  return script;
}

// The six checks one after another, as RunSourceChecks runs them once its one scan found
// something; every box counts as a finding.
bool PassesEachCheckWithoutABox(std::string_view source) {
  int boxes = 0;
  const platform::ScopedMessageBoxResponder answer([&boxes](const platform::MessageBoxRequest& request) {
    ++boxes;
    return (request.flags & 0xF) == platform::MB_RETRYCANCEL ? platform::IDCANCEL : platform::IDOK;
  });
  // && stops at the first failing check, and any box counts as a failure even when its check
  // returned true.
  const bool passed = CheckQuotationSymmetry(source) && CheckParenthesisSymmetry(source) &&
                      CheckBracketSymmetry(source) && CheckBraceSymmetry(source) && CheckOperatorPairs(source) &&
                      CheckDoubleByteSpace(source);
  return passed && boxes == 0;
}

TEST(CompilerSourceScan, OneScanPassesExactlyWhatTheChecksPassWithoutABox) {
  std::mt19937 random(105);
  int passing = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string script = RandomScript(random);
    const bool expected = PassesEachCheckWithoutABox(script);
    // PrintToString shows the script with escapes, so unprintable bytes in a failing script can be
    // read.
    ASSERT_EQ(SourceChecksPassSilently(script), expected) << testing::PrintToString(script);
    passing += expected;
  }
  // Both answers come often, so that neither side is passed over.
  EXPECT_GT(passing, 1000);
  EXPECT_LT(passing, 3000);
}

TEST(CompilerNormalise, OnePassNormalisesAsStrippingThenCollapsing) {
  std::mt19937 random(106);
  for (int i = 0; i < 20000; ++i) {
    const std::string script = RandomScript(random);
    ASSERT_EQ(NormaliseSource(script), CollapseSpaces(StripComments(script))) << testing::PrintToString(script);
  }
}

TEST(CompilerNormalise, MakesOneLineOfSingleBlanks) {
  // Comments are removed, CR, LF and tab become blanks, and any run of blanks becomes one blank.
  // Text inside quotes keeps its "//" and doubled blanks. Leading and trailing blanks shrink to
  // one each but are not removed.
  const struct {
    std::string source;
    std::string normalised;
  } cases[] = {
      {"A(1);\r\n\tB(2); // c\r\nC(\"x  //y\")", "A(1); B(2); C(\"x  //y\")"},
      {"A(1);// c\nB(2);", "A(1); B(2);"},
      {"  StrOut(\"a \t b\");  ", " StrOut(\"a \t b\"); "},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseSource(c.source), c.normalised) << c.source;
}

}  // namespace
}  // namespace quon_test
