// The software compositor against pixman composing the same pictures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "graphics/particles.h"
#include "graphics/transition.h"
#include "graphics/transition_dissolve.h"
#include "graphics/window.h"
#include "pixman_scene.h"
#include "platform/core/clock.h"
#include "shell/system_data.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr platform::Rect kScreen = {0, 0, kWidth, kHeight};

// N layers of width x height, every other one, or with maskedEvery 1 each one, with a
// mask plane of mixed clear, opaque and partial pixels.
void FillScene(classGraphicLayerList& list, int64_t count, int32_t width = kWidth, int32_t height = kHeight,
               int64_t maskedEvery = 2) {
  srand(7);
  for (int64_t n = 0; n < count; ++n) {
    classGraphicLayer* layer = list.CreateLayer(static_cast<int32_t>(n));
    classSurface& picture = layer->Image;
    picture.Create(width, height, 32);
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i) picture.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
    if (n % maskedEvery == maskedEvery - 1) {
      picture.CreateMaskPlane();
      for (size_t i = 0; i < pixels; ++i) {
        const int pick = rand() % 4;
        const uint32_t mask = pick == 0 ? 0 : pick == 1 ? 0xFF : static_cast<uint32_t>(rand()) & 0xFF;
        picture.maskPixels[i] = mask * 0x010101u;
      }
      picture.kind = SurfaceMasked;
    }
    layer->Visible = 1;
  }
}

// The list composed by ours, then by pixman, into a screen of the given size within the
// clip, each frame. Ours also gives each frame's time to the benchmarks that take manual
// time, so that it is the reference of steps timed that way.
void TimeOurs(benchmark::State& state, classGraphicLayerList& list, const platform::Rect& screen,
              const platform::Rect& clip) {
  classSurface target;
  target.Create(screen.right, screen.bottom, 32);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    list.ComposeAll(target, clip);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(target.imagePixels[0]);
    state.SetIterationTime(spent.count());
  }
}

void TimePixman(benchmark::State& state, const classGraphicLayerList& list, const platform::Rect& screen,
                const platform::Rect& clip) {
  const PixmanScene scene(list);
  classSurface target;
  target.Create(screen.right, screen.bottom, 32);
  pixman_image_t* image = PixmanScene::ImageOf(target);
  for (auto _ : state) {
    scene.Compose(image, clip);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
  pixman_image_unref(image);
}

// count layers, every other one masked, over the whole screen.
void ComposeLayers(benchmark::State& state, int64_t count) {
  classGraphicLayerList list;
  FillScene(list, count);
  TimeOurs(state, list, kScreen, kScreen);
  state.SetItemsProcessed(state.iterations() * count);
}

// Arg: the number of layers.
void BM_ComposeLayers(benchmark::State& state) { ComposeLayers(state, state.range(0)); }

void BM_PixmanLayers(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, state.range(0));
  TimePixman(state, list, kScreen, kScreen);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Arg: the screen's width, 640 (640 x 480) or 1280 (1280 x 720), covered by eight
// masked layers.
constexpr int64_t kMaskedLayers = 8;

platform::Rect ScreenOf(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  return {0, 0, width, width == 640 ? 480 : 720};
}

void BM_ComposeMaskedLayers(benchmark::State& state) {
  const platform::Rect screen = ScreenOf(state);
  classGraphicLayerList list;
  FillScene(list, kMaskedLayers, screen.right, screen.bottom, 1);
  TimeOurs(state, list, screen, screen);
}

void BM_PixmanMaskedLayers(benchmark::State& state) {
  const platform::Rect screen = ScreenOf(state);
  classGraphicLayerList list;
  FillScene(list, kMaskedLayers, screen.right, screen.bottom, 1);
  TimePixman(state, list, screen, screen);
}

// The dirty rectangle: the whole screen or a sixteenth of it (a quarter of each side).
platform::Rect DirtyArea(benchmark::State& state) {
  const int32_t divisor = static_cast<int32_t>(state.range(0));
  return {0, 0, kWidth / divisor, kHeight / divisor};
}

void BM_ComposeDirtyArea(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 16);
  TimeOurs(state, list, kScreen, DirtyArea(state));
}

void BM_PixmanDirtyArea(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 16);
  TimePixman(state, list, kScreen, DirtyArea(state));
}

// Arg 250: the layer turned by 250 thousandths of pi; 0: not turned.
double AngleOf(benchmark::State& state) { return static_cast<double>(state.range(0)); }

// A rotated layer that only moves reuses its work picture: one blit per frame.
void BM_ComposeRotatedMoving(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 1);
  classGraphicLayer* layer = list.First;
  layer->Angle = AngleOf(state);
  classSurface target;
  target.Create(kWidth, kHeight, 32);
  double x = 0;
  for (auto _ : state) {
    layer->X = x;
    x = x > 10 ? 0 : x + 1;
    list.ComposeAll(target, kScreen);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
  state.counters["builds"] = static_cast<double>(layer->WorkPictureBuilds());
}

