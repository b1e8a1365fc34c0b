#pragma once

// The dialog templates of the programs, by resource id.

#include "platform/ui/dialog_box.h"

// The game window's mixer volume dialog.
constexpr int kVolumeDialogId = 110;
constexpr int kWaveVolumeBarId = 1001;
constexpr int kCdVolumeBarId = 1002;

const platform::DialogTemplate& VolumeDialogTemplate();
