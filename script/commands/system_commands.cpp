// The system around the scenario: questions in boxes, the pointer and its cursors, the
// clock and the play time, the window icon. What needs the user interface is asked of
// the game window on the UI thread, which answers before the send returns.

#include <array>
#include <cstring>
#include <mutex>

#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "graphics/window_icons.h"
#include "platform/ui/cursor.h"
#include "platform/ui/icon.h"
#include "platform/ui/message_queue.h"
#include "script/commands/commands.h"
#include "script/key_waits.h"
#include "shell/shared_helpers.h"
#include "shell/system_data.h"

namespace {

constexpr char kConfirmCaption[] = "\x8a\x6d\x94\x46";  // 確認

// Confirmation's type: the box it asks with.
constexpr int32_t kAskOkCancel = 0;
constexpr int32_t kNotice = 1;
constexpr int32_t kAskYesNo = 2;

constexpr int32_t kNormalCursor = 0;
constexpr int32_t kSelectCursor = 1;

// ExclusiveCheck's identifier without its eleven arguments: any that is not all zero.
constexpr std::array<uint8_t, 16> kBuiltInIdentifier = {0x51, 0x55, 0x4F, 0x4E, 0x47, 0x41, 0x4D, 0x45,
                                                        0x2D, 0x45, 0x58, 0x43, 0x4C, 0x55, 0x53, 0x49};

using Guid = std::array<uint8_t, 16>;

bool GuidEquals(const Guid& a, const Guid& b) { return a == b; }

CommandResult FlagResult(bool on) { return IntegerResult(on ? 1 : 0); }

// 1 when the game window answers 1 (OK or Yes, and every notice).
CommandResult AskGameWindow(platform::UINT message, const char* caption, const char* text) {
  return FlagResult(platform::SendMessage(theGameWindow.hwnd, message, reinterpret_cast<platform::WPARAM>(caption),
                                          reinterpret_cast<platform::LPARAM>(text)) == 1);
}

// None; b: with an integer b the flag becomes b != 0, then it is returned.
template <typename Flag>
CommandResult SetFlagFromOptional(Flag& flag, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (const std::optional<int32_t> value = IntegerArgument(arguments, 0)) flag = *value != 0 ? 1 : 0;
  return FlagResult(flag != 0);
}

void SendToGameWindow(platform::UINT message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0) {
  platform::SendMessage(theGameWindow.hwnd, message, wParam, lParam);
}

}  // namespace

void ShowNormalCursorNow() {
  const platform::HWND window = theGameWindow.hwnd;
  const platform::HCURSOR cursor = theSystemData.NormalCursor;
  theGameWindow.cursor = cursor;
  platform::SetClassCursor(window, cursor);
  SendToGameWindow(platform::WM_SETCURSOR, reinterpret_cast<platform::WPARAM>(window),
                   platform::HTCLIENT | (platform::LPARAM{platform::WM_MOUSEMOVE} << 16));
}

namespace {

std::array<uint8_t, 16> IdentifierOf(const CommandArguments& arguments) {
  if (arguments.count != 11) return kBuiltInIdentifier;
  std::array<uint8_t, 16> identifier{};
  const auto store = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) identifier[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  store(0, static_cast<uint32_t>(arguments.Int(0)), 4);
  store(4, static_cast<uint32_t>(arguments.Int(1)), 2);
  store(6, static_cast<uint32_t>(arguments.Int(2)), 2);
  for (uint32_t i = 0; i < 8; ++i) store(8 + i, static_cast<uint32_t>(arguments.Int(3 + i)), 1);
  return identifier;
}

// A part of the local time, 0 when the local time cannot be had; nothing when given
// arguments.
CommandResult LocalTimePart(const CommandArguments& arguments, uint32_t LocalDateTime::*part) {
  if (arguments.count != 0) return nullptr;
  LocalDateTime now{};
  return IntegerResult(GetLocalDateTime(now) ? static_cast<int32_t>(now.*part) : 0);
}

}  // namespace

// The flag is stored inverted: 0 means a key press stops the playing voice.
CommandResult CommandDefaultKeyinSoundStopSet(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (const std::optional<int32_t> value = IntegerArgument(arguments, 0)) {
    theSystemData.DefaultKeyinSoundStop = *value != 0 ? 0 : 1;
  }
  return FlagResult(theSystemData.DefaultKeyinSoundStop == 0);
}

CommandResult CommandDefaultKeyinSoundStopGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, FlagResult(theSystemData.DefaultKeyinSoundStop == 0));
}

CommandResult CommandAlreadyNoWaitModeSet(ScriptEngine& engine, const CommandArguments& arguments) {
  return SetFlagFromOptional(engine.alreadyNoWaitMode, arguments);
}

CommandResult CommandAlreadyNoWaitModeGet(ScriptEngine& engine, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, FlagResult(engine.alreadyNoWaitMode != 0));
}

