#include "platform/ui/message_box.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/codepage.h"
#include "platform/core/crt.h"
#include "platform/ui/window.h"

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

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

class ScriptedAnswers {
 public:
  // The next word of the list as written, or nothing when the list is used up.
  std::optional<std::string> Next() {
    std::lock_guard lock(mutex_);
    if (!read_) Read();
    if (next_ == tokens_.size()) return std::nullopt;
    return tokens_[next_++];
  }

  void Reset() {
    std::lock_guard lock(mutex_);
    read_ = false;
    tokens_.clear();
    next_ = 0;
  }

 private:
  void Read() {
    read_ = true;
    const char* value = std::getenv(kAnswersVariable);
    if (value == nullptr || Trimmed(value).empty()) return;
    std::string_view list = value;
    for (size_t start = 0;;) {
      const size_t comma = list.find(',', start);
      tokens_.emplace_back(Trimmed(list.substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }

  std::mutex mutex_;
  bool read_ = false;
  std::vector<std::string> tokens_;
  size_t next_ = 0;
};

ScriptedAnswers& Scripted() {
  static ScriptedAnswers answers;
  return answers;
}

std::mutex responderMutex;
std::shared_ptr<const MessageBoxResponder> installedResponder;

std::shared_ptr<const MessageBoxResponder> CurrentResponder() {
  std::lock_guard lock(responderMutex);
  return installedResponder;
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

// The owner's SDL window, when it can be used safely from this thread.
SDL_Window* ParentWindowOf(HWND owner) { return SdlWindowOf(owner); }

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

Outcome ShowOrFallBack(HWND owner, const std::string& caption, const std::string& text,
                       uint32_t flags, const MessageBoxButtons& buttons) {
  if (const char* driver = HeadlessVideoDriver()) {
    return {buttons.closeAnswer, std::string("not shown: SDL_VIDEODRIVER is ") + driver};
  }
  std::vector<SDL_MessageBoxButtonData> sdlButtons;
  for (int id : buttons.answers) {
    uint32_t keys = 0;
    if (id == buttons.defaultAnswer) keys |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (id == buttons.closeAnswer) keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    sdlButtons.push_back({keys, id, NamesOf(id)->label});
  }
  const SDL_MessageBoxData data = {
      SdlIconFlag(flags) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
      ParentWindowOf(owner),
      caption.c_str(),
      text.c_str(),
      static_cast<int>(sdlButtons.size()),
      sdlButtons.data(),
      nullptr,
  };
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    return {buttons.closeAnswer, std::string("not shown: ") + SDL_GetError()};
  }
  if (std::ranges::find(buttons.answers, pressed) == buttons.answers.end()) {
    return {buttons.closeAnswer, "box closed"};
  }
  return {pressed, "chosen in the box"};
}

Outcome Answer(const MessageBoxRequest& request, const std::string& caption,
               const std::string& text, const MessageBoxButtons& buttons) {
  if (const std::shared_ptr<const MessageBoxResponder> responder = CurrentResponder()) {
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
  auto replacement =
      responder ? std::make_shared<const MessageBoxResponder>(std::move(responder)) : nullptr;
  std::lock_guard lock(responderMutex);
  std::shared_ptr<const MessageBoxResponder> previous = std::move(installedResponder);
  installedResponder = std::move(replacement);
  return previous ? *previous : MessageBoxResponder();
}

void ResetMessageBoxAnswersForTest() { Scripted().Reset(); }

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
