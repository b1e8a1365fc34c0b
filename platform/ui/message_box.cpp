#include "platform/ui/message_box.h"

#include <SDL.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/ui/message_box_internal.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/scripted_answers.h"
#include "platform/ui/window.h"
#include "platform/ui/window_internal.h"

namespace platform {

// The recorders alive now; one lock for the list and their contents, held only to copy.
struct MessageBoxRecorders {
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<MessageBoxRecorder*>& List() {
    static std::vector<MessageBoxRecorder*> list;
    return list;
  }
  static void Add(MessageBoxRecorder* recorder) {
    std::lock_guard lock(Mutex());
    List().push_back(recorder);
  }
  static void Remove(MessageBoxRecorder* recorder) {
    std::lock_guard lock(Mutex());
    std::erase(List(), recorder);
  }
  static void Record(const RecordedMessageBox& box) {
    std::lock_guard lock(Mutex());
    for (MessageBoxRecorder* recorder : List()) recorder->boxes_.push_back(box);
  }
  static std::vector<RecordedMessageBox> Copy(const MessageBoxRecorder& recorder) {
    std::lock_guard lock(Mutex());
    return recorder.boxes_;
  }
};

MessageBoxRecorder::MessageBoxRecorder() { MessageBoxRecorders::Add(this); }
MessageBoxRecorder::~MessageBoxRecorder() { MessageBoxRecorders::Remove(this); }
std::vector<RecordedMessageBox> MessageBoxRecorder::Boxes() const {
  return MessageBoxRecorders::Copy(*this);
}

namespace {

constexpr size_t kMaxShownBytes = 1024;
constexpr const char* kAnswersVariable = "QUONGAME_BOX_ANSWERS";

struct AnswerNames {
  int id;
  std::string_view token;  // in QUONGAME_BOX_ANSWERS and in the log
  const char* label;       // on the button
};

constexpr AnswerNames kAnswerNames[] = {
    {IDOK, "ok", "OK"},          {IDCANCEL, "cancel", "キャンセル"}, {IDABORT, "abort", "中止"},
    {IDRETRY, "retry", "再試行"}, {IDIGNORE, "ignore", "無視"},      {IDYES, "yes", "はい"},
    {IDNO, "no", "いいえ"},
};

const AnswerNames* NamesOf(int id) {
  for (const AnswerNames& names : kAnswerNames) {
    if (names.id == id) return &names;
  }
  return nullptr;
}

std::string TokenOf(int id) {
  const AnswerNames* names = NamesOf(id);
  return names ? std::string(names->token) : std::to_string(id);
}

// 0 for a word that names no answer.
int AnswerForToken(std::string_view token) {
  for (const AnswerNames& names : kAnswerNames) {
    if (token.size() == names.token.size() &&
        strncasecmp(token.data(), names.token.data(), token.size()) == 0) {
      return names.id;
    }
  }
  return 0;
}

ScriptedAnswers& Scripted() {
  static ScriptedAnswers answers(kAnswersVariable, ',');
  return answers;
}

ResponderSlot<MessageBoxResponder>& Responder() {
  static ResponderSlot<MessageBoxResponder> slot;
  return slot;
}

std::string ButtonList(const MessageBoxButtons& buttons) {
  std::string list;
  for (int id : buttons.answers) list += (list.empty() ? "" : " ") + TokenOf(id);
  return list;
}

// The answer and, for the log, how it was reached.
struct Outcome {
  int answer;
  std::string how;
};

// Keeps an answer the box offers; replaces any other by the close answer, saying so.
Outcome Checked(int answer, std::string_view given, std::string how,
                const MessageBoxButtons& buttons) {
  if (std::ranges::find(buttons.answers, answer) != buttons.answers.end()) {
    return {answer, std::move(how)};
  }
  const std::string complaint = "message box: answer \"" + std::string(given) + "\" " + how +
                                " is not one of its buttons (" + ButtonList(buttons) +
                                "); answering " + TokenOf(buttons.closeAnswer) + "\n";
  std::fputs(complaint.c_str(), stderr);
  return {buttons.closeAnswer, how + ", replaced"};
}

// The part of a text that the box shows: at most kMaxShownBytes, never half a character.
std::string_view ShownPart(const char* sjis) {
  const char* end = sjis;
  for (const char* next = NextChar(end);
       next != end && static_cast<size_t>(next - sjis) <= kMaxShownBytes; next = NextChar(end)) {
    end = next;
  }
  return {sjis, static_cast<size_t>(end - sjis)};
}

// Drivers that show nothing; with them SDL would still try a real box (or a helper
// program) on whatever display it finds.
const char* HeadlessVideoDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr) return nullptr;
  if (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0) return driver;
  return nullptr;
}

