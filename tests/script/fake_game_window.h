#pragma once

// A message-only window in the game window's place, on the test thread: it records what
// commands send the game window, answers its boxes and asks the save-file chooser as
// the game window does.

#include <string>
#include <vector>

#include "game/main_window.h"
#include "graphics/private_messages.h"
#include "platform/core/codepage.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/save_file_dialog.h"
#include "platform/ui/window.h"

namespace quon_test {

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::string caption;  // boxes: UTF-8
  std::string text;
};

// Stands for the game window: records what the commands send it and answers the boxes
// with `answer`.
class FakeGameWindow {
 public:
  FakeGameWindow() {
    platform::WindowSpec spec;
    spec.messageOnly = true;
    spec.procedure = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      Seen seen{message, wParam, lParam, "", ""};
      const bool box = message == MsgAskOkCancel || message == MsgNotice || message == MsgAskYesNo;
      if (box) {
        seen.caption = platform::ShiftJisToUtf8(reinterpret_cast<const char*>(wParam));
        seen.text = platform::ShiftJisToUtf8(reinterpret_cast<const char*>(lParam));
      }
      messages.push_back(seen);
      if (box) return message == MsgNotice ? 1 : answer;
      if (message == MsgSaveFileDialog) {
        return platform::GetSaveFileName(*reinterpret_cast<platform::SaveFileName*>(wParam)) ? 1 : 0;
      }
      return platform::DefWindowProc(window, message, wParam, lParam);
    };
    handle = platform::CreateWindow(spec);
    previous_ = theMainWindow.hwnd.exchange(handle);
  }
  ~FakeGameWindow() {
    theMainWindow.hwnd = previous_;
    platform::DestroyWindow(handle);
  }
  FakeGameWindow(const FakeGameWindow&) = delete;
  FakeGameWindow& operator=(const FakeGameWindow&) = delete;

  std::vector<Seen> Of(UINT message) const {
    std::vector<Seen> matching;
    for (const Seen& seen : messages) {
      if (seen.message == message) matching.push_back(seen);
    }
    return matching;
  }

  HWND handle = nullptr;
  LRESULT answer = 1;
  std::vector<Seen> messages;

 private:
  HWND previous_ = nullptr;
};

}  // namespace quon_test
