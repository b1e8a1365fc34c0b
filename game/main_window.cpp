/*
 * classMainWindow is the game window on the UI thread. On WM_CREATE it builds its popup menu from
 * the resource and hangs save, load and font sub-menus on it. Each time a popup opens,
 * UpdateMenuStates re-derives every check and grey from theSystemData. OnCommand turns picks into
 * settings, mode toggles, or requests (title, load, quit) that the game thread reads, calling
 * EndRunningWaits after each request. theSaveMenuWatcher is started in OnCreate and stopped in
 * OnDestroy before the menus are freed; it relabels the slot items through kMsgSaveMenuLabels. The
 * engine pointer is null while no scenario runs, and saving and skipping depend on it.
 */
#include "game/main_window.h"

#include <cstdio>
#include <mutex>

#include "game/cursor_auto_hide.h"
#include "game/save_menu_watcher.h"
#include "graphics/font_table.h"
#include "graphics/private_messages.h"
#include "graphics/render_mode.h"
#include "platform/core/clock.h"
#include "platform/gfx/font_rasteriser.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/display.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window.h"
#include "resources/dialogs.h"
#include "resources/menus.h"
#include "script/save_data.h"
#include "script/save_slots.h"
#include "script/script_engine.h"
#include "shell/system_data.h"
#include "sound/midi.h"
#include "sound/mixer_volume.h"

namespace {

using platform::HMENU;
using platform::HWND;
using platform::LPARAM;
using platform::WPARAM;

// "終了します。よろしいですか？"
constexpr char kQuitQuestion[] =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
// "タイトルへ戻りますか？"
constexpr char kTitleQuestion[] = "\x83\x5e\x83\x43\x83\x67\x83\x8b\x82\xd6\x96\xdf\x82\xe8\x82\xdc\x82\xb7\x82\xa9\x81\x48";
// "セーブします。よろしいですか？"
constexpr char kSaveQuestion[] =
    "\x83\x5a\x81\x5b\x83\x75\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
// "ロードします。よろしいですか？"
constexpr char kLoadQuestion[] =
    "\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";
constexpr char kConfirmCaption[] = "\x8a\x6d\x94\x46";  // 確認

// What the display is given to settle after a switch before the window is painted again.
constexpr uint32_t kFullScreenSettleMs = 500;
// How long OnDestroy passes to StopWatching, in ms.
constexpr uint32_t kWatcherStopMs = 1000;

// Menu items without a named constant elsewhere.
enum MenuCommand : int {
  // Together the four text-speed items cover every TextSpeed value, so UpdateMenuStates checks
  // exactly one. The value OnSettingCommand sets for each item falls inside that item's own band.
  kMenuTextSlow = 40012,
  kMenuTextNormal = 40013,
  kMenuTextFast = 40014,
  kMenuTextNoWait = 40015,
  kMenuSkipToChoice = 40016,
  // Quality, normal and speed stand for TransitionMode 2, 1 and 0.
  kMenuEffectQuality = 40019,
  kMenuEffectNormal = 40020,
  kMenuEffectSpeed = 40021,
  kMenuFonts = 40022,
  kMenuAlreadySkip = 40024,
  kMenuQuit = 40010,
  kMenuAutoPlay = 40044,
  kMenuSave = 40046,
  kMenuLoad = 40047,
  kMenuTransitionSkipOff = 40048,
  kMenuTransitionSkipOn = 40049,
  kMenuWindowErase = 40050,
  // A font item's id is this base plus the family number counted by FontMenuEnumProc.
  kFontItemBase = 47000,
};

// Each item base owns this many ids: font ids, for example, run from 47000 to 47999, and 47003 is
// font family number 3.
constexpr int kSlotIdRange = 1000;

bool InRange(int id, int base) { return id >= base && id < base + kSlotIdRange; }

// 0 is a depth not known, which is no reason to refuse a window.
bool DesktopAtMost8Bits() {
  const int32_t bits = theSystemData.DesktopBitsPerPixel;
  return bits != 0 && bits <= 8;
}

// Any answer but OK counts as a no.
bool AskOkCancel(HWND window, const char* question) {
  return platform::MessageBox(window, question, kConfirmCaption, platform::MB_OKCANCEL) == platform::IDOK;
}

void Check(HMENU menu, int id, bool checked) { platform::SetMenuItemChecked(menu, id, checked); }
void Grey(HMENU menu, int id, bool greyed) { platform::SetMenuItemGreyed(menu, id, greyed); }

}  // namespace