// Real time, not the game's clock: it waits for other processes.
constexpr auto kCloseWait = std::chrono::seconds(1);
constexpr auto kClosePoll = std::chrono::milliseconds(5);

// A box runs in a process of its own (SDL forks one on X11 and runs zenity elsewhere), a
// child of the thread that shows it, and SDL returns as for a closed box once that
// process ends. The box inherits SDL's handlers for SIGTERM and SIGINT, which only note
// a quit, so only SIGKILL ends it. True when there was one to end.
bool EndBoxProcessesOf(pid_t task) {
  std::ifstream children("/proc/self/task/" + std::to_string(task) + "/children");
  bool ended = false;
  for (pid_t child = 0; children >> child;) ended = kill(child, SIGKILL) == 0 || ended;
  return ended;
}

// The boxes shown to the player now, the window they are shown over, and whether the
// program has stopped showing other threads' boxes.
// Where a box goes on screen.
struct BoxPlace {
  SDL_Window* over;  // null: over no window
  HWND gameWindow;   // the parent's handle when the box is over it, else null
};

class BoxesOnScreen {
 public:
  // Where to show the box, or nothing when the box is not to be shown: the program is
  // ending and the box is another thread's.
  std::optional<BoxPlace> Enter(SDL_Window* ownerWindow) {
    std::lock_guard lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (endedBy_ && *endedBy_ != self) return std::nullopt;
    SDL_Window* over = ownerWindow ? ownerWindow : parent_;
    shown_.push_back({self, gettid(), over, false});
    return BoxPlace{over, over != nullptr && over == parent_ ? parentHandle_ : nullptr};
  }

  // True when the box was closed from outside.
  bool Leave() {
    std::lock_guard lock(mutex_);
    const auto box = std::ranges::find(shown_, std::this_thread::get_id(), &Entry::thread);
    const bool closed = box != shown_.end() && box->closed;
    if (box != shown_.end()) shown_.erase(box);
    left_.notify_all();
    return closed;
  }

  // The asking thread's box goes on screen from the calling thread, whose child process
  // it then is.
  void ShownFor(std::thread::id asker) {
    std::lock_guard lock(mutex_);
    const auto box = std::ranges::find(shown_, asker, &Entry::thread);
    if (box != shown_.end()) box->task = gettid();
  }

  void SetParent(SDL_Window* window, HWND handle) {
    std::lock_guard lock(mutex_);
    parent_ = window;
    parentHandle_ = window ? handle : nullptr;
  }

  // Once this returns, no other thread's box uses the window, unless one could not be
  // closed in time.
  void CloseOver(SDL_Window* window) {
    std::unique_lock lock(mutex_);
    if (parent_ == window) {
      parent_ = nullptr;
      parentHandle_ = nullptr;
    }
    CloseWhere(lock, [window](const Entry& box) { return box.over == window; });
  }

  void EndOtherThreads() {
    std::unique_lock lock(mutex_);
    endedBy_ = std::this_thread::get_id();
    CloseWhere(lock, [](const Entry&) { return true; });
  }

  void Reset() {
    std::lock_guard lock(mutex_);
    parent_ = nullptr;
    parentHandle_ = nullptr;
    endedBy_.reset();
  }

 private:
  struct Entry {
    std::thread::id thread;
    pid_t task;
    SDL_Window* over;
    bool closed;
  };

  // Ends the boxes of other threads that match, again each poll, since a box may come up
  // after the first look; gives up on one that cannot be ended (shown in this process).
  template <class Which>
  void CloseWhere(std::unique_lock<std::mutex>& lock, Which which) {
    const std::thread::id self = std::this_thread::get_id();
    const auto open = [&] {
      return std::ranges::any_of(shown_, [&](const Entry& box) { return box.thread != self && which(box); });
    };
    const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
    while (open() && std::chrono::steady_clock::now() < deadline) {
      for (Entry& box : shown_) {
        if (box.thread != self && which(box) && EndBoxProcessesOf(box.task)) box.closed = true;
      }
      left_.wait_for(lock, kClosePoll);
    }
  }

  std::mutex mutex_;
  std::condition_variable left_;
  SDL_Window* parent_ = nullptr;
  HWND parentHandle_ = nullptr;
  std::vector<Entry> shown_;
  std::optional<std::thread::id> endedBy_;
};

// Never destroyed: a thread that outlives the program's end may still leave a box.
BoxesOnScreen& Boxes() {
  static BoxesOnScreen* boxes = new BoxesOnScreen;
  return *boxes;
}

std::mutex displayMutex;
std::shared_ptr<const MessageBoxDisplay> displayForTest;

std::shared_ptr<const MessageBoxDisplay> CurrentDisplay() {
  std::lock_guard lock(displayMutex);
  return displayForTest;
}

