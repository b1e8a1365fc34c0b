#include "script/game_thread.h"

#include "graphics/direct3d.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "platform/core/clock.h"
#include "platform/core/crt.h"
#include "platform/ui/message_queue.h"
#include "script/converter.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "shell/global_objects.h"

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

}  // namespace

uint32_t GameThreadMain() {
  uint32_t result = 0;
  platform::srand(platform::timeGetTime());
  ConverterLoad();
  OpenGameWindow();
  CreateGraphicsDevice();
  SystemSurfaceLoad();
  do {
    theSystemData.TitleRequested = 0;
    theSystemData.AutoMode = 0;
    g_scriptEngine.layerList = StartSceneOn(theMainWindow);
    BindTextWindowLayer(g_scriptEngine, kTextWindowLayerNumber);
    JoinTextWindowGroup(theSystemData.DefaultTextWindowGroup, kTextWindowLayerNumber);
    if (!PushStartScript()) result = kStartScriptMissing;
    ScriptThreadRun(g_scriptEngine);
  } while (theSystemData.TitleRequested == 1);
  SystemSurfaceRelease();
  ConverterFree();
  return result;
}

uint32_t GameThreadProc(classThread*) {
  const uint32_t result = GameThreadMain();
  platform::PostMessage(theSystemData.ApplicationWindow, platform::WM_DESTROY, 0, 0);
  return result;
}
