#pragma once

// Mixers in the shape the volume dialog looks for them: devices with destination lines,
// each with source lines that carry controls, such as a volume with its bounds. The
// program's own mixer has one device with one destination and two sources, wave-out and
// CD audio, each with one volume control 0..65535. Wave-out is the gain of the audio
// devices' whole mix (SetAudioOutputGain); CD audio scales nothing, since none is
// played. Both are kept across runs in the key/value store, written when a mixer through
// which they changed is closed (the volume dialog's close) rather than at every change.
// Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window_handle.h"
#include "platform/ui/window_messages.h"

namespace platform {

// Posted to a mixer's callback window when one of its controls changed: wParam the
// mixer handle, lParam the control id.
constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x03D1;

constexpr uint32_t MIXERLINE_LINEF_SOURCE = 0x80000000;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x0004;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;

struct MixerLine {
  uint32_t lineId = 0;
  uint32_t flags = 0;  // MIXERLINE_LINEF_SOURCE for a source
  uint32_t componentType = 0;
  uint32_t sources = 0;  // of a destination
  uint32_t controls = 0;
};

struct MixerControl {
  uint32_t controlId = 0;
  uint32_t type = 0;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
};

// 0 is no mixer.
using MixerHandle = uint32_t;

class Mixer {
 public:
  virtual ~Mixer() = default;

  virtual uint32_t DeviceCount() = 0;
  // 0 when the device does not open. A callback window (null: none) gets
  // MM_MIXM_CONTROL_CHANGE for every change of the device's controls made elsewhere
  // until Close: a change through a mixer opened with the same window is not told to it,
  // which would move its controls back to a value it has already passed.
  virtual MixerHandle Open(uint32_t device, HWND callback) = 0;
  virtual void Close(MixerHandle mixer) = 0;
  // The device's capabilities: how many destinations it has.
  virtual std::optional<uint32_t> Destinations(MixerHandle mixer) = 0;
  virtual std::optional<MixerLine> Destination(MixerHandle mixer, uint32_t destination) = 0;
  virtual std::optional<MixerLine> Source(MixerHandle mixer, uint32_t destination, uint32_t source) = 0;
  virtual std::optional<MixerLine> LineById(MixerHandle mixer, uint32_t lineId) = 0;
  virtual std::optional<std::vector<MixerControl>> Controls(MixerHandle mixer, uint32_t lineId) = 0;
  virtual std::optional<uint32_t> Value(MixerHandle mixer, uint32_t controlId) = 0;
  virtual bool SetValue(MixerHandle mixer, uint32_t controlId, uint32_t value) = 0;
};

// The program's mixer, made on first use with the values of the store at `storePath`
// (empty: the store's default file), whose wave-out volume it then applies.
std::unique_ptr<Mixer> MakeProgramMixer(std::string storePath = {});

// The mixer the program uses: the program's own, made on first use, or the one a test
// put in its place.
Mixer& SystemMixer();
// Tests: another mixer in place of the program's (null: the program's again). The
// caller keeps it alive while it is in place.
void SetSystemMixerForTest(Mixer* mixer);

}  // namespace platform