// OnCreate calls this once per family. It returns false once kMaxFontFamilies families have been
// counted, which ends the loop. Every family takes a number, even an empty name or a face starting
// with '@' that gets no item. A listed face's id therefore stays kFontItemBase plus its place in
// the enumeration, and the ids may have gaps.
bool FontMenuEnumProc(const std::string& face, classMainWindow& window) {
  if (window.fontCount >= classMainWindow::kMaxFontFamilies) return false;
  const int32_t number = window.fontCount++;
  if (!face.empty() && face[0] != '@') {
    platform::MenuItem item;
    item.id = kFontItemBase + number;
    item.text = face;
    platform::AppendMenuItem(window.fontMenu, item);
  }
  return true;
}

// Caption, system menu and minimise box only: there is no sizing frame or maximise box.
classMainWindow::classMainWindow() {
  style = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
  exStyle = platform::WS_EX_APPWINDOW;
}

void classMainWindow::OnCreate(HWND window) {
  platform::SetMessageBoxParent(window);
  menuResource_ = platform::LoadMenu(PopupMenuTemplate());
  // The popup shown is the resource's first sub-menu, and the slot and font sub-menus are hung
  // onto its items.
  menuRoot_ = platform::SubMenuAt(menuResource_, 0);
  saveMenu = platform::CreatePopupMenu();
  loadMenu = platform::CreatePopupMenu();
  fontMenu = platform::CreatePopupMenu();
  // Slots run from 1 to kSlotItems inclusive. Each gets a save item and a load item with the same
  // empty label until the watcher's labels arrive.
  for (int32_t slot = 1; slot <= kSlotItems; ++slot) {
    const std::string empty = EmptySaveSlotLabel(slot);
    platform::AppendMenuItem(saveMenu, {kSaveSlotItemBase + slot, empty});
    platform::AppendMenuItem(loadMenu, {kLoadSlotItemBase + slot, empty});
  }
  platform::SetMenuItemSubMenu(menuRoot_, kMenuSave, saveMenu);
  platform::SetMenuItemSubMenu(menuRoot_, kMenuLoad, loadMenu);
  // Reset before the enumeration, because FontMenuEnumProc numbers the families from it.
  fontCount = 0;
  for (const std::string& face : platform::JapaneseFontFamilies()) {
    if (!FontMenuEnumProc(face, *this)) break;
  }
  // The resource has no such item: the font menu opens only when a script asks.
  platform::SetMenuItemSubMenu(menuRoot_, kMenuFonts, fontMenu);
  popupMenu = menuRoot_;
  // Started last, once both slot menus exist to receive the labels.
  theSaveMenuWatcher.StartWatching(window, kSlotItems);
}

classMainWindow::~classMainWindow() { DestroyOnUiThread(); }

// The watcher hands labels to the menus: it ends before they go. The resource's menu
// frees the sub-menus its items carry; a sub-menu it could not take is freed alone.
void classMainWindow::OnDestroy() {
  theSaveMenuWatcher.StopWatching(kWatcherStopMs);
  popupMenu = nullptr;
  platform::DestroyMenu(menuResource_);
  // Each handle is cleared whether or not it was freed here, so no later use finds a freed handle.
  for (HMENU* menu : {&saveMenu, &loadMenu, &fontMenu}) {
    if (platform::IsMenu(*menu)) platform::DestroyMenu(*menu);
    *menu = nullptr;
  }
  menuResource_ = nullptr;
  menuRoot_ = nullptr;
}

// A box cannot show over the 3D device's full screen, so the question is asked in a
// window and full screen taken up again afterwards.
bool classMainWindow::ConfirmClose() {
  // Only the Direct3D full screen is left; in GDI mode the box is shown over full screen as it is.
  const bool leaveFullScreen = Direct3DMode() && theSystemData.FullScreen;
  if (leaveFullScreen) SetFullScreen(false);
  const int answer = platform::MessageBox(hwnd, kQuitQuestion, kConfirmCaption,
                                          platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION | platform::MB_TOPMOST);
  if (leaveFullScreen) SetFullScreen(true);
  return answer == platform::IDOK;
}

// Does nothing when the recorded mode already matches. For this reason the game thread's
// EnterFullScreenWhenNeeded clears FullScreen before sending the full-screen command, and
// LeaveFullScreenKeepingTheRecord sets it back to 1 after the window command.
void classMainWindow::SwitchFullScreen(HWND window, bool on) {
  if ((theSystemData.FullScreen != 0) == on) return;
  SetFullScreen(on);
  platform::InvalidateWindow(window);
  // The window is invalidated right after the switch and again after the settle time, so a paint
  // lost while the display changes mode is redone.
  platform::Sleep(kFullScreenSettleMs);
  platform::InvalidateWindow(window);
  platform::SetForegroundWindow(window);
}

