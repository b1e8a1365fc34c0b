// A whole 3D frame through the tiles against pixman composing the same layers and
// sprites in memory, and the frame's read-back against OpenGL's used directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl_reference.h"
#include "graphics/compositor_3d.h"
#include "graphics/direct3d.h"
#include "graphics/graphic_layer_list.h"
#include "pixman_scene.h"
#include "platform/gfx/gl_device.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// The device on the benchmark thread, made as the frame thread makes it; null without
// a GL context.
platform::GraphicsDevice* BenchDevice() {
  static platform::GraphicsDevice* device = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string failure;
    theDirect3D = platform::CreateGlContext(&failure);
    if (!theDirect3D) {
      std::fprintf(stderr, "no GL context: %s\n", failure.c_str());
      return static_cast<platform::GraphicsDevice*>(nullptr);
    }
    std::fprintf(stderr, "GL renderer: %s\n", theDirect3D->Renderer().c_str());
    static int window = 0;
    D3DServeDeviceRequest();
    D3DCreateDevice(reinterpret_cast<platform::HWND>(&window), kWidth, kHeight, false, false, false);
    return theD3DDevice.get();
  }();
  if (device != nullptr) theDirect3D->MakeCurrent();
  return device;
}

constexpr int32_t kSpritesPerLayer = 4;

// N full-screen layers, every other one masked, each with that many sprites.
void FillScene(classGraphicLayerList& list, classSurface& spriteSource, int64_t count,
               int32_t spritesPerLayer = kSpritesPerLayer) {
  srand(7);
  const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
  for (int64_t n = 0; n < count; ++n) {
    classGraphicLayer* layer = list.CreateLayer(static_cast<int32_t>(n));
    classSurface& picture = layer->Image;
    picture.Create(kWidth, kHeight, 32);
    for (size_t i = 0; i < pixels; ++i) picture.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
    if (n % 2 == 1) {
      picture.CreateMaskPlane();
      for (size_t i = 0; i < pixels; ++i) picture.maskPixels[i] = (static_cast<uint32_t>(rand()) & 0xFF) * 0x010101u;
      picture.kind = SurfaceMasked;
    }
    for (int32_t s = 0; s < spritesPerLayer; ++s) {
      auto sprite = std::make_unique<classSprite>();
      sprite->Source = &spriteSource;
      sprite->SourceRect = {0, 0, spriteSource.width, spriteSource.height};
      sprite->X = 100 * s;
      sprite->Y = 50 * s;
      sprite->Visible = 1;
      layer->AddSprite(std::move(sprite));
    }
    layer->Visible = 1;
  }
}

// A whole 3D frame as the frame thread draws it, through the tiles: begin, every layer
// and its sprites, then the read-back that hands the frame on (and waits for the
// drawing). The tiles are uploaded at a first frame before the timing, as a static
// scene keeps them.
void TimeFrame3D(benchmark::State& state, platform::GraphicsDevice* device, classGraphicLayerList& list) {
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  const auto draw = [&] {
    D3DBeginFrame(0, 0, 0);
    ComposeD3DFrame(list);
    device->ReadPixels(platform::RenderTarget::Frame, frame.data());
  };
  draw();
  for (auto _ : state) {
    draw();
    benchmark::DoNotOptimize(frame.data());
  }
}

// Frames of a scene of state.range(0) layers with that many sprites each, which arrange
// may add to; skipped without a GL device.
template <class Arrange>
void TimeScene3D(benchmark::State& state, int32_t spritesPerLayer, Arrange arrange) {
  platform::GraphicsDevice* device = BenchDevice();
  if (device == nullptr) {
    state.SkipWithError("no GL device");
    return;
  }
  classSurface spriteSource;
  spriteSource.Create(48, 24, 32);
  classGraphicLayerList list;
  FillScene(list, spriteSource, state.range(0), spritesPerLayer);
  arrange(list);
  TimeFrame3D(state, device, list);
}

