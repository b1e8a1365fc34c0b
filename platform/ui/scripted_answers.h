#pragma once

// Answers for a whole run of the program, given in an environment variable as a list,
// used in order across the run in place of the player.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ScriptedAnswers {
 public:
  // The variable is read on the first Next after construction or a Reset; its entries
  // are separated by the separator and trimmed of blanks and tabs.
  ScriptedAnswers(const char* variable, char separator) : variable_(variable), separator_(separator) {}

  // The next entry as written, or nothing when the list is used up or not given.
  std::optional<std::string> Next();
  void Reset();
  const char* Variable() const { return variable_; }

 private:
  void Read();

  const char* const variable_;
  const char separator_;
  std::mutex mutex_;
  bool read_ = false;
  std::vector<std::string> entries_;
  size_t next_ = 0;
};

}  // namespace platform
