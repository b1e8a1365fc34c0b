/*
 * Checks the script compiler against golden dumps. Each source goes through CompileWithBoxes,
 * which records every message box the compiler shows, and DumpCompiled prints the compiled script
 * as text to compare. Three parameterised suites cover clean compiles, statement ends with and
 * without a line break, and sources that show boxes yet still compile. Two further tests cover the
 * "&" variants and the nesting and text-copy limits. Most tests also write the script as a
 * compiled file in a temporary folder and load it back, so the compiler's output and the file
 * loader must agree on every operand and code entry.
 */
#include "script/compiler/compile_script.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "compiler_test_support.h"

namespace quon_test {
namespace {

// A source and its expected dump. The dump starts with "temps N", then has one "#i" line per
// operand and one "@i" line per code position, in the order DumpCompiled prints them.
struct CodeCase {
  std::string source;
  std::string dump;
};

// gtest finds this overload by argument-dependent lookup and shows only the source for a failing
// case, which keeps the long expected dump out of the parameter line.
void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.source; }

class CompilerCode : public testing::TestWithParam<CodeCase> {};

TEST_P(CompilerCode, CompilesWithoutBoxesToTheGolden) {
  const CompileRun run = CompileWithBoxes(GetParam().source);
  ASSERT_TRUE(run.compiled);
  // Comparing with an empty vector, rather than checking the size, prints the texts of any
  // unexpected boxes when the expectation fails.
  EXPECT_EQ(run.boxes, std::vector<std::string>{});
  EXPECT_EQ(DumpCompiled(run.script), GetParam().dump);
  // LoadAsCompiledFile writes the compiled file into this folder and loads it from there as the
  // current folder.
  const TempDir folder;
  // The script is written as a .qns file and loaded by the engine's loader, and it must dump
  // exactly as the script in memory. A rejected load yields "(refused)" and fails here.
  EXPECT_EQ(LoadAsCompiledFile(run.script, folder), DumpCompiled(run.script));
}

// A command line in a dump takes two code slots plus one per argument, and a bare "@k #n" line
// takes one slot. So "@1 =(3) #2 #3 #4" is followed by "@6". A bare operand line names where the
// next "=" stores. In "Flag[5]=1+2*3;", "@0 #0" targets Flag[5], and "=(5)" takes the five
// expression operands #2 to #6. In "Flag[1]=Random(10);", "=(0)" takes no operands and the Random
// call at @3 follows it.
const CodeCase kCodeCases[] = {
    {"StrOut(\"abc\");",
     "temps 0\n"
     "#0 command StrOut\n"
     "#1 text \"abc\"\n"
     "@0 StrOut(1) #1\n"},
    {"Flag[5]=1+2*3;",
     "temps 1\n"
     "#0 indexed-int Flag[5]\n"
     "#1 int 5\n"
     "#2 int 1\n"
     "#3 word + -1\n"
     "#4 int 2\n"
     "#5 word * -1\n"
     "#6 int 3\n"
     "#7 temp 0\n"
     "#8 command =\n"
     "@0 #0\n"
     "@1 =(5) #2 #3 #4 #5 #6\n"},
    {"Flag[5]=4;",
     "temps 0\n"
     "#0 indexed-int Flag[5]\n"
     "#1 int 5\n"
     "#2 int 4\n"
     "#3 command =\n"
     "@0 #0\n"
     "@1 =(1) #2\n"},
    {"Flag[5]=Flag[2];",
     "temps 1\n"
     "#0 indexed-int Flag[5]\n"
     "#1 int 5\n"
     "#2 int 2\n"
     "#3 indexed-int Flag[2]\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "@0 #0\n"
     "@1 =(1) #3\n"},
    {"Flag[1]=Random(10);",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 command Random\n"
     "#3 int 10\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "@0 #0\n"
     "@1 =(0)\n"
     "@3 Random(1) #3\n"},
    {"Flag[1] Random(10)",
     "temps 0\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 command Random\n"
     "#3 int 10\n"
     "@0 #0\n"
     "@1 Random(1) #3\n"},
    {"Flag[Flag[1]+1]=0;",
     "temps 1\n"
     "#0 indexed-int Flag[0]\n"
     "#1 int 1\n"
     "#2 indexed-int Flag[1]\n"
     "#3 word + -1\n"
     "#4 int 1\n"
     "#5 temp 0\n"
     "#6 command =\n"
     "#7 int 0\n"
     "#8 int 0\n"
     "@0 #5\n"
     "@1 =(3) #2 #3 #4\n"
     "@6 #7\n"
     "@7 =(1) #5\n"
     "@10 #0\n"
     "@11 =(1) #8\n"},
    {"Wait(Flag[Flag[1]+1]);",
     "temps 2\n"
     "#0 command Wait\n"
     "#1 int 1\n"
     "#2 indexed-int Flag[1]\n"
     "#3 word + -1\n"
     "#4 int 1\n"
     "#5 temp 0\n"
     "#6 command =\n"
     "#7 int 0\n"
     "#8 indexed-int Flag[0]\n"
     "#9 temp 1\n"
     "@0 #7\n"
     "@1 =(3) #2 #3 #4\n"
     "@6 Wait(1) #8\n"},
    {"Wait(2+3);",
     "temps 1\n"
     "#0 command Wait\n"
     "#1 int 2\n"
     "#2 word + -1\n"
     "#3 int 3\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "@0 #4\n"
     "@1 =(3) #1 #2 #3\n"
     "@6 Wait(1) #4\n"},
    {"if(Flag[1]=1){Wait(1);}else{Wait(2);}",
     "temps 1\n"
     "#0 command if\n"
     "#1 int 1\n"
     "#2 indexed-int Flag[1]\n"
     "#3 word = -1\n"
     "#4 int 1\n"
     "#5 temp 0\n"
     "#6 command =\n"
     "#7 word { 15\n"
     "#8 command Wait\n"
     "#9 int 1\n"
     "#10 word } 9\n"
     "#11 word else -1\n"
     "#12 word { 19\n"
     "#13 int 2\n"
     "#14 word } 15\n"
     "@0 #5\n"
     "@1 =(3) #2 #3 #4\n"
     "@6 if(1) #5\n"
     "@9 #7\n"
     "@10 Wait(1) #9\n"
     "@13 #10\n"
     "@14 #11\n"
     "@15 #12\n"
     "@16 Wait(1) #13\n"
     "@19 #14\n"},
    {"",
     "temps 0\n"},
    // "} else if" is no else block: the first "{" goes to its own "}".
    {"if(1){}else if(2){}",
     "temps 0\n"
     "#0 command if\n"
     "#1 int 1\n"
     "#2 word { 4\n"
     "#3 word } 3\n"
     "#4 word else -1\n"
     "#5 int 2\n"
     "#6 word { 10\n"
     "#7 word } 9\n"
     "@0 if(1) #1\n"
     "@3 #2\n"
     "@4 #3\n"
     "@5 #4\n"
     "@6 if(1) #5\n"
     "@9 #6\n"
     "@10 #7\n"},
    {"LOOP: Wait(1); ScriptJump(LOOP);",
     "temps 0\n"
     "#0 word LOOP 0\n"
     "#1 command Wait\n"
     "#2 int 1\n"
     "#3 command ScriptJump\n"
     "@0 #0\n"
     "@1 Wait(1) #2\n"
     "@4 ScriptJump(1) #0\n"},
    {"Flag[1] = Flag[2] Wait(1);",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 2\n"
     "#3 indexed-int Flag[2]\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "#6 command Wait\n"
     "#7 int 1\n"
     "@0 #0\n"
     "@1 =(1) #3\n"
     "@4 Wait(1) #7\n"},
    {"Flag[1]=-5; Flag[2]=3*-2;",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int -5\n"
     "#3 command =\n"
     "#4 indexed-int Flag[2]\n"
     "#5 int 2\n"
     "#6 int 3\n"
     "#7 word * -1\n"
     "#8 int -2\n"
     "#9 temp 0\n"
     "@0 #0\n"
     "@1 =(1) #2\n"
     "@4 #4\n"
     "@5 =(3) #6 #7 #8\n"},
    {"String[3]=\"a\"; \x8e\xe5\x90\x6c\x8c\xf6=String[3];",
     "temps 1\n"
     "#0 indexed-text String[3]\n"
     "#1 int 3\n"
     "#2 text \"a\"\n"
     "#3 command =\n"
     "#4 text-variable \x8e\xe5\x90l\x8c\xf6\n"
     "#5 int 3\n"
     "#6 indexed-text String[3]\n"
     "#7 temp 0\n"
     "@0 #0\n"
     "@1 =(1) #2\n"
     "@4 #4\n"
     "@5 =(1) #6\n"},
    {"Flag[1]=; Flag[]=1; Wait(,1);",
     "temps 0\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 0\n"
     "#3 command =\n"
     "#4 indexed-int Flag[0]\n"
     "#5 int 0\n"
     "#6 int 1\n"
     "#7 command Wait\n"
     "#8 int 0\n"
     "#9 int 1\n"
     "@0 #0\n"
     "@1 =(1) #2\n"
     "@4 #4\n"
     "@5 =(1) #6\n"
     "@8 Wait(2) #8 #9\n"},
    {"Flag[1];",
     "temps 0\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 word Flag 0\n"
     "@0 #2\n"},
    {"\x83\x5c\x81\x5b\x81\x7b: Flag[1]=Random(Flag[2]+1, 3)*2;",
     "temps 3\n"
     "#0 word \x83\\\x81[\x81{ 0\n"
     "#1 indexed-int Flag[1]\n"
     "#2 int 1\n"
     "#3 command Random\n"
     "#4 int 2\n"
     "#5 indexed-int Flag[2]\n"
     "#6 word + -1\n"
     "#7 int 1\n"
     "#8 temp 0\n"
     "#9 command =\n"
     "#10 int 3\n"
     "#11 temp 1\n"
     "#12 word * -1\n"
     "#13 int 2\n"
     "#14 temp 2\n"
     "@0 #0\n"
     "@1 #8\n"
     "@2 =(3) #5 #6 #7\n"
     "@7 #11\n"
     "@8 =(0)\n"
     "@10 Random(2) #8 #10\n"
     "@14 #1\n"
     "@15 =(3) #11 #12 #13\n"},
    // An assignment ends at a variable or command name whose nearest character before
    // it is no expression operator: a number, a text or a "]"...
    {"Flag[1]=5 Flag[2]=3;",
     "temps 0\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 5\n"
     "#3 command =\n"
     "#4 indexed-int Flag[2]\n"
     "#5 int 2\n"
     "#6 int 3\n"
     "@0 #0\n"
     "@1 =(1) #2\n"
     "@4 #4\n"
     "@5 =(1) #6\n"},
    {"String[1]=\"a\"String[2]=\"b\";",
     "temps 0\n"
     "#0 indexed-text String[1]\n"
     "#1 int 1\n"
     "#2 text \"a\"\n"
     "#3 command =\n"
     "#4 indexed-text String[2]\n"
     "#5 int 2\n"
     "#6 text \"b\"\n"
     "@0 #0\n"
     "@1 =(1) #2\n"
     "@4 #4\n"
     "@5 =(1) #6\n"},
    // An index that needs no code is its own operand whatever its kind: the index is the
    // i32 at that operand's value offset ("Flag" of the pool, or the text "3" and the
    // bytes after it).
    {"Flag[Flag]=1;",
     "temps 0\n"
     "#0 indexed-int Flag[1734437958]\n"
     "#1 int-family Flag\n"
     "#2 int 1\n"
     "#3 command =\n"
     "@0 #0\n"
     "@1 =(1) #2\n"},
    {"Flag[\"3\"]=1;",
     "temps 0\n"
     "#0 indexed-int Flag[65587]\n"
     "#1 text \"3\"\n"
     "#2 int 1\n"
     "#3 command =\n"
     "@0 #0\n"
     "@1 =(1) #2\n"},
    {"Wait(Flag[Flag]);",
     "temps 1\n"
     "#0 command Wait\n"
     "#1 int-family Flag\n"
     "#2 indexed-int Flag[1953063255]\n"
     "#3 temp 0\n"
     "#4 command =\n"
     "@0 Wait(1) #2\n"},
};

INSTANTIATE_TEST_SUITE_P(, CompilerCode, testing::ValuesIn(kCodeCases));

// A statement and what follows it, written on one line or on two.
struct StatementEndCase {
  std::string statement;
  std::string next;
  std::string dump;
};

// Both halves are printed with " | " between them, because the test itself varies what goes
// between the statement and the next part.
void PrintTo(const StatementEndCase& c, std::ostream* out) { *out << c.statement << " | " << c.next; }

class CompilerStatementEnds : public testing::TestWithParam<StatementEndCase> {};

// A call or a group is one token and no operator: a name after it starts the next
// statement, while an operator after it carries the expression on, on the same line or
// the next.
TEST_P(CompilerStatementEnds, WithAndWithoutALineBreakBetween) {
  // An empty string, LF and CRLF are each tried as the separator, and all three must give the same
  // dump. So the split depends on what follows the call or group, not on the line end.
  for (const char* between : {"", "\n", "\r\n"}) {
    const std::string source = GetParam().statement + between + GetParam().next;
    const CompileRun run = CompileWithBoxes(source);
    ASSERT_TRUE(run.compiled) << source;
    EXPECT_EQ(run.boxes, std::vector<std::string>{}) << source;
    EXPECT_EQ(DumpCompiled(run.script), GetParam().dump) << source;
  }
}

// For "Flag[1]=Random(3)" followed by "+1", the call first stores into temp #4 ("@0 #4", "@1
// =(0)", "@3 Random(1) #3"). Then "@6 #0" and "@7 =(3) #4 #6 #7" assign temp + 1 to Flag[1]. The
// "+" on the next part has joined the expression, and "temps 2" counts #4 and #8.
const StatementEndCase kStatementEndCases[] = {
    // A name after a call, a parenthesised group or a bracketed group starts the next
    // statement...
    {"Flag[1]=TextSpeedGet()", "Flag[2]=3",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 command TextSpeedGet\n"
     "#3 temp 0\n"
     "#4 command =\n"
     "#5 indexed-int Flag[2]\n"
     "#6 int 2\n"
     "#7 int 3\n"
     "@0 #0\n"
     "@1 =(0)\n"
     "@3 TextSpeedGet(0)\n"
     "@5 #5\n"
     "@6 =(1) #7\n"},
    {"Flag[1]=TextSpeedGet()", "SystemDataWrite()",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 command TextSpeedGet\n"
     "#3 temp 0\n"
     "#4 command =\n"
     "#5 command SystemDataWrite\n"
     "@0 #0\n"
     "@1 =(0)\n"
     "@3 TextSpeedGet(0)\n"
     "@5 SystemDataWrite(0)\n"},
    {"Flag[1]=(Flag[3]+1)", "Flag[2]=3",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 3\n"
     "#3 indexed-int Flag[3]\n"
     "#4 word + -1\n"
     "#5 int 1\n"
     "#6 temp 0\n"
     "#7 command =\n"
     "#8 indexed-int Flag[2]\n"
     "#9 int 2\n"
     "#10 int 3\n"
     "@0 #0\n"
     "@1 =(3) #3 #4 #5\n"
     "@6 #8\n"
     "@7 =(1) #10\n"},
    {"Flag[1]=Flag[3]", "Flag[2]=3",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 3\n"
     "#3 indexed-int Flag[3]\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "#6 indexed-int Flag[2]\n"
     "#7 int 2\n"
     "#8 int 3\n"
     "@0 #0\n"
     "@1 =(1) #3\n"
     "@4 #6\n"
     "@5 =(1) #8\n"},
    // ...an operator after a call or a group carries the expression on.
    {"Flag[1]=Random(3)", "+1",
     "temps 2\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 command Random\n"
     "#3 int 3\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "#6 word + -1\n"
     "#7 int 1\n"
     "#8 temp 1\n"
     "@0 #4\n"
     "@1 =(0)\n"
     "@3 Random(1) #3\n"
     "@6 #0\n"
     "@7 =(3) #4 #6 #7\n"},
    {"Flag[1]=(2)", "*Flag[3]",
     "temps 1\n"
     "#0 indexed-int Flag[1]\n"
     "#1 int 1\n"
     "#2 int 2\n"
     "#3 word * -1\n"
     "#4 int 3\n"
     "#5 indexed-int Flag[3]\n"
     "#6 temp 0\n"
     "#7 command =\n"
     "@0 #0\n"
     "@1 =(3) #2 #3 #5\n"},
};

INSTANTIATE_TEST_SUITE_P(, CompilerStatementEnds, testing::ValuesIn(kStatementEndCases));

// A source that shows boxes but still compiles. The box texts are compared after the support code
// converts them from Shift-JIS to UTF-8. The reload round trip runs even when the dump is not
// checked.
struct BoxCase {
  std::string source;
  std::vector<std::string> boxes;  // UTF-8
  std::string dump;                // checked when not empty
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.source; }

class CompilerBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(CompilerBoxes, ShowBoxesAndStillCompile) {
  const CompileRun run = CompileWithBoxes(GetParam().source);
  ASSERT_TRUE(run.compiled);
  EXPECT_EQ(run.boxes, GetParam().boxes);
  if (!GetParam().dump.empty()) {
    EXPECT_EQ(DumpCompiled(run.script), GetParam().dump);
  }
  const TempDir folder;
  EXPECT_EQ(LoadAsCompiledFile(run.script, folder), DumpCompiled(run.script));
}

// A repeated label shows one box, and both definitions stay in the code ("@0 #0" and "@4 #0").
// "Strout" is no command, so it stays a bare word and its argument group is dropped: the "x" text
// never becomes an operand and only Wait remains. A jump or call that names a file shows no box
// for its label.
const BoxCase kBoxCases[] = {
    {"A: Wait(1); A: Wait(2);", {"LABEL repetition (同一ラベルが重複しています) \n\nString:[A]"}, 
     "temps 0\n"
     "#0 word A 0\n"
     "#1 command Wait\n"
     "#2 int 1\n"
     "#3 int 2\n"
     "@0 #0\n"
     "@1 Wait(1) #2\n"
     "@4 #0\n"
     "@5 Wait(1) #3\n"},
    {"ScriptJump(NOPE);", {"LABEL not found (対応ラベルが見つかりません) \n\nString:[NOPE]"}, ""},
    {"ScriptJump(\"f.qns\", NOPE); ScriptCall(\"f.qns\", NOPE);", {}, ""},
    // The missing labels come last, in the order of the code, whatever comes before
    // them; a label defined further on is found.
    {"ScriptJump(NOPE); ScriptJump(LATER); if(1) Wait(1); A: Wait(NONE); A: LATER:",
     {"括弧対応エラー", "LABEL repetition (同一ラベルが重複しています) \n\nString:[A]",
      "LABEL not found (対応ラベルが見つかりません) \n\nString:[NOPE]",
      "LABEL not found (対応ラベルが見つかりません) \n\nString:[NONE]"},
     ""},
    {"Flag[1]=2^3;", {"LABEL not found (対応ラベルが見つかりません) \n\nString:[^]"}, ""},
    {"if(1) Wait(1);", {"括弧対応エラー"}, ""},
    {"If(1) Wait(1);", {}, ""},
    {"Strout(\"x\"); Wait(1);",
     {"Command not found (引数エリアに対する命令が見つかりません) \n\nBeforeString:[Strout]\nAfter String:[(\"x\"); Wait(1);]"},
     
     "temps 0\n"
     "#0 word Strout 0\n"
     "#1 command Wait\n"
     "#2 int 1\n"
     "@0 #0\n"
     "@1 Wait(1) #2\n"},
    {"KeyWait() KeyWait StrOut(\"x\") KeyWait()",
     {"Command Parameter not found (命令に対する引数エリアが見つかりません) \n\nString:[KeyWait]"}, 
     "temps 0\n"
     "#0 command KeyWait\n"
     "#1 word KeyWait 2\n"
     "#2 command StrOut\n"
     "#3 text \"x\"\n"
     "@0 KeyWait(0)\n"
     "@2 #1\n"
     "@3 StrOut(1) #3\n"
     "@6 KeyWait(0)\n"},
    {"Return;", {"Command Parameter not found (命令に対する引数エリアが見つかりません) \n\nString:[Return]"}, 
     "temps 0\n"
     "#0 command Return\n"
     "#1 word Return 0\n"
     "@0 #1\n"},
    // "&" is no expression operator: the assignment ends before the name after it, and
    // the evaluator ignores it.
    {"GlobalFlag[0]=6&Flag[2];", {"LABEL not found (対応ラベルが見つかりません) \n\nString:[&]"},
     "temps 1\n"
     "#0 indexed-int GlobalFlag[0]\n"
     "#1 int 0\n"
     "#2 int 6\n"
     "#3 word & -1\n"
     "#4 temp 0\n"
     "#5 command =\n"
     "#6 indexed-int Flag[2]\n"
     "#7 int 2\n"
     "#8 word Flag 5\n"
     "@0 #0\n"
     "@1 =(2) #2 #3\n"
     "@5 #8\n"},
};

INSTANTIATE_TEST_SUITE_P(, CompilerBoxes, testing::ValuesIn(kBoxCases));

// "|" and "!" end an assignment as "&" does; a "(" group after the variable left pending
// is skipped with a box, as after any name that is no command.
TEST(CompilerAssignments, VariantsOfTheAmpersandCase) {
  // The shared prefix of a label box. Each variant appends its bracketed word to it.
  const std::string label = "LABEL not found (対応ラベルが見つかりません) \n\nString:";
  const struct {
    std::string source;
    std::vector<std::string> boxes;
    std::string word;  // in place of "word &"
  } variants[] = {
      {"GlobalFlag[0]=6|Flag[2];", {label + "[|]"}, "word |"},
      {"GlobalFlag[0]=6!Flag[2];", {label + "[!]"}, "word !"},
      {"GlobalFlag[0]=6&Flag[2](3);",
       {"Command not found (引数エリアに対する命令が見つかりません) \n\nBeforeString:[Flag]\nAfter String:[(3);]",
        label + "[&]"},
       "word &"},
  };
  // The "&" compile is the template. Each variant must differ from it in the one word operand
  // only, whatever boxes it shows.
  const std::string ampersand = DumpCompiled(CompileWithBoxes("GlobalFlag[0]=6&Flag[2];").script);
  for (const auto& variant : variants) {
    const CompileRun run = CompileWithBoxes(variant.source);
    std::string expected = ampersand;
    // The six characters of "word &" are replaced by the variant's word, for example "word |", and
    // every other operand and code line must match. In the third variant the command box comes
    // before the label box, since missing labels come last.
    expected.replace(expected.find("word &"), 6, variant.word);
    EXPECT_EQ(DumpCompiled(run.script), expected) << variant.source;
    EXPECT_EQ(run.boxes, variant.boxes) << variant.source;
  }
}

// Concatenates text count times. A count of zero or less gives an empty string.
std::string Repeated(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Past 256 levels a group compiles as the constant 0, with one box for the script.
TEST(CompilerBoxLimits, DeepGroupsCompileAsZero) {
  // 301 levels of parentheses for each Wait, counting the outer pair, which is deeper than the
  // limit in the test's name.
  const std::string deep = "(" + Repeated("(", 300) + "1" + Repeated(")", 300) + ")";
  const CompileRun run = CompileWithBoxes("Wait" + deep + "; Wait" + deep + ";");
  ASSERT_TRUE(run.compiled);
  // 301 − 44 = 257, so the box shows the text inside the 257th group, the first one past 256: 44
  // further levels around the 1.
  const std::string inner = Repeated("(", 44) + "1" + Repeated(")", 44);
  // Both Waits go past the limit, yet the expected list holds a single box.
  EXPECT_EQ(run.boxes, std::vector<std::string>{"Nesting Depth Error (括弧の入れ子が深すぎます) \n\nString:[" + inner + "]"});
  // Each Wait(…) takes two slots plus one argument. Two of them make 6 code entries, so each deep
  // group became a single operand.
  EXPECT_EQ(run.script.code.size(), 6u);
}

// Texts copied into boxes end on a character boundary.
TEST(CompilerBoxLimits, CopiedTextsEndOnACharacter) {
  // Of 100 two-byte characters after "x(", the After String keeps "(" and 63 whole characters, 127
  // bytes, and stops before splitting the 64th.
  const CompileRun call = CompileWithBoxes(Sjis("x(" + Repeated("あ", 100) + ")"));
  ASSERT_EQ(call.boxes.size(), 1u);
  EXPECT_TRUE(call.boxes[0].ends_with("After String:[(" + Repeated("あ", 63) + "]")) << call.boxes[0];
  // An unclosed quote is followed by 300 two-byte characters. The String part keeps "a\"" and 254
  // whole characters, 510 bytes. Cancel is the answer given to any Retry/Cancel box.
  const CompileRun quote = CompileWithBoxes(Sjis("a\"" + Repeated("あ", 300)), platform::IDCANCEL);
  ASSERT_EQ(quote.boxes.size(), 1u);
  EXPECT_TRUE(quote.boxes[0].ends_with("String:[a\"" + Repeated("あ", 254) + "]")) << quote.boxes[0];
}

}  // namespace
}  // namespace quon_test