void classMainWindow::ToggleFullScreen() {
  // Refused while any hook is busy, the same case in which UpdateMenuStates greys both mode items.
  if (AnyHookBusy()) return;
  SetFullScreen(theSystemData.FullScreen == 0);
}

void classMainWindow::UpdateMenuStates() {
  const HMENU menu = menuRoot_;
  const SystemData& data = theSystemData;
  const bool busy = AnyHookBusy();
  Check(menu, kMenuFullScreenMode, data.FullScreen != 0);
  Check(menu, kMenuWindowMode, data.FullScreen == 0);
  Grey(menu, kMenuFullScreenMode, busy);
  // Window mode is also greyed on a desktop of 8 bits or less, where WM_ACTIVATE puts the window
  // back into full screen.
  Grey(menu, kMenuWindowMode, busy || DesktopAtMost8Bits());

  // A speed of 30 checks only Normal, 5 only Fast, and -1 only No wait.
  const int32_t speed = data.TextSpeed;
  Check(menu, kMenuTextSlow, speed >= 60);
  Check(menu, kMenuTextNormal, speed >= 10 && speed <= 59);
  Check(menu, kMenuTextFast, speed >= 1 && speed <= 9);
  Check(menu, kMenuTextNoWait, speed <= 0);

  // A TransitionMode outside 0 to 2 leaves all three effect items unchecked.
  const int32_t quality = data.TransitionMode;
  Check(menu, kMenuEffectSpeed, quality == 0);
  Check(menu, kMenuEffectNormal, quality == 1);
  Check(menu, kMenuEffectQuality, quality == 2);
  Check(menu, kMenuTransitionSkipOff, data.TransitionSkip == 0);
  Check(menu, kMenuTransitionSkipOn, data.TransitionSkip == 1);

  // Only a value of exactly 1 enables an item; any other value greys it.
  Grey(menu, kMenuSave, data.SaveEnable != 1);
  Grey(menu, kMenuLoad, data.LoadEnable != 1);

  // Skipping is for frames that let themselves be cut short.
  const ScriptEngine* running = engine.load();
  // With no engine attached, as GameThreadMain leaves it after its runs, both skip items are
  // greyed while their checks still show the recorded modes.
  const bool skippable = running != nullptr && running->topSkipMode != 0;
  Check(menu, kMenuSkipToChoice, data.SkipMode != 0);
  Check(menu, kMenuAlreadySkip, data.AlreadySkipMode != 0);
  Grey(menu, kMenuSkipToChoice, !skippable);
  Grey(menu, kMenuAlreadySkip, !skippable);
  Check(menu, kMenuAutoPlay, data.AutoMode != 0);
}

// A nonzero mode becomes 0 and 0 becomes 1, followed by EndRunningWaits as for the title and load
// requests.
void classMainWindow::ToggleMode(HWND window, std::atomic<uint8_t>& mode) {
  mode = mode ? 0 : 1;
  EndRunningWaits(window);
}

// A nonzero lParam skips the question. GameThreadMain runs the start script again whenever
// TitleRequested is 1 after a run, and RunStartScript clears the flag.
void classMainWindow::ReturnToTitle(HWND window, LPARAM lParam) {
  if (lParam == 0 && !AskOkCancel(window, kTitleQuestion)) return;
  theSystemData.TitleRequested = 1;
  EndRunningWaits(window);
}

// The game thread stops before its next instruction while the player is asked, and
// stays parked through the save itself.
void classMainWindow::SaveToSlot(int32_t slot) {
  // Nothing is saved while saving is disabled or no script runs; the gate is opened again after
  // either answer.
  ScriptEngine* running = engine.load();
  if (theSystemData.SaveEnable != 1 || running == nullptr) return;
  running->runGate->Reset();
  if (AskOkCancel(hwnd, kSaveQuestion)) {
    // The window title, cut to kSaveTextBytes bytes, is the text kept with the save.
    MenuSaveSlot(*running, slot, Title().substr(0, kSaveTextBytes).c_str());
    // The slot menus are relabelled at once so they show the new save.
    theSaveMenuWatcher.Relabel();
  }
  running->runGate->Set();
}

// A slot whose save would be refused is not offered: asking first and loading nothing
// would leave the player wondering.
void classMainWindow::LoadFromSlot(HWND window, int32_t slot) {
  // The slot is checked again after the answer, because it can change while the question is shown.
  if (!SaveSlotLoadable(slot) || !AskOkCancel(window, kLoadQuestion) || !SaveSlotLoadable(slot)) return;
  // The slot is written before the flag that announces it.
  theSystemData.LoadRequestSlot = slot;
  theSystemData.LoadRequested = 1;
  EndRunningWaits(window);
}

