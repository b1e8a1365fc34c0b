/*
 * Exercises MessageBox and the sources of its answers: a test responder, a list of answers in an
 * environment variable, and a display hook that stands in for SDL's. When that display fails, a
 * box drawn over the game window is used. Every box is logged to stderr in UTF-8. An answer from
 * any source that the box's buttons lack is logged and replaced by the close answer that
 * MessageBoxButtonsFor gives. The list is used up box by box, so UseAnswers resets it along with
 * the variable. The on-screen fixtures have a worker or async thread ask a box while this thread
 * serves the window, and they clear every piece of box state in TearDown.
 */
#include "platform/ui/message_box.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialog_box.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/virtual_keys.h"
#include "support/held_box.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kConfirmCaption = "\x8A\x6D\x94\x46";  // 確認
constexpr const char* kQuitText =                             // 終了します。よろしいですか？
    "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81\x42\x82\xE6\x82\xEB"
    "\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81\x48";

class MessageBoxFixture : public ::testing::Test {
 protected:
  // Whatever the shell says, no real box may come up.
  void SetUp() override {
    // Under the offscreen driver a box that reaches SDL is not shown and gets its close answer.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    UseAnswers(nullptr);
  }
  void TearDown() override { UseAnswers(nullptr); }

  static void UseAnswers(const char* list) {
    if (list) {
      setenv("QUONGAME_BOX_ANSWERS", list, 1);
    } else {
      unsetenv("QUONGAME_BOX_ANSWERS");
    }
    // Clears the state built from the variable's old value, so the next box reads the new one.
    ResetMessageBoxAnswersForTest();
  }

  static std::string LogOf(const char* text, const char* caption, uint32_t flags) {
    ::testing::internal::CaptureStderr();
    MessageBox(nullptr, text, caption, flags);
    return ::testing::internal::GetCapturedStderr();
  }
};

using MessageBoxButtonsTest = MessageBoxFixture;
using MessageBoxAnswersTest = MessageBoxFixture;
using MessageBoxTextTest = MessageBoxFixture;
using MessageBoxThreadsTest = MessageBoxFixture;

struct ButtonsCase {
  uint32_t flags;
  std::vector<int> answers;
  int defaultAnswer;
  int closeAnswer;
};

// Each row gives the flags, the buttons in order, the default (the MB_DEFBUTTON index, or the
// first button when that index is past the last) and the close answer. The close answer is Cancel
// where offered, else No for Yes/No, Ignore for Abort/Retry/Ignore, and OK for OK alone. Icon bits
// and MB_TOPMOST change none of these.
const ButtonsCase kButtonsCases[] = {
    {MB_OK, {IDOK}, IDOK, IDOK},
    {MB_ICONEXCLAMATION, {IDOK}, IDOK, IDOK},
    {MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TOPMOST, {IDOK, IDCANCEL}, IDOK, IDCANCEL},
    {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL},
    {MB_ABORTRETRYIGNORE | MB_ICONHAND, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDIGNORE},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, {IDABORT, IDRETRY, IDIGNORE}, IDRETRY, IDIGNORE},
    {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
    {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, IDNO},
    {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES, IDNO},  // past the last: the first
    {0x70035, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL},
    {MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, IDCANCEL, IDCANCEL},
    {0x6, {IDOK}, IDOK, IDOK},  // a set we do not have
};

TEST_F(MessageBoxButtonsTest, FlagsGiveButtonsDefaultAndCloseAnswer) {
  for (const ButtonsCase& c : kButtonsCases) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
    const MessageBoxButtons buttons = MessageBoxButtonsFor(c.flags);
    EXPECT_EQ(buttons.answers, c.answers);
    EXPECT_EQ(buttons.defaultAnswer, c.defaultAnswer);
    EXPECT_EQ(buttons.closeAnswer, c.closeAnswer);
  }
}

TEST_F(MessageBoxButtonsTest, UnshownBoxGivesCloseAnswer) {
  for (const ButtonsCase& c : kButtonsCases) {
    SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags);
    // No box is shown, so each gives its close answer rather than its default: OK/Cancel with OK
    // as default gives Cancel.
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.flags), c.closeAnswer);
  }
}

