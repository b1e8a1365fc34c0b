/*
 * Runs RunModal on the test's thread with a panel whose end flag and frame count are atomics,
 * while another thread talks to the window. The tests check that the modal loop serves sent
 * messages and presented frames, draws the panel, keeps injected clicks and keys from the window's
 * procedure, returns true once the panel is done, and returns false on a quit message that it
 * leaves queued.
 */
#include "platform/ui/run_modal.h"

#include <imgui.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/event_injection.h"
#include "platform/ui/virtual_keys.h"
#include "ui_fixture.h"

namespace platform {
namespace {

// done is set from the other thread while RunModal polls Done on this one; each DrawOverlay call
// counts one drawn frame.
class Panel : public ModalPanel {
 public:
  bool Done() const override { return done; }
  void DrawOverlay(const OverlayView&) override {
    ImGui::Begin("panel");
    ImGui::End();
    ++frames;
  }

  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
};

using RunModalTest = UiTest;

TEST_F(RunModalTest, ServesOtherThreadsAndKeepsTheInputFromTheWindow) {
  RecordingWindow window;
  Panel panel;
  std::atomic<LRESULT> sent{-1};
  std::thread other([&] {
    // SendMessage blocks until the modal loop dispatches it; the recording procedure answers with
    // DefWindowProc's result, which the test expects to be 0.
    sent = SendMessage(window.handle(), WM_USER, 0, 0);
    std::vector<uint32_t> frame(640 * 480, 0x123456);
    Present(window.handle(), {frame.data(), 640, 480}, nullptr);
    WaitVerticalBlank(window.handle());
    InjectClick(window.handle(), {10, 10}, InjectedButton::Left);
    InjectKey(window.handle(), 'A', true);
    InjectKey(window.handle(), 'A', false);
    // Served only once the events before it were taken.
    SendMessage(window.handle(), WM_USER, 1, 0);
    // done is set only after the second send is served, so RunModal cannot end before the injected
    // input was taken.
    panel.done = true;
  });
  EXPECT_TRUE(RunModal(window.handle(), panel));
  other.join();
  EXPECT_EQ(sent, 0);
  // Two WM_USER reached the procedure, but no button or key message did: the panel took that
  // input.
  EXPECT_EQ(window.Seen(WM_USER).size(), 2u);
  EXPECT_GT(panel.frames, 0) << "the presented frame was drawn with the panel";
  EXPECT_TRUE(window.Seen(WM_LBUTTONDOWN).empty()) << "a click in the panel counts no press";
  EXPECT_TRUE(window.Seen(WM_KEYDOWN).empty());
}

TEST_F(RunModalTest, QuitEndsItAndStaysQueued) {
  RecordingWindow window;
  Panel panel;
  // The quit is posted from another thread and still ends RunModal here, which then returns false.
  std::thread other([] { PostQuitMessage(3); });
  EXPECT_FALSE(RunModal(window.handle(), panel));
  other.join();
  MSG msg;
  // WM_QUIT is still queued afterwards with its code 3, so an outer loop sees it too.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace platform