// Looks up the picked item by its id and gives its face name to every FontTable entry under
// FontTableLock, recreating each font. An id with no item does nothing.
void classMainWindow::UseFontOfItem(int id) {
  const std::optional<platform::MenuItem> item = platform::FindMenuItem(fontMenu, id);
  if (!item) return;
  std::lock_guard lock(FontTableLock);
  for (classFont& font : FontTable) {
    SetLogFontFace(font.LogFont, item->text.c_str());
    font.Recreate();
  }
}

// True for the nine setting items. Each sets one theSystemData value, which UpdateMenuStates reads
// back as a check.
bool classMainWindow::OnSettingCommand(int id) {
  SystemData& data = theSystemData;
  switch (id) {
    case kMenuTextSlow: data.TextSpeed = 60; return true;
    case kMenuTextNormal: data.TextSpeed = 30; return true;
    case kMenuTextFast: data.TextSpeed = 1; return true;
    case kMenuTextNoWait: data.TextSpeed = 0; return true;
    case kMenuEffectSpeed: data.TransitionMode = 0; return true;
    case kMenuEffectNormal: data.TransitionMode = 1; return true;
    case kMenuEffectQuality: data.TransitionMode = 2; return true;
    case kMenuTransitionSkipOff: data.TransitionSkip = 0; return true;
    case kMenuTransitionSkipOn: data.TransitionSkip = 1; return true;
    default: return false;
  }
}

// Settings are tried first, then the named items, then the id ranges, so an id of
// kSaveSlotItemBase plus 3 saves to slot 3. False lets WindowProc pass the command to
// classWindow::WindowProc.
bool classMainWindow::OnCommand(HWND window, int id, LPARAM lParam) {
  if (OnSettingCommand(id)) return true;
  switch (id) {
    case kMenuFullScreenMode:
      SwitchFullScreen(window, true);
      return true;
    case kMenuWindowMode:
      SwitchFullScreen(window, false);
      return true;
    case kMenuWindowErase:
      platform::PostMessage(window, MsgWindowErase, 0, 0);
      return true;
    case kMenuSkipToChoice:
      ToggleMode(window, theSystemData.SkipMode);
      return true;
    case kMenuAlreadySkip:
      ToggleMode(window, theSystemData.AlreadySkipMode);
      return true;
    case kMenuAutoPlay:
      ToggleMode(window, theSystemData.AutoMode);
      return true;
    case kMenuReturnToTitle:
      ReturnToTitle(window, lParam);
      return true;
    case kMenuQuit:
      // Quit goes through WM_CLOSE, so it gets the same question as closing the window.
      platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
      return true;
    default:
      break;
  }
  if (InRange(id, kSaveSlotItemBase)) {
    SaveToSlot(id - kSaveSlotItemBase);
  } else if (InRange(id, kLoadSlotItemBase)) {
    LoadFromSlot(window, id - kLoadSlotItemBase);
  } else if (InRange(id, kFontItemBase)) {
    UseFontOfItem(id);
  } else {
    return false;
  }
  return true;
}

// The script that asked waits in its send until the pick is carried out, so that a
// save made from the menu finds the game thread parked.
void classMainWindow::PopUpMenu(HWND window, HMENU menu, WPARAM flags, LPARAM point) {
  // point is in client coordinates, packed like a mouse message's lParam; flags go to
  // TrackPopupMenu unchanged.
  platform::Point at{platform::XFromLParam(point), platform::YFromLParam(point)};
  platform::ClientToScreen(window, &at);
  if (!platform::TrackPopupMenu(menu, static_cast<platform::UINT>(flags), at.x, at.y, window)) return;
  platform::MSG picked;
  // The pick arrives as a WM_COMMAND posted to the window. Taking it off the queue and dispatching
  // it here runs it before PopUpMenu returns.
  if (platform::PeekMessage(&picked, window, platform::WM_COMMAND, platform::WM_COMMAND, platform::PM_REMOVE)) {
    platform::DispatchMessage(&picked);
  }
}

