/*
 * Runs the updater's window and dialog: InitInstance blocks SIGINT and SIGTERM for a watcher
 * thread, creates the owner window, and shows CUpdateDlg modally over it. Run hands the folder to
 * theUpdateThread through globals, Cancel asks before stopping a running update, and g_updating,
 * theUpdateThread.stop and g_cancelEvent are shared with the worker and the signal watcher. After
 * the dialog ends, the click thread and worker are waited for before the globals are cleared and
 * the window destroyed.
 */
#include "updater/update_dialog.h"

#include <signal.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/key_value_store.h"
#include "platform/core/path.h"
#include "platform/ui/dialog_edit.h"
#include "platform/ui/folder_browser.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/platform_start.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/window.h"
#include "resources/icons.h"
#include "resources/update_dialog.h"
#include "resources/update_strings.h"
#include "updater/test_clicks.h"

namespace updater {
namespace {

// ファイルを更新します。よろしいですか？
constexpr char kRunQuestion[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8dX\x90V\x82\xb5\x82\xdc\x82\xb7\x81" "B\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5"
    "\x82\xb7\x82\xa9\x81H";
// アップデート確認
constexpr char kRunCaption[] = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x8am\x94" "F";
// アップデートを中止してよろしいですか？（改行）（一部のみアップデートされた状態だと不具合が出る可能性があります）
constexpr char kCancelQuestion[] =
    "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xc4\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5"
    "\x82\xb7\x82\xa9\x81H\n\x81i\x88\xea\x95\x94\x82\xcc\x82\xdd\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x82\xb3\x82\xea"
    "\x82\xbd\x8f\xf3\x91\xd4\x82\xbe\x82\xc6\x95s\x8b\xef\x8d\x87\x82\xaa\x8fo\x82\xe9\x89\xc2\x94\\\x90\xab\x82\xaa\x82"
    "\xa0\x82\xe8\x82\xdc\x82\xb7\x81j";
// アップデート処理の中止
constexpr char kCancelCaption[] = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x8f\x88\x97\x9d\x82\xcc\x92\x86\x8e~";
// インストールフォルダの選択
constexpr char kBrowseTitle[] =
    "\x83" "C\x83\x93\x83X\x83g\x81[\x83\x8b\x83t\x83H\x83\x8b\x83_\x82\xcc\x91I\x91\xf0";
// The folder text is taken at most this long, as the edit box's buffer holds it.
constexpr size_t kFolderBytes = 256;
// The progress bar runs from 0 to this, set when an update starts.
constexpr int kProgressRange = 1000;

bool EndsInSeparator(const std::string& path) {
  if (path.empty()) return false;
  // The join adds only "x" when the path already ends in a separator: "/opt/" grows by one byte,
  // "/opt" by two.
  const std::string joined = platform::JoinShiftJisPath(path, "x");
  return joined.size() == path.size() + 1;
}

// The owner window: the dialog is drawn over it and the browser fills it.
constexpr int kOwnerWidth = 480;
constexpr int kOwnerHeight = 320;
constexpr uint32_t kBackground = 0x00D4D0C8;

// SIGINT and SIGTERM, taken by a thread of their own: a running update is cancelled
// without the question, an idle dialog is closed.
void WatchSignals(const sigset_t& signals) {
  int signal = 0;
  // sigwait takes the signals blocked in every thread, so they arrive here and nowhere else.
  while (sigwait(&signals, &signal) == 0) {
    // g_updating is set before the worker starts, so a signal in that gap still stops it rather
    // than closing the dialog.
    if (g_updating.load() != 0) {
      theUpdateThread.stop = 1;
      g_cancelEvent.Set();
    } else if (g_dialogWindow != nullptr) {
      // The posted WM_CLOSE reaches OnCancel as IDCANCEL, which ends an idle dialog.
      platform::PostMessage(g_dialogWindow, platform::WM_CLOSE, 0, 0);
    }
  }
}

// Made once: icons stay for the whole run.
platform::HICON UpdateIcon() {
  // A static initialised by a lambda: built on first call and shared by every later one.
  static const platform::HICON icon = [] {
    const std::span<const uint8_t> bytes = IconResource(kUpdateIconId);
    return platform::CreateIconFromBmp(bytes.data(), bytes.size());
  }();
  return icon;
}

}  // namespace

CUpdateDlg::CUpdateDlg(InstallFolderStore& store) : store_(store), icon_(UpdateIcon()) {}

platform::INT_PTR CUpdateDlg::DoModal(platform::HWND owner) {
  // The template's progress bar and edit classes must be registered before DialogBox creates them.
  platform::RegisterProgressBar();
  platform::RegisterDialogEdit();
  owner_ = owner;
  return platform::DialogBox(owner, UpdateDialogTemplate(),
                             [this](platform::HWND dialog, platform::UINT message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) { return Procedure(dialog, message, wParam, lParam); });
}

platform::INT_PTR CUpdateDlg::Procedure(platform::HWND dialog, platform::UINT message, platform::WPARAM wParam,
                                        platform::LPARAM) {
  switch (message) {
    case platform::WM_INITDIALOG:
      // Published so the signal watcher and the owner's close box can post to the dialog.
      window_ = dialog;
      g_dialogWindow = dialog;
      OnInitDialog();
      // Started after OnInitDialog, so scripted clicks see the default folder already in the edit
      // box.
      StartTestClicks(owner_, dialog);
      return 1;
    case platform::WM_COMMAND:
      switch (platform::LowWord(wParam)) {
        case kUpdateBrowseButtonId:
          OnBrowse();
          break;
        case kUpdateRunButtonId:
          OnRun();
          break;
        case platform::IDCANCEL:
          OnCancel();
          break;
        default:
          break;
      }
      // Every command is reported handled, whichever control sent it.
      return 1;
    default:
      // An unhandled WM_CLOSE comes back as IDCANCEL.
      return 0;
  }
}

void CUpdateDlg::OnInitDialog() {
  // The desktop shows one picture for the big and the small icon.
  platform::SetWindowIcon(owner_, icon_);
  const std::string title = std::string(resources::kUpdateString4) + resources::kUpdateTitleTail;
  platform::SetDlgItemText(window_, platform::IDC_STATIC, title.c_str());
  platform::SetDlgItemText(window_, kUpdateFolderEditId, DefaultInstallFolder(store_).c_str());
}

void CUpdateDlg::OnBrowse() {
  platform::BrowseInfo request;
  request.owner = owner_;
  request.title = kBrowseTitle;
  // Cut to kFolderBytes, as the text of a run is.
  request.folder = platform::GetDlgItemText(window_, kUpdateFolderEditId).substr(0, kFolderBytes);
  request.includeFiles = true;
  // A cancelled browse leaves the edit box as it was.
  if (!platform::BrowseForFolder(request)) return;
  platform::SetDlgItemText(window_, kUpdateFolderEditId, BrowsedFolder(request.folder).c_str());
}

std::string BrowsedFolder(const std::string& chosen) {
  // A folder "/opt/game" comes back as "/opt/game/"; an empty choice and one already ending in a
  // separator are kept as they are.
  return chosen.empty() || EndsInSeparator(chosen) ? chosen : chosen + '/';
}

void CUpdateDlg::OnRun() {
  if (platform::MessageBox(window_, kRunQuestion, kRunCaption, platform::MB_OKCANCEL) != platform::IDOK) return;
  platform::EnableDlgItem(window_, kUpdateFolderEditId, false);
  platform::ShowDlgItem(window_, kUpdateProgressId, true);
  platform::EnableDlgItem(window_, kUpdateBrowseButtonId, false);
  platform::EnableDlgItem(window_, kUpdateRunButtonId, false);
  // MakeWParam packs 0 and kProgressRange as the low and high bounds.
  platform::SendDlgItemMessage(window_, kUpdateProgressId, platform::PBM_SETRANGE, 0,
                               static_cast<platform::LPARAM>(platform::MakeWParam(0, kProgressRange)));
  g_dialog = this;
  g_dialogWindow = window_;
  theUpdateThread.installFolder = platform::GetDlgItemText(window_, kUpdateFolderEditId).substr(0, kFolderBytes);
  // The worker's procedure is filled in on the first run only.
  if (theUpdateThread.procedure == nullptr) theUpdateThread.procedure = UpdateThreadProc;
  // Set before the start, so that a Cancel pressed before the worker runs asks first.
  g_updating = 1;
  // A worker that failed to start leaves the dialog idle, so Cancel closes it.
  if (!theUpdateThread.Start()) g_updating = 0;
}

void CUpdateDlg::OnCancel() {
  // A second cancel, such as a posted WM_CLOSE, while the question box is open is ignored.
  if (questionOpen_) return;
  if (g_updating.load() == 0) {
    EndDialogOnce();
    return;
  }
  // Stop was already asked; the worker's end closes the dialog.
  if (theUpdateThread.stop.load() != 0) return;
  // The event stays unset while the question is open and is set again whichever answer is given.
  g_cancelEvent.Reset();
  questionOpen_ = true;
  const int answer = platform::MessageBox(window_, kCancelQuestion, kCancelCaption, platform::MB_OKCANCEL);
  questionOpen_ = false;
  if (answer != platform::IDOK) {
    g_cancelEvent.Set();
    return;
  }
  theUpdateThread.stop = 1;
  g_cancelEvent.Set();
  // A worker that ended meanwhile has closed the dialog, or will.
  if (g_updating.load() == 0) EndDialogOnce();
}

void CUpdateDlg::DestroyWindow() {
  // Ending the dialog during an update stops the worker; an idle dialog needs nothing.
  if (g_updating.load() != 0) {
    theUpdateThread.stop = 1;
    g_cancelEvent.Set();
  }
}

void CUpdateDlg::SetProgress(int32_t position) {
  platform::SendDlgItemMessage(window_, kUpdateProgressId, platform::PBM_SETPOS, static_cast<platform::WPARAM>(position),
                               0);
  // The overlay draws when the window does.
  platform::InvalidateWindow(owner_);
}

// Posted, so the close arrives through the message queue and reaches OnCancel as IDCANCEL.
void CUpdateDlg::Close() { platform::PostMessage(window_, platform::WM_CLOSE, 0, 0); }

void CUpdateDlg::EndDialogOnce() {
  // Several paths can end the dialog; EndDialog runs only for the first.
  if (ended_) return;
  ended_ = true;
  DestroyWindow();
  EndModal();
}

void CUpdateDlg::EndModal() { platform::EndDialog(window_, platform::IDCANCEL); }

bool StoredInstallFolder::KeyExists(const std::string& key) {
  // A key counts as present when it holds a value itself or has a "Directory" value.
  return platform::ReadStoredValue(key).has_value() || Value(key, "Directory").has_value();
}

std::optional<std::string> StoredInstallFolder::Value(const std::string& key, const std::string& name) {
  // Key "K" and name "Directory" read the stored value "K\Directory".
  return platform::ReadStoredValue(key + "\\" + name);
}

CUpdateApp theApp;

bool CUpdateApp::InitInstance() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before any thread starts, so that every thread leaves them to the watcher.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Detached: the watcher lives for the whole process.
  std::thread(WatchSignals, signals).detach();

