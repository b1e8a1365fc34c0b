/*
 * Tests the update dialog's Cancel handling against the worker thread it starts. A fake worker of
 * five lines, or the real worker held inside a line by the file observer, runs behind the gate
 * g_cancelEvent, which the dialog keeps closed while its cancel question is open. A responder
 * records every message box and lets a test pick the cancel question's answer and act from inside
 * it: release the worker, let it abort, or press Cancel again. The fixture resets the updater's
 * globals around each test and on teardown releases the worker so theUpdateThread.Wait returns.
 * The icon of the dialog's owner window and the separator added to a browsed folder are also
 * checked.
 */
#include "updater/update_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/ui/icon.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "updater/archive.h"
#include "updater/update_worker.h"
#include "updater_fixture.h"

namespace {

using updater::g_cancelEvent;
using updater::g_updating;
using updater::theUpdateThread;

// アップデート処理の中止
const std::string kCancelCaption = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x8f\x88\x97\x9d\x82\xcc\x92\x86\x8e~";

// Reports no key and no value, so the dialog gets no install folder from the store.
class NoStore : public updater::InstallFolderStore {
 public:
  bool KeyExists(const std::string&) override { return false; }
  std::optional<std::string> Value(const std::string&, const std::string&) override { return std::nullopt; }
};

// A worker of five lines behind the real gate, each held until the test lets it end.
struct FakeWorker {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> lines;
  // Each release lets one recorded line end; the fake blocks here after recording.
  std::counting_semaphore<16> steps{0};
  // Makes the fake end with result 0 right after the current line, as the worker's own abort.
  std::atomic<bool> abortAfterLine{false};

  void Record(int line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
    changed.notify_all();
  }
  void WaitForLines(size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return lines.size() >= count; });
  }
  std::vector<int> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

FakeWorker* fake = nullptr;

// Ends the way the fake expects a worker to: clears g_updating, asks the dialog to close, which
// TestDialog counts in closeRequests, and returns the result.
uint32_t Ends(uint32_t result) {
  g_updating = 0;
  updater::g_dialog->Close();
  return result;
}

uint32_t FakeProcedure(updater::UpdateThread& thread) {
  g_cancelEvent.Set();
  for (int line = 0; line < 5; ++line) {
    g_cancelEvent.Wait(platform::INFINITE);
    if (thread.stop.load() != 0) return Ends(0);
    fake->Record(line);
    fake->steps.acquire();
    if (fake->abortAfterLine) return Ends(0);
  }
  return Ends(1);
}

// Counts closes and ends instead of acting on them, and records progress under a mutex because the
// worker calls SetProgress from its own thread.
class TestDialog : public updater::CUpdateDlg {
 public:
  using CUpdateDlg::CUpdateDlg;
  void SetOwner(platform::HWND owner) { owner_ = owner; }
  void Close() override { ++closeRequests; }
  void EndModal() override { ++ends; }
  void SetProgress(int32_t position) override {
    std::lock_guard lock(progressMutex_);
    progress_.push_back(position);
  }
  bool Progressed(int32_t position) {
    std::lock_guard lock(progressMutex_);
    return std::find(progress_.begin(), progress_.end(), position) != progress_.end();
  }

  // Atomic because Ends calls Close on the worker's thread.
  std::atomic<int> closeRequests{0};
  int ends = 0;

 private:
  std::mutex progressMutex_;
  std::vector<int32_t> progress_;
};

class UpdateDialog : public ::testing::Test {
 protected:
  // Resets the globals before swapping in the fake procedure, so the reset cannot undo the swap.
  UpdateDialog() {
    updater::ResetUpdaterForTest();
    fake = &worker;
    theUpdateThread.procedure = FakeProcedure;
  }
  ~UpdateDialog() override {
    // More step releases than the fake's five lines, plus an open gate, let a worker paused at
    // either place finish, so Wait does not block.
    worker.steps.release(8);
    g_cancelEvent.Set();
    theUpdateThread.Wait();
    updater::ResetUpdaterForTest();
    fake = nullptr;
  }

  // Presses run (answered OK) and waits for the first line.
  void Run() {
    // With no handler set, the run question and any cancel question are answered OK.
    onCancelQuestion = nullptr;
    dialog.OnRun();
    worker.WaitForLines(1);
  }

