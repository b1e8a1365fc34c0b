/*
 * Tests classMixerVolume, which looks through the system mixer for a source line of a given
 * component type with a volume control and converts that control's range to and from 0..1000. Its
 * fake is FakeMixer, then the program's own mixer, whose wave-out slider sets the whole mix's gain
 * and whose values are kept in a settings file. FakeMixer holds devices as destinations of sources
 * with controls. Its handles are device + 1, so 0 means a failed open. It counts handles still
 * open, so tests can check that the search closes what it does not keep.
 */
#include "sound/mixer_volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/core/key_value_store.h"
#include "platform/media/audio_device.h"
#include "platform/media/system_mixer.h"
#include "support/temp_dir.h"

namespace {

using platform::MixerControl;
using platform::MixerHandle;
using platform::MixerLine;

// Devices as lists of destinations, each with its sources and their controls.
struct FakeSource {
  MixerLine line;
  std::vector<MixerControl> controls;
};

class FakeMixer final : public platform::Mixer {
 public:
  // Indexed [device][destination][source].
  std::vector<std::vector<std::vector<FakeSource>>> devices;
  std::map<uint32_t, uint32_t> values;  // by control id
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  // Devices whose Open fails.
  std::vector<uint32_t> unopenable;
  // Opens minus closes.
  int openNow = 0;

  uint32_t DeviceCount() override { return static_cast<uint32_t>(devices.size()); }
  MixerHandle Open(uint32_t device, platform::HWND) override {
    if (device >= devices.size() || std::ranges::find(unopenable, device) != unopenable.end()) return 0;
    ++openNow;
    return device + 1;
  }
  void Close(MixerHandle) override { --openNow; }
  std::optional<uint32_t> Destinations(MixerHandle m) override {
    return static_cast<uint32_t>(devices[m - 1].size());
  }
  std::optional<MixerLine> Destination(MixerHandle m, uint32_t d) override {
    MixerLine line;
    // Destination ids start at 0xFFFF0000, far from the small source ids these tests give.
    line.lineId = 0xFFFF0000 + d;
    line.sources = static_cast<uint32_t>(devices[m - 1][d].size());
    return line;
  }
  std::optional<MixerLine> Source(MixerHandle m, uint32_t d, uint32_t s) override { return devices[m - 1][d][s].line; }
  // Searches every destination of the device, so a source id is found wherever it lies.
  std::optional<MixerLine> LineById(MixerHandle m, uint32_t id) override {
    if (const FakeSource* source = Find(m, id)) return source->line;
    return std::nullopt;
  }
  std::optional<std::vector<MixerControl>> Controls(MixerHandle m, uint32_t id) override {
    if (const FakeSource* source = Find(m, id)) return source->controls;
    return std::nullopt;
  }
  // Control ids never written read as nullopt.
  std::optional<uint32_t> Value(MixerHandle, uint32_t control) override {
    const auto found = values.find(control);
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool SetValue(MixerHandle, uint32_t control, uint32_t value) override {
    values[control] = value;
    writes.emplace_back(control, value);
    return true;
  }

 private:
  const FakeSource* Find(MixerHandle m, uint32_t id) const {
    for (const auto& destination : devices[m - 1]) {
      for (const FakeSource& source : destination) {
        if (source.line.lineId == id) return &source;
      }
    }
    return nullptr;
  }
};

constexpr uint32_t kWave = platform::MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
constexpr uint32_t kCd = platform::MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
constexpr uint32_t kVolume = platform::MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr uint32_t kMute = platform::MIXERCONTROL_CONTROLTYPE_MUTE;
constexpr uint32_t kSourceFlag = platform::MIXERLINE_LINEF_SOURCE;

// The control count comes from controls.size(), so it always matches the list; flags default to
// the source flag, and 0 gives a line that is not a source.
FakeSource Line(uint32_t id, uint32_t type, std::vector<MixerControl> controls, uint32_t flags = kSourceFlag) {
  return {{id, flags, type, 0, static_cast<uint32_t>(controls.size())}, std::move(controls)};
}

class MixerVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSystemMixerForTest(&fake_); }
  void TearDown() override { platform::SetSystemMixerForTest(nullptr); }