  platform::StartPlatform();
  platform::WindowSpec spec;
  // The window carries the dialog's caption.
  const std::string title = platform::Utf8ToShiftJis(UpdateDialogTemplate().caption).value_or("");
  // title outlives spec, so the pointer stays valid while the window is created.
  spec.title = title.c_str();
  spec.width = kOwnerWidth;
  spec.height = kOwnerHeight;
  spec.style = platform::WS_VISIBLE | platform::WS_CAPTION | platform::WS_SYSMENU;
  // The window's close box is the dialog's.
  spec.procedure = [](platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
    // Forwarded only while a dialog is shown; otherwise the window closes as usual.
    if (message == platform::WM_CLOSE && g_dialogWindow != nullptr) {
      platform::PostMessage(g_dialogWindow, platform::WM_CLOSE, 0, 0);
      return platform::LRESULT{0};
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
  };
  const platform::HWND owner = platform::CreateWindow(spec);
  // An owner window that cannot be created gives exit code 1.
  int result = 1;
  if (owner != nullptr) {
    // The dialog is drawn over the window's picture: a plain one of the dialog colour.
    const std::vector<uint32_t> background(static_cast<size_t>(kOwnerWidth) * kOwnerHeight, kBackground);
    platform::Present(owner, platform::FrameView{background.data(), kOwnerWidth, kOwnerHeight}, nullptr);
    StoredInstallFolder store;
    CUpdateDlg dialog(store);
    // A dialog that could not be shown (-1) gives 1; any other end gives 0.
    result = dialog.DoModal(owner) == -1 ? 1 : 0;
    EndTestClicks();
    // The worker is waited for before the globals it uses are cleared and the window goes.
    theUpdateThread.Wait();
    g_dialog = nullptr;
    g_dialogWindow = nullptr;
    platform::DestroyWindow(owner);
  }
  platform::StopPlatform();
  // The run's result leaves through exitCode; InitInstance itself returns false.
  exitCode = result;
  return false;
}

}  // namespace updater
