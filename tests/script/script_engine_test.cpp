/*
 * Checks the engine's frame stack and its plain data. Push links each new frame on top and copies
 * some fields from the frame below. Pop unlinks a frame from any position, and the engine
 * publishes the top frame's skip mode and system-script flag in atomics for the UI thread. Stack()
 * walks from frameBottom through callee links, checking each caller link and frameTop along the
 * way. Further tests cover ScriptFrame::Clear, the difference between null and empty ScriptText,
 * engine defaults, re-initialisation and teardown.
 */
#include "script/script_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

namespace {

class ScriptFrameStack : public ::testing::Test {
 protected:
  // Pushes count frames and returns them bottom first.
  std::vector<ScriptFrame*> Push(int count) {
    std::vector<ScriptFrame*> frames;
    // Each push goes on top, so the vector runs from bottom to top.
    for (int i = 0; i < count; ++i) frames.push_back(ScriptFramePush(*engine));
    return frames;
  }

  // The stack from the bottom, checked against the links both ways.
  std::vector<ScriptFrame*> Stack() {
    std::vector<ScriptFrame*> frames;
    ScriptFrame* below = nullptr;
    for (ScriptFrame* frame = engine->frameBottom; frame != nullptr; frame = frame->callee) {
      // Each frame's caller must be the frame visited just before it, with null for the bottom.
      EXPECT_EQ(frame->caller, below);
      frames.push_back(frame);
      below = frame;
    }
    // frameTop must be the last frame reached, or null when the stack is empty.
    EXPECT_EQ(engine->frameTop, below);
    return frames;
  }

  std::unique_ptr<ScriptEngine> engine = std::make_unique<ScriptEngine>();
};

TEST_F(ScriptFrameStack, PushOntoEmptyMakesBottomAndTop) {
  ScriptFrame* frame = ScriptFramePush(*engine);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Stack(), std::vector<ScriptFrame*>{frame});
  EXPECT_EQ(frame->skipMode, 0u);
  EXPECT_EQ(frame->subMenuEnabled, 0);
  EXPECT_EQ(frame->systemScript, 0);
}

TEST_F(ScriptFrameStack, PushInheritsSkipModeAndScriptFlags) {
  ScriptFrame* below = ScriptFramePush(*engine);
  below->skipMode = 2;
  below->systemScript = 1;
  below->subMenuEnabled = 1;
  below->ip = 7;
  ScriptFrame* frame = ScriptFramePush(*engine);
  EXPECT_EQ(frame->skipMode, 2u);
  EXPECT_EQ(frame->systemScript, 1);
  EXPECT_EQ(frame->subMenuEnabled, 1);
  // Skip mode and flags carry over from the frame below, but the instruction position starts at 0.
  EXPECT_EQ(frame->ip, 0);
  EXPECT_EQ(Stack(), (std::vector<ScriptFrame*>{below, frame}));
}

struct PopCase {
  int frames;
  int popped;  // from the bottom
};

// Lets gtest name each parameter in its output instead of dumping raw bytes.
void PrintTo(const PopCase& c, std::ostream* out) { *out << "frame " << c.popped << " of " << c.frames; }

class ScriptFramePopAt : public ScriptFrameStack, public ::testing::WithParamInterface<PopCase> {};

