/*
 * Tests modal dialogs that DialogBox builds from a DialogTemplate: where the controls land, how
 * closing and ending work, and sends and posts from another thread. It also checks the notices the
 * trackbar gives for keys, clicks, drags and held keys. DialogBox runs its loop on the test
 * thread, while Run starts a second thread from WM_INITDIALOG that drives the dialog with injected
 * input and messages. The Recorder procedure logs every message it gets. Its plain vectors are
 * read only after DialogBox returns and the thread is joined; the counters the driving thread
 * polls meanwhile are atomic.
 */
#include "platform/ui/dialog_box.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/key_repeat.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

constexpr int kBar = 1001;
constexpr int kLabel = 1005;

DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = 900;
  t.caption = "試験";
  t.width = 180;
  t.height = 100;
  // Control 77 names a class that does not exist; the dialog must still open, without it.
  t.controls = {
      {kLabel, "STATIC", "音量", 6, 6, 100, 8},
      {kBar, kTrackbarClass, "Slider1", 6, 20, 168, 15, WS_VISIBLE | WS_TABSTOP},
      {IDOK, "BUTTON", "OK", 124, 80, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {77, "NO_SUCH_CLASS", "", 0, 0, 10, 10},
  };
  return t;
}

// Records what the procedure is given; the trackbar gets 0..1000, page 100.
struct Recorder {
  std::vector<MSG> seen;
  std::vector<int> positions;  // TBM_GETPOS at each WM_HSCROLL
  std::atomic<int> scrolls{0};
  std::atomic<int> pings{0};  // kPing handled
  bool handleClose = false;
  std::function<void(HWND)> onInit;

  // Logs each message before handling it; position 300, set at init, is where the trackbar tests
  // start counting.
  INT_PTR operator()(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({dialog, message, wParam, lParam});
    switch (message) {
      case WM_INITDIALOG:
        SendDlgItemMessage(dialog, kBar, TBM_SETRANGE, 1, MakeLParam(0, 1000));
        SendDlgItemMessage(dialog, kBar, TBM_SETPAGESIZE, 0, 100);
        SendDlgItemMessage(dialog, kBar, TBM_SETPOS, 1, 300);
        if (onInit) onInit(dialog);
        return 1;
      case WM_HSCROLL:
        // Reads the position while the notice is handled, taking lParam as the id of the control
        // that sent it.
        positions.push_back(static_cast<int>(SendDlgItemMessage(dialog, static_cast<int>(lParam), TBM_GETPOS, 0, 0)));
        ++scrolls;
        return 1;
      case WM_COMMAND:
        // OK ends with 7, Cancel with 8 and a handled close with 9, so the result shows which path
        // ended the dialog.
        if (LowWord(wParam) == IDOK) EndDialog(dialog, 7);
        if (LowWord(wParam) == IDCANCEL) EndDialog(dialog, 8);
        return 1;
      case kPing:
        ++pings;
        return 1;
      case WM_CLOSE:
        if (handleClose) EndDialog(dialog, 9);
        // Returning 0 leaves the close unhandled, which the first test shows ends the dialog as
        // Cancel does.
        return handleClose;
      default:
        return 0;
    }
  }

  std::vector<WPARAM> Codes(UINT message) const {
    std::vector<WPARAM> codes;
    for (const MSG& msg : seen) {
      if (msg.message == message) codes.push_back(msg.wParam);
    }
    return codes;
  }
};

class DialogBoxTest : public UiTest {
 protected:
  // Runs the dialog over the window while `drive` runs on another thread with the
  // dialog's handle and the geometry it was shown with.
  INT_PTR Run(Recorder& recorder, const std::function<void(HWND dialog)>& drive) {
    std::atomic<HWND> dialog{nullptr};
    std::thread other;
    // The thread starts inside WM_INITDIALOG, so the handle exists before driving begins. It holds
    // Run's locals by reference, so the join must come before Run returns.
    recorder.onInit = [&](HWND shown) {
      dialog = shown;
      other = std::thread([&, shown] { drive(shown); });
    };
    const INT_PTR result = DialogBox(window_.handle(), TestTemplate(), std::ref(recorder), 42);
    if (other.joinable()) other.join();
    return result;
  }

