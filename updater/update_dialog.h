#pragma once

// The updater's one dialog: the install folder, the browse and run buttons, and the
// progress of the running update, whose Cancel pauses the worker and asks before
// stopping it.

#include <cstdint>

#include "platform/ui/dialog_box.h"
#include "platform/ui/icon.h"
#include "updater/install_folder.h"
#include "updater/update_worker.h"

namespace updater {

class CUpdateDlg : public UpdateDialogLink {
 public:
  explicit CUpdateDlg(InstallFolderStore& store);

  // UI thread: shows the dialog over the owner until it is closed.
  platform::INT_PTR DoModal(platform::HWND owner);

  void OnInitDialog();
  void OnBrowse();
  void OnRun();
  // The cancel button, Escape, the close box and the worker's final close.
  void OnCancel();
  void DestroyWindow();

  platform::HWND Owner() override { return window_; }
  void SetProgress(int32_t position) override;
  // Posts WM_CLOSE, which reaches OnCancel on the UI thread.
  void Close() override;

  platform::HWND window() const { return window_; }

 protected:
  // Ends the modal loop of the dialog.
  virtual void EndModal();

  platform::HWND owner_ = nullptr;
  platform::HWND window_ = nullptr;

 private:
  platform::INT_PTR Procedure(platform::HWND dialog, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam);
  // The first time only: the worker's close may come after the player's.
  void EndDialogOnce();

  InstallFolderStore& store_;
  // The program's icon, shown by the window the dialog is drawn over.
  platform::HICON icon_ = nullptr;
  bool questionOpen_ = false;
  bool ended_ = false;
};

// The folder the browser chose as the edit box shows it: with a separator at its end.
std::string BrowsedFolder(const std::string& chosen);

// Reads the settings store for the install folder: a key is there when a value of its
// own name or a "Directory" under it is.
class StoredInstallFolder : public InstallFolderStore {
 public:
  bool KeyExists(const std::string& key) override;
  std::optional<std::string> Value(const std::string& key, const std::string& name) override;
};

// The application object. InitInstance runs the program: the dialog over a window of its
// own, then the wait for the worker; it returns false, so the program ends there, and
// leaves the exit status in exitCode (1 when the dialog could not be shown). SIGINT and
// SIGTERM cancel a running update without asking and close an idle dialog.
class CUpdateApp {
 public:
  bool InitInstance();
  int exitCode = 0;
};
extern CUpdateApp theApp;

}  // namespace updater
