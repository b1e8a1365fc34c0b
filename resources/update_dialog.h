/*
 * Declares the updater dialog's resource id, the ids of its controls and the accessor for its
 * template.
 */
#pragma once

// The updater's dialog template.

#include "platform/ui/dialog_box.h"

constexpr int kUpdateDialogId = 102;
constexpr int kUpdateFolderEditId = 1000;
constexpr int kUpdateBrowseButtonId = 1001;
constexpr int kUpdateRunButtonId = 1002;
constexpr int kUpdateProgressId = 1003;

const platform::DialogTemplate& UpdateDialogTemplate();
