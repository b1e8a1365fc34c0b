#pragma once

// The window in which the game is shown and played: the base window with the
// right-click pop-up menu and its commands, the save, load and font menus that scripts
// pop up too, the close confirmation, Alt+Enter and Escape, the pointer that hides by
// itself, and the end of the message loop when it goes.

#include <atomic>
#include <cstdint>
#include <string>

#include "graphics/window.h"

class ScriptEngine;

class classMainWindow : public classWindow {
 public:
  // The most font families the font menu lists.
  static constexpr int32_t kMaxFontFamilies = 1000;
  static constexpr int32_t kSlotItems = 10;

  classMainWindow();
  // The window goes while this object still answers its WM_DESTROY: the watcher stops
  // and the menus are freed even when the owner drops the object first.
  ~classMainWindow() override;

  platform::LRESULT WindowProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam) override;

  // Made on WM_CREATE, freed on WM_DESTROY; UI thread.
  platform::HMENU saveMenu = nullptr;
  platform::HMENU loadMenu = nullptr;
  platform::HMENU fontMenu = nullptr;
  // Font families enumerated into fontMenu so far, listed or not.
  int32_t fontCount = 0;
  // Set by the game thread while it runs scripts: the run gate that a menu save closes
  // and what it publishes of the running frame.
  std::atomic<ScriptEngine*> engine{nullptr};

 private:
  void OnCreate(platform::HWND window);
  void OnDestroy();
  // True when the player confirmed; the window is then destroyed by the base handling.
  bool ConfirmClose();
  // Nothing when the window is in that mode already.
  void SwitchFullScreen(platform::HWND window, bool on);
  // Alt+Enter.
  void ToggleFullScreen();
  void UpdateMenuStates();
  // True for the commands handled here.
  bool OnCommand(platform::HWND window, int id, platform::LPARAM lParam);
  bool OnSettingCommand(int id);
  void ToggleMode(platform::HWND window, std::atomic<uint8_t>& mode);
  void ReturnToTitle(platform::HWND window, platform::LPARAM lParam);
  void SaveToSlot(int32_t slot);
  void LoadFromSlot(platform::HWND window, int32_t slot);
  void UseFontOfItem(int id);
  // The menu at the client point; the item picked is carried out before this returns.
  void PopUpMenu(platform::HWND window, platform::HMENU menu, platform::WPARAM flags, platform::LPARAM point);
  void OnWindowPosChanged(platform::HWND window);
  void OnDisplayChange(platform::HWND window, platform::WPARAM depth, platform::LPARAM size);

  // The menu made from the resource, whose first item carries popupMenu; kept while
  // scripts detach popupMenu.
  platform::HMENU menuResource_ = nullptr;
  platform::HMENU menuRoot_ = nullptr;
};

// Adds one family to the window's font menu: true to go on, false once kMaxFontFamilies
// were counted. A face beginning with "@" (drawn vertically) is counted but not listed.
bool FontMenuEnumProc(const std::string& face, classMainWindow& window);

// The window in which the game is shown and played.
extern classMainWindow theMainWindow;
