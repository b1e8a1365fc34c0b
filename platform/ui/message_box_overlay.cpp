// A message box drawn as a dialog over the game window, as its menus and dialogs are:
// the caption, the text wrapped to the window, the box's buttons side by side at one
// width, Return for the default button and Escape or the close box for the close answer.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog_box.h"
#include "platform/ui/message_box_internal.h"
#include "platform/ui/window_internal.h"

namespace platform {
namespace {

// In dialog units (two thirds of a game pixel), for the dialogs' 12-pixel IPA Gothic,
// whose half-width characters are half an em and the others a whole one.
constexpr int kHalfWidth = 4;
constexpr int kFullWidth = 8;
constexpr int kLineHeight = 11;
constexpr int kMargin = 10;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kButtonPadding = 12;
constexpr int kMinButtonWidth = 44;
// The caption keeps room for the close box beside it.
constexpr int kCloseBoxRoom = 20;

// One character of UTF-8 text from the front of the view, with its width.
int TakeCharacter(std::string_view& text, std::string* into) {
  const auto lead = static_cast<unsigned char>(text.front());
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  const std::string_view character = text.substr(0, std::min(length, text.size()));
  text.remove_prefix(character.size());
  into->append(character);
  // U+FF61 to U+FF9F, the half-width katakana, are EF BD A1 .. EF BE 9F.
  const bool halfKatakana = character.size() == 3 && lead == 0xEF &&
                            ((static_cast<unsigned char>(character[1]) == 0xBD &&
                              static_cast<unsigned char>(character[2]) >= 0xA1) ||
                             static_cast<unsigned char>(character[1]) == 0xBE);
  return length == 1 || halfKatakana ? kHalfWidth : kFullWidth;
}

int TextWidth(std::string_view text) {
  std::string scratch;
  int width = 0;
  while (!text.empty()) width += TakeCharacter(text, &scratch);
  return width;
}

// A line longer than the width breaks after its last blank, so that a word of Latin
// letters stays whole, else before the character that does not fit.
void WrapLine(std::string_view line, int maxWidth, std::vector<std::string>* lines) {
  std::string current;
  int width = 0;
  while (!line.empty()) {
    const size_t before = current.size();
    const int added = TakeCharacter(line, &current);
    if (width + added <= maxWidth || before == 0) {
      width += added;
      continue;
    }
    const size_t blank = current.rfind(' ', before - 1);
    const bool atBlank = blank != std::string::npos && blank > 0 && TextWidth(current.substr(blank + 1)) <= maxWidth;
    const size_t cut = atBlank ? blank + 1 : before;
    std::string rest = current.substr(cut);
    current.resize(cut);
    while (!current.empty() && current.back() == ' ') current.pop_back();
    lines->push_back(std::move(current));
    current = std::move(rest);
    width = TextWidth(current);
  }
  lines->push_back(std::move(current));
}

std::vector<std::string> WrappedLines(std::string_view text, int maxWidth) {
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    WrapLine(text.substr(start, end - start), maxWidth, &lines);
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The button of an answer: its id is the answer's, so that the dialog's commands are
// the answers themselves.
DialogControlTemplate Button(int answer, const char* label, bool isDefault, int x, int y, int width) {
  uint32_t style = WS_VISIBLE | WS_TABSTOP;
  if (isDefault) style |= BS_DEFPUSHBUTTON;
  return {answer, "BUTTON", label, x, y, width, kButtonHeight, style};
}

DialogTemplate BoxTemplate(const ShownMessageBox& box, int gameWidth) {
  // At most three quarters of the window across (its width in units is 2/3 of pixels).
  const int maxTextWidth = std::max(gameWidth / 2 - 2 * kMargin, kFullWidth);
  const std::vector<std::string> lines = WrappedLines(box.text, maxTextWidth);
  int textWidth = 0;
  for (const std::string& line : lines) textWidth = std::max(textWidth, TextWidth(line));
  const int textHeight = static_cast<int>(lines.size()) * kLineHeight;

  int buttonWidth = kMinButtonWidth;
  for (const int answer : box.buttons.answers) {
    buttonWidth = std::max(buttonWidth, TextWidth(ui::MessageBoxButtonLabel(answer)) + kButtonPadding);
  }
  const int buttonCount = static_cast<int>(box.buttons.answers.size());
  const int buttonsWidth = buttonCount * buttonWidth + (buttonCount - 1) * kButtonGap;

  DialogTemplate made;
  made.caption = box.caption;
  made.width = std::max({textWidth, buttonsWidth, TextWidth(box.caption) + kCloseBoxRoom}) + 2 * kMargin;
  made.height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
  made.controls.push_back({IDC_STATIC, "STATIC", Joined(lines), kMargin, kMargin, textWidth + kFullWidth, textHeight});
  const int buttonsTop = kMargin + textHeight + kMargin;
  int x = (made.width - buttonsWidth) / 2;
  for (const int answer : box.buttons.answers) {
    made.controls.push_back(Button(answer, ui::MessageBoxButtonLabel(answer), answer == box.buttons.defaultAnswer, x,
                                   buttonsTop, buttonWidth));
    x += buttonWidth + kButtonGap;
  }
  return made;
}

}  // namespace

namespace ui {

int RunMessageBoxOver(HWND owner, const ShownMessageBox& box) {
  Window* window = OnScreen(owner);
  if (!window) return -1;
  const MessageBoxButtons& buttons = box.buttons;
  // Escape, the close box and any command that is no answer give the close answer.
  const DialogProcedure procedure = [&buttons](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
    if (message != WM_COMMAND) return 0;
    const int id = LowWord(wParam);
    const bool offered = std::ranges::find(buttons.answers, id) != buttons.answers.end();
    EndDialog(dialog, offered ? id : buttons.closeAnswer);
    return 1;
  };
  ++window->boxesOver;
  const INT_PTR answer = DialogBoxOverPanels(owner, BoxTemplate(box, window->gameWidth), procedure);
  // The window may have gone meanwhile; its husk stays.
  --window->boxesOver;
  return static_cast<int>(answer);
}

}  // namespace ui
}  // namespace platform
