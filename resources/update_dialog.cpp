/*
 * Builds the updater's dialog template once and returns it by reference: a prompt, a folder edit
 * with a browse button, a progress bar, and run, cancel and OK buttons.
 */
#include "resources/update_dialog.h"

const platform::DialogTemplate& UpdateDialogTemplate() {
  using namespace platform;
  // OK carries the default-button style yet starts disabled through WS_DISABLED, and the progress
  // bar lacks WS_VISIBLE, so both begin inactive.
  static const DialogTemplate dialog{
      kUpdateDialogId,
      "「硝子色の遠景」　アップデート",
      222,
      83,
      {
          {IDC_STATIC, "STATIC", "アップデートを行います", 7, 13, 193, 10},
          {kUpdateFolderEditId, "EDIT", "", 7, 29, 185, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP},
          {kUpdateBrowseButtonId, "BUTTON", "参照", 194, 27, 21, 15, WS_VISIBLE | WS_TABSTOP},
          // Shown once the update runs.
          {kUpdateProgressId, "msctls_progress32", "Progress1", 7, 47, 208, 10, WS_BORDER},
          {kUpdateRunButtonId, "BUTTON", "実行", 115, 61, 50, 15, WS_VISIBLE | WS_TABSTOP},
          {IDCANCEL, "BUTTON", "ｷｬﾝｾﾙ", 165, 61, 50, 15, WS_VISIBLE | WS_TABSTOP},
          {IDOK, "BUTTON", "OK", 165, 7, 50, 14, BS_DEFPUSHBUTTON | WS_DISABLED},
      }};
  return dialog;
}
