#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "game/main_window.h"
#include "graphics/private_messages.h"
#include "graphics/window_fixture.h"
#include "platform/media/audio_device.h"
#include "platform/media/system_mixer.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/trackbar.h"
#include "resources/dialogs.h"
#include "support/temp_dir.h"

namespace window_test {
namespace {

using platform::Mixer;
using platform::MixerHandle;

// The program's mixer, telling which window its last callback open named.
class WatchedMixer final : public Mixer {
 public:
  explicit WatchedMixer(const std::string& store) : mixer_(platform::MakeProgramMixer(store)) {}

  uint32_t DeviceCount() override { return mixer_->DeviceCount(); }
  MixerHandle Open(uint32_t device, HWND callback) override {
    if (callback) lastCallback = callback;
    return mixer_->Open(device, callback);
  }
  void Close(MixerHandle m) override { mixer_->Close(m); }
  std::optional<uint32_t> Destinations(MixerHandle m) override { return mixer_->Destinations(m); }
  std::optional<platform::MixerLine> Destination(MixerHandle m, uint32_t d) override { return mixer_->Destination(m, d); }
  std::optional<platform::MixerLine> Source(MixerHandle m, uint32_t d, uint32_t s) override {
    return mixer_->Source(m, d, s);
  }
  std::optional<platform::MixerLine> LineById(MixerHandle m, uint32_t id) override { return mixer_->LineById(m, id); }
  std::optional<std::vector<platform::MixerControl>> Controls(MixerHandle m, uint32_t id) override {
    return mixer_->Controls(m, id);
  }
  std::optional<uint32_t> Value(MixerHandle m, uint32_t id) override { return mixer_->Value(m, id); }
  bool SetValue(MixerHandle m, uint32_t id, uint32_t value) override {
    ++writes;
    return mixer_->SetValue(m, id, value);
  }