// Text; caption, text; caption, text, type. A type with no box asks nothing.
CommandResult CommandConfirmation(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) return nullptr;
  const char* first = arguments.TextOrNull(0);
  if (first == nullptr) return IntegerResult(0);
  if (arguments.count == 1) return AskGameWindow(MsgAskOkCancel, kConfirmCaption, first);
  const char* text = arguments.Text(1);
  switch (arguments.Int(2)) {
    case kAskOkCancel:
      return AskGameWindow(MsgAskOkCancel, first, text);
    case kNotice:
      return AskGameWindow(MsgNotice, first, text);
    case kAskYesNo:
      return AskGameWindow(MsgAskYesNo, first, text);
    default:
      return IntegerResult(0);
  }
}

CommandResult CommandNowScriptStateGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(static_cast<int32_t>(AreaScriptFromChoice)));
}

CommandResult CommandCursorShow(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) SendToGameWindow(MsgCursorShow);
  return nullptr;
}

CommandResult CommandCursorHide(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) SendToGameWindow(MsgCursorHide);
  return nullptr;
}

// Which; which, file. One argument clears the file name, so that the setting of
// default.ini, or else the system's cursor, is used; a name that does not fit the
// field is refused.
CommandResult CommandCursorLoad(ScriptEngine&, const CommandArguments& arguments) {
  const std::optional<int32_t> which = IntegerArgument(arguments, 0);
  if (!which || arguments.count > 2 || (*which != kNormalCursor && *which != kSelectCursor)) return nullptr;
  const char* file = arguments.count == 2 ? arguments.TextOrNull(1) : "";
  if (file == nullptr || std::strlen(file) >= kSettingNameBytes) return nullptr;
  {
    std::lock_guard lock(SystemDataLock);
    char* field = *which == kNormalCursor ? theSystemData.NormalCursorFile : theSystemData.SelectCursorFile;
    std::memcpy(field, file, std::strlen(file) + 1);
  }
  LoadConfiguredCursors();
  if (*which == kNormalCursor) ShowNormalCursorNow();
  return nullptr;
}

CommandResult CommandCursorAutoHide(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count > 1) return nullptr;
  if (const std::optional<int32_t> ms = IntegerArgument(arguments, 0)) theSystemData.CursorAutoHide = *ms;
  return IntegerResult(theSystemData.CursorAutoHide);
}

CommandResult CommandMouseXPointGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theGameWindow.PointerPosition().x));
}

CommandResult CommandMouseYPointGet(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(theGameWindow.PointerPosition().y));
}

CommandResult CommandMousePointSet(ScriptEngine&, const CommandArguments& arguments) {
  const std::optional<int32_t> x = IntegerArgument(arguments, 0);
  const std::optional<int32_t> y = IntegerArgument(arguments, 1);
  if (x && y) theGameWindow.MovePointerTo({*x, *y});
  return nullptr;
}

// The icon number is the argument's low 16 bits.
CommandResult CommandWindowIconChange(ScriptEngine&, const CommandArguments& arguments) {
  const std::optional<int32_t> id = IntegerArgument(arguments, 0);
  if (!id || arguments.count != 1) return nullptr;
  const auto icon = reinterpret_cast<platform::LPARAM>(LoadIconResource(static_cast<uint32_t>(*id) & 0xFFFF));
  SendToGameWindow(platform::WM_SETICON, platform::ICON_BIG, icon);
  SendToGameWindow(platform::WM_SETICON, platform::ICON_SMALL, icon);
  return nullptr;
}

CommandResult CommandDebugModeCheck(ScriptEngine&, const CommandArguments&) { return IntegerResult(0); }

// 1 only for an identifier of sixteen zero bytes, which only eleven arguments whose low
// bits are all zero give.
CommandResult CommandExclusiveCheck(ScriptEngine&, const CommandArguments& arguments) {
  return FlagResult(GuidEquals(IdentifierOf(arguments), Guid{}));
}

CommandResult CommandYear(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::year);
}
CommandResult CommandMonth(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::month);
}
CommandResult CommandDay(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::day);
}
CommandResult CommandHour(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::hour);
}
CommandResult CommandMinute(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::minute);
}
CommandResult CommandSecond(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::second);
}
CommandResult CommandMillisecond(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::millisecond);
}
CommandResult CommandWeek(ScriptEngine&, const CommandArguments& arguments) {
  return LocalTimePart(arguments, &LocalDateTime::weekday);
}

CommandResult CommandPlayTime(ScriptEngine&, const CommandArguments& arguments) {
  return ValueIfNoArguments(arguments, IntegerResult(static_cast<int32_t>(theSystemData.PlayTimeNow())));
}

CommandResult CommandPlayTimeReset(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count == 0) theSystemData.ResetPlayTime();
  return nullptr;
}