TEST_F(MessageBoxButtonsTest, ResponderAnswerStandsOnlyWhenOffered) {
  for (const ButtonsCase& c : kButtonsCases) {
    // 0 and 42 are no box's answer, so with them every box falls back to its close answer.
    for (int given : {0, IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, 42}) {
      SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << c.flags << " answer "
                                        << std::dec << given);
      ScopedMessageBoxResponder responder([given](const MessageBoxRequest&) { return given; });
      const bool offered = std::find(c.answers.begin(), c.answers.end(), given) != c.answers.end();
      EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.flags), offered ? given : c.closeAnswer);
    }
  }
}

TEST_F(MessageBoxAnswersTest, ResponderAndRecorderSeeTheBoxAsAsked) {
  // Any non-null handle: it is passed through to the request and never used as a window.
  const auto owner = reinterpret_cast<HWND>(uintptr_t{0x1000});
  const std::string longText(2000, 'x');
  std::vector<MessageBoxRequest> seen;
  ScopedMessageBoxResponder responder([&seen](const MessageBoxRequest& request) {
    seen.push_back(request);
    return IDRETRY;
  });
  MessageBoxRecorder recorder;

  EXPECT_EQ(MessageBox(owner, longText.c_str(), kConfirmCaption, 0x70035), IDRETRY);
  // A null text and caption reach the responder as empty text and the caption Error; the
  // responder's Retry is not an OK box's button, so OK stands.
  EXPECT_EQ(MessageBox(nullptr, nullptr, nullptr, MB_OK), IDOK);  // IDRETRY is not offered

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].owner, owner);
  EXPECT_EQ(seen[0].caption, kConfirmCaption);
  // The request holds all 2000 characters; only the log cuts text, at 1024 bytes.
  EXPECT_EQ(seen[0].text, longText);
  EXPECT_EQ(seen[0].flags, 0x70035u);
  EXPECT_EQ(seen[1].caption, "Error");
  EXPECT_EQ(seen[1].text, "");

  const std::vector<RecordedMessageBox> boxes = recorder.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].request.owner, owner);
  EXPECT_EQ(boxes[0].request.caption, kConfirmCaption);
  EXPECT_EQ(boxes[0].request.text, longText);
  EXPECT_EQ(boxes[0].request.flags, 0x70035u);
  // The recorder keeps the answer that was actually given, after any replacement.
  EXPECT_EQ(boxes[0].answer, IDRETRY);
  EXPECT_EQ(boxes[1].answer, IDOK);
}

TEST_F(MessageBoxAnswersTest, EnvironmentAnswersAreUsedInOrderThenTheCloseAnswer) {
  // Entries are trimmed of blanks and matched regardless of case.
  UseAnswers("retry, CANCEL,yes,maybe,ok");
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
  // The fourth entry, maybe, is no button of Yes/No, so it is used up and the box gets its close
  // answer, No.
  const std::string log = LogOf("t", "c", MB_YESNO);
  EXPECT_THAT(log, HasSubstr("\"maybe\" from QUONGAME_BOX_ANSWERS is not one of its buttons"));
  EXPECT_THAT(log, HasSubstr("]: no ("));
  // The fifth entry gives OK; the list is then empty, so Retry/Cancel falls back to Cancel.
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDOK);
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), IDCANCEL);
}

TEST_F(MessageBoxAnswersTest, AnswerTheBoxLacksIsReportedAndReplaced) {
  UseAnswers("yes");
  std::string log = LogOf("t", "c", MB_RETRYCANCEL);
  EXPECT_THAT(log, HasSubstr("answer \"yes\" from QUONGAME_BOX_ANSWERS is not one of its buttons "
                             "(retry cancel); answering cancel\n"));

  // A responder's answer passes the same check as the variable's, and the log names which source
  // gave it.
  ScopedMessageBoxResponder responder([](const MessageBoxRequest&) { return IDYES; });
  MessageBoxRecorder recorder;
  log = LogOf("t", "c", MB_ABORTRETRYIGNORE);
  EXPECT_THAT(log, HasSubstr("answer \"yes\" from the test responder is not one of its buttons "
                             "(abort retry ignore); answering ignore\n"));
  ASSERT_EQ(recorder.Boxes().size(), 1u);
  // The recorder holds the replacement, Ignore, not the responder's Yes.
  EXPECT_EQ(recorder.Boxes()[0].answer, IDIGNORE);
}

