#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "script_run_support.h"
#include "shell/system_data.h"

namespace quon_test {
namespace {

struct RunCase {
  const char* source;
  int flag1;
  int flag2;
  int globalFlag0;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.source; }

class CompiledRun : public ScriptRunTest, public testing::WithParamInterface<RunCase> {
 protected:
  ~CompiledRun() override { theSystemData.GlobalFlag[0] = 0; }
};

// Where an assignment ends decides what the script computes.
TEST_P(CompiledRun, AssignmentsEndWhereTheirRightHandSideEnds) {
  ASSERT_TRUE(Run(GetParam().source));
  EXPECT_EQ(engine_->Flag[1], GetParam().flag1);
  EXPECT_EQ(engine_->Flag[2], GetParam().flag2);
  EXPECT_EQ(theSystemData.GlobalFlag[0], GetParam().globalFlag0);
}

INSTANTIATE_TEST_SUITE_P(
    , CompiledRun,
    testing::Values(
        // "&" is no operator: 6 alone is assigned, and Flag[2] stands as a word of its own.
        RunCase{"Flag[2]=3; GlobalFlag[0]=6&Flag[2];", 0, 3, 6},
        RunCase{"Flag[1]=2 Flag[2]=3;", 2, 3, 0},
        // A name after a group starts the next statement.
        RunCase{"Flag[2]=5; Flag[1]=(4)Flag[2]=6;", 4, 6, 0},
        RunCase{"Flag[1]=Random(0)Flag[2]=Random(7,7)", 0, 7, 0},
        // An operator after a group or a call carries the expression on.
        RunCase{"Flag[1]=(4)\n*Random(3,3)\nFlag[2]=(1+1)\n-Random(1,1)", 12, 1, 0}));

// One statement a line and no ";", as a new author writes a start script: every line
// runs.
TEST_F(ScriptRunTest, EveryLineOfAScriptWithoutSeparatorsRuns) {
  const int32_t textSpeed = theSystemData.TextSpeed.exchange(30);
  Run(
      "GlobalFlag[1] = TextSpeedGet()\n"
      "GlobalFlag[2] = 3\n"
      "GlobalFlag[3] = 10 - (3 - 2)\n"
      "GlobalFlag[4] = 4\n"
      "SystemDataWrite()\n"
      "ScriptExit(1)\n");
  const int32_t stored[] = {theSystemData.GlobalFlag[1], theSystemData.GlobalFlag[2], theSystemData.GlobalFlag[3],
                            theSystemData.GlobalFlag[4]};
  const bool quit = theSystemData.QuitRequested == 1;
  for (int i = 1; i <= 4; ++i) theSystemData.GlobalFlag[i] = 0;
  theSystemData.TextSpeed = textSpeed;
  EXPECT_EQ(stored[0], 30);
  EXPECT_EQ(stored[1], 3);
  EXPECT_EQ(stored[2], 9);
  EXPECT_EQ(stored[3], 4);
  EXPECT_TRUE(quit) << "ScriptExit ran";
}

}  // namespace
}  // namespace quon_test
