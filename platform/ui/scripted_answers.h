#pragma once

// Answers for a whole run of the program, given in an environment variable as a list,
// used in order across the run in place of the player.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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

// The function that answers in place of the player while a test installs it; calls
// take it out whole, so that it can be replaced while another thread asks.
template <typename Responder>
class ResponderSlot {
 public:
  std::shared_ptr<const Responder> Current() {
    std::lock_guard lock(mutex_);
    return installed_;
  }
  // An empty responder removes the one there is; returns the one it replaces.
  Responder Install(Responder responder) {
    auto replacement = responder ? std::make_shared<const Responder>(std::move(responder)) : nullptr;
    std::lock_guard lock(mutex_);
    const std::shared_ptr<const Responder> previous = std::exchange(installed_, std::move(replacement));
    return previous ? *previous : Responder();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const Responder> installed_;
};

// Installs a responder through install for its lifetime, then puts back the one before.
template <typename Responder, Responder (*install)(Responder)>
class ScopedResponder {
 public:
  explicit ScopedResponder(Responder responder) : previous_(install(std::move(responder))) {}
  ~ScopedResponder() { install(std::move(previous_)); }
  ScopedResponder(const ScopedResponder&) = delete;
  ScopedResponder& operator=(const ScopedResponder&) = delete;

 private:
  Responder previous_;
};

}  // namespace platform
