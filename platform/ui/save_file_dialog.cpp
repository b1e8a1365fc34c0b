#include "platform/ui/save_file_dialog.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/path.h"
#include "platform/ui/scripted_answers.h"

namespace platform {
namespace {

constexpr char kAnswersVariable[] = "QUONGAME_SAVE_FILE_ANSWERS";
constexpr char kCancel[] = "cancel";

ScriptedAnswers& Scripted() {
  static ScriptedAnswers answers(kAnswersVariable, '|');
  return answers;
}

ResponderSlot<SaveFileResponder>& Responder() {
  static ResponderSlot<SaveFileResponder> slot;
  return slot;
}

struct Choice {
  std::optional<std::string> path;  // Shift-JIS
  std::string source;               // for the log
};

Choice Choose(const SaveFileName& request) {
  if (const std::shared_ptr<const SaveFileResponder> responder = Responder().Current()) {
    return {(*responder)(request), "from the test responder"};
  }
  if (const std::optional<std::string> entry = Scripted().Next()) {
    const std::string source = std::string("from ") + kAnswersVariable;
    if (strcasecmp(entry->c_str(), kCancel) == 0 || entry->empty()) return {std::nullopt, source};
    return {ToShiftJisPath(*entry), source};
  }
  // The chooser will be drawn over the game window; until then nobody can pick.
  return {std::nullopt, "no chooser can be shown yet"};
}

// One write, so that the lines of two threads do not interleave.
void Log(const SaveFileName& request, const Choice& choice) {
  const std::string answer = choice.path ? "\"" + ShiftJisToUtf8(*choice.path) + "\"" : std::string(kCancel);
  const std::string line = "save-file dialog \"" + ShiftJisToUtf8(request.title) + "\" suggesting \"" +
                           ShiftJisToUtf8(request.file) + "\": " + answer + " (" + choice.source + ")\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

bool GetSaveFileName(SaveFileName& request) {
  const Choice choice = Choose(request);
  Log(request, choice);
  if (!choice.path) return false;
  request.file = *choice.path;
  return true;
}

SaveFileResponder SetSaveFileResponder(SaveFileResponder responder) {
  return Responder().Install(std::move(responder));
}

void ResetSaveFileAnswersForTest() { Scripted().Reset(); }

}  // namespace platform
