/*
 * Tests a GL graphics device by reading back what it draws. The tests cover textured quads through
 * the engine's 2D camera, blend modes, filters, a separate capture target, texture upload bounds
 * and reuse, pixel shaders checked against a CPU evaluation, and failure reporting. A global
 * environment makes one GL context current on the main thread for the whole run, each test makes a
 * device of its own size from that context, and TearDown checks that no failure was left untaken.
 * Pixels are 32-bit ARGB with alpha in the top byte.
 */
#include "platform/gfx/gl_device.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gfx/shader_translator.h"
#include "shader_texts.h"

namespace platform {
namespace {

using namespace platform::testing;

// One context for the whole program, current on the main thread; the log names the
// renderer the pictures below come from.
class GlEnvironment : public ::testing::Environment {
 public:
  static GraphicsContext* Context() { return context_.get(); }

  void SetUp() override {
    std::string failure;
    // On failure, the reason is left in failure and shown by the assertion.
    context_ = CreateGlContext(&failure);
    ASSERT_TRUE(context_) << failure;
    std::printf("GL renderer: %s\n", context_->Renderer().c_str());
    // The context is made current once, on the main thread, and device calls from any other thread
    // fail, as a test below shows.
    ASSERT_TRUE(context_->MakeCurrent());
  }

  void TearDown() override {
    if (context_) {
      // The context is released from the thread before it is destroyed.
      context_->ReleaseCurrent();
      context_.reset();
    }
  }

 private:
  static inline std::unique_ptr<GraphicsContext> context_;
};

::testing::Environment* const kGlEnvironment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

class GlDeviceTest : public ::testing::Test {
 protected:
  void MakeDevice(int width, int height) {
    ASSERT_NE(GlEnvironment::Context(), nullptr);
    device_ = GlEnvironment::Context()->CreateDevice(width, height);
    ASSERT_TRUE(device_);
  }

  void TearDown() override {
    if (device_) {
      // No test may leave a failure behind without taking it.
      EXPECT_FALSE(device_->TakeFailure());
    }
  }

  // The engine's 2D camera: the size plus half a pixel, a 90 degree field, the eye at
  // half the smaller side.
  void SetScreenCamera() {
    // With a 90 degree field and the eye at half the smaller side, the view spans that side: for
    // 640x480, the eye sits at 240.25 and sees 480.5 units, one per pixel; the up of (0, -1, 0)
    // makes y grow downward.
    const float w = static_cast<float>(device_->Width()) + 0.5f;
    const float h = static_cast<float>(device_->Height()) + 0.5f;
    device_->SetTransform(TransformKind::View,
                          LookAtLH({w / 2, h / 2, std::min(w, h) / 2}, {w / 2, h / 2, 0}, {0, -1, 0}));
    device_->SetTransform(TransformKind::Projection, PerspectiveFovLH(static_cast<float>(std::numbers::pi / 2),
                                                                      std::max(w, h) / std::min(w, h), 1.0f, 1000.0f));
  }

  static void Quad(TileVertex (&quad)[4], float x, float y, float w, float h, uint32_t diffuse) {
    // Corners go top-left, top-right, bottom-left, bottom-right, each with its texture coordinate
    // at that corner.
    quad[0] = {x, y, 0, diffuse, 0, 0};
    quad[1] = {x + w, y, 0, diffuse, 1, 0};
    quad[2] = {x, y + h, 0, diffuse, 0, 1};
    quad[3] = {x + w, y + h, 0, diffuse, 1, 1};
  }

  TextureId Texture(const std::vector<uint32_t>& texels) {
    const TextureId texture = device_->CreateTexture();
    EXPECT_NE(texture, 0u);
    // Each texture is filled whole, with a pitch of one row of texels.
    EXPECT_TRUE(device_->UploadTexture(texture, 0, 0, kTextureSize, kTextureSize, texels.data(), kTextureSize));
    return texture;
  }