// A window manager may move or shrink the window behind the game's back: full screen
// is kept over the whole desktop, a window at least at the game size.
void classMainWindow::OnWindowPosChanged(HWND window) {
  const platform::Rect shown = platform::GetWindowScreenRect(window);
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  // The window's own state, not the recorded flag: a switch tells of the new place
  // before the flag follows.
  if (platform::IsWindowFullScreen(window)) {
    // Any offset, or any size other than exactly the desktop's, puts the window back over the
    // whole desktop.
    if (shown.left != 0 || shown.top != 0 || shown.right - shown.left != desktop.width ||
        shown.bottom - shown.top != desktop.height) {
      platform::SetWindowFullScreen(window, true);
    }
  } else if (shown.right - shown.left < width || shown.bottom - shown.top < height) {
    // Centred at the game size: an 800 by 600 window on a 1920 by 1080 desktop is placed at (560,
    // 240).
    platform::MoveWindow(window, (desktop.width - width) / 2, (desktop.height - height) / 2, width, height);
    platform::SetWindowVisible(window, true);
  }
}

void classMainWindow::OnDisplayChange(HWND window, WPARAM depth, LPARAM size) {
  // Only the GDI path with a scene attached reacts; in Direct3D mode or before layers exist, the
  // message is ignored, including the minimising below.
  if (Direct3DMode() || !layers) return;
  const int newWidth = platform::XFromLParam(size);
  const int newHeight = platform::YFromLParam(size);
  // When the size matches this window's size, every layer is repainted; any other size is recorded
  // as the new desktop under SystemDataLock.
  if (newWidth == width && newHeight == height) {
    layers->InvalidateAll();
    UpdateScreenLocked();
  } else {
    std::lock_guard lock(SystemDataLock);
    theSystemData.DesktopBitsPerPixel = static_cast<int32_t>(depth);
    theSystemData.DesktopHeight = newHeight;
    theSystemData.DesktopWidth = newWidth;
  }
  // A depth of 8 bits or less minimises the window, whatever the new size.
  if (depth <= 8) platform::MinimizeWindow(window);
}

platform::LRESULT classMainWindow::WindowProc(HWND window, platform::UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace platform;
  // Rows that return 0 have handled the message. Every row that breaks also goes to
  // classWindow::WindowProc, so WM_CREATE, WM_CLOSE and WM_DESTROY get the base handling after
  // this class's.
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      break;
    case WM_CLOSE:
      // A refusal returns 0, so the base handling never sees the close; after OK, QuitRequested is
      // set and the message goes on.
      if (!ConfirmClose()) return 0;
      theSystemData.QuitRequested = 1;
      break;
    case WM_DESTROY:
      OnDestroy();
      theSystemData.QuitRequested = 1;
      PostQuitMessage(0);
      break;
    case WM_ACTIVATE:
      // Only the low word of wParam holds the activation state.
      if (const WPARAM state = wParam & 0xFFFF; (state == WA_ACTIVE || state == WA_CLICKACTIVE) && DesktopAtMost8Bits()) {
        SetFullScreen(true);
      }
      break;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(window);
      break;
    case WM_DISPLAYCHANGE:
      OnDisplayChange(window, wParam, lParam);
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessage(window, WM_CLOSE, 0, 0);
      break;
    case WM_SYSKEYUP:
      // Alt+Enter arrives as a system key. Only Return is taken, and it returns 0; other keys go
      // on to the base handling.
      if (wParam != VK_RETURN) break;
      ToggleFullScreen();
      return 0;
    case WM_INITMENUPOPUP:
      UpdateMenuStates();
      break;
    case WM_COMMAND:
      // The command id is the low word of wParam; commands OnCommand does not know go on to the
      // base handling.
      if (OnCommand(window, static_cast<int>(wParam & 0xFFFF), lParam)) return 0;
      break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
      CursorAutoHideNoteMove(window);
      break;
    case WM_TIMER:
      if (CursorAutoHideOnTimer(window, wParam)) return 0;
      break;
    case MM_MCINOTIFY:
      // Only a play that ran to its end is started again, with lParam passed on as the device.
      if (wParam == MCI_NOTIFY_SUCCESSFUL) MidiReplay(window, static_cast<uint32_t>(lParam));
      break;
    case MsgSaveMenuPopup:
      PopUpMenu(window, saveMenu, wParam, lParam);
      return 0;
    case MsgLoadMenuPopup:
      PopUpMenu(window, loadMenu, wParam, lParam);
      return 0;
    case MsgFontMenuPopup:
      PopUpMenu(window, fontMenu, wParam, lParam);
      return 0;
    case MsgVolumeDialog:
      DialogBox(window, VolumeDialogTemplate(), VolumeDialogProc);
      return 0;
    case kMsgSaveMenuLabels:
      theSaveMenuWatcher.ApplyLabels(saveMenu, loadMenu);
      return 0;
    default:
      break;
  }
  return classWindow::WindowProc(window, message, wParam, lParam);
}