uint32_t SdlIconFlag(uint32_t flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
      return SDL_MESSAGEBOX_WARNING;
    case MB_ICONQUESTION:
    case MB_ICONASTERISK:
      return SDL_MESSAGEBOX_INFORMATION;
    default:
      return 0;
  }
}

// One box among the boxes on screen, left however it ends.
class BoxOnScreen {
 public:
  explicit BoxOnScreen(SDL_Window* ownerWindow) : place_(Boxes().Enter(ownerWindow)) {}
  ~BoxOnScreen() {
    if (place_) Boxes().Leave();
  }
  BoxOnScreen(const BoxOnScreen&) = delete;
  BoxOnScreen& operator=(const BoxOnScreen&) = delete;

  const std::optional<BoxPlace>& place() const { return place_; }
  // True when the box was closed from outside.
  bool Leave() {
    if (!place_) return false;
    place_.reset();
    return Boxes().Leave();
  }

 private:
  std::optional<BoxPlace> place_;
};

int ShowWithSdl(const ShownMessageBox& box, int* answer) {
  std::vector<SDL_MessageBoxButtonData> sdlButtons;
  for (int id : box.buttons.answers) {
    uint32_t keys = 0;
    if (id == box.buttons.defaultAnswer) keys |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (id == box.buttons.closeAnswer) keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    sdlButtons.push_back({keys, id, NamesOf(id)->label});
  }
  const SDL_MessageBoxData data = {
      SdlIconFlag(box.flags) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
      box.parent,
      box.caption.c_str(),
      box.text.c_str(),
      static_cast<int>(sdlButtons.size()),
      sdlButtons.data(),
      nullptr,
  };
  return SDL_ShowMessageBox(&data, answer);
}

constexpr auto kPumpPeriod = std::chrono::milliseconds(20);

// What a window under a modal box does not take: input and its close box.
int DropsUnderABox(void*, SDL_Event* event) {
  const bool input = event->type >= SDL_KEYDOWN && event->type <= SDL_MOUSEWHEEL;
  const bool close = event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE;
  return input || close ? 0 : 1;
}

// A box the UI thread asks for is shown from a thread of its own while the UI thread goes
// on pumping SDL's events: the window manager pings the game window and offers to kill one
// that does not answer. What the windows would not take under the box is dropped; other
// events wait in the queue for after it.
int ShowKeepingWindowsAnswering(const ShownMessageBox& box, int* answer,
                                const MessageBoxDisplay& show) {
  if (!ui::OnUiThread()) return show(box, answer);
  const std::thread::id asker = std::this_thread::get_id();
  std::packaged_task<int()> shown([&] {
    Boxes().ShownFor(asker);
    return show(box, answer);
  });
  std::future<int> result = shown.get_future();
  std::thread shower(std::move(shown));
  for (bool closed = false; !closed;) {
    closed = result.wait_for(kPumpPeriod) == std::future_status::ready;
    SDL_PumpEvents();
    SDL_FilterEvents(DropsUnderABox, nullptr);
  }
  shower.join();
  return result.get();
}

// As SDL_ShowMessageBox, for the box drawn over the game window: 0 when it was shown,
// with -1 in *pressed when it went with the window.
int ShowOverGameWindow(HWND window, const ShownMessageBox& box, int* pressed) {
  const LRESULT answer = ui::OnUiThread()
                             ? ui::RunMessageBoxOver(window, box)
                             : SendMessage(window, ui::WM_SHOWMESSAGEBOX, 0, reinterpret_cast<LPARAM>(&box));
  if (std::ranges::find(box.buttons.answers, answer) != box.buttons.answers.end()) {
    *pressed = static_cast<int>(answer);
    return 0;
  }
  if (IsWindow(window)) return SDL_SetError("the box could not be drawn over the game window");
  *pressed = -1;
  return 0;
}

// Over the game window the box is drawn as the game's menus are, also where SDL has no
// box (Wayland without a helper); SDL's box serves before the window exists and under
// the headless drivers, with the game window's form where it fails.
int Show(const BoxPlace& place, const ShownMessageBox& box, int* pressed,
         const std::shared_ptr<const MessageBoxDisplay>& display) {
  if (place.gameWindow && !HeadlessVideoDriver()) return ShowOverGameWindow(place.gameWindow, box, pressed);
  const int shown = ShowKeepingWindowsAnswering(box, pressed, display ? *display : MessageBoxDisplay(ShowWithSdl));
  if (shown == 0 || !place.gameWindow) return shown;
  return ShowOverGameWindow(place.gameWindow, box, pressed);
}

