/*
 * Checks how HandleSessionChange moves the two global session flags, SessionDisconnected and
 * SessionMuted. Each case sets the flags directly, passes one change code and reads them back, and
 * sequences run several codes in turn from cleared flags. The last test sends the codes to the
 * application window as messages. Each fixture clears the flags in TearDown because the globals
 * outlive each test.
 */
#include "game/session_notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/application_window.h"
#include "platform/ui/message_queue.h"

namespace {

constexpr platform::WPARAM kOther = 3;  // a remote connect: no action

struct SessionState {
  uint8_t disconnected;
  uint8_t muted;
  // The defaulted comparison lets EXPECT_EQ check both flags in one comparison.
  bool operator==(const SessionState&) const = default;
};

void SetState(SessionState state) {
  SessionDisconnected = state.disconnected;
  SessionMuted = state.muted;
}

SessionState State() { return {SessionDisconnected, SessionMuted}; }

struct ChangeCase {
  SessionState before;
  platform::WPARAM change;
  SessionState after;
};

class SessionChange : public ::testing::TestWithParam<ChangeCase> {
 protected:
  void TearDown() override { SetState({0, 0}); }
};

TEST_P(SessionChange, OneChange) {
  SetState(GetParam().before);
  HandleSessionChange(GetParam().change);
  EXPECT_EQ(State(), GetParam().after);
}

// These twenty cases pair each of the four flag pairs with each of the five codes. A connect
// clears both flags, a disconnect sets both, and a lock sets only the mute. An unlock clears the
// mute unless the session is still disconnected, so {1, 0} stays {1, 0}. Any other code leaves the
// pair as it was.
INSTANTIATE_TEST_SUITE_P(
    SessionTable, SessionChange,
    ::testing::Values(
        ChangeCase{{0, 0}, WTS_CONSOLE_CONNECT, {0, 0}}, ChangeCase{{0, 1}, WTS_CONSOLE_CONNECT, {0, 0}},
        ChangeCase{{1, 0}, WTS_CONSOLE_CONNECT, {0, 0}}, ChangeCase{{1, 1}, WTS_CONSOLE_CONNECT, {0, 0}},
        ChangeCase{{0, 0}, WTS_CONSOLE_DISCONNECT, {1, 1}},
        ChangeCase{{0, 1}, WTS_CONSOLE_DISCONNECT, {1, 1}},
        ChangeCase{{1, 0}, WTS_CONSOLE_DISCONNECT, {1, 1}},
        ChangeCase{{1, 1}, WTS_CONSOLE_DISCONNECT, {1, 1}}, ChangeCase{{0, 0}, WTS_SESSION_LOCK, {0, 1}},
        ChangeCase{{0, 1}, WTS_SESSION_LOCK, {0, 1}}, ChangeCase{{1, 0}, WTS_SESSION_LOCK, {1, 1}},
        ChangeCase{{1, 1}, WTS_SESSION_LOCK, {1, 1}}, ChangeCase{{0, 0}, WTS_SESSION_UNLOCK, {0, 0}},
        ChangeCase{{0, 1}, WTS_SESSION_UNLOCK, {0, 0}}, ChangeCase{{1, 0}, WTS_SESSION_UNLOCK, {1, 0}},
        ChangeCase{{1, 1}, WTS_SESSION_UNLOCK, {1, 1}}, ChangeCase{{0, 0}, kOther, {0, 0}},
        ChangeCase{{0, 1}, kOther, {0, 1}}, ChangeCase{{1, 0}, kOther, {1, 0}},
        ChangeCase{{1, 1}, kOther, {1, 1}}));

struct SequenceCase {
  const char* name;
  std::vector<platform::WPARAM> changes;
  std::vector<SessionState> states;  // after each change
};

class SessionSequence : public ::testing::TestWithParam<SequenceCase> {
 protected:
  void TearDown() override { SetState({0, 0}); }
};

TEST_P(SessionSequence, StatesInTurn) {
  SetState({0, 0});
  // The states list needs at least as many entries as the changes list, since both are indexed by
  // the same i.
  for (size_t i = 0; i < GetParam().changes.size(); ++i) {
    HandleSessionChange(GetParam().changes[i]);
    EXPECT_EQ(State(), GetParam().states[i]) << "after change " << i;
  }
}

// In UnlockWhileDisconnectedStaysMuted, the lock gives {0, 1} and the disconnect gives {1, 1}. The
// unlock keeps {1, 1} because the session is still disconnected, and only the console connect
// clears both flags to {0, 0}.
INSTANTIATE_TEST_SUITE_P(
    SessionTable, SessionSequence,
    ::testing::Values(
        SequenceCase{"LockThenUnlock", {WTS_SESSION_LOCK, WTS_SESSION_UNLOCK}, {{0, 1}, {0, 0}}},
        SequenceCase{"DisconnectLockConnect",
                     {WTS_CONSOLE_DISCONNECT, WTS_SESSION_LOCK, WTS_CONSOLE_CONNECT},
                     {{1, 1}, {1, 1}, {0, 0}}},
        SequenceCase{"UnlockWhileDisconnectedStaysMuted",
                     {WTS_SESSION_LOCK, WTS_CONSOLE_DISCONNECT, WTS_SESSION_UNLOCK, WTS_CONSOLE_CONNECT},
                     {{0, 1}, {1, 1}, {1, 1}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The window stays: destroying it would end the message loop.
TEST(SessionTable, ReachedThroughTheApplicationWindow) {
  const platform::HWND window = CreateApplicationWindow();
  ASSERT_NE(window, nullptr);
  // The change code travels in the message's WPARAM, and the mute then follows the same rules as
  // in the table.
  platform::SendMessage(window, platform::WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
  EXPECT_EQ(SessionMuted, 1);
  platform::SendMessage(window, platform::WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
  EXPECT_EQ(SessionMuted, 0);
  EXPECT_TRUE(RegisterSessionNotification(window));
  EXPECT_TRUE(UnregisterSessionNotification(window));
}

}  // namespace
