#include <gtest/gtest.h>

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
        // After ")" the comparison Flag[2]=6 belongs to Flag[1]'s right-hand side.
        RunCase{"Flag[2]=5; Flag[1]=(4)Flag[2]=6;", 0, 5, 0}));

}  // namespace
}  // namespace quon_test