  // A top-down picture cut into 32x32 tiles, texels outside it transparent black.
  std::vector<TextureId> Tiles(const std::vector<uint32_t>& picture, int width, int height) {
    std::vector<TextureId> tiles;
    for (int ty = 0; ty < height; ty += kTextureSize) {
      for (int tx = 0; tx < width; tx += kTextureSize) {
        // Texels past the picture's edge stay 0, which is transparent black.
        std::vector<uint32_t> texels(kTextureSize * kTextureSize, 0);
        for (int y = 0; y < kTextureSize && ty + y < height; ++y) {
          for (int x = 0; x < kTextureSize && tx + x < width; ++x) {
            texels[y * kTextureSize + x] = picture[(ty + y) * width + tx + x];
          }
        }
        tiles.push_back(Texture(texels));
      }
    }
    return tiles;
  }

  void DrawTiles(const std::vector<TextureId>& tiles, int width, float x, float y) {
    // Columns are rounded up: a width of 40 gives 2, so tile i sits at column i % 2 and row i / 2.
    const int columns = (width + kTextureSize - 1) / kTextureSize;
    for (size_t i = 0; i < tiles.size(); ++i) {
      TileVertex quad[4];
      Quad(quad, x + static_cast<float>((i % columns) * kTextureSize), y + static_cast<float>((i / columns) * kTextureSize),
           kTextureSize, kTextureSize, 0xFFFFFFFF);
      device_->SetTexture(tiles[i]);
      device_->DrawQuad(quad);
    }
  }

  std::vector<uint32_t> Read(RenderTarget target = RenderTarget::Frame) {
    std::vector<uint32_t> pixels(static_cast<size_t>(device_->Width()) * device_->Height());
    EXPECT_TRUE(device_->ReadPixels(target, pixels.data()));
    return pixels;
  }

