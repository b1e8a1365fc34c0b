// The 3D device drawing a frame of tiles and handing it on by read-back, against the
// same quads drawn and read back with OpenGL used directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "gl_reference.h"
#include "platform/gfx/gl_device.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// One context and device for every run, current on the benchmark thread, and one
// full-screen picture's tiles (uploaded once, as a static scene keeps them).
struct Scene {
  std::unique_ptr<platform::GraphicsContext> context;
  std::unique_ptr<platform::GraphicsDevice> device;
  std::vector<platform::TextureId> tiles;
  std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight);
};

void DrawLayers(Scene& scene, int layers);

Scene* BenchScene() {
  static Scene* scene = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto made = new Scene;
    std::string failure;
    made->context = platform::CreateGlContext(&failure);
    if (!made->context || !made->context->MakeCurrent()) {
      std::fprintf(stderr, "no GL context: %s\n", failure.c_str());
      return made;
    }
    std::fprintf(stderr, "GL renderer: %s\n", made->context->Renderer().c_str());
    made->device = made->context->CreateDevice(kWidth, kHeight);
    if (!made->device) {
      return made;
    }
    std::vector<uint32_t> texels(platform::kTextureSize * platform::kTextureSize);
    for (int i = 0; i < (kWidth / 32) * (kHeight / 32); ++i) {
      std::fill(texels.begin(), texels.end(), 0xC0000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
      const platform::TextureId tile = made->device->CreateTexture();
      made->device->UploadTexture(tile, 0, 0, 32, 32, texels.data(), 32);
      made->tiles.push_back(tile);
    }
    const float w = kWidth + 0.5f;
    const float h = kHeight + 0.5f;
    made->device->SetTransform(platform::TransformKind::View,
                               platform::LookAtLH({w / 2, h / 2, h / 2}, {w / 2, h / 2, 0}, {0, -1, 0}));
    made->device->SetTransform(platform::TransformKind::Projection,
                               platform::PerspectiveFovLH(static_cast<float>(std::numbers::pi / 2), w / h, 1.0f, 1000.0f));
    // The driver compiles its code for these states at the first draw.
    DrawLayers(*made, 1);
    made->device->ReadPixels(platform::RenderTarget::Frame, made->frame.data());
    return made;
  }();
  return scene;
}

void DrawLayers(Scene& scene, int layers) {
  platform::GraphicsDevice& device = *scene.device;
  device.Clear(0xFF000000);
  device.SetBlend(platform::BlendMode::Alpha);
  device.SetFilter(platform::TextureFilter::Point);
  for (int layer = 0; layer < layers; ++layer) {
    for (size_t i = 0; i < scene.tiles.size(); ++i) {
      const float x = static_cast<float>(i % (kWidth / 32) * 32);
      const float y = static_cast<float>(i / (kWidth / 32) * 32);
      const platform::TileVertex quad[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0},
                                            {x + 32, y, 0, 0xFFFFFFFF, 1, 0},
                                            {x, y + 32, 0, 0xFFFFFFFF, 0, 1},
                                            {x + 32, y + 32, 0, 0xFFFFFFFF, 1, 1}};
      device.SetTexture(scene.tiles[i]);
      device.DrawQuad(quad);
    }
  }
}

// The scene's context current, or null with the benchmark marked skipped.
Scene* ReadyScene(benchmark::State& state) {
  Scene* scene = BenchScene();
  if (scene->device && scene->context->MakeCurrent()) return scene;
  state.SkipWithError("no GL device");
  return nullptr;
}

// A whole 3D frame of N full-screen layers as the frame thread makes it: clear, every
// tile of every layer, then the read-back that hands the frame on (which also waits
// for the drawing to finish).
void BM_FrameWithReadBack(benchmark::State& state) {
  Scene* scene = ReadyScene(state);
  if (scene == nullptr) return;
  for (auto _ : state) {
    DrawLayers(*scene, static_cast<int>(state.range(0)));
    scene->device->ReadPixels(platform::RenderTarget::Frame, scene->frame.data());
    benchmark::DoNotOptimize(scene->frame.data());
  }
  state.counters["quads"] = static_cast<double>(state.range(0) * scene->tiles.size());
}

