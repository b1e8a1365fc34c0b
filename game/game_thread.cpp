#include "game/game_thread.h"

#include "game/main_window.h"
#include "graphics/direct3d.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/private_messages.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/ui/message_queue.h"
#include "script/converter.h"
#include "script/interpreter.h"
#include "script/save_data.h"
#include "script/script_engine.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "shell/system_data.h"

namespace {

constexpr char kStartScript[] = "start.qns";

// The window is made at the game size in the middle of the screen. It is made visible
// as it is made: showing a window belongs to the UI thread, which creates it.
void OpenGameWindow() {
  theMainWindow.width = theSystemData.WindowSize.width;
  theMainWindow.height = theSystemData.WindowSize.height;
  theMainWindow.x = classWindow::kCentred;
  theMainWindow.y = classWindow::kCentred;
  theMainWindow.style |= platform::WS_VISIBLE;
  theMainWindow.CreateOnUiThread();
}

// Windowed at the game size; in GDI mode this only records the settings.
void CreateGraphicsDevice() {
  D3DCreateDevice(theMainWindow.hwnd, theSystemData.WindowSize.width, theSystemData.WindowSize.height, false,
                  theSystemData.VSync != 0, theSystemData.KeepResolution != 0);
}

// A frame whose script did not load is there, empty, and ends at once.
bool PushStartScript() {
  return ScriptFramePushFile(g_scriptEngine, kStartScript) && g_scriptEngine.frameTop->fileName.Get() != nullptr;
}

// A desktop no larger than the game or of 8 bits or less cannot show the window; a
// desktop whose size or depth is not known (0) is no reason.
bool DesktopTooSmall() {
  const SystemData& data = theSystemData;
  const auto notLarger = [](int32_t desktop, int32_t game) { return desktop != 0 && desktop <= game; };
  return (data.DesktopBitsPerPixel != 0 && data.DesktopBitsPerPixel < 9) ||
         notLarger(data.DesktopHeight, data.WindowSize.height) || notLarger(data.DesktopWidth, data.WindowSize.width);
}

// When the desktop cannot show the window or the last run ended in full screen; the
// game window's command records the mode again.
void EnterFullScreenWhenNeeded() {
  if (!DesktopTooSmall() && theSystemData.FullScreen == 0) return;
  theSystemData.FullScreen = 0;
  platform::SendMessage(theMainWindow.hwnd, platform::WM_COMMAND, kMenuFullScreenMode, 0);
}

// Back to a window, with full screen still recorded for System.dat and the next start.
void LeaveFullScreenKeepingTheRecord() {
  if (theSystemData.FullScreen == 0) return;
  platform::SendMessage(theMainWindow.hwnd, platform::WM_COMMAND, kMenuWindowMode, 0);
  theSystemData.FullScreen = 1;
}

// Every run starts with a fresh scene and the start script as its only frame. False when
// the start script could not be loaded.
bool RunStartScript() {
  theSystemData.TitleRequested = 0;
  theSystemData.AutoMode = 0;
  HistoryClear(g_scriptEngine);
  g_scriptEngine.layerList = StartSceneOn(theMainWindow);
  theMainWindow.engine = &g_scriptEngine;
  BindTextWindowLayer(g_scriptEngine, kTextWindowLayerNumber);
  JoinTextWindowGroup(theSystemData.DefaultTextWindowGroup, kTextWindowLayerNumber);
  const bool pushed = PushStartScript();
  ScriptThreadRun(g_scriptEngine);
  return pushed;
}

}  // namespace

uint32_t GameThreadMain() {
  uint32_t result = 0;
  platform::srand(platform::timeGetTime());
  DeleteSaveSlot(kSelectPointSlot);
  ConverterLoad();
  OpenGameWindow();
  CreateGraphicsDevice();
  SystemSurfaceLoad();
  EnterFullScreenWhenNeeded();
  do {
    if (!RunStartScript()) result = kStartScriptMissing;
  } while (theSystemData.TitleRequested == 1);
  LeaveFullScreenKeepingTheRecord();
  theMainWindow.engine = nullptr;
  SystemSurfaceRelease();
  ConverterFree();
  return result;
}

uint32_t GameThreadProc(classThread*) {
  const uint32_t result = GameThreadMain();
  platform::PostMessage(theSystemData.ApplicationWindow, platform::WM_DESTROY, 0, 0);
  return result;
}