void BM_Frame3D(benchmark::State& state, int32_t spritesPerLayer) {
  TimeScene3D(state, spritesPerLayer, [](classGraphicLayerList&) {});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A full-screen opaque picture on the top layer, as a transition shows the old frame;
// with a rule, its tiles' alpha holds a mask of every level and the soft rule draws it.
void AddTopLayer(classGraphicLayerList& list, bool softRule) {
  classGraphicLayer* layer = list.CreateLayer(TransitionLayerNumber);
  classSurface& picture = layer->Image;
  picture.Create(kWidth, kHeight, 32);
  picture.kind = SurfaceOpaque;
  const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
  std::vector<uint32_t> mask(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    picture.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
    mask[i] = static_cast<uint32_t>(rand()) & 0xFF;
  }
  picture.EnsureTextureTiles();
  if (softRule) {
    picture.SetTilesAlpha(mask.data());
    picture.ruleMode = 2;
    layer->Transparency = 500;
  }
  layer->Visible = 1;
}

// Arg: the layers under the top one.
void BM_TopLayerFrame3D(benchmark::State& state, bool softRule) {
  TimeScene3D(state, kSpritesPerLayer, [softRule](classGraphicLayerList& list) { AddTopLayer(list, softRule); });
}

void BM_PixmanFrame(benchmark::State& state) {
  classSurface spriteSource;
  spriteSource.Create(48, 24, 32);
  classGraphicLayerList list;
  FillScene(list, spriteSource, state.range(0));
  const PixmanScene scene(list);
  classSurface frame;
  frame.Create(kWidth, kHeight, 32);
  pixman_image_t* image = PixmanScene::ImageOf(frame);
  for (auto _ : state) {
    scene.Compose(image, {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(frame.imagePixels[0]);
  }
  pixman_image_unref(image);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The read-back of a finished frame alone: its share of the frame.
void BM_ReadBack3D(benchmark::State& state) {
  platform::GraphicsDevice* device = BenchDevice();
  if (device == nullptr) {
    state.SkipWithError("no GL device");
    return;
  }
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  device->ReadPixels(platform::RenderTarget::Frame, frame.data());
  for (auto _ : state) {
    device->ReadPixels(platform::RenderTarget::Frame, frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

void BM_GlReadBack(benchmark::State& state) {
  static GlReference* reference = [] {
    auto made = new GlReference;
    if (!made->Build(kWidth, kHeight)) return static_cast<GlReference*>(nullptr);
    made->Begin();
    return made;
  }();
  if (reference == nullptr || !reference->MakeCurrent()) {
    state.SkipWithError("no GL context for the reference");
    return;
  }
  std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
  reference->ReadBack(frame.data());
  for (auto _ : state) {
    reference->ReadBack(frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
}

// Wall time: the GL driver draws on threads of its own.
const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("Frame3D/ours", BM_Frame3D, kSpritesPerLayer),
                          benchmark::RegisterBenchmark("Frame3D/pixman", BM_PixmanFrame)}) {
    benchmark->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  // What the sprites add to a frame of 16 layers: the same frame without them is the
  // reference.
  for (auto* benchmark : {benchmark::RegisterBenchmark("SpriteCost3D/ours", BM_Frame3D, kSpritesPerLayer),
                          benchmark::RegisterBenchmark("SpriteCost3D/without_sprites", BM_Frame3D, 0)}) {
    benchmark->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  // A transition frame: the top layer in soft-rule mode against the same layer drawn
  // plainly, one more layer of the frame.
  for (auto* benchmark : {benchmark::RegisterBenchmark("RuleLayer3D/ours", BM_TopLayerFrame3D, true),
                          benchmark::RegisterBenchmark("RuleLayer3D/one_more_layer", BM_TopLayerFrame3D, false)}) {
    benchmark->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  for (auto* benchmark : {benchmark::RegisterBenchmark("ReadBack3D/ours", BM_ReadBack3D),
                          benchmark::RegisterBenchmark("ReadBack3D/opengl", BM_GlReadBack)}) {
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