  std::unique_ptr<GraphicsDevice> device_;
};

using GlDevice = GlDeviceTest;

TEST_F(GlDevice, UnscaledPictureAtWholePixelsIsReproducedExactly) {
  MakeDevice(640, 480);
  constexpr int kSize = 40;
  std::vector<uint32_t> picture(kSize * kSize);
  for (int i = 0; i < kSize * kSize; ++i) {
    // Multiplying by a large odd constant scatters the colours, so a pixel drawn one place off
    // lands on a different colour; alpha is forced opaque.
    picture[i] = 0xFF000000 | ((static_cast<uint32_t>(i) * 2654435761u) >> 8);
  }
  const std::vector<TextureId> tiles = Tiles(picture, kSize, kSize);
  SetScreenCamera();
  device_->SetBlend(BlendMode::Alpha);
  device_->SetFilter(TextureFilter::Point);
  // A second origin that is not tile-aligned checks placement at other whole pixels.
  for (const auto& [left, top] : {std::pair{0, 0}, std::pair{17, 3}}) {
    device_->Clear(0xFF000000);
    DrawTiles(tiles, kSize, static_cast<float>(left), static_cast<float>(top));
    const std::vector<uint32_t> frame = Read();
    int wrong = 0;
    for (int y = 0; y < device_->Height(); ++y) {
      for (int x = 0; x < device_->Width(); ++x) {
        const bool inside = x >= left && x < left + kSize && y >= top && y < top + kSize;
        // Alpha is masked off, so only colour is compared.
        const uint32_t want = inside ? picture[(y - top) * kSize + x - left] & 0xFFFFFF : 0;
        // The post-increment reports only the first wrong pixel, while still counting all of them.
        if ((frame[y * device_->Width() + x] & 0xFFFFFF) != want && wrong++ == 0) {
          ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << ") at " << left << ", " << top;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "at " << left << ", " << top;
  }
}

// A half-transparent source over an opaque target, and what each blend makes of them
// per channel, with the source's alpha a.
constexpr uint32_t kBlendTarget = 0xFF40A060;
// Its alpha byte is 0x80, which gives the a of 128/255 used below.
constexpr uint32_t kBlendSource = 0x80C0F040;
using BlendRule = float (*)(float s, float d, float a);
float NoBlend(float s, float, float) { return s; }
float AlphaBlend(float s, float d, float a) { return s * a + d * (1 - a); }
// Add and reverse subtract scale the source by a and clamp at 255 and at 0; reverse subtract takes
// the source from the target.
float AddBlend(float s, float d, float a) { return std::min(d + s * a, 255.0f); }
float SubtractBlend(float s, float d, float a) { return std::max(d - s * a, 0.0f); }

void ExpectBlended(uint32_t got, BlendRule rule, const char* name) {
  const float a = 128.0f / 255.0f;
  for (const int shift : {16, 8, 0}) {
    const float want =
        rule(static_cast<float>(Channel(kBlendSource, shift)), static_cast<float>(Channel(kBlendTarget, shift)), a);
    // A tolerance of one level allows for rounding in the blend.
    EXPECT_NEAR(static_cast<float>(Channel(got, shift)), want, 1.0f) << name << " shift " << shift;
  }
}

TEST_F(GlDevice, BlendStatesCombineSourceAndTarget) {
  MakeDevice(64, 64);
  SetScreenCamera();
  const TextureId texture = Texture(std::vector<uint32_t>(kTextureSize * kTextureSize, kBlendSource));
  const struct {
    BlendMode mode;
    const char* name;
    BlendRule rule;
  } modes[] = {
      {BlendMode::None, "none", NoBlend},
      {BlendMode::Alpha, "alpha", AlphaBlend},
      {BlendMode::Add, "add", AddBlend},
      {BlendMode::ReverseSubtract, "reverse subtract", SubtractBlend},
  };
  for (const auto& mode : modes) {
    device_->Clear(kBlendTarget);
    device_->SetBlend(mode.mode);
    device_->SetTexture(texture);
    TileVertex quad[4];
    Quad(quad, 0, 0, 32, 32, 0xFFFFFFFF);
    device_->DrawQuad(quad);
    // Pixel (5, 5) lies inside the 32x32 quad.
    ExpectBlended(Read()[5 * 64 + 5], mode.rule, mode.name);
  }
}

// States reach GL only with the next quad that needs them: each quad is drawn with the
// blend, world and texture last set before it, whatever was set and set back between.
TEST_F(GlDevice, EachQuadIsDrawnWithTheStatesLastSetBeforeIt) {
  MakeDevice(128, 32);
  SetScreenCamera();
  const TextureId texture = Texture(std::vector<uint32_t>(kTextureSize * kTextureSize, kBlendSource));
  const TextureId other = Texture(std::vector<uint32_t>(kTextureSize * kTextureSize, 0xFF0000FF));
  // Each quad is 32 wide, so the 128-wide frame holds four side by side.
  const auto draw = [&](float x) {
    TileVertex quad[4];
    Quad(quad, x, 0, 32, 32, 0xFFFFFFFF);
    device_->DrawQuad(quad);
  };
  device_->Clear(kBlendTarget);
  device_->SetTexture(texture);
  device_->SetBlend(BlendMode::Alpha);
  draw(0);
  device_->SetBlend(BlendMode::None);
  device_->SetTexture(other);
  // Blend, texture and world settings that are made and then undone between draws must not leak
  // into the next draw.
  device_->SetTransform(TransformKind::World, Translation(64, 0, 0));
  device_->SetBlend(BlendMode::Add);
  device_->SetTexture(texture);
  device_->SetTransform(TransformKind::World, Identity());
  draw(32);
  device_->SetBlend(BlendMode::None);
  draw(64);
  device_->SetBlend(BlendMode::Alpha);
  // The world translation moves the quad drawn at 0 over to columns 96 to 127.
  device_->SetTransform(TransformKind::World, Translation(96, 0, 0));
  draw(0);
  device_->SetTransform(TransformKind::World, Identity());
  device_->SetBlend(BlendMode::None);
  const std::vector<uint32_t> frame = Read();
  // Columns 5, 37, 69 and 101 fall inside the four quads in turn.
  ExpectBlended(frame[5 * 128 + 5], AlphaBlend, "alpha");
  ExpectBlended(frame[5 * 128 + 37], AddBlend, "add after a none");
  ExpectBlended(frame[5 * 128 + 69], NoBlend, "none");
  ExpectBlended(frame[5 * 128 + 101], AlphaBlend, "alpha moved");
}

TEST_F(GlDevice, LinearFilterBlendsNeighbouringTexelsAndPointDoesNot) {
  MakeDevice(64, 64);
  SetScreenCamera();
  std::vector<uint32_t> stripes(kTextureSize * kTextureSize);
  for (int i = 0; i < kTextureSize * kTextureSize; ++i) {
    // Texels alternate between black and white along each row.
    stripes[i] = (i % 2) != 0 ? 0xFFFFFFFF : 0xFF000000;
  }
  device_->SetTexture(Texture(stripes));
  device_->SetBlend(BlendMode::None);
  for (const TextureFilter filter : {TextureFilter::Point, TextureFilter::Linear, TextureFilter::Anisotropic}) {
    device_->SetFilter(filter);
    TileVertex quad[4];
    Quad(quad, 0, 0, 64, 64, 0xFFFFFFFF);
    // 32 texels are stretched over 64 pixels: point sampling only repeats texels, so green is 0 or
    // 255, while the other filters mix neighbours into middle values.
    device_->DrawQuad(quad);
    const std::vector<uint32_t> frame = Read();
    const bool between = std::any_of(frame.begin(), frame.end(), [](uint32_t p) {
      return Channel(p, 8) != 0 && Channel(p, 8) != 0xFF;
    });
    EXPECT_EQ(between, filter != TextureFilter::Point) << static_cast<int>(filter);
  }
}

TEST_F(GlDevice, CaptureTargetIsDrawnAndReadApartFromTheFrame) {
  MakeDevice(64, 32);
  ASSERT_TRUE(device_->SetRenderTarget(RenderTarget::Capture));
  device_->Clear(0xFF123456);
  ASSERT_TRUE(device_->SetRenderTarget(RenderTarget::Frame));
  device_->Clear(0xFF000000);
  // The capture target kept its clear colour, although the frame was cleared after it.
  for (const uint32_t pixel : Read(RenderTarget::Capture)) {
    ASSERT_EQ(pixel & 0xFFFFFF, 0x123456u);
  }
  for (const uint32_t pixel : Read(RenderTarget::Frame)) {
    ASSERT_EQ(pixel & 0xFFFFFF, 0u);
  }
}

TEST_F(GlDevice, CallsFromAnotherThreadFailAndAreReported) {
  MakeDevice(32, 32);
  TextureId texture = 1;
  // Called from a thread where the context is not current, so the call fails and returns 0.
  std::thread other([&] { texture = device_->CreateTexture(); });
  other.join();
  EXPECT_EQ(texture, 0u);
  EXPECT_TRUE(device_->TakeFailure());
  // A failure is reported once, then cleared.
  EXPECT_FALSE(device_->TakeFailure());
}

// An error the driver records stands for one that a failing call of the device would
// leave: it is found at the first TakeFailure after any use of the device, and the driver
// is not asked while the device is left alone.
TEST_F(GlDevice, DriverErrorsAreFoundAfterEachKindOfUse) {
  MakeDevice(32, 32);
  const TextureId texture = device_->CreateTexture();
  const std::vector<uint32_t> texel(1, 0xFFFFFFFF);
  TileVertex quad[4];
  Quad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"Clear", [&] { device_->Clear(0xFF000000); }},
      {"DrawQuad", [&] { device_->DrawQuad(quad); }},
      {"UploadTexture", [&] { device_->UploadTexture(texture, 0, 0, 1, 1, texel.data(), 1); }},
      {"SetRenderTarget", [&] { device_->SetRenderTarget(RenderTarget::Capture); }},
      {"SetPixelShader", [&] { device_->SetPixelShader(0); }},
      {"SetClip", [&] { device_->SetClip(nullptr); }},
  };
  for (const auto& [name, use] : uses) {
    ASSERT_FALSE(device_->TakeFailure()) << name;
    glEnable(GL_NONE);  // not a capability: GL_INVALID_ENUM
    // The driver's recorded error is not looked at while the device is left alone.
    EXPECT_FALSE(device_->TakeFailure()) << name;
    use();
    // Any use of the device picks up the driver's error, whatever kind of use it is.
    EXPECT_TRUE(device_->TakeFailure()) << name;
  }
}

TEST_F(GlDevice, TextureUploadsOutsideTheTextureAreRefused) {
  MakeDevice(32, 32);
  const TextureId texture = device_->CreateTexture();
  const std::vector<uint32_t> texels(kTextureSize * kTextureSize * 2, 0xFFFFFFFF);
  // 16 + 16 reaches exactly the right edge and 8 + 24 the bottom, with a source pitch of 64
  // texels; below, 17 + 16 passes the edge, and a negative origin, an unknown id and a deleted id
  // are all refused.
  EXPECT_TRUE(device_->UploadTexture(texture, 16, 8, 16, 24, texels.data(), 64));
  EXPECT_FALSE(device_->UploadTexture(texture, 17, 0, 16, 1, texels.data(), 16));
  EXPECT_FALSE(device_->UploadTexture(texture, 0, -1, 1, 1, texels.data(), 1));
  EXPECT_FALSE(device_->UploadTexture(texture + 1000, 0, 0, 1, 1, texels.data(), 1));
  device_->DeleteTexture(texture);
  EXPECT_FALSE(device_->UploadTexture(texture, 0, 0, 1, 1, texels.data(), 1));
}

TEST_F(GlDevice, ManyTexturesKeepTheirOwnTexelsAndFreedOnesComeBackClear) {
  MakeDevice(64, 32);
  SetScreenCamera();
  device_->SetBlend(BlendMode::Alpha);
  std::vector<TextureId> textures;
  for (uint32_t i = 0; i < 600; ++i) {
    // Texture i gets the colour (i + 1) times 0x010203, so the first and last of the 600 can be
    // told apart in the frame.
    textures.push_back(Texture(std::vector<uint32_t>(kTextureSize * kTextureSize, 0xFF000000 | ((i + 1) * 0x010203))));
  }
  // Deleting a texture frees an id for CreateTexture to hand out again, and the texture it returns
  // must start with clear texels.
  device_->DeleteTexture(textures[299]);
  const TextureId reused = device_->CreateTexture();
  device_->Clear(0xFF000000);
  for (const auto& [texture, x] : {std::pair{textures[0], 0.0f}, std::pair{textures[599], 32.0f}}) {
    TileVertex quad[4];
    Quad(quad, x, 0, 32, 32, 0xFFFFFFFF);
    device_->SetTexture(texture);
    device_->DrawQuad(quad);
  }
  std::vector<uint32_t> frame = Read();
  EXPECT_EQ(frame[5 * 64 + 5] & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(frame[5 * 64 + 40] & 0xFFFFFF, (600u * 0x010203) & 0xFFFFFF);
  device_->Clear(0xFF000000);
  TileVertex quad[4];
  Quad(quad, 0, 0, 32, 32, 0xFFFFFFFF);
  device_->SetTexture(reused);
  device_->DrawQuad(quad);
  frame = Read();
  EXPECT_EQ(frame[5 * 64 + 5] & 0xFFFFFF, 0u);
}

// Each of the engine's shaders, and no shader, on 1x1 quads: the GPU agrees with the
// CPU evaluation of the same program within one level.
TEST_F(GlDevice, ShadersDrawAsTheReferenceEvaluates) {
  constexpr int kSide = 32;
  MakeDevice(kSide, kSide);
  std::vector<uint32_t> texels(kSide * kSide);
  std::vector<uint32_t> diffuse(kSide * kSide);
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed gives the same texels on every run.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < kSide * kSide; ++i) {
    const uint32_t colour = next() >> 8 & 0xFFFFFF;
    if (i < 512) {
      // Texel alpha equal to the vertex alpha, and one level above.
      const uint32_t level = static_cast<uint32_t>(i / 2);
      // level runs from 0 to 255, and odd samples add one capped at 255, so texel alpha sits at or
      // just above the vertex alpha.
      texels[i] = (std::min(level + (i % 2), 255u) << 24) | colour;
      diffuse[i] = (level << 24) | (next() >> 8 & 0xFFFFFF);
    } else {
      texels[i] = (next() & 0xFF000000) | colour;
      diffuse[i] = next();
    }
  }
  const TextureId texture = Texture(texels);
  device_->SetTexture(texture);
  device_->SetBlend(BlendMode::None);
  device_->SetFilter(TextureFilter::Point);
  const auto unit = [](uint32_t argb, int shift) { return static_cast<float>(Channel(argb, shift)) / 255.0f; };
  const auto colour = [&unit](uint32_t argb) { return Colour{unit(argb, 16), unit(argb, 8), unit(argb, 0), unit(argb, 24)}; };

  for (const char* text : {kMonochrome, kSepia, kNegative, kRuleThreshold, kRuleSoft, static_cast<const char*>(nullptr)}) {
    // A null text stands for no shader, which is compared with the default program.
    const PixelProgram program = text != nullptr ? *AssemblePixelShader(text) : DefaultPixelProgram();
    const ShaderId shader = text != nullptr ? device_->CreatePixelShader(text) : 0;
    ASSERT_TRUE(text == nullptr || shader != 0) << text;
    device_->SetPixelShader(shader);
    device_->Clear(0);
    for (int i = 0; i < kSide * kSide; ++i) {
      // A pixel in clip coordinates; every vertex samples the centre of texel i.
      const float left = 2.0f * (static_cast<float>(i % kSide) - 0.5f) / kSide - 1.0f;
      const float top = 1.0f - 2.0f * (static_cast<float>(i / kSide) - 0.5f) / kSide;
      const float step = 2.0f / kSide;
      // All four vertices share u and v, so every pixel the quad covers samples only the centre of
      // texel i.
      const float u = (static_cast<float>(i % kSide) + 0.5f) / kSide;
      const float v = (static_cast<float>(i / kSide) + 0.5f) / kSide;
      const TileVertex quad[4] = {{left, top, 0.5f, diffuse[i], u, v},
                                  {left + step, top, 0.5f, diffuse[i], u, v},
                                  {left, top - step, 0.5f, diffuse[i], u, v},
                                  {left + step, top - step, 0.5f, diffuse[i], u, v}};
      device_->DrawQuad(quad);
    }
    const std::vector<uint32_t> frame = Read();
    int wrong = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
      const Colour want = EvaluatePixelProgram(program, colour(texels[i]), colour(diffuse[i]));
      const Colour got = colour(frame[i]);
      for (int c = 0; c < 4; ++c) {
        // A difference of more than one level counts as wrong, and only the first five are
        // reported.
        if (std::abs(got[c] - want[c]) * 255.0f > 1.0f && wrong++ < 5) {
          ADD_FAILURE() << (text ? text : "no shader") << " sample " << i << " channel " << c << ": " << got[c] * 255
                        << " vs " << want[c] * 255;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    device_->DeletePixelShader(shader);
  }
}

TEST_F(GlDevice, UnknownShaderTextGivesNoHandle) {
  MakeDevice(32, 32);
  // Text the assembler does not accept gives the handle 0, and so does empty text.
  EXPECT_EQ(device_->CreatePixelShader("ps.1.0\ntex t0\nlrp r0, v0, t0, r1\n"), 0u);
  EXPECT_EQ(device_->CreatePixelShader(""), 0u);
}

}  // namespace
}  // namespace platform
