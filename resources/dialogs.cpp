/*
 * Builds the volume dialog's template once and hands out a reference to it: labels, a trackbar
 * each for the voice and effects volume and the CD volume, and the OK button.
 */
#include "resources/dialogs.h"

#include "platform/ui/trackbar.h"

using platform::BS_DEFPUSHBUTTON;
using platform::IDC_STATIC;
using platform::IDOK;
using platform::kTrackbarClass;
using platform::WS_TABSTOP;
using platform::WS_VISIBLE;

const platform::DialogTemplate& VolumeDialogTemplate() {
  // A function-local static, so it is built on first call and every caller shares it; the bars use
  // the ids from resources/dialogs.h, by which they can be looked up.
  static const platform::DialogTemplate dialog{
      kVolumeDialogId,
      "音量設定",
      185,
      105,
      {
          {IDC_STATIC, "STATIC", "音声・効果音　音量", 7, 7, 114, 8},
          {kWaveVolumeBarId, kTrackbarClass, "Slider1", 7, 19, 171, 15, WS_VISIBLE | WS_TABSTOP},
          {IDC_STATIC, "STATIC", "小", 7, 33, 9, 8},
          {IDC_STATIC, "STATIC", "大", 169, 35, 9, 8},
          {IDC_STATIC, "STATIC", "ＣＤ音量", 7, 49, 60, 8},
          {kCdVolumeBarId, kTrackbarClass, "Slider1", 7, 58, 171, 15, WS_VISIBLE | WS_TABSTOP},
          {IDC_STATIC, "STATIC", "小", 7, 73, 9, 8},
          {IDC_STATIC, "STATIC", "大", 169, 73, 9, 8},
          {IDOK, "BUTTON", "OK", 128, 84, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      },
  };
  return dialog;
}