// The read-back alone, of a frame that is already finished: its share of the frame.
void BM_ReadBackOfAFinishedFrame(benchmark::State& state) {
  Scene* scene = ReadyScene(state);
  if (scene == nullptr) return;
  DrawLayers(*scene, 1);
  scene->device->ReadPixels(platform::RenderTarget::Frame, scene->frame.data());
  for (auto _ : state) {
    scene->device->ReadPixels(platform::RenderTarget::Frame, scene->frame.data());
    benchmark::DoNotOptimize(scene->frame.data());
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// The same tiles for OpenGL used directly.
struct ReferenceScene {
  GlReference gl;
  std::vector<GLuint> tiles;
  std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight);
  bool ready = false;

  std::vector<GlReference::Quad> quads;

  void DrawLayers(int layers) {
    gl.Begin();
    quads.clear();
    for (int layer = 0; layer < layers; ++layer) {
      for (size_t i = 0; i < tiles.size(); ++i) {
        quads.push_back({tiles[i], static_cast<float>(i % (kWidth / 32) * 32),
                         static_cast<float>(i / (kWidth / 32) * 32), 32, 32});
      }
    }
    gl.DrawQuads(quads);
  }
};

ReferenceScene* ReadyReference(benchmark::State& state) {
  static ReferenceScene* scene = [] {
    auto made = new ReferenceScene;
    made->ready = made->gl.Build(kWidth, kHeight);
    std::vector<uint32_t> texels(32 * 32);
    for (int i = 0; made->ready && i < (kWidth / 32) * (kHeight / 32); ++i) {
      std::fill(texels.begin(), texels.end(), 0xC0000000u | static_cast<uint32_t>(i * 2654435761u >> 8));
      made->tiles.push_back(made->gl.Tile(texels.data()));
    }
    if (made->ready) {
      made->DrawLayers(1);
      made->gl.ReadBack(made->frame.data());
    }
    return made;
  }();
  if (scene->ready && scene->gl.MakeCurrent()) return scene;
  state.SkipWithError("no GL context for the reference");
  return nullptr;
}

void BM_GlFrameWithReadBack(benchmark::State& state) {
  ReferenceScene* scene = ReadyReference(state);
  if (scene == nullptr) return;
  for (auto _ : state) {
    scene->DrawLayers(static_cast<int>(state.range(0)));
    scene->gl.ReadBack(scene->frame.data());
    benchmark::DoNotOptimize(scene->frame.data());
  }
  state.counters["quads"] = static_cast<double>(state.range(0) * scene->tiles.size());
}

void BM_GlReadBackOfAFinishedFrame(benchmark::State& state) {
  ReferenceScene* scene = ReadyReference(state);
  if (scene == nullptr) return;
  scene->DrawLayers(1);
  scene->gl.ReadBack(scene->frame.data());
  for (auto _ : state) {
    scene->gl.ReadBack(scene->frame.data());
    benchmark::DoNotOptimize(scene->frame.data());
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// Wall time: the GL driver draws on threads of its own.
const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("FrameWithReadBack/ours", BM_FrameWithReadBack),
                          benchmark::RegisterBenchmark("FrameWithReadBack/opengl", BM_GlFrameWithReadBack)}) {
    benchmark->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  for (auto* benchmark :
       {benchmark::RegisterBenchmark("ReadBackOfAFinishedFrame/ours", BM_ReadBackOfAFinishedFrame),
        benchmark::RegisterBenchmark("ReadBackOfAFinishedFrame/opengl", BM_GlReadBackOfAFinishedFrame)}) {
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