TEST_F(MessageBoxAnswersTest, ResponderComesBeforeTheEnvironmentList) {
  UseAnswers("ok");
  {
    ScopedMessageBoxResponder outer([](const MessageBoxRequest&) { return IDCANCEL; });
    {
      // The innermost responder answers while it lives; once it goes, the outer one answers again.
      ScopedMessageBoxResponder inner([](const MessageBoxRequest&) { return IDYES; });
      EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNO), IDYES);
    }
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
  }
  // With both responders gone the variable's ok is used, since the boxes the responders answered
  // did not use it up.
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDOK);
}

TEST_F(MessageBoxAnswersTest, EveryBoxIsLoggedInUtf8) {
  // The Shift-JIS caption and text are logged as UTF-8; the header gives the buttons, the answer
  // and where it came from, and the text follows on indented lines.
  EXPECT_EQ(LogOf(kQuitText, kConfirmCaption, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TOPMOST),
            "message box \"確認\" [ok cancel]: cancel (not shown: SDL_VIDEODRIVER is offscreen)\n"
            "  終了します。よろしいですか？\n");
  UseAnswers("retry");
  // Each line of the text gets its own indent of two blanks.
  EXPECT_EQ(LogOf("filename:a\nerrorcode:2", "ReadFile Access Error", MB_RETRYCANCEL),
            "message box \"ReadFile Access Error\" [retry cancel]: retry "
            "(from QUONGAME_BOX_ANSWERS)\n"
            "  filename:a\n"
            "  errorcode:2\n");
}

TEST_F(MessageBoxTextTest, LongTextsAreCutOnCharacterBoundaries) {
  const std::string a = "\x82\xA0";  // あ
  // The cut keeps at most 1024 Shift-JIS bytes and never half a character. 1022 A and the two-byte
  // あ make exactly 1024, so あ stays and B goes. 1023 A leave one byte, too few for あ, so it goes
  // whole. 1024 A leave no room for B.
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {std::string(1022, 'A') + a + "B", std::string(1022, 'A') + "あ"},
      {std::string(1023, 'A') + a, std::string(1023, 'A')},
      {std::string(1024, 'A') + "B", std::string(1024, 'A')},
  };
  for (const Case& c : cases) {
    // The string is given as both text and caption, so both cuts are checked.
    const std::string log = LogOf(c.given.c_str(), c.given.c_str(), MB_OK);
    EXPECT_THAT(log, HasSubstr("message box \"" + c.shown + "\" ["));
    EXPECT_THAT(log, HasSubstr("\n  " + c.shown + "\n"));
  }
}

TEST_F(MessageBoxTextTest, InvalidShiftJisShowsReplacementCharacters) {
  // A lead byte at the end of the text and 0xFF in the caption each become the replacement
  // character, EF BF BD in UTF-8.
  const std::string log = LogOf("abc\x81", "x\xFFy", MB_OK);
  EXPECT_THAT(log, HasSubstr("message box \"x\xEF\xBF\xBDy\" ["));
  EXPECT_THAT(log, HasSubstr("\n  abc\xEF\xBF\xBD\n"));
}

TEST_F(MessageBoxThreadsTest, WorkerBoxReturnsWhileAnotherThreadIsInABox) {
  std::promise<int> workerAnswer;
  std::future<int> answered = workerAnswer.get_future();
  std::thread worker;
  bool workerReturned = false;
  ScopedMessageBoxResponder responder([&](const MessageBoxRequest& request) {
    // The worker's box, captioned worker, is answered Retry, while the main box's responder call
    // is still running.
    if (request.caption != "main") return IDRETRY;
    worker = std::thread(
        [&] { workerAnswer.set_value(MessageBox(nullptr, "t", "worker", MB_RETRYCANCEL)); });
    // Ready at once unless the worker is blocked; the bound only turns a hang into a failure.
    workerReturned = answered.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    return IDOK;
  });

  EXPECT_EQ(MessageBox(nullptr, "t", "main", MB_OK), IDOK);
  // Joined only after the main box has returned, since the worker was started from within it.
  worker.join();
  EXPECT_TRUE(workerReturned);
  EXPECT_EQ(answered.get(), IDRETRY);
}

