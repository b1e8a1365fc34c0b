/*
 * Reads the named environment variable lazily, on the first Next after construction or Reset,
 * splits it at the separator into trimmed entries and hands them out in order under the mutex.
 * Once all are used, Next returns nothing.
 */
#include "platform/ui/scripted_answers.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // "  a b \t" yields "a b"; text of only blanks yields an empty view.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> ScriptedAnswers::Next() {
  std::lock_guard lock(mutex_);
  if (!read_) Read();
  // An exhausted list keeps returning nothing.
  if (next_ == entries_.size()) return std::nullopt;
  return entries_[next_++];
}

void ScriptedAnswers::Reset() {
  std::lock_guard lock(mutex_);
  read_ = false;
  entries_.clear();
  next_ = 0;
}

void ScriptedAnswers::Read() {
  // Set first, so an unset variable is not read again on every call.
  read_ = true;
  const char* value = std::getenv(variable_);
  if (value == nullptr || Trimmed(value).empty()) return;
  const std::string_view list = value;
  for (size_t start = 0;;) {
    const size_t separator = list.find(separator_, start);
    // With no separator, npos - start reaches the end of the list. Empty segments stay as empty
    // entries: "a||b" gives "a", "" and "b".
    entries_.emplace_back(Trimmed(list.substr(start, separator - start)));
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
}

}  // namespace platform