  // Returns once the dialog has written nothing for a while: the notices of a drag are
  // posted, and the last may come well after the pointer stopped.
  void AwaitQuiet() {
    int seen = -1;
    while (seen != writes) {
      seen = writes;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // The volume control of the source (0 wave-out, 1 CD), read or written by a mixer of
  // its own, as another program would.
  uint32_t Volume(uint32_t source) {
    const MixerHandle m = mixer_->Open(0, nullptr);
    const uint32_t value = *mixer_->Value(m, ControlOf(m, source));
    mixer_->Close(m);
    return value;
  }
  void SetVolume(uint32_t source, uint32_t value) {
    const MixerHandle m = mixer_->Open(0, nullptr);
    mixer_->SetValue(m, ControlOf(m, source), value);
    mixer_->Close(m);
  }

  std::atomic<HWND> lastCallback{nullptr};
  std::atomic<int> writes{0};

 private:
  uint32_t ControlOf(MixerHandle m, uint32_t source) {
    return mixer_->Controls(m, mixer_->Source(m, 0, source)->lineId)->at(0).controlId;
  }

  std::unique_ptr<Mixer> mixer_;
};

// The peak of a block of the mix of one looping buffer at a constant 16000.
int CapturedPeak() {
  platform::NullAudioDevice device;
  const platform::PcmFormat format{platform::WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16};
  std::vector<int16_t> samples(4410, 16000);
  auto buffer = device.CreateBuffer(format, static_cast<uint32_t>(samples.size() * 2));
  buffer->Write(0, reinterpret_cast<const uint8_t*>(samples.data()), static_cast<uint32_t>(samples.size() * 2));
  buffer->Play(true);
  std::vector<int16_t> out(platform::AudioDevice::kBlockFrames * 2);
  device.Render(out.data(), platform::AudioDevice::kBlockFrames);
  device.Render(out.data(), platform::AudioDevice::kBlockFrames);
  int peak = 0;
  for (const int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

class VolumeDialog : public WindowTest {
 protected:
  void SetUp() override {
    mixer_ = std::make_unique<WatchedMixer>(store_);
    platform::SetSystemMixerForTest(mixer_.get());
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    platform::SetSystemMixerForTest(nullptr);
    mixer_.reset();
    platform::SetAudioOutputGain(1.0f);
  }

  std::unique_ptr<classWindow> MakeWindow() override {
    auto window = std::make_unique<classMainWindow>();
    window->width = 640;
    window->height = 480;
    window->layers = std::make_unique<FakeLayers>();
    return window;
  }

  // Opens the dialog as the game thread would ask for it, while `drive` runs on another
  // thread with the dialog's handle; returns once the dialog has ended.
  void RunDialog(const std::function<void(HWND dialog)>& drive) {
    mixer_->lastCallback = nullptr;
    std::atomic<bool> ended{false};
    std::thread asker([&] {
      platform::SendMessage(hwnd(), MsgVolumeDialog, 0, 0);
      ended = true;
    });
    std::thread driver([&] {
      while (!mixer_->lastCallback) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      drive(mixer_->lastCallback);
    });
    platform::RunUntil([&] { return ended.load(); });
    driver.join();
    asker.join();
  }

  static int Position(HWND dialog, int bar) {
    return static_cast<int>(platform::SendDlgItemMessage(dialog, bar, platform::TBM_GETPOS, 0, 0));
  }

  // Waits until the bar shows the position, or two seconds passed.
  static int AwaitPosition(HWND dialog, int bar, int position) {
    for (int i = 0; i < 1000 && Position(dialog, bar) != position; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Position(dialog, bar);
  }

  // Waits until the mixer has the wave-out value.
  uint32_t AwaitWave(uint32_t value) {
    for (int i = 0; i < 1000 && mixer_->Volume(0) != value; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return mixer_->Volume(0);
  }

  quon_test::TempDir dir_{false};
  std::string store_ = (dir_.path() / "settings").string();
  std::unique_ptr<WatchedMixer> mixer_;
};

TEST_F(VolumeDialog, TheWaveBarSetsOnlyTheWaveLineAndItsLevelIsKeptOverARestart) {
  mixer_->SetVolume(0, 32767);
  mixer_->SetVolume(1, 65535);
  const int fullPeak = 16000;
  std::vector<uint32_t> waves;
  RunDialog([&](HWND dialog) {
    const platform::Rect client = *platform::DialogItemRect(dialog, 0);
    EXPECT_EQ(client.right - client.left, 277);
    EXPECT_EQ(client.bottom - client.top, 157);
    const struct {
      int id;
      int x, y, width, height;
    } controls[] = {{kWaveVolumeBarId, 7, 19, 171, 15}, {kCdVolumeBarId, 7, 58, 171, 15}, {platform::IDOK, 128, 84, 50, 14}};
    for (const auto& c : controls) {
      const platform::Rect r = *platform::DialogItemRect(dialog, c.id);
      EXPECT_EQ(r.left - client.left, c.x * 3 / 2) << c.id;
      EXPECT_EQ(r.top - client.top, c.y * 3 / 2) << c.id;
      EXPECT_EQ(r.right - client.left, (c.x + c.width) * 3 / 2) << c.id;
      EXPECT_EQ(r.bottom - client.top, (c.y + c.height) * 3 / 2) << c.id;
    }
    EXPECT_EQ(Position(dialog, kWaveVolumeBarId), 499);
    EXPECT_EQ(Position(dialog, kCdVolumeBarId), 1000);

    // Page Down and End on the wave bar, which has the focus.
    platform::InjectKey(hwnd(), platform::VK_NEXT, true);
    platform::InjectKey(hwnd(), platform::VK_NEXT, false);
    waves.push_back(AwaitWave(39255));  // 599 of 1000
    platform::InjectKey(hwnd(), platform::VK_END, true);
    platform::InjectKey(hwnd(), platform::VK_END, false);
    waves.push_back(AwaitWave(65535));
    // Drag the thumb from the right end to three tenths.
    const platform::Rect bar = *platform::DialogItemRect(dialog, kWaveVolumeBarId);
    const int y = bar.top + 8;
    const int left = bar.left + 5;
    const int span = bar.right - bar.left - 10;
    platform::InjectDrag(hwnd(), {bar.right - 5, y}, {left + span * 3 / 10, y}, platform::InjectedButton::Left);
    while (platform::InjectedEventsPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mixer_->AwaitQuiet();
    waves.push_back(AwaitWave(19660));
    EXPECT_EQ(Position(dialog, kWaveVolumeBarId), 300);
    EXPECT_EQ(mixer_->Volume(1), 65535u) << "the CD line is left alone";
    EXPECT_NEAR(CapturedPeak(), fullPeak * 19660.0 / 65535.0, 1.0) << "the whole mix is scaled";

    // Changed elsewhere: both bars follow.
    mixer_->SetVolume(0, 6553);
    mixer_->SetVolume(1, 0);
    EXPECT_EQ(AwaitPosition(dialog, kWaveVolumeBarId, 99), 99);
    EXPECT_EQ(AwaitPosition(dialog, kCdVolumeBarId, 0), 0);
    mixer_->SetVolume(0, 19660);
    EXPECT_EQ(AwaitPosition(dialog, kWaveVolumeBarId, 299), 299);

    // The OK button.
    const platform::Rect ok = *platform::DialogItemRect(dialog, platform::IDOK);
    platform::InjectClick(hwnd(), {(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2}, platform::InjectedButton::Left);
  });
  EXPECT_EQ(waves, (std::vector<uint32_t>{39255, 65535, 19660}));

  // A new run: the store gives the level back, and the close box ends the dialog.
  platform::SetSystemMixerForTest(nullptr);
  mixer_ = std::make_unique<WatchedMixer>(store_);
  platform::SetSystemMixerForTest(mixer_.get());
  EXPECT_NEAR(CapturedPeak(), fullPeak * 19660.0 / 65535.0, 1.0);
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(Position(dialog, kWaveVolumeBarId), 299);
    EXPECT_EQ(Position(dialog, kCdVolumeBarId), 0);
    // Escape's cancel is not an end.
    platform::InjectKey(hwnd(), platform::VK_ESCAPE, true);
    platform::InjectKey(hwnd(), platform::VK_ESCAPE, false);
    Position(dialog, kWaveVolumeBarId);
    const platform::Rect client = *platform::DialogItemRect(dialog, 0);
    platform::InjectClick(hwnd(), {client.right - 10, client.top - 9}, platform::InjectedButton::Left);
  });
  EXPECT_TRUE(platform::IsWindow(hwnd()));
}

}  // namespace
}  // namespace window_test