TEST_F(MessageBoxThreadsTest, TwoThreadsUseEachEnvironmentAnswerOnce) {
  // 60 OK entries and 40 Cancel entries are shared by two threads of 50 boxes each; the totals
  // match only if no entry is used twice or skipped.
  constexpr int kOks = 60, kCancels = 40, kPerThread = (kOks + kCancels) / 2;
  std::string list;
  for (int i = 0; i < kOks + kCancels; ++i) list += i < kOks ? "ok," : "cancel,";
  list.pop_back();
  UseAnswers(list.c_str());

  std::atomic<int> oks = 0, cancels = 0;
  auto ask = [&] {
    for (int i = 0; i < kPerThread; ++i) {
      (MessageBox(nullptr, "t", "c", MB_OKCANCEL) == IDOK ? oks : cancels)++;
    }
  };
  std::thread first(ask), second(ask);
  first.join();
  second.join();

  EXPECT_EQ(oks, kOks);
  EXPECT_EQ(cancels, kCancels);
  // The 101st box finds the list empty and gets Cancel, its close answer.
  EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OKCANCEL), IDCANCEL);
}

// Boxes that reach the screen, through a display that stands for SDL's: boxes captioned
// "held" stay up, as the player leaves them, until something closes them; the others are
// answered at once with their default button.
class MessageBoxOnScreenTest : public MessageBoxFixture {
 protected:
  void SetUp() override {
    MessageBoxFixture::SetUp();
    // Called on whichever thread asks, so shown_ is guarded by the mutex.
    SetMessageBoxDisplayForTest([this](const ShownMessageBox& box, int* answer) {
      {
        std::lock_guard lock(mutex_);
        shown_.push_back({box.caption, box.parent});
      }
      // Held boxes stay up in held until something closes them; every other box is answered with
      // its default, and 0 reports the box as shown.
      if (box.caption == "held") return held.Hold(answer);
      *answer = box.buttons.defaultAnswer;
      return 0;
    });
  }
  void TearDown() override {
    // Joined before the display is cleared, so a worker still inside a box does not outlive it.
    if (worker_.joinable()) worker_.join();
    SetMessageBoxDisplayForTest({});
    ResetMessageBoxesForTest();
    MessageBoxFixture::TearDown();
  }

  // A worker asks a box that stays up, and once that one has gone, another. True once
  // the first is up.
  bool WorkerAsksHeldThenLater(uint32_t heldFlags, uint32_t laterFlags) {
    // The worker writes its answers to atomics, since the test reads them on its own thread.
    worker_ = std::thread([=, this] {
      heldAnswer = MessageBox(nullptr, "t", "held", heldFlags);
      laterAnswer = MessageBox(nullptr, "t", "later", laterFlags);
    });
    return held.AwaitUp(1);
  }
  void AwaitWorker() { worker_.join(); }

  struct Shown {
    std::string caption;
    SDL_Window* parent;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> ShownSoFar() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

  quon_test::HeldBoxes held;
  std::atomic<int> heldAnswer{0};
  std::atomic<int> laterAnswer{0};

