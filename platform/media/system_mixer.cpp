/*
 * Keeps the program's mixer: a fixed table of two source lines under one speakers destination.
 * Their volume values are held in memory; the wave-out value is applied to the output gain, and
 * both are written to the key/value store. Open hands out increasing handles, remembered with
 * their callback windows, and every query first checks that its handle is still open. SetValue
 * changes a value, applies the gain and posts the change to the other windows, while Close and
 * destruction save what changed. One mutex guards the values, the handles and the save flag;
 * messages are posted and the gain applied outside it.
 */
#include "platform/media/system_mixer.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/core/key_value_store.h"
#include "platform/media/audio_device.h"
#include "platform/ui/message_queue.h"

namespace platform {
namespace {

// The destination's line id, kept apart from the source ids 0 and 1 so that LineById can tell them
// apart.
constexpr uint32_t kSpeakersLine = 0xFFFF0000;
constexpr uint32_t kMaxVolume = 65535;

struct SourceLine {
  uint32_t lineId;
  uint32_t componentType;
  uint32_t controlId;
  const char* key;
};

constexpr std::array<SourceLine, 2> kSources = {{
    {0x00000000, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 1, "Mixer\\WaveOut"},
    {0x00000001, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, "Mixer\\CompactDisc"},
}};

class ProgramMixer final : public Mixer {
 public:
  explicit ProgramMixer(std::string storePath)
      : store_(storePath.empty() ? KeyValueStore::DefaultPath() : std::move(storePath)) {
    store_.Load();
    for (size_t i = 0; i < kSources.size(); ++i) {
      // A missing key reads as full volume, and a stored value above the range is cut to 65535.
      values_[i] = std::min(store_.GetNumber(kSources[i].key).value_or(kMaxVolume), kMaxVolume);
    }
    ApplyWaveOut();
  }
  ~ProgramMixer() override { SaveChanges(); }
  ProgramMixer(const ProgramMixer&) = delete;
  ProgramMixer& operator=(const ProgramMixer&) = delete;

  uint32_t DeviceCount() override { return 1; }

  MixerHandle Open(uint32_t device, HWND callback) override {
    if (device != 0) return 0;
    std::lock_guard lock(lock_);
    // Handles start at 1, so 0 stays free for "no mixer".
    const MixerHandle handle = nextHandle_++;
    open_.push_back({handle, callback});
    return handle;
  }

  // The values a slider moved are kept when its mixer closes, as the volume dialog's do
  // when it closes: one save, not one for every step of the slider.
  void Close(MixerHandle mixer) override {
    {
      std::lock_guard lock(lock_);
      std::erase_if(open_, [mixer](const OpenMixer& m) { return m.handle == mixer; });
    }
    // Saves even while other mixers stay open; SaveChanges does nothing when no value changed.
    SaveChanges();
  }

  std::optional<uint32_t> Destinations(MixerHandle mixer) override {
    if (!IsOpen(mixer)) return std::nullopt;
    return 1;
  }

  std::optional<MixerLine> Destination(MixerHandle mixer, uint32_t destination) override {
    if (!IsOpen(mixer) || destination != 0) return std::nullopt;
    // Two sources, and no controls of its own.
    return MixerLine{kSpeakersLine, 0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, static_cast<uint32_t>(kSources.size()), 0};
  }

  std::optional<MixerLine> Source(MixerHandle mixer, uint32_t destination, uint32_t source) override {
    if (!IsOpen(mixer) || destination != 0 || source >= kSources.size()) return std::nullopt;
    return LineOf(kSources[source]);
  }

  std::optional<MixerLine> LineById(MixerHandle mixer, uint32_t lineId) override {
    if (!IsOpen(mixer)) return std::nullopt;
    if (lineId == kSpeakersLine) return Destination(mixer, 0);
    const auto found = std::ranges::find(kSources, lineId, &SourceLine::lineId);
    if (found == kSources.end()) return std::nullopt;
    return LineOf(*found);
  }

