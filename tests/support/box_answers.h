#pragma once

// A box responder for tests that expect a given run of boxes.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/ui/message_box.h"

namespace quon_test {

// Answers the boxes in the given order; a box beyond them is a failure, answered Cancel.
inline platform::MessageBoxResponder Answers(std::vector<int> answers) {
  return [answers = std::move(answers), next = size_t{0}](const platform::MessageBoxRequest&) mutable {
    if (next < answers.size()) return answers[next++];
    ADD_FAILURE() << "unexpected box";
    return platform::IDCANCEL;
  };
}

}  // namespace quon_test