 private:
  std::thread worker_;
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

TEST_F(MessageBoxOnScreenTest, EveryThreadsBoxIsShownOverTheParent) {
  RecordingWindow game;
  RecordingWindow other;
  SDL_Window* const gameSdl = SdlWindowOf(game.handle());
  SDL_Window* const otherSdl = SdlWindowOf(other.handle());
  ASSERT_NE(gameSdl, nullptr);

  // Before any parent is set, a box has none.
  MessageBox(nullptr, "t", "before", MB_OK);
  SetMessageBoxParent(game.handle());
  MessageBox(nullptr, "t", "ui", MB_OK);
  // A worker's box gets the parent that the UI thread set.
  std::thread([] { MessageBox(nullptr, "t", "worker", MB_OK); }).join();
  // Another thread cannot use a window of the UI thread's.
  std::thread([&] { MessageBox(other.handle(), "t", "worker owned", MB_OK); }).join();
  // On the UI thread, an owner's window is used as given.
  MessageBox(other.handle(), "t", "ui owned", MB_OK);

  EXPECT_THAT(ShownSoFar(), ElementsAre(Shown{"before", nullptr}, Shown{"ui", gameSdl}, Shown{"worker", gameSdl},
                                        Shown{"worker owned", gameSdl}, Shown{"ui owned", otherSdl}));
}

// The window manager takes a window that stops taking events for a hung program.
TEST_F(MessageBoxOnScreenTest, TheUiThreadsOwnBoxLetsItsEventsFlowAndDropsTheirInput) {
  RecordingWindow game;
  SetMessageBoxParent(game.handle());
  // An event type of its own, to check that posted events outlive the box.
  const uint32_t posted = SDL_RegisterEvents(1);
  std::thread::id shownOn;
  // Replaces the fixture's display for this test: while the box is up it pushes input, a posted
  // event and two window changes, then answers with the default.
  SetMessageBoxDisplayForTest([&](const ShownMessageBox& box, int* answer) {
    shownOn = std::this_thread::get_id();
    for (const uint32_t type : {uint32_t{SDL_MOUSEBUTTONDOWN}, uint32_t{SDL_KEYDOWN}, posted}) {
      SDL_Event event{};
      event.type = type;
      SDL_PushEvent(&event);
    }
    for (const uint8_t change : {SDL_WINDOWEVENT_CLOSE, SDL_WINDOWEVENT_EXPOSED}) {
      SDL_Event event{};
      event.type = SDL_WINDOWEVENT;
      event.window.event = change;
      SDL_PushEvent(&event);
    }
    *answer = box.buttons.defaultAnswer;
    return 0;
  });

  EXPECT_EQ(MessageBox(nullptr, "t", "ui", MB_OKCANCEL), IDOK);
  // The UI thread's own box is shown on another thread, so this thread keeps taking events
  // meanwhile.
  EXPECT_NE(shownOn, std::this_thread::get_id());
  // The keyboard and mouse events pushed while the box was up are gone, so none of them reaches
  // the game.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL), 0);
  // The posted event stays queued for the game.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, posted, posted), 1);
  std::vector<uint8_t> windowChanges;
  for (SDL_Event event; SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1;) {
    windowChanges.push_back(event.window.event);
  }
  EXPECT_THAT(windowChanges, Contains(SDL_WINDOWEVENT_EXPOSED));
  // The close is dropped while the box is up, so it cannot close the window; the exposure passes
  // through.
  EXPECT_THAT(windowChanges, Not(Contains(SDL_WINDOWEVENT_CLOSE)));
  // Flushed so that this event reaches no later test.
  SDL_FlushEvent(posted);
}

TEST_F(MessageBoxOnScreenTest, BoxesOverAWindowAreClosedBeforeItGoes) {
  if (!quon_test::HeldBoxes::CanBeClosed()) GTEST_SKIP() << "no list of child processes per thread";
  auto game = std::make_unique<RecordingWindow>();
  SetMessageBoxParent(game->handle());
  ASSERT_TRUE(WorkerAsksHeldThenLater(MB_RETRYCANCEL, MB_RETRYCANCEL));
  ::testing::internal::CaptureStderr();
  // The window is destroyed while the worker's held box is up over it.
  game.reset();
  AwaitWorker();
  const std::string log = ::testing::internal::GetCapturedStderr();

  EXPECT_FALSE(held.Outlived()) << "the box stayed up after its window went";
  // The box closed this way answers Cancel, its close answer, and the log says why.
  EXPECT_EQ(heldAnswer, IDCANCEL);
  EXPECT_THAT(log, HasSubstr("\"held\" [retry cancel]: cancel (closed as the game ended)"));
  // The worker's next box finds no parent any more; the fixture's display answers it at once with
  // its default, Retry.
  EXPECT_EQ(laterAnswer, IDRETRY);
  const std::vector<Shown> shown = ShownSoFar();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (Shown{"later", nullptr}));
}

TEST_F(MessageBoxOnScreenTest, AtTheEndOtherThreadsBoxesCloseAndLaterOnesAreAnsweredAtOnce) {
  if (!quon_test::HeldBoxes::CanBeClosed()) GTEST_SKIP() << "no list of child processes per thread";
  RecordingWindow game;
  SetMessageBoxParent(game.handle());
  ASSERT_TRUE(WorkerAsksHeldThenLater(MB_OKCANCEL, MB_YESNO));
  // Closes the boxes of other threads: the held OK/Cancel answers Cancel, and the worker's later
  // Yes/No is never shown and gets its close answer, No.
  EndOtherThreadsMessageBoxes();
  AwaitWorker();

  EXPECT_FALSE(held.Outlived()) << "the box stayed up after the end";
  EXPECT_EQ(heldAnswer, IDCANCEL);
  EXPECT_EQ(laterAnswer, IDNO);
  // The ending thread may still ask the player, over the window that is still there.
  EXPECT_EQ(MessageBox(nullptr, "t", "own", MB_RETRYCANCEL), IDRETRY);
  EXPECT_THAT(ShownSoFar(), ElementsAre(Shown{"held", SdlWindowOf(game.handle())},
                                        Shown{"own", SdlWindowOf(game.handle())}));
}

// Where SDL can show no box (Wayland without a helper), a box over the game window is
// drawn over it as the game's menus and dialogs are, and the player answers it there.
// The display here stands for SDL's and fails every box.
class MessageBoxOverTheGameWindowTest : public MessageBoxFixture {
 protected:
  void SetUp() override {
    MessageBoxFixture::SetUp();
    // Every box sent to this display fails with -1, so MessageBox draws its own box over the
    // parent window; sdlAsked counts the attempts.
    SetMessageBoxDisplayForTest([this](const ShownMessageBox&, int*) {
      ++sdlAsked;
      return -1;
    });
  }
  void TearDown() override {
    SetMessageBoxDisplayForTest({});
    ResetMessageBoxesForTest();
    // Dispatches what the boxes left behind, then clears the queue and any held keys, so a later
    // test starts with none.
    DispatchAll();
    ResetMessageQueueForTest();
    ReleaseAllKeys();
    MessageBoxFixture::TearDown();
  }