  // One device, one wave line with one volume control of the bounds and value.
  void OneControl(uint32_t minimum, uint32_t maximum, uint32_t value) {
    fake_.devices = {{{Line(1, kWave, {{7, kVolume, minimum, maximum}})}}};
    fake_.values[7] = value;
  }

  FakeMixer fake_;
};

TEST_F(MixerVolumeTest, FindLineWalksDevicesAndSkipsLinesWithoutAUsableVolume) {
  fake_.devices = {
      // Device 0: a wave-out line without controls, a CD line, a destination-only wave.
      {{Line(10, kWave, {}), Line(11, kCd, {{110, kVolume, 0, 65535}}), Line(12, kWave, {{120, kVolume, 0, 9}}, 0)}},
      // Device 1: the wave line's volume is its second control.
      {{}, {Line(20, kWave, {{200, kMute, 0, 1}, {201, kVolume, 0, 65535}})}},
  };
  fake_.values = {{110, 100}, {120, 1}, {200, 0}, {201, 32767}};
  // The search passes device 0's wave line without controls and its non-source wave line, then in
  // device 1 skips the empty first destination and takes the volume control after the mute.
  classMixerVolume wave(nullptr, kWave);
  EXPECT_EQ(wave.valid, 1);
  EXPECT_EQ(wave.mixerIndex, 1u);
  EXPECT_EQ(wave.controlId, 201u);
  EXPECT_EQ(wave.value, 32767u);
  // 32767 / 65535 is 0.49999 in float; times 1000 and truncated it reads 499.
  EXPECT_EQ(wave.Get(), 499);
  classMixerVolume cd(nullptr, kCd);
  EXPECT_EQ(cd.mixerIndex, 0u);
  EXPECT_EQ(cd.controlId, 110u);
  // Each object opened devices while searching and closed those it passed over.
  EXPECT_EQ(fake_.openNow, 2) << "only the two objects' own mixers stay open";

  // With device 1 unopenable, no usable wave line is left.
  fake_.unopenable = {1};
  classMixerVolume unopened(nullptr, kWave);
  EXPECT_EQ(unopened.valid, 0) << "a device that does not open is passed over";
}

TEST_F(MixerVolumeTest, ConversionsTruncateThroughSinglePrecision) {
  struct Case {
    uint32_t minimum, maximum, value;
    int32_t read;
  };
  // Reads divide the value by maximum minus minimum and truncate: 655 / 65535 × 1000 = 9.99 reads
  // 9, and 600 / (1100 − 100) × 1000 reads 600.
  const Case reads[] = {
      {0, 65535, 32767, 499}, {0, 65535, 65535, 1000}, {0, 65535, 0, 0}, {0, 65535, 655, 9},
      {5, 5, 5, 0},  // an empty span reads 0, not a division by zero
      {100, 1100, 600, 600},  // the minimum is not taken off
  };
  for (const Case& c : reads) {
    OneControl(c.minimum, c.maximum, c.value);
    classMixerVolume volume(nullptr, kWave);
    EXPECT_EQ(volume.Get(), c.read) << c.minimum << ".." << c.maximum << " value " << c.value;
  }
  struct Write {
    uint32_t minimum, maximum;
    int32_t v;
    uint32_t written;
  };
  // Writes truncate v / 1000 × (maximum − minimum): 500 gives 32767.5, written 32767; 1 gives
  // 65.535, written 65; 4000000000 and 1000000000 are exact in float.
  const Write writes[] = {
      {0, 65535, 500, 32767}, {0, 65535, 1000, 65535}, {0, 65535, 0, 0}, {0, 65535, 1, 65},
      {100, 1100, 500, 500},  // the minimum is not added
      {0, 4000000000u, 1000, 4000000000u},  // the product passes 32 bits
      {0, 4000000000u, 250, 1000000000u},
  };
  for (const Write& w : writes) {
    OneControl(w.minimum, w.maximum, 0);
    fake_.writes.clear();
    classMixerVolume volume(nullptr, kWave);
    volume.Set(w.v);
    ASSERT_EQ(fake_.writes.size(), 1u);
    EXPECT_EQ(fake_.writes[0].second, w.written) << w.minimum << ".." << w.maximum << " v " << w.v;
  }
}