// pixman turns the picture about its centre again for every frame.
void BM_PixmanRotatedMoving(benchmark::State& state) {
  classGraphicLayerList list;
  FillScene(list, 1);
  classSurface& picture = list.First->Image;
  pixman_image_t* source = PixmanScene::ImageOf(picture);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  classSurface target;
  target.Create(kWidth, kHeight, 32);
  pixman_image_t* image = PixmanScene::ImageOf(target);
  const double radians = AngleOf(state) / 1000 * 3.141592653589793;
  double x = 0;
  for (auto _ : state) {
    pixman_transform_t transform;
    pixman_transform_init_translate(&transform, pixman_double_to_fixed(-kWidth / 2.0 - x),
                                    pixman_double_to_fixed(-kHeight / 2.0));
    pixman_transform_rotate(&transform, nullptr, pixman_double_to_fixed(std::cos(radians)),
                            pixman_double_to_fixed(-std::sin(radians)));
    pixman_transform_translate(&transform, nullptr, pixman_double_to_fixed(kWidth / 2.0),
                               pixman_double_to_fixed(kHeight / 2.0));
    pixman_image_set_transform(source, &transform);
    x = x > 10 ? 0 : x + 1;
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, image, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(target.imagePixels[0]);
  }
  pixman_image_unref(image);
  pixman_image_unref(source);
}

// One drawn step of a 640 x 480 transition from an old to a new picture: the crossfade
// at weight 100 of 256, the rule steps at k 128 over a rule of every level. The drawing
// of a step must cost no more than composing two layers.
struct TransitionPictures {
  TransitionPictures() : oldPixels(kPixels), newPixels(kPixels), out(kPixels), levels(kPixels) {
    srand(11);
    for (size_t i = 0; i < kPixels; ++i) {
      oldPixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
      newPixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
      levels[i] = static_cast<uint8_t>(rand());
    }
  }
  static constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;
  std::vector<uint32_t> oldPixels;
  std::vector<uint32_t> newPixels;
  std::vector<uint32_t> out;
  std::vector<uint8_t> levels;
};

void BM_CrossFadeStep(benchmark::State& state) {
  TransitionPictures pictures;
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      const size_t at = static_cast<size_t>(y) * kWidth;
      BlendRow(&pictures.out[at], &pictures.oldPixels[at], &pictures.newPixels[at], kWidth, 100, 8);
    }
    benchmark::DoNotOptimize(pictures.out.data());
  }
}

void BM_RuleStep(benchmark::State& state, bool soft) {
  TransitionPictures pictures;
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      const size_t at = static_cast<size_t>(y) * kWidth;
      RuleRow(&pictures.out[at], &pictures.oldPixels[at], &pictures.newPixels[at], &pictures.levels[at], kWidth, 128,
              soft);
    }
    benchmark::DoNotOptimize(pictures.out.data());
  }
}

