#pragma once

// The text-input box: an edit control over the game window that draws its text in the
// game's font and colour straight on the picture, and passes the keys the game needs on
// to the game window. Made on the game thread, created and destroyed on the UI thread.

#include <cstdint>
#include <memory>
#include <utility>

#include "graphics/font_table.h"
#include "graphics/window.h"
#include "platform/ui/edit_control.h"
#include "platform/ui/window.h"

// The system's highlight colour, a COLORREF.
constexpr uint32_t kHighlightColor = 0xD77800;

// The selection's background for a text colour (both COLORREF): the highlight, unless
// the text has that colour; then blue, or black when the text is blue too.
uint32_t SelectionBackground(uint32_t textColor, uint32_t highlight);

class classEditWindow : public classWindow {
 public:
  classEditWindow();
  // Its work runs on the UI thread.
  ~classEditWindow() override;

  // Any thread: the box at (x, y) of the parent's game area in font slot 0's face at
  // the box's height; textColor is a COLORREF (0x0000FF is red). False when it could
  // not be made.
  bool Create(platform::HWND parentWindow, int32_t boxX, int32_t boxY, int32_t boxWidth, int32_t boxHeight,
              uint32_t color);
  // UI thread.
  bool Create() override;
  bool Destroy() override;
  platform::LRESULT WindowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam) override;

  platform::WindowProcedure oldWindowProc;
  LOGFONTA logFont{};
  std::unique_ptr<platform::EditFont> font;
  uint32_t textColor = 0;

 private:
  platform::LRESULT CallControl(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                platform::LPARAM lParam);
  std::pair<uint32_t, uint32_t> Selection(platform::HWND hwnd);
  void RedrawParent();
  void OnKey(platform::WPARAM key, platform::UINT message, platform::LPARAM lParam);
  bool PastTheText(platform::HWND hwnd, platform::LPARAM lParam);
};
