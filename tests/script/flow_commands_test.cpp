/*
 * Runs each FlowCase script through the script-running fixture and checks how the flow commands
 * move control: if/else chains, skipped Case and MouseCase blocks, unmatched braces, ScriptCall,
 * ScriptJump and Return. Each case may first write a second script as sub.qns for the start script
 * to call or jump into. After the run, the test checks four things: no frame is left on the
 * engine's stack, Flag[1] to Flag[3] equal the case's list in order, and the flow boxes shown are
 * either none or exactly the case's one text. Boxes that name neither ScriptCall nor ScriptJump
 * are ignored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script_run_support.h"

namespace quon_test {
namespace {

// The name is passed through the name generator at the end of the instantiation, so each must be a
// distinct, valid gtest name.
struct FlowCase {
  const char* name;
  const char* start;
  const char* sub;  // "sub.qns"; null for none
  // A flag that no script sets is expected as 0, as in ifFalseRunsElse, where Flag[1] is never
  // assigned.
  std::vector<int> flags;  // Flag[1], Flag[2], Flag[3]
  const char* box;  // a box that must have been shown; null for none of ours
};

// Combines the script-running fixture with gtest's parameter access, so each FlowCase runs against
// a fresh engine and game folder.
class FlowCommands : public ScriptRunTest, public testing::WithParamInterface<FlowCase> {};

// Selects error boxes by command name only. Boxes for any other command stay out of the
// comparison, so only a flow box that is missing or extra fails a case.
bool IsFlowBox(const std::string& text) {
  return text.find("ScriptCall") != std::string::npos || text.find("ScriptJump") != std::string::npos;
}

TEST_P(FlowCommands, RunsTheScriptsToTheirEnd) {
  const FlowCase& c = GetParam();
  // The sub script must exist before Run, because the start script opens it in the middle of the
  // run.
  if (c.sub != nullptr) WriteScript("sub.qns", c.sub);
  ASSERT_TRUE(Run(c.start));
  // A null frameTop means every frame that ScriptCall pushed was popped again, whether by Return,
  // by a jump that ended its caller, or by the end of the file.
  EXPECT_EQ(engine_->frameTop, nullptr);
  // The braced list sits in parentheses because its commas would otherwise split the macro's
  // arguments.
  EXPECT_EQ((std::vector<int>{engine_->Flag[1], engine_->Flag[2], engine_->Flag[3]}), c.flags);
  std::vector<std::string> flowBoxes;
  for (const std::string& text : BoxTexts()) {
    if (IsFlowBox(text)) flowBoxes.push_back(text);
  }
  // An expected box is compared as a one-element list, so two boxes, or the right box shown twice,
  // still fail.
  EXPECT_EQ(flowBoxes, c.box != nullptr ? std::vector<std::string>{c.box} : std::vector<std::string>{});
}

// Worked trace of callOwnLabelAndReturn: ScriptCall(SUB) runs Flag[2]=4, and Return() resumes
// after the call. There Flag[3]=4+1=5, and ScriptJump(END) passes over the SUB block, so Flag[2]=9
// never runs. That gives {0, 4, 5}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowCommands,
    testing::Values(
        FlowCase{"ifTrue", "Flag[1]=1; if(Flag[1]=1){Flag[2]=10;}else{Flag[2]=20;} Flag[3]=1;", nullptr, {1, 10, 1},
                 nullptr},
        FlowCase{"ifFalseRunsElse", "if(Flag[1]=1){Flag[2]=10;}else{Flag[2]=20;} Flag[3]=1;", nullptr, {0, 20, 1},
                 nullptr},
        FlowCase{"elseIf", "if(0){Flag[1]=1;}else if(1){Flag[2]=2;} Flag[3]=3;", nullptr, {0, 2, 3}, nullptr},
        FlowCase{"textConditionIsZero", "If(\"1\"){Flag[1]=1;} Flag[3]=3;", nullptr, {0, 0, 3}, nullptr},
        FlowCase{"caseBlockSkipped", "Case(1){Flag[1]=1;} MouseCase(){Flag[2]=1;} Flag[3]=3;", nullptr, {0, 0, 3},
                 nullptr},
        // A "{" without its "}": the frame ends instead of jumping to -1 or looping.
        FlowCase{"unmatchedBraceEndsFrame", "Flag[1]=1; } If(0) { Flag[2]=1;", nullptr, {1, 0, 0}, nullptr},
        FlowCase{"elseBeforeUnmatchedBrace", "if(1){Flag[1]=1;} } else { Flag[2]=1;", nullptr, {1, 0, 0}, nullptr},
        FlowCase{"callOwnLabelAndReturn",
                 "ScriptCall(SUB); Flag[3]=Flag[2]+1; ScriptJump(END); SUB: Flag[2]=4; Return(); Flag[2]=9; END:",
                 nullptr, {0, 4, 5}, nullptr},
        FlowCase{"callFirstOfTwoLabels", "ScriptCall(\"sub.qns\", L); Flag[3]=Flag[2];",
                 "L: Flag[2]=1; Return(); L: Flag[2]=2;", {0, 1, 1}, nullptr},
        FlowCase{"callFileFromStart", "ScriptCall(\"sub.qns\"); Flag[3]=Flag[2]+1;", "Flag[2]=1;", {0, 1, 2},
                 nullptr},
        FlowCase{"callMissingLabel", "ScriptCall(NOPE); Flag[3]=1;", nullptr, {0, 0, 1},
                 "ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[start.qns]\n\nCallLabel[NOPE]"},
        FlowCase{"callMissingLabelOfFile", "ScriptCall(\"sub.qns\", NOPE); Flag[3]=1;", "Flag[2]=1;", {0, 0, 1},
                 "ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[start.qns]\n\nCallFile[sub.qns]\n"
                 "CallLabel[NOPE]"},
        FlowCase{"callNumberIsParameterError", "ScriptCall(5); Flag[3]=1;", nullptr, {0, 0, 1},
                 "ScriptJump Parameter Error\n\nCommand[ScriptJump]\nScripte[start.qns]\n\n"
                 "Parameter is NotLabelType and NotStringType"},
        FlowCase{"callTwoWithNumberIsParameterError", "ScriptCall(5, L); Flag[3]=1; L:", nullptr, {0, 0, 1},
                 "ScriptJump Parameter Error\n\nCommand[ScriptJump]\nScripte[start.qns]\n\n"
                 "Parameter is NotLabelType and NotStringType"},
        FlowCase{"jumpFileEndsCaller", "ScriptJump(\"sub.qns\"); Flag[3]=1;", "Flag[2]=1;", {0, 1, 0}, nullptr},
        FlowCase{"jumpFileLabelEndsCaller", "ScriptJump(\"sub.qns\", L); Flag[3]=1;", "Flag[1]=1; L: Flag[2]=1;",
                 {0, 1, 0}, nullptr},
        FlowCase{"jumpMissingLabelOfFileGoesOn", "ScriptJump(\"sub.qns\", NOPE); Flag[3]=1;", "Flag[2]=1;",
                 {0, 0, 1},
                 "ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[start.qns]\n\nJumpFile[sub.qns]\n"
                 "JumpLabel[NOPE]"},
        FlowCase{"jumpMissingLabel", "ScriptJump(NOPE); Flag[3]=1;", nullptr, {0, 0, 1},
                 "ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[start.qns]\n\nJumpLabel[NOPE]"},
        // Return ends its frame; its value goes to the ending frame's target.
        FlowCase{"returnValueIntoItsTarget", "Flag[1]=5; ScriptCall(\"sub.qns\"); Flag[3]=Flag[1];",
                 "Flag[1]=Return(8); Flag[2]=1;", {8, 0, 8}, nullptr}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quon_test