const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("ComposeLayers/ours", BM_ComposeLayers),
                          benchmark::RegisterBenchmark("ComposeLayers/pixman", BM_PixmanLayers)}) {
    benchmark->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
  }
  for (auto* benchmark : {benchmark::RegisterBenchmark("ComposeMaskedLayers/ours", BM_ComposeMaskedLayers),
                          benchmark::RegisterBenchmark("ComposeMaskedLayers/pixman", BM_PixmanMaskedLayers)}) {
    benchmark->Arg(640)->Arg(1280)->Unit(benchmark::kMicrosecond);
  }
  for (auto* benchmark : {benchmark::RegisterBenchmark("ComposeDirtyArea/ours", BM_ComposeDirtyArea),
                          benchmark::RegisterBenchmark("ComposeDirtyArea/pixman", BM_PixmanDirtyArea)}) {
    benchmark->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
  }
  // Each step against the compose of two layers.
  for (auto* benchmark : {benchmark::RegisterBenchmark("CrossFadeStep/ours", BM_CrossFadeStep),
                          benchmark::RegisterBenchmark("CrossFadeStep/two_layers", ComposeLayers, 2),
                          benchmark::RegisterBenchmark("HardRuleStep/ours", BM_RuleStep, false),
                          benchmark::RegisterBenchmark("HardRuleStep/two_layers", ComposeLayers, 2),
                          benchmark::RegisterBenchmark("SoftRuleStep/ours", BM_RuleStep, true),
                          benchmark::RegisterBenchmark("SoftRuleStep/two_layers", ComposeLayers, 2)}) {
    benchmark->Unit(benchmark::kMicrosecond);
  }
  for (auto* benchmark : {benchmark::RegisterBenchmark("ComposeRotatedMoving/ours", BM_ComposeRotatedMoving),
                          benchmark::RegisterBenchmark("ComposeRotatedMoving/pixman", BM_PixmanRotatedMoving)}) {
    benchmark->Arg(0)->Arg(250)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// One step of a sweeping transition over the screen, timed as the whole transition over
// its steps (manual time), on a clock that its sleeps move at once so that only the
// drawing counts. Args: type, step time, steps.
void BM_TransitionStep(benchmark::State& state) {
  platform::ScopedVirtualClock clock(0, 0, true);
  theSystemData.TransitionMode = 2;
  classWindow window;
  window.width = kWidth;
  window.height = kHeight;
  window.currentScreen.Create(kWidth, kHeight);
  window.newScreen.Create(kWidth, kHeight);
  window.newScreen.Fill(0x336699);
  classGraphicLayerList list;
  const auto duration = static_cast<int32_t>(state.range(1));
  const TransitionKernel kernel = TransitionKernelFor(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    window.currentScreen.Fill(0x996633);
    window.transitionRunning = 1;
    TransitionPacing pacing(TransitionPacingKind::FrameBased, duration);
    TransitionRun run{window, list, kScreen, pacing, nullptr};
    const auto start = std::chrono::steady_clock::now();
    kernel(run);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(window.currentScreen.pixels[0]);
    state.SetIterationTime(spent.count() / static_cast<double>(state.range(2)));
  }
}

const bool transitionsRegistered = [] {
  // Type 11 (56 steps of 50 ms), 15 with s = 8 (172 of 25), 21 (80 of 12).
  benchmark::RegisterBenchmark("TransitionStep/ours", BM_TransitionStep)
      ->Args({11, 50, 56})
      ->Args({15, 25, 172})
      ->Args({21, 100, 80})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  // What a step must not exceed: a frame of two layers, whatever the arguments, which
  // only pair it with each step.
  benchmark::RegisterBenchmark("TransitionStep/compose", ComposeLayers, 2)
      ->Args({11, 50, 56})
      ->Args({15, 25, 172})
      ->Args({21, 100, 80})
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

// A 16 x 16 flake, opaque in a disc and clear around it, as cell group 0.
void PaintFlake(classSurface& picture) {
  constexpr int32_t kSide = 16;
  picture.Create(kSide, kSide, 32);
  picture.CreateMaskPlane();
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const int32_t dx = 2 * x - kSide + 1;
      const int32_t dy = 2 * y - kSide + 1;
      picture.imagePixels[picture.IndexOf(x, y)] = 0xFFFFFF;
      picture.maskPixels[picture.IndexOf(x, y)] = dx * dx + dy * dy < kSide * kSide ? 0 : 0xFFFFFF;
    }
  }
  picture.kind = SurfaceMasked;
  picture.cellTable.records = {{0, 0, kSide, kSide, 0, 0, 0, 0}};
  picture.cellTable.groupFirstRecord = {0};
  picture.cellTable.groupRecordCount = {1};
  picture.cellTable.groupCount = 1;
}

// count flakes on the shown layer, scattered over the screen, falling.
void Scatter(classGraphicLayer& layer, classSurface& flake, int32_t count) {
  srand(11);
  for (int32_t n = 0; n < count; ++n) {
    auto sprite = std::make_unique<classSprite>();
    sprite->SetCell(&flake, 0, rand() % kWidth, rand() % kHeight, 0, 1);
    sprite->PosX = sprite->X;
    sprite->PosY = sprite->Y;
    sprite->VelocityX = (rand() % 11 - 5) / 100.0;
    sprite->VelocityY = 0.05 / (n % 3 + 1);
    layer.AddSprite(std::move(sprite));
  }
  layer.Visible = 1;
}

// One frame's tick of three full particle layers of snow at effect quality 2, the
// spawns refused for want of room.
void BM_ParticleTick(benchmark::State& state) {
  classSurface flake;
  PaintFlake(flake);
  classGraphicLayerList list;
  for (int32_t depth = 0; depth < 3; ++depth) {
    classGraphicLayer* layer = list.CreateLayer(depth + 1);
    EffectLayerTable[depth] = depth + 1;
    Scatter(*layer, flake, kMaxSpritesPerLayer);
  }
  ParticleMode = kParticlesSnow;
  ParticleArea = {0, 0, kWidth, INT32_MAX};
  ParticleInterval = 16;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.TickLayers(16));
    list.ClearDirty();
  }
  ParticleMode = kParticlesOff;
  std::fill(std::begin(EffectLayerTable), std::end(EffectLayerTable), -1);
}

// 300 flakes over a full-screen picture, composed in software.
void BM_ParticleCompose(benchmark::State& state) {
  classSurface flake;
  PaintFlake(flake);
  classGraphicLayerList list;
  FillScene(list, 1);
  Scatter(*list.CreateLayer(1), flake, 300);
  TimeOurs(state, list, kScreen, kScreen);
}

// The particle cases, each against the software compose of two full-screen layers (one
// masked): the particles should cost a frame no more than that.
const bool particlesRegistered = [] {
  benchmark::RegisterBenchmark("ParticleTick/ours", BM_ParticleTick)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticleTick/twoLayers", ComposeLayers, 2)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticleCompose/ours", BM_ParticleCompose)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ParticleCompose/twoLayers", ComposeLayers, 2)->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
