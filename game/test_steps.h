#pragma once

// The steps of a scripted run: one a line, each the player's input for one wait of the
// game.
//   click X Y    left click at the game point
//   rclick X Y   right click at the game point
//   key VK       the key with that virtual-key code pressed and released
//   hold VK      the key pressed and kept down
//   release VK   the key let go
//   wheel N      the wheel turned N notches (positive: away from the player)
//   move X Y     the pointer moved to the game point, nothing pressed
//   none         nothing: the wait ends by itself
//   type TEXT    the text (UTF-8, the rest of the line) typed into the focused text box
//   compose TEXT the text shown as the input method's open composition
// type and compose end no wait: the next step follows in the same wait once a frame
// has shown them.
// "then " before a step gives it to the wait that the step before left running, once
// that step's input was handled and a frame of the screen written; when that wait has
// ended, the step goes to the next wait as any other.
// Numbers are decimal or 0x hexadecimal; blank lines are passed over.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class TestStepKind { Click, RightClick, Key, Hold, Release, Wheel, None, Move, Type, Compose };

struct TestStep {
  TestStepKind kind = TestStepKind::None;
  int32_t x = 0;
  int32_t y = 0;
  // The virtual-key code of Key, Hold and Release; the notches of Wheel.
  int32_t value = 0;
  // Given to the wait the step before left running.
  bool then = false;
  std::string text{};  // of Type and Compose, UTF-8

  bool operator==(const TestStep&) const = default;
};

// A step, or what is wrong with the line.
using ParsedTestStep = std::variant<TestStep, std::string>;
ParsedTestStep ParseTestStep(std::string_view line);
// Type and Compose: the next step follows in the same wait.
bool EndsNoWait(const TestStep& step);

// Every step of the file in order; on failure a message that names the file, the line
// and what is wrong with it.
struct TestStepFile {
  std::vector<TestStep> steps;
  std::string error;
};
TestStepFile ReadTestSteps(const std::filesystem::path& file);
