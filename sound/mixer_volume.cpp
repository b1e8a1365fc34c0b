/*
 * Runs the volume dialog. At its start, two classMixerVolume objects search every system mixer for
 * the first volume control on a wave-out source line and on a CD source line, and two trackbars
 * show those controls on a 0 to 1000 scale. Moving a bar writes the scaled value to its control. A
 * mixer change notice redraws both bars from fresh reads. Closing ends the dialog and frees both
 * objects, which closes their mixer handles.
 */
#include "sound/mixer_volume.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/trackbar.h"
#include "resources/dialogs.h"

using platform::Mixer;
using platform::MixerControl;
using platform::MixerHandle;
using platform::MixerLine;

// Set only from WM_INITDIALOG to Close; while null, VolumeOf gives null and the bars show 0.
std::unique_ptr<classMixerVolume> theWaveVolume;
std::unique_ptr<classMixerVolume> theCDVolume;

namespace {

constexpr int kScale = 1000;
constexpr int kPage = 100;
constexpr int kTicStep = 100;

// The first volume control of the source line, when its value reads.
bool TakeVolumeControl(Mixer& mixer, MixerHandle handle, const MixerLine& line, classMixerVolume& volume) {
  const std::optional<std::vector<MixerControl>> controls = mixer.Controls(handle, line.lineId);
  if (!controls) return false;
  // Only the first control of volume type counts; when its value cannot be read, the line is
  // passed over and the search goes on.
  const auto found = std::ranges::find(*controls, platform::MIXERCONTROL_CONTROLTYPE_VOLUME, &MixerControl::type);
  if (found == controls->end()) return false;
  const std::optional<uint32_t> value = mixer.Value(handle, found->controlId);
  if (!value) return false;
  volume.controlId = found->controlId;
  volume.minimum = found->minimum;
  volume.maximum = found->maximum;
  volume.value = *value;
  return true;
}

bool FindOnDevice(Mixer& mixer, MixerHandle handle, uint32_t componentType, classMixerVolume& volume) {
  const std::optional<uint32_t> destinations = mixer.Destinations(handle);
  // When the destination count cannot be read the loop never runs; a destination that cannot be
  // read gives no sources.
  for (uint32_t d = 0; destinations && d < *destinations; ++d) {
    const std::optional<MixerLine> destination = mixer.Destination(handle, d);
    for (uint32_t s = 0; destination && s < destination->sources; ++s) {
      const std::optional<MixerLine> source = mixer.Source(handle, d, s);
      // Only true source lines of the asked component type are looked at further.
      if (!source || !(source->flags & platform::MIXERLINE_LINEF_SOURCE) || source->componentType != componentType) {
        continue;
      }
      const std::optional<MixerLine> line = mixer.LineById(handle, source->lineId);
      // The line is read again by its id, and a line with no controls is passed over.
      if (!line || line->controls == 0) continue;
      if (TakeVolumeControl(mixer, handle, *line, volume)) return true;
    }
  }
  return false;
}

void ShowVolume(platform::HWND dialog, int bar, classMixerVolume* volume) {
  // The last argument 1 asks the bar to redraw; a missing object shows as 0.
  platform::SendDlgItemMessage(dialog, bar, platform::TBM_SETPOS, 1, volume ? volume->Get() : 0);
}

void SetUpBar(platform::HWND dialog, int bar, classMixerVolume* volume) {
  using namespace platform;
  SendDlgItemMessage(dialog, bar, TBM_SETRANGE, 1, MakeLParam(0, kScale));
  SendDlgItemMessage(dialog, bar, TBM_SETPAGESIZE, 0, kPage);
  // Tics fall at 0, 100 and so on up to 900; the loop stops below kScale.
  for (int tic = 0; tic < kScale; tic += kTicStep) SendDlgItemMessage(dialog, bar, TBM_SETTIC, 0, tic);
  ShowVolume(dialog, bar, volume);
}

// The object behind a trackbar id; null for another control.
classMixerVolume* VolumeOf(platform::LPARAM id) {
  if (id == kWaveVolumeBarId) return theWaveVolume.get();
  if (id == kCdVolumeBarId) return theCDVolume.get();
  return nullptr;
}

bool IsVolumeBar(platform::LPARAM id) { return id == kWaveVolumeBarId || id == kCdVolumeBarId; }

platform::INT_PTR TakeBar(platform::HWND dialog, platform::LPARAM id) {
  if (!IsVolumeBar(id)) return 0;
  // The bar's position is read back from the control, not from the message.
  const auto position = platform::SendDlgItemMessage(dialog, static_cast<int>(id), platform::TBM_GETPOS, 0, 0);
  if (classMixerVolume* volume = VolumeOf(id)) volume->Set(static_cast<int32_t>(position));
  return 1;
}

platform::INT_PTR Close(platform::HWND dialog) {
  platform::EndDialog(dialog, 1);
  theWaveVolume.reset();
  theCDVolume.reset();
  return 1;
}

}  // namespace