  // Waits until the UI thread took every event pushed before.
  void Settle(HWND dialog) { SendDlgItemMessage(dialog, kBar, TBM_GETPOS, 0, 0); }

  RecordingWindow window_;
};

TEST_F(DialogBoxTest, ControlsLieAtTheirDialogUnitsCentredOverTheOwner) {
  Recorder recorder;
  std::optional<Rect> client, bar, label, unknown;
  const INT_PTR result = Run(recorder, [&](HWND dialog) {
    SendMessage(dialog, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 8) << "an unhandled close cancels";
  recorder.handleClose = true;
  // onInit still holds Run's lambda, whose captured locals are gone, so this second dialog must
  // not call it.
  recorder.onInit = nullptr;
  // Called directly with init value 5, which must arrive as WM_INITDIALOG's lParam.
  const INT_PTR second = DialogBox(window_.handle(), TestTemplate(), [&](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      client = DialogItemRect(d, 0);
      bar = DialogItemRect(d, kBar);
      label = DialogItemRect(d, kLabel);
      unknown = DialogItemRect(d, 77);
      EXPECT_EQ(DialogOf(window_.handle()), d);
      EXPECT_EQ(l, 5);
      EndDialog(d, 3);
    }
    return recorder(d, m, w, l);
  }, 5);
  EXPECT_EQ(second, 3) << "ended within WM_INITDIALOG, never drawn";
  ASSERT_TRUE(client && bar && label);
  // 180 x 100 dialog units give 270 x 150 pixels, 1.5 a unit each way. So the bar at (6, 20) lands
  // 9 and 30 in, width 168 becomes 252, label height 8 becomes 12, and the client is centred in
  // the 640-wide owner at 185.
  EXPECT_EQ(client->right - client->left, 270);
  EXPECT_EQ(client->bottom - client->top, 150);
  EXPECT_EQ(client->left, (640 - 270) / 2);
  EXPECT_EQ(bar->left - client->left, 9);
  EXPECT_EQ(bar->top - client->top, 30);
  EXPECT_EQ(bar->right - bar->left, 252);
  EXPECT_EQ(label->bottom - label->top, 12);
  EXPECT_FALSE(unknown) << "a control of an unknown kind is left out";
  EXPECT_EQ(DialogOf(window_.handle()), nullptr);
}

TEST_F(DialogBoxTest, TheCloseBoxAndASendFromAnotherThreadReachTheProcedure) {
  Recorder recorder;
  recorder.handleClose = true;
  std::string text;
  const INT_PTR result = Run(recorder, [&](HWND dialog) {
    SetDlgItemText(dialog, kLabel, "\x8F\xAC");
    text = GetDlgItemText(dialog, kLabel);
    SendMessage(dialog, WM_USER + 2, 0, 0);
    const std::optional<Rect> area = DialogItemRect(dialog, 0);
    // Ten left of the right edge and nine above the client area lies in the caption's close box.
    InjectClick(window_.handle(), {area->right - 10, area->top - 9}, InjectedButton::Left);
  });
  // Text set from another thread reads back byte for byte.
  EXPECT_EQ(text, "\x8F\xAC");
  EXPECT_EQ(result, 9) << "the close box sends WM_CLOSE";
  EXPECT_EQ(recorder.Codes(WM_USER + 2).size(), 1u);
}

TEST_F(DialogBoxTest, TrackbarKeysClicksAndDragsEachSendTheirScrollCode) {
  Recorder recorder;
  const INT_PTR result = Run(recorder, [&](HWND dialog) {
    const HWND owner = window_.handle();
    // The trackbar has the focus first. One key at a time, as a player types: the
    // notices are posted, and each reads the position when it is handled.
    for (const int key : {VK_NEXT, VK_RIGHT, VK_PRIOR, VK_LEFT, VK_END, VK_END, VK_HOME}) {
      const int before = recorder.scrolls;
      InjectKey(owner, key, true);
      InjectKey(owner, key, false);
      Settle(dialog);
      // Polls up to 500 times, 2 ms apart, for the notice. Both Ends skip the wait, because the
      // second sends none.
      for (int i = 0; i < 500 && recorder.scrolls == before && key != VK_END; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    const std::optional<Rect> bar = DialogItemRect(dialog, kBar);
    const int y = bar->top + 8;
    // Position 0: the thumb is at the channel's left end; a click right of it pages.
    const int before = recorder.scrolls;
    // 150 pixels in is right of the thumb at position 0, so the click pages down by 100.
    InjectClick(owner, {bar->left + 150, y}, InjectedButton::Left);
    for (int i = 0; i < 500 && recorder.scrolls == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Drags from the thumb to the channel's right end, giving thumb-track notices and then a final
    // thumb-position one.
    InjectDrag(owner, {bar->left + 5 + 24, y}, {bar->right - 5, y}, InjectedButton::Left);
    Settle(dialog);
    InjectKey(owner, VK_RETURN, true);
    InjectKey(owner, VK_RETURN, false);
  });
  (void)result;
  std::vector<WPARAM> expected = {MakeWParam(TB_PAGEDOWN, 0), MakeWParam(TB_LINEDOWN, 0), MakeWParam(TB_PAGEUP, 0),
                                  MakeWParam(TB_LINEUP, 0),   MakeWParam(TB_BOTTOM, 0),   MakeWParam(TB_TOP, 0),
                                  MakeWParam(TB_PAGEDOWN, 0)};
  const std::vector<WPARAM> codes = recorder.Codes(WM_HSCROLL);
  // The seven key and click codes, then at least one track notice and the closing position notice
  // from the drag.
  ASSERT_GE(codes.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<WPARAM>(codes.begin(), codes.begin() + 7), expected);
  EXPECT_EQ(std::vector<int>(recorder.positions.begin(), recorder.positions.begin() + 7),
            (std::vector<int>{400, 401, 301, 300, 1000, 0, 100}))
      << "a second End at the end changes nothing and sends nothing";
  EXPECT_EQ(LowWord(codes[7]), TB_THUMBTRACK);
  EXPECT_EQ(LowWord(codes.back()), TB_THUMBPOSITION);
  EXPECT_EQ(recorder.positions.back(), 1000) << "dragged to the channel's right end";
  EXPECT_EQ(result, 7) << "Return presses the default button";
}

TEST_F(DialogBoxTest, AHeldTrackbarKeyRepeatsOnTheTimeSource) {
  ScopedVirtualClock clock(1000);
  Recorder recorder;
  Run(recorder, [&](HWND dialog) {
    const HWND owner = window_.handle();
    // A post is taken only after the events were pumped, which is when repeats come
    // due: once a second post made after the clock moved is handled, the UI thread has
    // looked at the new time.
    const auto advance = [&](uint64_t ms) {
      clock.Advance(ms);
      for (int post = 0; post < 2; ++post) {
        const int before = recorder.pings;
        PostMessage(dialog, kPing, 0, 0);
        while (recorder.pings == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    // Hold Right: the press moves to 301, a repeat after the full delay moves to 302, and one more
    // after a full interval moves to 303. After release, a whole delay passes with no repeat.
    InjectKey(owner, VK_RIGHT, true);
    Settle(dialog);
    advance(kKeyRepeatDelayMs - 1);
    advance(1);
    advance(kKeyRepeatIntervalMs - 1);
    advance(1);
    InjectKey(owner, VK_RIGHT, false);
    Settle(dialog);
    advance(kKeyRepeatDelayMs);
    InjectKey(owner, VK_RETURN, true);
    InjectKey(owner, VK_RETURN, false);
  });
  EXPECT_EQ(recorder.Codes(WM_HSCROLL), std::vector<WPARAM>(3, MakeWParam(TB_LINEDOWN, 0)));
  EXPECT_EQ(recorder.positions, (std::vector<int>{301, 302, 303})) << "the press, a repeat after the delay, one more";
}

}  // namespace
}  // namespace platform