  // Asks the box on another thread, as the game thread does, while this thread serves
  // the window; the answer.
  static int AskFromAnotherThread(const char* text, const char* caption, uint32_t flags) {
    // Asked on an async thread so that the box's loop runs there, as it does for the game thread,
    // while RunUntil serves the window here.
    std::future<int> answer = std::async(std::launch::async, [=] { return MessageBox(nullptr, text, caption, flags); });
    RunUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
  }

  std::atomic<int> sdlAsked{0};
};

// The game window, with a player who acts on the dialog shown over it from the window's
// own timer, in the loop of the box: act gets the window and the innermost dialog over
// it, and returns true once it has done its part.
class PlayedGameWindow {
 public:
  using Act = std::function<bool(HWND window, HWND dialog)>;

  explicit PlayedGameWindow(Act act = nullptr) : act_(std::move(act)) {
    WindowSpec spec;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      // On each 10 ms tick the act sees the innermost dialog over the window; once it reports
      // done, act_ is dropped, so each Play acts on one box.
      if (message == WM_TIMER && wParam == kPlayerTimer) {
        const HWND dialog = DialogOf(window);
        if (dialog && act_ && act_(window, dialog)) act_ = nullptr;
        return 0;
      }
      // Closes are counted and otherwise ignored, so tests can see whether a close reached the
      // window.
      if (message == WM_CLOSE) {
        ++closes;
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    };
    handle_ = CreateWindow(spec);
    SetWindowVisible(handle_, true);
    SetTimer(handle_, kPlayerTimer, 10);
    // Boxes asked with no owner go over this window.
    SetMessageBoxParent(handle_);
  }
  ~PlayedGameWindow() { DestroyWindow(handle_); }
  PlayedGameWindow(const PlayedGameWindow&) = delete;
  PlayedGameWindow& operator=(const PlayedGameWindow&) = delete;