classMixerVolume::classMixerVolume(platform::HWND callback, uint32_t componentType) {
  // The mixer is opened again with the dialog as its callback window, so that control changes
  // arrive as MM_MIXM_CONTROL_CHANGE.
  valid = FindLine(componentType) ? 1 : 0;
  if (valid) mixer = platform::SystemMixer().Open(mixerIndex, callback);
}

classMixerVolume::~classMixerVolume() {
  if (valid && mixer) platform::SystemMixer().Close(mixer);
  valid = 0;
}

bool classMixerVolume::FindLine(uint32_t componentType) {
  Mixer& system = platform::SystemMixer();
  const uint32_t devices = system.DeviceCount();
  for (uint32_t i = 0; i < devices; ++i) {
    // Each device is opened only for the search, with no callback, and closed before the next one.
    const MixerHandle handle = system.Open(i, nullptr);
    if (!handle) continue;
    // On success, FindOnDevice has already filled controlId, the range and value of this object.
    const bool found = FindOnDevice(system, handle, componentType, *this);
    system.Close(handle);
    if (found) {
      mixerIndex = i;
      return true;
    }
  }
  return false;
}

int32_t classMixerVolume::Get() {
  if (!valid) return 0;
  // When the read fails, the last known value is used.
  if (const std::optional<uint32_t> read = platform::SystemMixer().Value(mixer, controlId)) value = *read;
  // An empty span would divide by zero.
  if (maximum == minimum) return 0;
  // With minimum 0, maximum 65535 and value 32768, the share is 32768 / 65535 * 1000 = 500.0076,
  // returned as 500.
  const double share = static_cast<double>(value) / static_cast<double>(maximum - minimum) * kScale;
  return static_cast<int32_t>(static_cast<float>(share));
}

void classMixerVolume::Set(int32_t v) {
  if (!valid) return;
  // In 64 bits: a wide span times 1000 passes 32.
  const uint64_t product = static_cast<uint64_t>(maximum - minimum) * static_cast<uint64_t>(std::clamp(v, 0, kScale));
  const float single = static_cast<float>(static_cast<double>(product) / kScale);
  // Single precision may round past the largest value.
  value = single >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(single);
  platform::SystemMixer().SetValue(mixer, controlId, value);
}

platform::INT_PTR VolumeDialogProc(platform::HWND dialog, platform::UINT message, platform::WPARAM wParam,
                                   platform::LPARAM lParam) {
  using namespace platform;
  switch (message) {
    case WM_INITDIALOG:
      // Both objects are built even when no line is found; valid then stays 0, and Get returns 0
      // and Set does nothing.
      theWaveVolume = std::make_unique<classMixerVolume>(dialog, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
      theCDVolume = std::make_unique<classMixerVolume>(dialog, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
      SetUpBar(dialog, kWaveVolumeBarId, theWaveVolume.get());
      SetUpBar(dialog, kCdVolumeBarId, theCDVolume.get());
      return 1;
    case WM_HSCROLL:
      return TakeBar(dialog, lParam);
    case WM_NOTIFY:
      // WM_NOTIFY carries the sending control's id in wParam.
      return TakeBar(dialog, static_cast<LPARAM>(wParam));
    case MM_MIXM_CONTROL_CHANGE:
      // Both bars follow the control's value when it changes outside the dialog.
      ShowVolume(dialog, kWaveVolumeBarId, theWaveVolume.get());
      ShowVolume(dialog, kCdVolumeBarId, theCDVolume.get());
      return 0;
    case WM_COMMAND:
      // Only OK closes; any other command is ignored.
      if (LowWord(wParam) == IDOK) return Close(dialog);
      return 0;
    case WM_CLOSE:
      return Close(dialog);
    default:
      return 0;
  }
}
