#include "script/skipping.h"

#include <gtest/gtest.h>

#include "platform/ui/held_keys.h"
#include "script_run_support.h"
#include "shell/global_objects.h"

namespace quon_test {
namespace {

struct SkipCase {
  uint32_t skipMode;
  uint8_t skip, alreadySkip, readMark;
  bool decide, left, held;
  bool expected;
};

class Skipping : public testing::TestWithParam<SkipCase> {
 protected:
  Skipping() { ResetRunFlags(); }
  ~Skipping() override {
    platform::SetKeyHeld(kSkipKey, false);
    theSystemData.KeyInSkip.SetFromValues(nullptr, 0);
    ResetRunFlags();
  }

  static constexpr int kSkipKey = 0x11;
  ScriptEngine engine_;
};

TEST_P(Skipping, AsksTheFrameTheModesAndTheInput) {
  const SkipCase& c = GetParam();
  ScriptFrame* frame = ScriptFramePush(engine_);
  frame->skipMode = c.skipMode;
  theSystemData.SkipMode = c.skip;
  theSystemData.AlreadySkipMode = c.alreadySkip;
  engine_.readMark = c.readMark;
  if (c.decide) ++theMainWindow.decide.presses;
  if (c.left) ++theMainWindow.leftButton.presses;
  theSystemData.KeyInSkip.SetOne(kSkipKey);
  platform::SetKeyHeld(kSkipKey, c.held);
  EXPECT_EQ(IsSkipping(engine_), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Skipping,
    testing::Values(SkipCase{0, 1, 1, 1, true, true, true, false}, SkipCase{1, 0, 0, 0, false, false, false, false},
                    SkipCase{1, 1, 0, 0, false, false, false, true}, SkipCase{2, 0, 1, 1, false, false, false, true},
                    SkipCase{1, 0, 1, 0, false, false, false, false}, SkipCase{1, 0, 0, 0, true, false, false, true},
                    SkipCase{1, 0, 0, 0, false, true, false, true}, SkipCase{1, 0, 0, 0, false, false, true, true}));

TEST(SkippingWithoutFrame, IsFalse) {
  ScriptEngine engine;
  EXPECT_FALSE(IsSkipping(engine));
}

}  // namespace
}  // namespace quon_test
