/*
 * Runs the scripted clicks on a thread of their own: each list entry is parsed as a control id,
 * its rectangle looked up in the dialog, and a left click injected at the centre; the next entry
 * waits until the input before it has been taken.
 */
#include "updater/test_clicks.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/dialog_box.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/scripted_answers.h"

namespace updater {
namespace {

constexpr char kClicksVariable[] = "QUONGAME_TEST_CLICKS";
constexpr auto kTakenPoll = std::chrono::milliseconds(5);
// A UI thread that stops taking input (the dialog ended) is not waited for longer.
constexpr int kTakenPolls = 1000;

// A function-local static, so a single click thread serves the whole run and EndTestClicks joins
// the same one StartTestClicks started.
std::thread& ClickThread() {
  static std::thread thread;
  return thread;
}

std::optional<int> ControlId(const std::string& entry) {
  int id = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), id);
  // The whole entry must be a decimal number: "12x" or an empty entry yields no id.
  if (error != std::errc() || end != entry.data() + entry.size()) return std::nullopt;
  return id;
}

void Click(platform::HWND owner, platform::HWND dialog) {
  platform::ScriptedAnswers clicks(kClicksVariable, ',');
  while (const std::optional<std::string> entry = clicks.Next()) {
    const std::optional<int> id = ControlId(*entry);
    // An entry that is not a number is treated like an id the dialog lacks.
    const std::optional<platform::Rect> rect = id ? platform::DialogItemRect(dialog, *id) : std::nullopt;
    if (!rect) {
      std::fprintf(stderr, "%s: no control \"%s\" in the dialog; the clicks end\n", kClicksVariable, entry->c_str());
      return;
    }
    // A rectangle from 10 to 50 across is clicked at 30.
    const platform::Point middle{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
    // A click that cannot be injected ends the list silently.
    if (!platform::InjectClick(owner, middle, platform::InjectedButton::Left)) return;
    // Waits at most 1000 polls of 5 ms, five seconds, before the next click.
    for (int i = 0; i < kTakenPolls && platform::InjectedEventsPending(); ++i) std::this_thread::sleep_for(kTakenPoll);
  }
}

}  // namespace

void StartTestClicks(platform::HWND owner, platform::HWND dialog) {
  std::thread& thread = ClickThread();
  // While the thread is joinable, even once finished, a second start does nothing.
  if (thread.joinable()) return;
  thread = std::thread(Click, owner, dialog);
}

void EndTestClicks() {
  if (ClickThread().joinable()) ClickThread().join();
}

}  // namespace updater
