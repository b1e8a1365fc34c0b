#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "command_call.h"
#include "game/main_window.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/particle_picture.h"
#include "graphics/particles.h"
#include "script_run_support.h"

namespace quon_test {
namespace {

std::vector<int32_t> Sides(const platform::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<int32_t> Entries() { return {std::begin(EffectLayerTable), std::end(EffectLayerTable)}; }
std::vector<int32_t> EntriesThen(std::vector<int32_t> first) {
  first.resize(kEffectLayerTableSize, -1);
  return first;
}

// A scene of its own with layer 5 holding a back buffer, a 64 x 48 game window, the
// particle picture "snow.qng" in the game folder.
class ParticleCommands : public ScriptRunTest {
 protected:
  ParticleCommands() : call_(*engine_) {
    engine_->layerList = &list_;
    theMainWindow.width = 64;
    theMainWindow.height = 48;
    folder_.Write("snow.qng", ParticleQng());
    list_.CreateLayer(5)->EnsureBackBuffer(8, 8);
  }
  ~ParticleCommands() override {
    engine_->layerList = nullptr;
    theMainWindow.width = savedWidth_;
    theMainWindow.height = savedHeight_;
    ResetParticleState();
    std::ranges::fill(EffectLayerTable, -1);
  }

  bool BackBufferOn(int32_t number) const {
    const classGraphicLayer* layer = list_.FindLayer(number);
    return layer != nullptr && layer->BackBuffer.imagePixels != nullptr;
  }
  // The state a running effect leaves, for the forms that must keep it.
  void RunningSnow() {
    call_("Snow", {std::string("snow.qng"), 100, 0, 0, 64, 48, 20, 21});
    ParticleCountdown = 40;
    list_.FindLayer(5)->EnsureBackBuffer(8, 8);
  }

  const int32_t savedWidth_ = theMainWindow.width;
  const int32_t savedHeight_ = theMainWindow.height;
  classGraphicLayerList list_;
  CommandCaller call_;
};

TEST_F(ParticleCommands, SnowStartsFromItsArguments) {
  struct Case {
    std::vector<Argument> arguments;
    std::vector<int32_t> area;
    int32_t interval;
    std::vector<int32_t> entries;
  } cases[] = {
      {{std::string("snow.qng"), 100, 1, 2, 63, 47, 20}, {1, 2, 63, 47}, 100, EntriesThen({20})},
      {{std::string("snow.qng"), 0, 0, 0, 64, 48, 20, 21}, {0, 0, 64, 48}, 1, EntriesThen({20, 21})},
      {{std::string("snow.qng"), -5, 9, 9, 1, 1, 20}, {9, 9, 1, 1}, 1, EntriesThen({20})},
      {{std::string("snow.qng"), 50, 0, 0, 64, 48, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
       {0, 0, 64, 48},
       50,
       {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
      {{std::string("snow.qng"), 50, 0, 0, 64, 48, -1, 0x7FFFFFFF, 22, 22}, {0, 0, 64, 48}, 50,
       EntriesThen({-1, 0x7FFFFFFF, 22, 22})},
  };
  for (const Case& c : cases) {
    std::ranges::fill(EffectLayerTable, 7);
    ParticleCountdown = 40;
    list_.FindLayer(5)->EnsureBackBuffer(8, 8);
    EXPECT_EQ(call_("Snow", c.arguments), std::nullopt);
    EXPECT_EQ(ParticleMode, kParticlesSnow);
    EXPECT_EQ(Sides(ParticleArea), c.area);
    EXPECT_EQ(ParticleInterval, c.interval);
    EXPECT_EQ(ParticleCountdown, 0);
    EXPECT_EQ(Entries(), c.entries);
    for (const int32_t number : c.entries) {
      if (number == -1) continue;
      ASSERT_NE(list_.FindLayer(number), nullptr) << number;
      EXPECT_FALSE(BackBufferOn(number)) << number;
    }
    EXPECT_FALSE(BackBufferOn(5)) << "every back buffer goes";
    EXPECT_EQ(list_.FindLayer(-1), nullptr) << "an unused entry makes no layer";
  }
  EXPECT_EQ(ParticleImage.cellTable.groupCount, 3);
  EXPECT_FALSE(folder_.Exists("error.log"));
}

// One to six arguments only free the back buffers; none stops the spawns and keeps the
// layers. SnowEffect is the same command.
TEST_F(ParticleCommands, ShortSnowFormsFreeBackBuffersOnly) {
  for (const char* name : {"Snow", "SnowEffect"}) {
    std::vector<Argument> arguments;
    for (const Argument& next : std::vector<Argument>{std::string("other.qng"), 9, 1, 1, 2, 2}) {
      RunningSnow();
      arguments.push_back(next);
      call_(name, arguments);
      EXPECT_FALSE(BackBufferOn(5)) << name << " " << arguments.size();
      EXPECT_EQ(ParticleMode, kParticlesSnow) << name << " " << arguments.size();
      EXPECT_EQ(ParticleInterval, 100) << name << " " << arguments.size();
      EXPECT_EQ(ParticleCountdown, 40) << name << " " << arguments.size();
      EXPECT_EQ(Entries(), EntriesThen({20, 21})) << name << " " << arguments.size();
    }
    RunningSnow();
    call_(name);
    EXPECT_FALSE(BackBufferOn(5)) << name;
    EXPECT_EQ(ParticleMode, kParticlesOff) << name;
    EXPECT_EQ(Entries(), EntriesThen({20, 21})) << name;
    EXPECT_NE(list_.FindLayer(20), nullptr) << name;
    EXPECT_NE(list_.FindLayer(21), nullptr) << name;
  }
  EXPECT_FALSE(folder_.Exists("error.log")) << "no short form loads a picture";
}

TEST_F(ParticleCommands, CherryBlossomsFillTheWindowAndGoWithTheirLayers) {
  RunningSnow();
  call_("SakuraEffect", {std::string("snow.qng"), 0, 40, 41});
  EXPECT_EQ(ParticleMode, kParticlesCherry);
  EXPECT_EQ(Sides(ParticleArea), (std::vector<int32_t>{0, 0, 64, 48}));
  EXPECT_EQ(ParticleInterval, 1);
  EXPECT_EQ(ParticleCountdown, 0);
  EXPECT_EQ(Entries(), EntriesThen({40, 41}));
  EXPECT_FALSE(BackBufferOn(5));
  for (const int32_t number : {40, 41}) {
    ASSERT_TRUE(BackBufferOn(number)) << number;
    EXPECT_EQ(list_.FindLayer(number)->BackBuffer.width, 64);
    EXPECT_EQ(list_.FindLayer(number)->BackBuffer.height, 48);
  }

  // One or two arguments: the back buffers go, nothing else.
  call_("SakuraEffect", {std::string("snow.qng"), 10});
  EXPECT_FALSE(BackBufferOn(40));
  EXPECT_EQ(ParticleMode, kParticlesCherry);
  EXPECT_EQ(Entries(), EntriesThen({40, 41}));

  call_("SakuraEffect");
  EXPECT_EQ(ParticleMode, kParticlesOff);
  EXPECT_EQ(Entries(), EntriesThen({}));
  EXPECT_EQ(list_.FindLayer(40), nullptr);
  EXPECT_EQ(list_.FindLayer(41), nullptr);
  EXPECT_NE(list_.FindLayer(20), nullptr) << "the snow's old layers are no longer the effect's";
}

TEST_F(ParticleCommands, AMissingPictureLogsItsLineAndGivesNoParticles) {
  call_("Snow", {std::string("gone.qng"), 10, 0, 0, 64, 48, 20});
  EXPECT_EQ(folder_.Read("error.log"), "Graphic Access Error[gone.qng]\n");
  EXPECT_EQ(ParticleMode, kParticlesSnow);
  std::lock_guard lock(ScreenLock);
  list_.TickLayers(500);
  EXPECT_EQ(list_.FindLayer(20)->SpriteCount, 0);
}

// The frame thread ticks and draws up to 1000 flakes, spawning every millisecond and
// going at the bottom, while the script starts the snow again and again; the sanitizer
// watches the picture. The flakes are large, so that drawing them takes most of the
// frame thread's time.
TEST_F(ParticleCommands, SnowAgainWhileTheFrameThreadDrawsFromThePicture) {
  folder_.Write("large.qng", ParticleQng(16));
  const std::vector<Argument> snow = {std::string("large.qng"), 1, 0, 0, 64, 48, 20};
  call_("Snow", snow);
  std::atomic<bool> stop{false};
  std::atomic<int32_t> most{0};
  std::thread frames([&] {
    classSurface screen;
    screen.Create(64, 48, 32);
    while (!stop) {
      {
        std::lock_guard lock(ScreenLock);
        list_.TickLayers(16);
        most = std::max(most.load(), list_.FindLayer(20)->SpriteCount);
        list_.Compose(screen, {0, 0, 64, 48}, INT32_MAX, INT32_MIN, kComposeSoftware);
      }
      // As the frame thread waits between frames; a lock taken back at once can keep the
      // commands out for good under a slow checker.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int again = 0; again < 100; ++again) call_("Snow", snow);
  stop = true;
  frames.join();
  EXPECT_GT(most.load(), 100);
}

}  // namespace
}  // namespace quon_test
