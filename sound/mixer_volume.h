#pragma once

// The volume dialog's view of one mixer line: the first volume control of the source
// lines of a component type, read and written on the dialog's 0..1000 scale. The
// dialog's two objects live from its WM_INITDIALOG until it closes. UI thread.

#include <cstdint>
#include <memory>

#include "platform/media/system_mixer.h"
#include "platform/ui/dialog_box.h"

class classMixerVolume {
 public:
  // Finds the line; when found, opens its mixer with the window as callback, so that the
  // window gets MM_MIXM_CONTROL_CHANGE when the volume changes elsewhere.
  classMixerVolume(platform::HWND callback, uint32_t componentType);
  ~classMixerVolume();
  classMixerVolume(const classMixerVolume&) = delete;
  classMixerVolume& operator=(const classMixerVolume&) = delete;

  // Walks every device, destination and source for a source line of the type with a
  // volume control whose value reads; fills the fields from it.
  bool FindLine(uint32_t componentType);
  // 0..1000: the value over the control's span, truncated; 0 when not valid or when the
  // span is empty.
  int32_t Get();
  // v 0..1000 over the span, the minimum not added; nothing when not valid.
  void Set(int32_t v);

  platform::MixerHandle mixer = 0;
  uint8_t valid = 0;
  uint32_t mixerIndex = 0;
  uint32_t controlId = 0;
  uint32_t value = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
};

extern std::unique_ptr<classMixerVolume> theWaveVolume;
extern std::unique_ptr<classMixerVolume> theCDVolume;

// The procedure of dialog 110 (resources/dialogs.h).
platform::INT_PTR VolumeDialogProc(platform::HWND dialog, platform::UINT message, platform::WPARAM wParam,
                                   platform::LPARAM lParam);