  HWND handle() const { return handle_; }
  // The next box is played so.
  void Play(Act act) { act_ = std::move(act); }
  int closes = 0;

 private:
  // Only this window's own timer uses this id.
  static constexpr uintptr_t kPlayerTimer = 77;
  Act act_;
  HWND handle_ = nullptr;
};

bool ClickButton(HWND window, HWND box, int answer) {
  // A button's item id is its answer, so IDOK finds the OK button.
  const std::optional<Rect> button = DialogItemRect(box, answer);
  EXPECT_TRUE(button.has_value()) << "no button for answer " << answer;
  if (button) InjectClick(window, Middle(*button), InjectedButton::Left);
  // True even when the button is missing, so the act ends after the failed expectation instead of
  // trying again every tick.
  return true;
}

bool PressKey(HWND window, int key) {
  InjectKey(window, key, true);
  InjectKey(window, key, false);
  return true;
}

// The clicks use the box's own buttons; Return gives the default (Cancel under MB_DEFBUTTON2) and
// Escape the close answer (No for Yes/No).
TEST_F(MessageBoxOverTheGameWindowTest, TheAskingThreadGetsTheButtonClickedOrTheKeysAnswer) {
  const struct {
    const char* name;
    uint32_t flags;
    std::function<bool(HWND, HWND)> play;
    int answer;
  } cases[] = {
      {"OK clicked beside a default Cancel", MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION,
       [](HWND w, HWND b) { return ClickButton(w, b, IDOK); }, IDOK},
      {"the middle of three clicked", MB_YESNOCANCEL, [](HWND w, HWND b) { return ClickButton(w, b, IDNO); }, IDNO},
      {"Retry clicked", MB_ABORTRETRYIGNORE, [](HWND w, HWND b) { return ClickButton(w, b, IDRETRY); }, IDRETRY},
      {"Return takes the default", MB_OKCANCEL | MB_DEFBUTTON2, [](HWND w, HWND) { return PressKey(w, VK_RETURN); },
       IDCANCEL},
      {"Escape gives the close answer", MB_YESNO, [](HWND w, HWND) { return PressKey(w, VK_ESCAPE); }, IDNO},
  };
  PlayedGameWindow game;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    game.Play(c.play);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AskFromAnotherThread(kQuitText, kConfirmCaption, c.flags), c.answer);
    // This mark in the log shows the answer came from the drawn box.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("(chosen in the box)"));
  }
  // SDL's display is asked once per case, before each fallback.
  EXPECT_EQ(sdlAsked, 5) << "SDL's box is tried first under the headless drivers";
}

// The UI thread's own box (the close question) runs its loop there; the window's close
// box does nothing while it is up, as a disabled owner's.
TEST_F(MessageBoxOverTheGameWindowTest, TheUiThreadsBoxHoldsTheWindowUntilAnswered) {
  PlayedGameWindow game([](HWND window, HWND box) {
    // A close request arrives while the box is up, just before OK is clicked.
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    return ClickButton(window, box, IDOK);
  });
  // Asked on the UI thread with the window as owner, so the box's loop runs here and no other
  // thread is needed.
  EXPECT_EQ(MessageBox(game.handle(), kQuitText, kConfirmCaption, MB_OKCANCEL), IDOK);
  DispatchAll();
  // The close pushed while the box was up never reached the window's WM_CLOSE.
  EXPECT_EQ(game.closes, 0);
  PushWindowEvent(game.handle(), SDL_WINDOWEVENT_CLOSE);
  DispatchAll();
  EXPECT_EQ(game.closes, 1) << "the close box works again once the box is gone";
}

