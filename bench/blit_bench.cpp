#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/surface.h"
#include "pixman_scene.h"

namespace {

// The benchmarks' argument: the width of a 64 x 64 layer, a 640 x 480 or a 1280 x 720
// screen.
int HeightFor(int width) { return width == 64 ? 64 : width == 640 ? 480 : 720; }

// The same pixels for both: random colours, a mask of random inverted alpha with runs
// of fully clear and fully opaque pixels, as layers have them.
struct Layer {
  explicit Layer(int layerWidth) : width(layerWidth), height(HeightFor(layerWidth)) {
    srand(11);
    source.Create(width, height, 32);
    destination.Create(width, height, 32);
    source.CreateMaskPlane();
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i) {
      const int pick = rand() % 4;
      const uint32_t mask = pick == 0 ? 0 : pick == 1 ? 0xFF : static_cast<uint32_t>(rand()) & 0xFF;
      source.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
      source.maskPixels[i] = mask * 0x010101u;
      destination.imagePixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
    }
    argb = PremultipliedArgb(source);
    sourceImage = PixmanScene::ImageOf(source);
    argbImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, argb.data(), width * 4);
    destinationImage = PixmanScene::ImageOf(destination);
    pixman_color_t half = {0, 0, 0, 0x7F7F};
    solidMask = pixman_image_create_solid_fill(&half);
  }
  ~Layer() {
    pixman_image_unref(sourceImage);
    pixman_image_unref(argbImage);
    pixman_image_unref(destinationImage);
    pixman_image_unref(solidMask);
  }
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  void Pixels(benchmark::State& state) const {
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(width) * height);
  }

  int width;
  int height;
  classSurface source;
  classSurface destination;
  std::vector<uint32_t> argb;
  pixman_image_t* sourceImage;
  pixman_image_t* argbImage;
  pixman_image_t* destinationImage;
  pixman_image_t* solidMask;
};

// Our blit of the whole layer with the source's kind and transparency.
void BM_Ours(benchmark::State& state, SurfaceKind kind, int transparency) {
  Layer layer(static_cast<int>(state.range(0)));
  layer.source.kind = kind;
  for (auto _ : state) {
    classSurface::Blit(layer.destination, 0, 0, layer.source, 0, 0, layer.width, layer.height, transparency);
    benchmark::ClobberMemory();
  }
  layer.Pixels(state);
}

// pixman's composition of the same pixels: the opaque source or its premultiplied
// ARGB form, with the solid half mask or none.
enum class PixmanSource { Opaque, Argb };

void BM_Pixman(benchmark::State& state, pixman_op_t op, PixmanSource from, bool halfMask) {
  Layer layer(static_cast<int>(state.range(0)));
  pixman_image_t* source = from == PixmanSource::Argb ? layer.argbImage : layer.sourceImage;
  pixman_image_t* mask = halfMask ? layer.solidMask : nullptr;
  for (auto _ : state) {
    pixman_image_composite32(op, source, mask, layer.destinationImage, 0, 0, 0, 0, 0, 0, layer.width, layer.height);
    benchmark::ClobberMemory();
  }
  layer.Pixels(state);
}

const bool registered = [] {
  for (auto* benchmark : {
           benchmark::RegisterBenchmark("Blit/Copy/ours", BM_Ours, SurfaceOpaque, 0),
           benchmark::RegisterBenchmark("Blit/Copy/pixman", BM_Pixman, PIXMAN_OP_SRC, PixmanSource::Opaque, false),
           benchmark::RegisterBenchmark("Blit/Fade/ours", BM_Ours, SurfaceOpaque, 128),
           benchmark::RegisterBenchmark("Blit/Fade/pixman", BM_Pixman, PIXMAN_OP_OVER, PixmanSource::Opaque, true),
           benchmark::RegisterBenchmark("Blit/Masked/ours", BM_Ours, SurfaceMasked, 0),
           benchmark::RegisterBenchmark("Blit/Masked/pixman", BM_Pixman, PIXMAN_OP_OVER, PixmanSource::Argb, false),
       }) {
    benchmark->Arg(64)->Arg(640)->Arg(1280);
  }
  return true;
}();

}  // namespace
