#pragma once

// Modal message boxes with the Windows button sets, icons and answers. A box blocks
// only the thread that asks for it, so any thread may ask, whatever locks it holds.
//
// Who answers, first that applies: the in-process responder (tests); the next entry of
// the QUONGAME_BOX_ANSWERS list (a comma list of ok, cancel, abort, retry, ignore, yes,
// no, used in order across the run); the player in a real box, shown over the game
// window once there is one; and when no box can be shown (no display, or
// SDL_VIDEODRIVER is "offscreen" or "dummy") or nobody is left to answer it (see
// EndOtherThreadsMessageBoxes), the close answer, which never asks to retry. An answer
// the box does not offer is reported and replaced by the close answer. Every box and
// its answer is written to standard error.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/scripted_answers.h"
#include "platform/ui/window_handle.h"

struct SDL_Window;

namespace platform {

constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;

constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;

constexpr uint32_t MB_DEFBUTTON1 = 0x0;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;

// Accepted and without effect: the box is always modal to the asking thread only.
constexpr uint32_t MB_APPLMODAL = 0x0;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_DEFAULT_DESKTOP_ONLY = 0x20000;
constexpr uint32_t MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// text and caption are Shift-JIS; each is shown up to its first 1024 bytes (whole
// characters only). A null caption shows "Error", a null text nothing. Returns the ID of
// the answer.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags);

struct MessageBoxButtons {
  std::vector<int> answers;  // left to right
  int defaultAnswer;         // Enter
  int closeAnswer;           // Escape, closing the box, and when it cannot be shown
};

// Unknown button sets give OK alone; a default button past the last gives the first.
MessageBoxButtons MessageBoxButtonsFor(uint32_t flags);

// A box as it was asked for, texts as given (Shift-JIS, not cut).
struct MessageBoxRequest {
  HWND owner;
  std::string caption;
  std::string text;
  uint32_t flags;
};

// Answers every box in place of the player while installed; returns an ID.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;

// Installs a responder (an empty one removes it) and returns the one it replaces.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

using ScopedMessageBoxResponder = ScopedResponder<MessageBoxResponder, SetMessageBoxResponder>;

struct RecordedMessageBox {
  MessageBoxRequest request;
  int answer;
};

// Keeps every box asked, on any thread, while it lives.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<RecordedMessageBox> Boxes() const;

 private:
  friend struct MessageBoxRecorders;
  std::vector<RecordedMessageBox> boxes_;
};

// UI thread. Every box asked from now on, on any thread, is shown over this window (the
// game window), so that a click on the window does not bury it; a box whose owner is a
// window of the UI thread's is shown over that one. Null: over nothing. A box lives no
// longer than the window it is over: as the window goes, the boxes over it that other
// threads show are closed, each answered as if the player had closed it.
void SetMessageBoxParent(HWND window);

// UI thread, as the program ends: closes the boxes other threads show now and answers
// every box they ask from now on at once with its close answer. The calling thread's
// boxes still ask the player.
void EndOtherThreadsMessageBoxes();

// Forgets the QUONGAME_BOX_ANSWERS list read so far; the next box reads the variable again.
void ResetMessageBoxAnswersForTest();

// A box as it goes on screen. The texts are UTF-8 and cut as shown.
struct ShownMessageBox {
  SDL_Window* parent;  // null: over no window
  std::string caption;
  std::string text;
  uint32_t flags;
  MessageBoxButtons buttons;
};

// For tests: shows the boxes the player would see in place of SDL, also under the
// headless drivers; empty: SDL. As SDL_ShowMessageBox, 0 when the box was shown, with the
// answer chosen (or -1 when it was closed) in *answer.
using MessageBoxDisplay = std::function<int(const ShownMessageBox& box, int* answer)>;
void SetMessageBoxDisplayForTest(MessageBoxDisplay display);
// Forgets the parent, and other threads' boxes are shown again.
void ResetMessageBoxesForTest();

}  // namespace platform