TEST_F(MixerVolumeTest, AnObjectWithoutALineReadsZeroAndWritesNothing) {
  fake_.devices = {{{Line(1, kCd, {{7, kVolume, 0, 65535}})}}};
  fake_.values[7] = 40000;
  // The only line is CD, so the wave object finds nothing; openNow 0 shows the device it opened to
  // search was closed again.
  classMixerVolume wave(nullptr, kWave);
  EXPECT_EQ(wave.valid, 0);
  EXPECT_EQ(wave.Get(), 0);
  wave.Set(700);
  EXPECT_TRUE(fake_.writes.empty());
  EXPECT_EQ(fake_.openNow, 0);
}

// A slider's every step sets the volume at once, and the settings file is written
// once, when the mixer closes.
TEST(ProgramMixer, TheSettingsFileIsWrittenWhenTheMixerClosesNotAtEveryStep) {
  quon_test::TempDir dir(false);
  const std::string store = (dir.path() / "settings").string();
  // The store lies in a fresh temporary folder, so it starts with no values.
  auto mixer = platform::MakeProgramMixer(store);
  const MixerHandle handle = mixer->Open(0, nullptr);
  const uint32_t wave = mixer->Controls(handle, mixer->Source(handle, 0, 0)->lineId)->at(0).controlId;
  for (const uint32_t value : {60000u, 40000u, 20000u}) {
    EXPECT_TRUE(mixer->SetValue(handle, wave, value));
    // Each write changes the global gain at once, to value / 65535.
    EXPECT_FLOAT_EQ(platform::AudioOutputGain(), static_cast<float>(value) / 65535.0f);
    EXPECT_FALSE(std::filesystem::exists(store)) << "written at a step";
  }
  mixer->Close(handle);
  platform::KeyValueStore written(store);
  ASSERT_TRUE(written.Load());
  // The stored value is the last one written.
  EXPECT_EQ(written.GetNumber("Mixer\\WaveOut"), 20000u);
  // The gain is global; restoring it keeps later tests at full volume.
  platform::SetAudioOutputGain(1.0f);
}

TEST(ProgramMixer, WaveOutIsTheWholeMixsGainAndBothVolumesAreKept) {
  quon_test::TempDir dir(false);
  const std::string store = (dir.path() / "settings").string();
  {
    auto mixer = platform::MakeProgramMixer(store);
    EXPECT_EQ(platform::AudioOutputGain(), 1.0f) << "full volume without a stored value";
    const MixerHandle handle = mixer->Open(0, nullptr);
    ASSERT_NE(handle, 0u);
    // Only device 0 exists.
    EXPECT_FALSE(mixer->Open(1, nullptr));
    const auto wave = mixer->Source(handle, 0, 0);
    const auto cd = mixer->Source(handle, 0, 1);
    ASSERT_TRUE(wave && cd);
    EXPECT_EQ(wave->componentType, kWave);
    EXPECT_EQ(cd->componentType, kCd);
    const auto waveControls = mixer->Controls(handle, wave->lineId);
    const auto cdControls = mixer->Controls(handle, cd->lineId);
    ASSERT_EQ(waveControls->size(), 1u);
    EXPECT_EQ(waveControls->at(0).maximum, 65535u);
    EXPECT_TRUE(mixer->SetValue(handle, waveControls->at(0).controlId, 16384));
    // The CD control is written above its range; after the restart it reads 65535.
    EXPECT_TRUE(mixer->SetValue(handle, cdControls->at(0).controlId, 70000));
    EXPECT_FLOAT_EQ(platform::AudioOutputGain(), 16384.0f / 65535.0f);
  }
  // Reset the gain so the value seen next can only come from the store.
  platform::SetAudioOutputGain(1.0f);
  auto again = platform::MakeProgramMixer(store);
  EXPECT_FLOAT_EQ(platform::AudioOutputGain(), 16384.0f / 65535.0f) << "kept over a restart";
  const MixerHandle handle = again->Open(0, nullptr);
  EXPECT_EQ(again->Value(handle, again->Controls(handle, again->Source(handle, 0, 1)->lineId)->at(0).controlId),
            65535u)
      << "clamped to the control's maximum";
  platform::SetAudioOutputGain(1.0f);
}

}  // namespace