// A box that comes while a dialog runs over the window goes over the dialog and alone
// takes the keys: the Return that answers it does not also press the dialog's default.
TEST_F(MessageBoxOverTheGameWindowTest, ABoxOverADialogTakesTheKeysTheDialogWouldTake) {
  HWND lower = nullptr;
  std::future<int> boxAnswer;
  // False until the box has been asked and its thread has answered.
  const auto answered = [&] { return boxAnswer.valid() && boxAnswer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  bool boxPlayed = false;
  PlayedGameWindow game([&](HWND window, HWND dialog) {
    // While the innermost dialog is not the volume dialog it is the box, so one Return answers it.
    if (dialog != lower && !boxPlayed) boxPlayed = PressKey(window, VK_RETURN);
    // Once the box has gone, Escape leaves the dialog.
    return dialog == lower && answered() && PressKey(window, VK_ESCAPE);
  });
  DialogTemplate dialog;
  dialog.caption = "volume";
  dialog.width = 120;
  dialog.height = 60;
  // The dialog's only control is a default OK button, so a Return that reached it would give IDOK.
  dialog.controls = {{IDOK, "BUTTON", "OK", 60, 40, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON}};
  std::vector<int> commandsUnderTheBox;
  const INT_PTR ended = DialogBox(game.handle(), dialog, [&](HWND shown, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      lower = shown;
      // Asked from another thread as the dialog opens, so the box comes up over the dialog.
      boxAnswer = std::async(std::launch::async, [] { return MessageBox(nullptr, "t", "over", MB_RETRYCANCEL); });
    } else if (message == WM_COMMAND && answered()) {
      // Once the box has answered, the dialog's next command ends it; Escape makes that IDCANCEL.
      EndDialog(shown, LowWord(wParam));
    } else if (message == WM_COMMAND) {
      // Commands that arrive while the box is up are only collected; any one of them fails the
      // test.
      commandsUnderTheBox.push_back(LowWord(wParam));
    }
    return 1;
  });
  ASSERT_TRUE(boxAnswer.valid());
  EXPECT_EQ(boxAnswer.get(), IDRETRY) << "Return takes the box's default";
  EXPECT_TRUE(commandsUnderTheBox.empty()) << "the dialog under the box took its Return";
  EXPECT_EQ(ended, IDCANCEL) << "the dialog takes its keys again once the box has gone";
}

// Long lines wrap within the window, at blanks where a word of Latin letters would
// otherwise break.
TEST_F(MessageBoxOverTheGameWindowTest, LongTextWrapsWithinTheWindowKeepingWordsWhole) {
  std::string words;
  // Forty words, word0 to word39, joined by blanks and followed by a line of 300 x with no blank
  // at all.
  for (int i = 0; i < 40; ++i) words += (i == 0 ? "word" : " word") + std::to_string(i);
  const std::string text = words + "\n" + std::string(300, 'x');
  std::optional<Rect> client;
  std::string shown;
  PlayedGameWindow game([&](HWND window, HWND box) {
    // Item 0's rect and the static text are read while the box is up.
    client = DialogItemRect(box, 0);
    shown = GetDlgItemText(box, IDC_STATIC);
    return ClickButton(window, box, IDOK);
  });
  EXPECT_EQ(AskFromAnotherThread(text.c_str(), "long", MB_OK), IDOK);
  ASSERT_TRUE(client.has_value());
  // The box's item 0 lies within the 640-wide window.
  EXPECT_GE(client->left, 0);
  EXPECT_LE(client->right, 640);
  std::vector<std::string> lines;
  // Splits on newlines, keeping an empty last piece when the text ends with one.
  for (size_t start = 0; start <= shown.size();) {
    const size_t end = std::min(shown.find('\n', start), shown.size());
    lines.push_back(shown.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GT(lines.size(), 3u) << shown;
  std::string rejoined;
  std::string xs;
  for (const std::string& line : lines) {
    if (line.starts_with("x")) {
      xs += line;
      continue;
    }
    // Each line of words must begin with a word, so no break fell inside one.
    EXPECT_TRUE(line.starts_with("word")) << "a word was broken before: " << line;
    EXPECT_FALSE(line.ends_with(" ")) << line;
    rejoined += (rejoined.empty() ? "" : " ") + line;
  }
  // Rejoined with single blanks, the lines give back the words in order, so the breaks replaced
  // blanks and lost none.
  EXPECT_EQ(rejoined, words) << "every word is there once, in order";
  // Joined without blanks, the x lines give back all 300.
  EXPECT_EQ(xs, std::string(300, 'x')) << "a line without blanks breaks where it must";
}

}  // namespace
}  // namespace platform