  std::optional<std::vector<MixerControl>> Controls(MixerHandle mixer, uint32_t lineId) override {
    if (!IsOpen(mixer)) return std::nullopt;
    if (lineId == kSpeakersLine) return std::vector<MixerControl>{};
    const auto found = std::ranges::find(kSources, lineId, &SourceLine::lineId);
    if (found == kSources.end()) return std::nullopt;
    // Each source has exactly one control, a volume of 0..65535 whose id comes from the table.
    return std::vector<MixerControl>{{found->controlId, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, kMaxVolume}};
  }

  std::optional<uint32_t> Value(MixerHandle mixer, uint32_t controlId) override {
    const std::optional<size_t> index = IndexOf(controlId);
    if (!IsOpen(mixer) || !index) return std::nullopt;
    std::lock_guard lock(lock_);
    return values_[*index];
  }

  bool SetValue(MixerHandle mixer, uint32_t controlId, uint32_t value) override {
    const std::optional<size_t> index = IndexOf(controlId);
    if (!IsOpen(mixer) || !index) return false;
    std::vector<OpenMixer> notified;
    HWND changer = nullptr;
    {
      std::lock_guard lock(lock_);
      for (const OpenMixer& m : open_) {
        // The changer is the window the changing mixer was opened with; any mixer sharing that
        // window is skipped below.
        if (m.handle == mixer) changer = m.callback;
      }
      // Out-of-range values are clamped, so 70000 is stored as 65535.
      values_[*index] = std::min(value, kMaxVolume);
      unsaved_ = true;
      // Copied so that messages are posted without holding the lock.
      notified = open_;
    }
    ApplyWaveOut();
    for (const OpenMixer& m : notified) {
      if (m.callback && m.callback != changer) {
        PostMessage(m.callback, MM_MIXM_CONTROL_CHANGE, m.handle, static_cast<LPARAM>(controlId));
      }
    }
    return true;
  }

 private:
  struct OpenMixer {
    MixerHandle handle;
    HWND callback;
  };

  static MixerLine LineOf(const SourceLine& source) {
    // A source line: no sources of its own, and one control.
    return {source.lineId, MIXERLINE_LINEF_SOURCE, source.componentType, 0, 1};
  }

  static std::optional<size_t> IndexOf(uint32_t controlId) {
    const auto found = std::ranges::find(kSources, controlId, &SourceLine::controlId);
    if (found == kSources.end()) return std::nullopt;
    // Control id to table index: control 1 is wave-out (index 0), control 2 is CD audio (index 1).
    return static_cast<size_t>(found - kSources.begin());
  }

  bool IsOpen(MixerHandle mixer) {
    std::lock_guard lock(lock_);
    return std::ranges::any_of(open_, [mixer](const OpenMixer& m) { return m.handle == mixer; });
  }

  // With the store's other values read again first, so that another program's keys stay.
  void SaveChanges() {
    std::lock_guard lock(lock_);
    if (!unsaved_) return;
    store_.Load();
    for (size_t i = 0; i < kSources.size(); ++i) store_.SetNumber(kSources[i].key, values_[i]);
    store_.Save();
    unsaved_ = false;
  }

  void ApplyWaveOut() {
    uint32_t value;
    {
      std::lock_guard lock(lock_);
      value = values_[0];
    }
    // Only wave-out, the table's first entry, sets the gain: 32768 gives about 0.5.
    SetAudioOutputGain(static_cast<float>(value) / static_cast<float>(kMaxVolume));
  }

  std::mutex lock_;
  KeyValueStore store_;
  std::array<uint32_t, kSources.size()> values_{};
  // A value changed since the store was last written.
  bool unsaved_ = false;
  std::vector<OpenMixer> open_;
  MixerHandle nextHandle_ = 1;
};

std::mutex mixerLock;
Mixer* testMixer = nullptr;

}  // namespace

std::unique_ptr<Mixer> MakeProgramMixer(std::string storePath) {
  return std::make_unique<ProgramMixer>(std::move(storePath));
}

Mixer& SystemMixer() {
  std::lock_guard lock(mixerLock);
  // A test mixer, when set, wins on every call, even after the program's own was made.
  if (testMixer) return *testMixer;
  // Never destroyed: global objects may still close their mixers at exit.
  static Mixer* const program = MakeProgramMixer().release();
  return *program;
}

void SetSystemMixerForTest(Mixer* mixer) {
  std::lock_guard lock(mixerLock);
  testMixer = mixer;
}

}  // namespace platform