TEST_P(ScriptFramePopAt, UnlinksTheFrameWhereverItIs) {
  std::vector<ScriptFrame*> frames = Push(GetParam().frames);
  ScriptFrame* popped = frames[GetParam().popped];
  EXPECT_TRUE(ScriptFramePop(*engine, popped));
  frames.erase(frames.begin() + GetParam().popped);
  EXPECT_EQ(Stack(), frames);
  // After the pop, the new ends must have no links leading past them.
  if (!frames.empty()) {
    EXPECT_EQ(frames.front()->caller, nullptr);
    EXPECT_EQ(frames.back()->callee, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(ScriptFrame, ScriptFramePopAt,
                         ::testing::Values(PopCase{1, 0}, PopCase{2, 0}, PopCase{2, 1}, PopCase{3, 1}, PopCase{3, 0},
                                           PopCase{3, 2}));

// The UI thread reads the top frame's fields only as published: each push, pop and
// marking leaves them as the frame now on top has them.
TEST_F(ScriptFrameStack, PushPopAndMarkingPublishTheTopFrame) {
  const auto published = [&] {
    return std::pair<uint32_t, uint8_t>(engine->topSkipMode.load(), engine->topSystemScript.load());
  };
  ScriptFrame* below = ScriptFramePush(*engine);
  EXPECT_EQ(published(), std::make_pair(0u, uint8_t{0}));
  below->skipMode = 2;
  ScriptFrame* middle = ScriptFramePush(*engine);
  // The new middle frame inherited skipMode 2 from below, and the push published it.
  EXPECT_EQ(published(), std::make_pair(2u, uint8_t{0}));
  MarkTopSystemScript(*engine);
  EXPECT_EQ(middle->systemScript, 1);
  EXPECT_EQ(published(), std::make_pair(2u, uint8_t{1}));
  ScriptFrame* top = ScriptFramePush(*engine);
  // Writing fields directly publishes nothing until PublishFrameTop is called.
  top->skipMode = 0;
  top->systemScript = 0;
  PublishFrameTop(*engine);
  EXPECT_EQ(published(), std::make_pair(0u, uint8_t{0}));
  ASSERT_TRUE(ScriptFramePop(*engine, middle));
  // Popping a frame below the top leaves the published values as they were.
  EXPECT_EQ(published(), std::make_pair(0u, uint8_t{0})) << "a frame below the top went";
  ASSERT_TRUE(ScriptFramePop(*engine, top));
  // below, with skipMode 2 and systemScript 0, is now the top.
  EXPECT_EQ(published(), std::make_pair(2u, uint8_t{0}));
  ASSERT_TRUE(ScriptFramePop(*engine, below));
  EXPECT_EQ(published(), std::make_pair(0u, uint8_t{0}));
}

TEST_F(ScriptFrameStack, PopOfAFrameNotOnTheStackChangesNothing) {
  ScriptFrame stranger;
  // Pop returns false for a frame not on the stack, whether the stack is empty or not, and for
  // null.
  EXPECT_FALSE(ScriptFramePop(*engine, &stranger));
  const std::vector<ScriptFrame*> frames = Push(2);
  EXPECT_FALSE(ScriptFramePop(*engine, &stranger));
  EXPECT_FALSE(ScriptFramePop(*engine, nullptr));
  EXPECT_EQ(Stack(), frames);
}

TEST(ScriptFrame, ClearEmptiesAllButTheReadMarksAndIsRepeatable) {
  uint8_t marks[3] = {1, 0, 1};
  ScriptFrame frame;
  frame.fileName.Set("start.qns");
  frame.code = std::make_unique<uint32_t[]>(3);
  frame.codeCount = 3;
  frame.operands = std::make_unique<ScriptOperand[]>(2);
  frame.operandCount = 2;
  frame.data = std::make_unique<uint8_t[]>(8);
  frame.dataSize = 8;
  frame.temps = std::make_unique<ScriptValue[]>(2);
  frame.temps[1] = {ScriptValueKind::Text, 0, ScriptText("held")};
  frame.tempCount = 2;
  frame.ip = 2;
  frame.next = 3;
  frame.textPos[15] = 4;
  frame.selectId = 9;
  frame.selectIdFlag = 1;
  // The marks array belongs to the test, and Clear must keep pointing at it rather than freeing
  // it.
  frame.readMarks = marks;
  // The second pass clears a frame that is already cleared.
  for (int pass = 0; pass < 2; ++pass) {
    frame.Clear();
    EXPECT_EQ(frame.fileName.Get(), nullptr);
    EXPECT_EQ(frame.code, nullptr);
    EXPECT_EQ(frame.operands, nullptr);
    EXPECT_EQ(frame.data, nullptr);
    EXPECT_EQ(frame.temps, nullptr);
    EXPECT_EQ(frame.codeCount + frame.operandCount + frame.dataSize + frame.tempCount, 0);
    EXPECT_EQ(frame.ip + frame.next + frame.selectId + frame.selectIdFlag + frame.textPos[15], 0);
    EXPECT_EQ(frame.readMarks, marks);
  }
}

TEST(ScriptEngine, TextKeepsNoTextApartFromAnEmptyText) {
  ScriptText text;
  EXPECT_EQ(text.Get(), nullptr);
  // An empty text is kept as a non-null "", distinct from no text at all.
  text.Set("");
  ASSERT_NE(text.Get(), nullptr);
  EXPECT_STREQ(text.Get(), "");
  text.Set(nullptr);
  EXPECT_EQ(text.Get(), nullptr);
}

TEST(ScriptEngine, StartsWithItsDefaults) {
  auto engine = std::make_unique<ScriptEngine>();
  EXPECT_EQ(engine->frameBottom, nullptr);
  EXPECT_EQ(engine->frameTop, nullptr);
  EXPECT_EQ(engine->selectFunctionMask, 127u);
  EXPECT_EQ(engine->mouseSelectFunctionMask, 0u);
  EXPECT_EQ(engine->keyWaitFunctionMask, 2047u);
  EXPECT_EQ(engine->historyPageSize, 2);
  EXPECT_EQ(engine->selectTransitionType, 2);
  EXPECT_EQ(engine->selectTransitionSteps, -1);
  EXPECT_EQ(engine->selectState.load(), 0);
  ASSERT_NE(engine->runGate, nullptr);
  EXPECT_TRUE(engine->runGate->IsSet());
  // Index 65535 is the last valid Flag and String slot, and it starts at zero or null.
  EXPECT_EQ(engine->Flag[65535], 0);
  EXPECT_EQ(engine->String[65535].Get(), nullptr);
  EXPECT_EQ(engine->tempGlobalString.Get(), nullptr);
}

TEST(ScriptEngine, InitAgainKeepsTheGateInItsState) {
  auto engine = std::make_unique<ScriptEngine>();
  platform::Event* gate = engine->runGate.get();
  // The gate is reset before re-initialising, to show whether ScriptEngineInit sets it again.
  gate->Reset();
  engine->selectTransitionType = 5;
  engine->selectTransitionSteps = 9;
  engine->keyWaitIconOn = 1;
  EXPECT_TRUE(ScriptEngineInit(*engine));
  // Re-initialising resets the selection transition and the key-wait icon but keeps the same gate
  // object in its unset state.
  EXPECT_EQ(engine->runGate.get(), gate);
  EXPECT_FALSE(gate->IsSet());
  EXPECT_EQ(engine->selectTransitionType, 2);
  EXPECT_EQ(engine->selectTransitionSteps, -1);
  EXPECT_EQ(engine->keyWaitIconOn, 0);
}

// LeakSanitizer reports whatever the destructor leaves behind.
TEST(ScriptEngine, TeardownFreesFramesAndTexts) {
  auto engine = std::make_unique<ScriptEngine>();
  for (int i = 0; i < 3; ++i) {
    ScriptFrame* frame = ScriptFramePush(*engine);
    frame->fileName.Set("start.qns");
    frame->code = std::make_unique<uint32_t[]>(4);
    frame->temps = std::make_unique<ScriptValue[]>(1);
    frame->temps[0].text.Set("temporary");
  }
  engine->String[0].Set("first");
  engine->String[65535].Set("last");
  engine->tempGlobalString.Set("");
  engine->generalString.Set("general");
  engine->indexText.Set("index");
  engine->subMenuScript.Set("menu.qns");
  // The destructor runs with three frames and several texts still held.
  engine.reset();
}

}  // namespace
