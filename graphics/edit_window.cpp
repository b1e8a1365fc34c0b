/*
 * Runs a child edit box over the game window. Its messages pass through WindowProc first, then
 * reach the control's own procedure, kept in oldWindowProc, through CallControl. The parameterised
 * Create records the box's place, colour and a font from the font table. The plain Create
 * subclasses the new window and gives it that font, and Destroy undoes both. Keys the box does not
 * use go on to the parent, and changes the picture must show invalidate the parent.
 */
#include "graphics/edit_window.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/gfx/font_rasteriser.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "shell/system_data.h"

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {

constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kBlack = 0;
constexpr uint8_t kShiftJisCharset = 128;

// Keys whose change redraws the picture under the box but that the game window never
// sees from here.
bool IsEditingKey(WPARAM key) {
  return key == platform::VK_BACK || key == platform::VK_SPACE || key == platform::VK_DELETE ||
         (key >= platform::VK_NUMPAD0 && key <= platform::VK_NUMPAD9);
}

bool IsArrowKey(WPARAM key) { return key >= platform::VK_LEFT && key <= platform::VK_DOWN; }

bool IsNotedForSelection(UINT message) {
  using namespace platform;
  return message == WM_MOUSEMOVE || message == WM_ACTIVATE || message == WM_KILLFOCUS || message == WM_KEYDOWN ||
         message == WM_KEYUP;
}

bool IsButtonPress(UINT message) {
  using namespace platform;
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
         message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK;
}

constexpr WPARAM kButtonsAndModifiers =
    platform::MK_LBUTTON | platform::MK_RBUTTON | platform::MK_MBUTTON | platform::MK_SHIFT | platform::MK_CONTROL;

}  // namespace

// Only a text in the highlight colour changes it.
uint32_t SelectionBackground(uint32_t textColor, uint32_t highlight) {
  // Example: black text on a black highlight gets a blue background, and blue text on a blue
  // highlight gets black.
  if (textColor != highlight) return highlight;
  return textColor == kBlue ? kBlack : kBlue;
}

classEditWindow::classEditWindow() {
  className = "EDIT";
  style = platform::WS_CHILD | platform::WS_VISIBLE;
}

classEditWindow::~classEditWindow() { DestroyOnUiThread(); }

bool classEditWindow::Create(HWND parentWindow, int32_t boxX, int32_t boxY, int32_t boxWidth, int32_t boxHeight,
                             uint32_t color) {
  if (!parentWindow) return false;
  // With the background erase skipped, the parent's picture stays under the box.
  exStyle |= platform::WS_EX_TRANSPARENT;
  x = boxX;
  y = boxY;
  width = boxWidth;
  height = boxHeight;
  parent = parentWindow;
  textColor = color;
  logFont = {};
  logFont.lfHeight = boxHeight;
  logFont.lfCharSet = kShiftJisCharset;
  {
    // FontTable is shared, so the face name is copied under its lock.
    std::lock_guard lock(FontTableLock);
    std::memcpy(logFont.lfFaceName, FontTable[0].LogFont.lfFaceName, LF_FACESIZE);
  }
  // memcpy takes a fixed length with no regard to termination, so the last byte is forced to end
  // the string.
  logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  CreateOnUiThread();
  return hwnd.load() != nullptr;
}

// Subclassed as soon as it exists, then it takes the keyboard.
bool classEditWindow::Create() {
  if (!classWindow::Create()) return false;
  const HWND box = hwnd;
  // The previous procedure is kept so that CallControl can still hand messages to the control.
  oldWindowProc = platform::SetWindowProcedure(box, &classWindow::StaticWindowProc);
  platform::SetWindowUserData(box, this);
  font = std::make_unique<platform::EditFont>(platform::EditFont{platform::FontFamilyFor(logFont.lfFaceName), logFont.lfHeight});
  CallControl(box, platform::WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), 0);
  platform::SetForegroundWindow(box);
  return true;
}

bool classEditWindow::Destroy() {
  const HWND box = hwnd;
  if (!box) return false;
  if (oldWindowProc) platform::SetWindowProcedure(box, std::move(oldWindowProc));
  oldWindowProc = nullptr;
  const bool destroyed = classWindow::Destroy();
  // Freed only after the window is gone, since the control was given a raw pointer to this font.
  font.reset();
  return destroyed;
}

LRESULT classEditWindow::CallControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Before subclassing or after Destroy there is no saved procedure, so the default handling
  // answers.
  if (!oldWindowProc) return platform::DefWindowProc(window, message, wParam, lParam);
  return oldWindowProc(window, message, wParam, lParam);
}

std::pair<uint32_t, uint32_t> classEditWindow::Selection(HWND window) {
  uint32_t start = 0;
  uint32_t end = 0;
  CallControl(window, platform::EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

// The overlay draws the box again with the picture under it.
void classEditWindow::RedrawParent() {
  if (parent) platform::InvalidateWindow(parent);
}

void classEditWindow::OnKey(WPARAM key, UINT message, LPARAM lParam) {
  // Arrow keys only move the caret: no redraw and nothing forwarded. Editing keys redraw but stay
  // in the box. Other keys go to the parent unless DecideKeys holds them.
  if (!parent || IsArrowKey(key)) return;
  RedrawParent();
  if (IsEditingKey(key)) return;
  if (!theSystemData.DecideKeys.Contains(static_cast<uint32_t>(key))) platform::PostMessage(parent, message, key, lParam);
}

// Measured on the text as the box draws it: in its own font, scrolled, with an open
// composition.
bool classEditWindow::PastTheText(HWND window, LPARAM lParam) {
  platform::Point extent{0, 0};
  CallControl(window, platform::EM_GETDRAWNEXTENT, reinterpret_cast<WPARAM>(&extent), 0);
  // Example: with text drawn to (120, 20), a move at x 130 is swallowed and never reaches the
  // control.
  return platform::XFromLParam(lParam) > extent.x || platform::YFromLParam(lParam) > extent.y;
}

LRESULT classEditWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_PAINT:
      // The control never gets the paint message from here; only its colours are set.
      CallControl(window, EM_SETCOLORS, textColor, SelectionBackground(textColor, kHighlightColor));
      return 1;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
      OnKey(wParam, message, lParam);
      break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (parent) PostMessage(parent, message, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      if (PastTheText(window, lParam)) return 1;
      break;
    default:
      break;
  }
  // The selection is read before and after the control handles the message. A change, or a mouse
  // move with a button or modifier held, redraws the parent.
  const bool noted = IsNotedForSelection(message);
  const std::pair<uint32_t, uint32_t> before = noted ? Selection(window) : std::pair<uint32_t, uint32_t>{};
  // Collapsing the selection before focus goes lets the comparison below see the change and redraw
  // the parent.
  if (message == WM_KILLFOCUS) CallControl(window, EM_SETSEL, 0, 0);
  const LRESULT result = CallControl(window, message, wParam, lParam);
  if (IsButtonPress(message)) RedrawParent();
  if (noted && (Selection(window) != before || (message == WM_MOUSEMOVE && (wParam & kButtonsAndModifiers) != 0))) {
    RedrawParent();
  }
  return result;
}