Outcome ShowOrFallBack(HWND owner, const std::string& caption, const std::string& text,
                       uint32_t flags, const MessageBoxButtons& buttons) {
  const std::shared_ptr<const MessageBoxDisplay> display = CurrentDisplay();
  if (const char* driver = HeadlessVideoDriver(); driver && !display) {
    return {buttons.closeAnswer, std::string("not shown: SDL_VIDEODRIVER is ") + driver};
  }
  BoxOnScreen entered(SdlWindowOf(owner));
  if (!entered.place()) return {buttons.closeAnswer, "not shown: the program is ending"};
  const BoxPlace place = *entered.place();
  const ShownMessageBox box = {place.over, caption, text, flags, buttons};
  int pressed = -1;
  const int shown = Show(place, box, &pressed, display);
  const bool wentWithTheWindow = pressed == -1 && place.gameWindow && !IsWindow(place.gameWindow);
  if (entered.Leave() || (shown == 0 && wentWithTheWindow)) return {buttons.closeAnswer, "closed as the game ended"};
  if (shown != 0) return {buttons.closeAnswer, std::string("not shown: ") + SDL_GetError()};
  if (std::ranges::find(buttons.answers, pressed) == buttons.answers.end()) {
    return {buttons.closeAnswer, "box closed"};
  }
  return {pressed, "chosen in the box"};
}

Outcome Answer(const MessageBoxRequest& request, const std::string& caption,
               const std::string& text, const MessageBoxButtons& buttons) {
  if (const std::shared_ptr<const MessageBoxResponder> responder = Responder().Current()) {
    const int answer = (*responder)(request);
    return Checked(answer, TokenOf(answer), "from the test responder", buttons);
  }
  if (const std::optional<std::string> token = Scripted().Next()) {
    return Checked(AnswerForToken(*token), *token, std::string("from ") + kAnswersVariable,
                   buttons);
  }
  return ShowOrFallBack(request.owner, caption, text, request.flags, buttons);
}

// One write, so that boxes of two threads do not interleave.
void Log(const std::string& caption, const std::string& text, const MessageBoxButtons& buttons,
         const Outcome& outcome) {
  std::string entry = "message box \"" + caption + "\" [" + ButtonList(buttons) +
                      "]: " + TokenOf(outcome.answer) + " (" + outcome.how + ")\n";
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    entry += "  " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  std::fwrite(entry.data(), 1, entry.size(), stderr);
}

}  // namespace

MessageBoxButtons MessageBoxButtonsFor(uint32_t flags) {
  MessageBoxButtons buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL:
      buttons = {{IDOK, IDCANCEL}, 0, IDCANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{IDABORT, IDRETRY, IDIGNORE}, 0, IDIGNORE};
      break;
    case MB_YESNOCANCEL:
      buttons = {{IDYES, IDNO, IDCANCEL}, 0, IDCANCEL};
      break;
    case MB_YESNO:
      buttons = {{IDYES, IDNO}, 0, IDNO};
      break;
    case MB_RETRYCANCEL:
      buttons = {{IDRETRY, IDCANCEL}, 0, IDCANCEL};
      break;
    default:
      buttons = {{IDOK}, 0, IDOK};
      break;
  }
  const size_t defaultIndex = (flags & 0xF00) >> 8;
  buttons.defaultAnswer = buttons.answers[defaultIndex < buttons.answers.size() ? defaultIndex : 0];
  return buttons;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  return Responder().Install(std::move(responder));
}

void ResetMessageBoxAnswersForTest() { Scripted().Reset(); }

void SetMessageBoxParent(HWND window) { Boxes().SetParent(SdlWindowOf(window), window); }

void EndOtherThreadsMessageBoxes() { Boxes().EndOtherThreads(); }

void SetMessageBoxDisplayForTest(MessageBoxDisplay display) {
  auto replacement = display ? std::make_shared<const MessageBoxDisplay>(std::move(display)) : nullptr;
  std::lock_guard lock(displayMutex);
  displayForTest = std::move(replacement);
}

void ResetMessageBoxesForTest() { Boxes().Reset(); }

namespace ui {

void CloseMessageBoxesOver(SDL_Window* window) { Boxes().CloseOver(window); }

const char* MessageBoxButtonLabel(int answer) {
  const AnswerNames* names = NamesOf(answer);
  return names ? names->label : "";
}

}  // namespace ui

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t flags) {
  if (caption == nullptr) caption = "Error";
  if (text == nullptr) text = "";
  const MessageBoxRequest request = {owner, caption, text, flags};
  const std::string shownCaption = ShiftJisToUtf8(ShownPart(caption));
  const std::string shownText = ShiftJisToUtf8(ShownPart(text));
  const MessageBoxButtons buttons = MessageBoxButtonsFor(flags);

  const Outcome outcome = Answer(request, shownCaption, shownText, buttons);
  Log(shownCaption, shownText, buttons, outcome);
  MessageBoxRecorders::Record({request, outcome.answer});
  return outcome.answer;
}

}  // namespace platform
