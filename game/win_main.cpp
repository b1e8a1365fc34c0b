#include "game/win_main.h"

#include <cstdio>
#include <cstdlib>

#include "game/application_window.h"
#include "game/game_thread.h"
#include "game/instance_lock.h"
#include "game/main_window.h"
#include "game/session_notifications.h"
#include "game/test_input.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "platform/media/system_mixer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "script/save_data.h"
#include "shell/already_data.h"
#include "shell/default_ini.h"
#include "shell/file_access.h"
#include "shell/shared_helpers.h"
#include "shell/system_data.h"
#include "sound/cd_player.h"
#include "sound/midi.h"
#include "sound/movie.h"
#include "sound/sound_device.h"
#include "sound/sound_thread.h"

namespace {

using platform::MessageBox;

constexpr char kAlreadyRunningText[] =  // 同一アプリケーションが既に起動されています
    "\x93\xaf\x88\xea\x83"
    "A\x83v\x83\x8a\x83P\x81[\x83V\x83\x87\x83\x93\x82\xaa\x8a\xf9\x82\xc9\x8bN\x93"
    "\xae\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
constexpr char kAlreadyRunningCaption[] =
    "\x82Q\x8f"
    "d\x8bN\x93\xae Error";  // ２重起動 Error
constexpr char kWriteTestText[] =
    // フォルダが存在しないか権限が足りない為書き込み出来ませんでした。
    "\x83t\x83H\x83\x8b\x83_\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xc8\x82\xa2\x82\xa9\x8c\xa0\x8c\xc0\x82\xaa"
    "\x91\xab\x82\xe8\x82\xc8\x82\xa2\x88\xd7\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x8fo\x97\x88\x82\xdc\x82\xb9"
    "\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
    "B\n"
    // 書き込み権限を持ったユーザーにて実行してください。
    "\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x8c\xa0\x8c\xc0\x82\xf0\x8e\x9d\x82\xc1\x82\xbd\x83\x86\x81[\x83U\x81["
    "\x82\xc9\x82\xc4\x8e\xc0\x8ds\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81"
    "B";
constexpr char kWriteTestCaption[] = "SystemFile Write Error";
constexpr char kDisplayErrorText[] =  // 16bit色以上に設定出来ませんでしたので起動を中止します
    "16bit\x90"
    "F\x88\xc8\x8f\xe3\x82\xc9\x90\xdd\x92\xe8\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82"
    "\xb5\x82\xbd\x82\xcc\x82\xc5\x8bN\x93\xae\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb7";
constexpr char kDisplayErrorCaption[] = "Display Error";
constexpr char kNoSoundText[] =  // DirectSoundが使用出来ませんでした。サウンドオフにて起動します
    "DirectSound\x82\xaa\x8eg\x97p\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
    "B\x83T\x83"
    "E\x83\x93\x83h\x83I\x83t\x82\xc9\x82\xc4\x8bN\x93\xae\x82\xb5\x82\xdc\x82\xb7";
constexpr char kNoSoundCaption[] = "\x8am\x94"
                                   "F";  // 確認
constexpr char kExitWriteText[] =  // ファイル"System.dat"に書き込み出来ません
    "\x83t\x83@\x83"
    "C\x83\x8b\"System.dat\"\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x8fo\x97\x88\x82\xdc"
    "\x82\xb9\x82\xf1";
constexpr char kExitWriteCaption[] =
    "\x83t\x83@\x83"
    "C\x83\x8b\x83"
    "A\x83N\x83Z\x83X Error";  // ファイルアクセス Error
constexpr uint32_t kExitWriteFlags = platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION |
                                     platform::MB_SETFOREGROUND | platform::MB_DEFAULT_DESKTOP_ONLY |
                                     platform::MB_TOPMOST;

constexpr uint32_t kGameThreadWaitMs = 1000;
// A scripted run whose steps or frame folder cannot be used does not start.
constexpr int kTestRunRefused = 2;

InstanceLock instanceLock;
DisplayModeSource displayModesForTest;
ProcessEnd processEndForTest = nullptr;

// An unguarded start runs as if it held the lock.
bool TakeInstanceLock() {
  if (instanceLock.Acquire(CurrentMutexName()) == InstanceLock::Result::HeldElsewhere) return false;
  theSystemData.InstanceMutex = instanceLock.Held() ? &instanceLock : nullptr;
  return true;
}

void ReleaseInstanceLock() {
  instanceLock.Release();
  theSystemData.InstanceMutex = nullptr;
}

void ReadSettingsAndData() {
  ReadDefaultIni(theSystemData);
  RemoveAbandonedWrites(theSystemData.SaveDataDirectory.get());
  theSystemData.Load();
  theAlreadyData.SetFolder(theSystemData.SaveDataDirectory.get());
  theAlreadyData.SetQuiet(theSystemData.FileWriteFalseContinue != 0);
  theAlreadyData.Load();
}

bool PassesWriteTest() {
  if (theSystemData.Save() || theSystemData.FileWriteFalseContinue) return true;
  ReleaseInstanceLock();
  MessageBox(nullptr, kWriteTestText, kWriteTestCaption, platform::MB_OK | platform::MB_ICONHAND);
  return false;
}

bool PassesDisplayCheck() {
  const DisplayModeSource modes = displayModesForTest ? displayModesForTest : platform::EnumDisplayMode;
  if (HasUsableDisplayMode(theSystemData.WindowSize, modes)) return true;
  MessageBox(nullptr, kDisplayErrorText, kDisplayErrorCaption,
             platform::MB_OK | platform::MB_ICONEXCLAMATION);
  return false;
}

// Without sound the game runs silent.
void StartSound() {
  // The mixer's stored wave-out volume takes effect.
  platform::SystemMixer();
  if (SoundSystemInit()) return;
  MessageBox(theSystemData.ApplicationWindow, kNoSoundText, kNoSoundCaption,
             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void ReadDesktopMode() {
  const platform::DisplayMode desktop = platform::GetDesktopMode();
  theSystemData.DesktopBitsPerPixel = desktop.bitsPerPixel;
  theSystemData.DesktopHeight = desktop.height;
  theSystemData.DesktopWidth = desktop.width;
}

// SIGTERM, SIGINT or the desktop ending the session: the game window goes as after a
// confirmed close, without the question. Its going ends the running waits, so that the
// game thread ends by itself and the usual shutdown follows.
void QuitAtSystemRequest() {
  theSystemData.QuitRequested = 1;
  if (!theMainWindow.Destroy()) platform::PostQuitMessage(0);
}

// Without a game thread nothing would ever end the loop: the run ends as if the
// scenario were over.
bool StartGameThread() {
  if (theGameThread.Start()) return true;
  platform::PostMessage(theSystemData.ApplicationWindow, platform::WM_DESTROY, 0, 0);
  return false;
}

int RunMessageLoop() {
  platform::MSG msg;
  while (platform::GetMessage(&msg)) platform::DispatchMessage(&msg);
  return static_cast<int>(msg.wParam);
}

void SaveSystemDataAtExit() {
  while (!theSystemData.Save() && !theSystemData.FileWriteFalseContinue) {
    if (MessageBox(nullptr, kExitWriteText, kExitWriteCaption, kExitWriteFlags) != platform::IDRETRY) return;
  }
}

// A thread that is still running would use the devices and objects that the rest of
// shutdown and the global destructors free; both files are written by now.
void EndProcess(int exitCode, const char* runningThread) {
  std::fprintf(stderr, "quongame: %s did not end; the process ends without waiting for it\n", runningThread);
  if (processEndForTest != nullptr) {
    processEndForTest(exitCode);
    return;
  }
  std::_Exit(exitCode);
}

// True once the game thread has ended; its handle is then closed here, since a wait in
// the holder's destructor would outlive the clock it waits on.
bool StopGameThread() {
  theGameThread.Stop(kGameThreadWaitMs);
  if (theGameThread.thread && theGameThread.thread->Running()) return false;
  theGameThread.thread.reset();
  return true;
}

// The files are written once the game thread has ended, so that they keep what it wrote
// last into the global variables and the fonts; when it does not end within its limit
// they are written all the same.
int ShutDown(int exitCode, bool gameThreadStarted) {
  platform::SetQuitHandler({});
  // Nobody would answer them, and the game thread might wait in one.
  platform::EndOtherThreadsMessageBoxes();
  const bool gameThreadEnded = StopGameThread();
  SaveSystemDataAtExit();
  theAlreadyData.Save();
  DeleteSaveSlot(kSelectPointSlot);
  DeleteSaveDirFile(kSnapshotName);
  ReleaseInstanceLock();
  if (!gameThreadEnded) {
    FrameThreadStop();
    EndProcess(exitCode, "the game thread");
    return exitCode;
  }
  if (!gameThreadStarted || theGameThread.Result() != 0) exitCode = kGameCouldNotRun;
  UnregisterSessionNotification(theSystemData.ApplicationWindow);
  theCDPlayer.Shutdown();
  SoundSystemTerm();
  MidiClose();
  if (!GraphicSystemShutdown()) EndProcess(exitCode, "the frame thread");
  MovieSystemRelease();
  return exitCode;
}

}  // namespace

bool HasUsableDisplayMode(const Size2& gameSize, const DisplayModeSource& modes) {
  for (int index = 0;; ++index) {
    const std::optional<platform::DisplayMode> mode = modes(index);
    if (!mode) return false;
    const int bits = mode->bitsPerPixel;
    if (mode->width >= gameSize.width && mode->height >= gameSize.height &&
        (bits == 16 || bits == 24 || bits == 32)) {
      return true;
    }
  }
}

int WinMain(void* instance, void*, const char* commandLine, int) {
  const SoundThreadScope soundThread;
  if (!StartTestRun()) return kTestRunRefused;
  theSystemData.SetDefaults(instance);
  if (!TakeInstanceLock()) {
    MessageBox(nullptr, kAlreadyRunningText, kAlreadyRunningCaption,
               platform::MB_OK | platform::MB_ICONEXCLAMATION);
    return kGameCouldNotRun;
  }
  ReadSettingsAndData();
  // The command line carries no options: its tokens are counted and none is used.
  int32_t commandLineTokens = 0;
  GetCommandLineToken(commandLine, 0, nullptr, 0, &commandLineTokens);
  theSystemData.GraphicModeInUse = theSystemData.GraphicMode;
  if (!PassesWriteTest() || !PassesDisplayCheck()) return kGameCouldNotRun;
  theSystemData.ApplicationWindow = CreateApplicationWindow();
  if (theSystemData.ApplicationWindow == nullptr) return kGameCouldNotRun;
  RegisterSessionNotification(theSystemData.ApplicationWindow);
  StartSound();
  GraphicDeviceInit(theSystemData.GraphicModeInUse);
  ReadDesktopMode();
  platform::SetQuitHandler(QuitAtSystemRequest);
  const bool gameThreadStarted = StartGameThread();
  const int exitCode = RunMessageLoop();
  EndTestRun(theMainWindow);
  return ShutDown(exitCode, gameThreadStarted);
}

void SetDisplayModeSourceForTest(DisplayModeSource modes) { displayModesForTest = std::move(modes); }

void SetProcessEndForTest(ProcessEnd end) { processEndForTest = end; }