  void Finish() {
    worker.steps.release(8);
    theUpdateThread.Wait();
  }

  int Questions() const {
    int count = 0;
    // Counts only the cancel questions among the recorded boxes.
    for (const auto& request : asked) count += request.caption == kCancelCaption;
    return count;
  }

  NoStore store;
  TestDialog dialog{store};
  FakeWorker worker;
  std::vector<platform::MessageBoxRequest> asked;
  std::function<int()> onCancelQuestion;
  // Declared after asked and onCancelQuestion, so it is built after them and removed before them.
  platform::ScopedMessageBoxResponder boxes{[this](const platform::MessageBoxRequest& request) {
    asked.push_back(request);
    if (request.caption == kCancelCaption && onCancelQuestion) return onCancelQuestion();
    return platform::IDOK;
  }};
};

TEST_F(UpdateDialog, CancelAnsweredCancelResumesAtTheLineItPaused) {
  Run();
  onCancelQuestion = [&] {
    EXPECT_FALSE(g_cancelEvent.IsSet()) << "the worker is paused while the question is open";
    worker.steps.release();  // line 0 ends; line 1 waits at the gate
    dialog.OnCancel();       // pressed again while the question is open
    EXPECT_EQ(worker.Lines(), std::vector<int>{0});
    return platform::IDCANCEL;
  };
  // The question opens here, on the test thread; the handler's nested OnCancel must not ask a
  // second time.
  dialog.OnCancel();
  worker.WaitForLines(2);
  EXPECT_EQ(worker.Lines(), (std::vector<int>{0, 1}));
  EXPECT_EQ(Questions(), 1);
  Finish();
  EXPECT_EQ(worker.Lines(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(dialog.closeRequests.load(), 1);
  EXPECT_EQ(dialog.ends, 0) << "the worker's close ends the dialog";
}

TEST_F(UpdateDialog, CancelAnsweredOkStopsBeforeTheNextLine) {
  Run();
  onCancelQuestion = [&] {
    worker.steps.release();
    return platform::IDOK;
  };
  dialog.OnCancel();
  theUpdateThread.Wait();
  EXPECT_EQ(worker.Lines(), std::vector<int>{0});
  EXPECT_EQ(dialog.closeRequests.load(), 1);
  // Two more presses once the worker has ended give one end and no new question.
  dialog.OnCancel();  // the worker's WM_CLOSE
  dialog.OnCancel();
  EXPECT_EQ(dialog.ends, 1);
  EXPECT_EQ(Questions(), 1);
}

TEST_F(UpdateDialog, WorkerAbortDuringTheQuestionClosesOnce) {
  Run();
  onCancelQuestion = [&] {
    // The fake ends on its own while the question is still open; OK then finds no running worker
    // and ends the dialog at once.
    worker.abortAfterLine = true;
    worker.steps.release();
    theUpdateThread.Wait();
    return platform::IDOK;
  };
  dialog.OnCancel();
  EXPECT_EQ(dialog.ends, 1) << "the worker had ended: OK closes the dialog";
  dialog.OnCancel();  // the worker's WM_CLOSE, served after the question
  EXPECT_EQ(dialog.ends, 1);
  EXPECT_EQ(dialog.closeRequests.load(), 1);
}

TEST_F(UpdateDialog, CancelBeforeTheWorkerRunsAsksFirst) {
  // The worker has not yet set anything when the player presses Cancel.
  theUpdateThread.procedure = [](updater::UpdateThread&) -> uint32_t {
    fake->steps.acquire();
    return Ends(0);
  };
  dialog.OnRun();
  // Set after OnRun, so the run question is answered OK by the default and only the cancel
  // question gets Cancel.
  onCancelQuestion = [] { return platform::IDCANCEL; };
  dialog.OnCancel();
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(dialog.ends, 0) << "the dialog stays while its worker runs";
}

TEST_F(UpdateDialog, IdleCancelCloses) {
  // With no worker started, Cancel ends the dialog without a box.
  dialog.OnCancel();
  EXPECT_EQ(dialog.ends, 1);
  EXPECT_TRUE(asked.empty());
}

// The window the dialog is drawn over shows the updater's icon (the arrow into the
// tray), not the game's.
TEST_F(UpdateDialog, TheWindowShowsTheUpdatersIcon) {
  platform::WindowSpec spec;
  spec.width = 64;
  spec.height = 48;
  const platform::HWND owner = platform::CreateWindow(spec);
  ASSERT_NE(owner, nullptr);
  dialog.SetOwner(owner);
  dialog.OnInitDialog();
  const platform::HICON icon = platform::GetWindowIcon(owner);
  ASSERT_NE(icon, nullptr);
  // Converting to ARGB8888 fixes the pixel layout whatever the icon's own format is.
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(icon->picture, SDL_PIXELFORMAT_ARGB8888, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->w, 32);
  EXPECT_EQ(picture->h, 32);
  const auto pixel = [&](int x, int y) {
    // pitch is in bytes, so pitch / 4 is the row length in 32-bit pixels; the mask drops the alpha
    // byte.
    return static_cast<const uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(15, 10), 0xF2EFE6u) << "the arrow";
  EXPECT_EQ(pixel(12, 25), 0xF4B03Cu) << "the tray";
  EXPECT_EQ(pixel(4, 4), 0x2B6E3Au) << "the ground";
  SDL_FreeSurface(picture);
  platform::DestroyWindow(owner);
}

// The real worker behind the dialog: the file observer holds it inside the second of
// three lines, so that the player's Cancel comes while a line runs.
struct HeldWorker {
  // The observer tells the lines apart only by the size of a write to data01.qnc, so the three
  // source files are given three distinct sizes.
  static constexpr size_t kSecondLineBytes = 2000;
  static constexpr size_t kThirdLineBytes = 3000;

  std::mutex mutex;
  std::condition_variable changed;
  bool inSecondLine = false;
  bool released = false;
  bool thirdLineStarted = false;
  // The worker thread's id, saved so Sleeping can look up its state.
  pid_t thread = 0;
};

HeldWorker* held = nullptr;

// Runs on the writing thread: marks the third line as begun on a write of its size, and on a write
// of the second line's size records the thread and blocks it until Release.
void HoldInTheSecondLine(const platform::FileOperation& operation) {
  if (operation.op != platform::FileOp::Write || !operation.path.ends_with("data01.qnc")) return;
  std::unique_lock lock(held->mutex);
  held->thirdLineStarted |= operation.size == HeldWorker::kThirdLineBytes;
  if (operation.size != HeldWorker::kSecondLineBytes) return;
  held->thread = gettid();
  held->inSecondLine = true;
  held->changed.notify_all();
  held->changed.wait(lock, [] { return held->released; });
}

// Whether the thread sleeps in the kernel, from its status in /proc.
bool Sleeping(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows ") " after the command name, and rfind copes with a name holding ')':
  // in "1234 (worker) S 1", ')' is at 12 and text[14] is 'S'.
  const size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

class UpdateDialogWithWorker : public UpdateDialog {
 protected:
  UpdateDialogWithWorker() {
    // The real worker replaces the fake; the held worker is installed before the observer that
    // uses it.
    theUpdateThread.procedure = updater::UpdateThreadProc;
    held = &hold;
    folder.Write("a.txt", std::string(1000, 'a'));
    folder.Write("b.txt", std::string(HeldWorker::kSecondLineBytes, 'b'));
    folder.Write("c.txt", std::string(HeldWorker::kThirdLineBytes, 'c'));
    folder.Write("data01.qnc", quon_test::ArchiveOf({{"a", "old"}, {"b", "old"}, {"c", "old"}}));
    // The dialog's folder box is empty here: the archive lies in the update's folder.
    folder.Write("UpDate.lst", "I\tdata01.qnc\ta.txt\ta\nI\tdata01.qnc\tb.txt\tb\nI\tdata01.qnc\tc.txt\tc\n");
    platform::SetFileOperationObserver(HoldInTheSecondLine);
  }
  ~UpdateDialogWithWorker() override {
    // A worker held in the observer must be released before Wait can return, and the observer is
    // removed only after the thread ends because it dereferences held.
    Release();
    theUpdateThread.Wait();
    platform::SetFileOperationObserver(nullptr);
    held = nullptr;
  }

  // Presses run and waits until the worker is inside the second line.
  void RunToTheSecondLine() {
    dialog.OnRun();
    std::unique_lock lock(hold.mutex);
    // Returns once the observer has blocked the worker inside the second line's write.
    hold.changed.wait(lock, [&] { return hold.inSecondLine; });
  }

  void Release() {
    std::lock_guard lock(hold.mutex);
    hold.released = true;
    hold.changed.notify_all();
  }

  bool ThirdLineStarted() {
    std::lock_guard lock(hold.mutex);
    return hold.thirdLineStarted;
  }

  // The question's answer, given once the second line is done and the worker sleeps at
  // its gate, or the third line has begun after all.
  int AnswerAtTheGate(int answer) {
    EXPECT_FALSE(g_cancelEvent.IsSet()) << "the gate is closed while the question is open";
    // Lets the second line's write finish while the question is still open.
    Release();
    const pid_t thread = [&] {
      std::lock_guard lock(hold.mutex);
      return hold.thread;
    }();
    // trunc(1000 / 3 x 1) once the second line is done.
    while (!(dialog.Progressed(333) && Sleeping(thread)) && !ThirdLineStarted()) std::this_thread::yield();
    EXPECT_FALSE(ThirdLineStarted()) << "the third line ran while the question was open";
    return answer;
  }

  static std::optional<std::string> Entry(const char* name) {
    // Read with the game's path rules, relative to the current folder.
    updater::classArchive reader("data01.qnc", platform::PathRules::Game);
    std::vector<uint8_t> bytes;
    if (!reader.ReadFile(name, bytes)) return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
  }

  quon_test::TempDir folder;
  HeldWorker hold;
};

TEST_F(UpdateDialogWithWorker, CancelAnsweredCancelResumesAfterTheLineItPaused) {
  RunToTheSecondLine();
  onCancelQuestion = [&] { return AnswerAtTheGate(platform::IDCANCEL); };
  dialog.OnCancel();
  theUpdateThread.Wait();
  EXPECT_EQ(Questions(), 1);
  // Answering Cancel lets the worker finish: all three entries are new, three updates are counted
  // and the last box is the done message.
  EXPECT_EQ(asked.back().text, quon_test::kDoneUpdated);
  EXPECT_EQ(Entry("a"), std::string(1000, 'a'));
  EXPECT_EQ(Entry("b"), std::string(HeldWorker::kSecondLineBytes, 'b'));
  EXPECT_EQ(Entry("c"), std::string(HeldWorker::kThirdLineBytes, 'c'));
  EXPECT_EQ(updater::g_updatedCount.load(), 3);
  EXPECT_EQ(dialog.closeRequests.load(), 1);
}

TEST_F(UpdateDialogWithWorker, CancelAnsweredOkKeepsTheLinesDoneAndStops) {
  RunToTheSecondLine();
  onCancelQuestion = [&] { return AnswerAtTheGate(platform::IDOK); };
  dialog.OnCancel();
  theUpdateThread.Wait();
  // Answering OK keeps the two lines done, leaves the third entry old and ends on the cancelled
  // message.
  EXPECT_TRUE(asked.back().text.starts_with(quon_test::kCancelledLead)) << asked.back().text;
  EXPECT_EQ(Entry("a"), std::string(1000, 'a'));
  EXPECT_EQ(Entry("b"), std::string(HeldWorker::kSecondLineBytes, 'b'));
  EXPECT_EQ(Entry("c"), "old");
  EXPECT_FALSE(ThirdLineStarted());
  EXPECT_EQ(dialog.closeRequests.load(), 1);
  dialog.OnCancel();  // the worker's WM_CLOSE
  EXPECT_EQ(dialog.ends, 1);
}

TEST(UpdateDialogBrowse, ChosenFolderGetsASeparator) {
  const struct {
    std::string chosen, shown;
  } cases[] = {
      {"/games/glass", "/games/glass/"},
      {"/games/glass/", "/games/glass/"},
      {"C:\\Games\\", "C:\\Games\\"},
      {"", ""},
      // 表 ends in the byte of the backslash, which is no separator.
      {"/games/\x95\x5c", "/games/\x95\x5c/"},
  };
  // A separator is added only when the chosen name does not already end in one; a trailing
  // backslash is kept as it is, and an empty choice stays empty.
  for (const auto& test : cases) EXPECT_EQ(updater::BrowsedFolder(test.chosen), test.shown) << test.chosen;
}

}  // namespace
