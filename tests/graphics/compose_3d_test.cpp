/*
 * Tests for the compositor's Direct3D path, the one that sends each visible layer to a graphics
 * device as textured quads. The Compose3D fixture installs a recording device and checks what a
 * frame sends it: quads, shaders, blend modes, sampling filters, world matrices, texture uploads
 * and deletions, and captures. The ComposeOnGl fixtures draw real frames through a borrowed GL
 * context and compare the pixels read back with worked colours, with the software compositor, or
 * with the same frame drawn within a clip. Every test first opens the device with OpenDevice,
 * composes through the shared global device while its Scene owns the layer list, and closes with
 * CloseDevice. Tests that move EffectLayerTable rely on Scene's destructor to reset it; the
 * threaded test holds ScreenLock around each frame and each change to a picture.
 */
#include "graphics/compositor_3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gl_context.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/texture_tile.h"
#include "graphics/window.h"
#include "support/recording_graphics_device.h"
#include "surface_helpers.h"

namespace {

using platform::BlendMode;
using platform::TextureFilter;
using platform::testing::RecordingGraphicsContext;
using platform::testing::RecordingGraphicsDevice;
using quon_test::AddSpriteOf;
using quon_test::Grey;
using quon_test::Paint;
using quon_test::PaintMask;

// Size of the device's frame; D3DCreateDevice gets it, and captures, read-backs and full-frame
// pictures are sized from it, e.g. 640 x 480 makes 20 x 15 = 300 tiles of 32.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The handle is the address of a function-local static int, so every call returns the same
// non-null value.
platform::HWND FakeWindow() {
  static int window = 0;
  return reinterpret_cast<platform::HWND>(&window);
}

// theDirect3D from the given context, and the device made on this thread as the frame
// thread makes it.
void OpenDevice(std::unique_ptr<platform::GraphicsContext> context) {
  // The globals are reset before the new context is installed, so no device or context from an
  // earlier test carries over. ASSERT_* in a void helper returns only from this helper, so callers
  // check theD3DDevice themselves.
  ResetDirect3DForTest();
  theDirect3D = std::move(context);
  D3DServeDeviceRequest();
  ASSERT_TRUE(D3DCreateDevice(FakeWindow(), kWidth, kHeight, false, false, false));
  ASSERT_NE(theD3DDevice, nullptr);
}

// The device is released first and then the context is moved out of theDirect3D before the reset;
// the caller gets ownership of it, and a caller that drops it destroys it.
std::unique_ptr<platform::GraphicsContext> CloseDevice() {
  D3DReleaseOnFrameThreadExit();
  auto context = std::move(theDirect3D);
  ResetDirect3DForTest();
  return context;
}

// A scene of layers, each numbered layer placed at x = its number so that its quads
// can be told apart.
class Scene {
 protected:
  // EffectLayerTable is global, so entries set by one test (layer 30 in the particle test) are put
  // back to -1 here so that they cannot skip layers in the next test.
  ~Scene() {
    for (int32_t& entry : EffectLayerTable) entry = -1;
  }

  // X is set to the layer's number so QuadsAt(number) finds this picture's quads. The default
  // colour 0x123456 comes back from the device as 0xFF123456, with the alpha byte filled in.
  classGraphicLayer* Picture(int32_t number, int32_t width = 8, int32_t height = 8, uint32_t colour = 0x123456) {
    classGraphicLayer* layer = list_.CreateLayer(number);
    Paint(layer->Image, width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), colour));
    layer->X = number;
    layer->Visible = 1;
    return layer;
  }
  // No picture is painted: only the kind is set, so the layer acts as a filter on the layers below
  // it and draws only its sprites.
  classGraphicLayer* Filter(int32_t number, SurfaceKind kind) {
    classGraphicLayer* layer = list_.CreateLayer(number);
    layer->Image.kind = kind;
    layer->Visible = 1;
    return layer;
  }
  // Composes every number from INT32_MAX down to INT32_MIN with no clip; the 3D path draws to the
  // device, so the target surface goes unused. The result is Compose's, which is false when no
  // device is open.
  bool Frame(uint32_t flags = kComposeDirect3D) {
    classSurface unused;
    return list_.Compose(unused, kUnboundedClip, INT32_MAX, INT32_MIN, flags);
  }

  classGraphicLayerList list_;
};

// Scene is constructed before the Test base and destroyed after it, so the layer list still exists
// while ~Compose3D closes the device.
class Compose3D : public Scene, public testing::Test {
 protected:
  Compose3D() {
    auto context = std::make_unique<RecordingGraphicsContext>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards and
    // theDirect3D owns the context.
    context_ = context.get();
    OpenDevice(std::move(context));
    // lastDevice is the device the context made during D3DCreateDevice in OpenDevice, the one
    // every frame below records into.
    device_ = context_->lastDevice;
  }
  // The context CloseDevice returns is dropped here and destroyed, so context_ points at freed
  // memory after this line.
  ~Compose3D() override { CloseDevice(); }

  // The quads drawn at x, in order.
  std::vector<RecordingGraphicsDevice::DrawnQuad> QuadsAt(float x) const {
    // Quads are matched by the x of their first vertex. Picture puts a layer at x = number, and a
    // sprite adds its offset to that, e.g. a sprite at 200 on layer 10 is found at 210.
    std::vector<RecordingGraphicsDevice::DrawnQuad> found;
    for (const auto& quad : device_->quads) {
      if (quad.vertices[0].x == x) found.push_back(quad);
    }
    return found;
  }
  // The top byte of the first vertex's diffuse colour, where a layer's transparency shows up.
  static uint32_t Alpha(const RecordingGraphicsDevice::DrawnQuad& quad) { return quad.vertices[0].diffuse >> 24; }
  // A point through the world matrix (row vectors).
  static std::pair<float, float> Through(const platform::Matrix& m, float x, float y) {
    // Row vectors: x' = x*m00 + y*m10 + m30 and y' = x*m01 + y*m11 + m31. z and the projective
    // column are ignored, which is enough for the 2D placements checked here.
    return {x * m.m[0][0] + y * m.m[1][0] + m.m[3][0], x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]};
  }

  RecordingGraphicsContext* context_ = nullptr;
  RecordingGraphicsDevice* device_ = nullptr;
};

TEST_F(Compose3D, EachLayerTakesTheShaderOfTheNearestVisibleFilterAbove) {
  // Each case is a layer number and the shader its single quad must be drawn with.
  struct Case {
    int32_t layer;
    platform::ShaderId shader;
  };
  Picture(10);
  // Layer 10 lies below the sepia filter at 50 and has no nearer filter above it.
  Filter(50, SurfaceFilterSepia);
  Picture(51);
  // A filter of kind None sits between 51 and the sepia filter, so 51 is drawn with shader 0.
  Filter(52, SurfaceFilterNone);
  Picture(55);
  Filter(60, SurfaceFilterNegative);
  // A hidden filter does not count: layer 70 finds no visible filter above it and gets shader 0,
  // while 55 takes the negative filter at 60.
  Filter(65, SurfaceFilterMonochrome)->Visible = 0;
  Picture(70);
  // A picture's own rule mode picks its shader: mode 1 gives the threshold shader and mode 2 the
  // soft one.
  Picture(80)->Image.ruleMode = 1;
  Picture(90)->Image.ruleMode = 2;
  ASSERT_TRUE(Frame());
  for (const Case& c : std::vector<Case>{{10, ShaderSepia},
                                         {51, 0},
                                         {55, ShaderNegative},
                                         {70, 0},
                                         {80, ShaderRuleThreshold},
                                         {90, ShaderRuleSoft}}) {
    const auto quads = QuadsAt(static_cast<float>(c.layer));
    ASSERT_EQ(quads.size(), 1u) << c.layer;
    EXPECT_EQ(quads[0].shader, c.shader) << c.layer;
  }
  // Checks that ShaderSepia is nonzero, so the cases that expect 0 cannot be passed by a layer
  // that really takes sepia.
  EXPECT_NE(ShaderSepia, 0u);
  // The shader does not outlive the frame.
  EXPECT_EQ(device_->calls.back(), "SetPixelShader 0");

  // A hidden filter has no effect; the sprites of a visible one are drawn.
  list_.FindLayer(50)->Visible = 0;
  // Filter sets no X, so a sprite at 300 on filter layer 60 is looked for at x = 300; it is drawn
  // with the filter's negative shader.
  classSurface dot;
  Paint(dot, 1, 1, {0xFFFFFF});
  AddSpriteOf(*list_.FindLayer(60), dot, 300, 0);
  device_->quads.clear();
  ASSERT_TRUE(Frame());
  // With the sepia filter hidden, layer 10 has no visible filter above it any more.
  EXPECT_EQ(QuadsAt(10)[0].shader, 0u);
  ASSERT_EQ(QuadsAt(300).size(), 1u);
  EXPECT_EQ(QuadsAt(300)[0].shader, ShaderNegative);
}

TEST_F(Compose3D, TransparencyOfPictureAndSprites) {
  // Transparency runs from 0 (opaque) to 1000 (clear). ignore is SpritesIgnoreTransparency;
  // picture and sprite are the expected vertex alphas.
  struct Case {
    double transparency;
    uint8_t ignore;
    uint32_t picture, sprite;
  };
  classGraphicLayer* layer = Picture(10);
  classSurface dot;
  Paint(dot, 1, 1, {0xFFFFFF});
  // A 1x1 sprite at 200 on layer 10, so its quad is found at 210.
  AddSpriteOf(*layer, dot, 200, 0);
  for (const Case& c : std::vector<Case>{
           {1000, 0, 0, 0}, {1000, 1, 0, 255}, {5000, 0, 0, 0}, {-3, 0, 255, 255}, {500, 0, 127, 127}}) {
    layer->Transparency = c.transparency;
    layer->SpritesIgnoreTransparency = c.ignore;
    device_->quads.clear();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(QuadsAt(10).size(), 1u);
    ASSERT_EQ(QuadsAt(210).size(), 1u);
    EXPECT_EQ(Alpha(QuadsAt(10)[0]), c.picture) << c.transparency;
    EXPECT_EQ(Alpha(QuadsAt(210)[0]), c.sprite) << c.transparency;
  }
  // A hidden layer sends no quads at all, its sprites included.
  layer->Visible = 0;
  device_->quads.clear();
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(device_->quads.empty());
}

TEST_F(Compose3D, TheLayerCacheOfTheSoftwarePathIsIgnored) {
  // A cache surface marked as holding layers up to 20 would cover layer 10. The 3D path still
  // draws layer 10 itself and adds no quad for the cache, so exactly one quad is sent.
  Picture(10);
  list_.Cache = std::make_unique<classSurface>();
  Paint(*list_.Cache, 4, 4, std::vector<uint32_t>(16, 0xFFFFFF));
  list_.CachedUpTo = 20;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(QuadsAt(10).size(), 1u);
  EXPECT_EQ(device_->quads.size(), 1u);
}

TEST_F(Compose3D, PointSamplingOnlyForSharpLayers) {
  // Only an unscaled picture with no scroll mode that is turned by a whole number of quarter turns
  // (500 angle units) is point-sampled. Every other case is sampled linearly.
  struct Case {
    uint8_t scaled;
    double angle;
    int32_t scroll;
    TextureFilter filter;
  };
  classGraphicLayer* layer = Picture(10);
  for (const Case& c : std::vector<Case>{{0, 0, 0, TextureFilter::Point},
                                         {0, 500, 0, TextureFilter::Point},
                                         {0, -1000.7, 0, TextureFilter::Point},
                                         {0, 250, 0, TextureFilter::Linear},
                                         {1, 0, 0, TextureFilter::Linear},
                                         {0, 0, 2, TextureFilter::Linear},
                                         // An endless rotation, far beyond the 32-bit range.
                                         {0, 4.0e12 + 500, 0, TextureFilter::Point},
                                         {0, 4.0e12 + 250, 0, TextureFilter::Linear}}) {
    layer->Scaled = c.scaled;
    layer->Angle = c.angle;
    layer->ScrollMode = c.scroll;
    device_->quads.clear();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(device_->quads.size(), 1u);
    EXPECT_EQ(device_->quads[0].filter, c.filter) << c.angle;
  }
}

// The picture is 40 x 8 at (100, 50) and its tiles are 32 wide, so it sends two tile quads and a
// sprite quad. The second tile and the sprite both start at the picture's (32, 0).
TEST_F(Compose3D, WorldMatrixKeepsTheCentresOfThePictureInPlace) {
  struct Case {
    uint8_t scaled;
    double scale, angle;
    int32_t scaleCentre, rotateCentre;
    // Where the picture's corners (0, 0) and (32, 0) land.
    float x0, y0, x1, y1;
  };
  classGraphicLayer* layer = Picture(100, 40, 8);
  layer->Y = 50;
  classSurface dot;
  Paint(dot, 1, 1, {0xFFFFFF});
  AddSpriteOf(*layer, dot, 32, 0);
  // Angle 1000 is a half turn: about (10, 10), the corner (0, 0) goes to (20, 20), i.e. (120, 70),
  // and (32, 0) goes to (-12, 20), i.e. (88, 70). Scale 2 about (4, 4) takes 0 to 4 + 2 * (0 - 4)
  // = -4 and 32 to 60, giving (96, 46) and (160, 46).
  for (const Case& c : std::vector<Case>{
           {0, 1, 0, 0, 0, 100, 50, 132, 50},
           {0, 1, 1000, 0, 10, 120, 70, 88, 70},
           {0, 1, 500, 0, 0, 100, 50, 100, 82},
           {0, 1, 4.0e12 + 1000, 0, 10, 120, 70, 88, 70},
           {1, 2, 0, 0, 0, 100, 50, 164, 50},
           {1, 2, 0, 4, 0, 96, 46, 160, 46},
           // Scaled about the corner, turned about the scaled picture's (10, 10).
           {1, 2, 1000, 0, 10, 140, 90, 76, 90},
       }) {
    layer->Scaled = c.scaled;
    layer->ScaleX = layer->ScaleY = c.scale;
    layer->ScaleCenterX = layer->ScaleCenterY = c.scaleCentre;
    layer->Angle = c.angle;
    layer->RotateCenterX = layer->RotateCenterY = c.rotateCentre;
    device_->quads.clear();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(device_->quads.size(), 3u);
    // The first tile's corner is taken at the layer's position (100, 50); the other two quads are
    // taken at their own first vertex.
    const auto corner = Through(device_->quads[0].world, 100, 50);
    const auto tile = Through(device_->quads[1].world, device_->quads[1].vertices[0].x, device_->quads[1].vertices[0].y);
    const auto sprite = Through(device_->quads[2].world, device_->quads[2].vertices[0].x, device_->quads[2].vertices[0].y);
    EXPECT_NEAR(corner.first, c.x0, 1e-3) << c.angle;
    EXPECT_NEAR(corner.second, c.y0, 1e-3) << c.angle;
    EXPECT_NEAR(tile.first, c.x1, 1e-3) << c.angle;
    EXPECT_NEAR(tile.second, c.y1, 1e-3) << c.angle;
    // The sprite at the picture's (32, 0) must land where the second tile starts, so sprites
    // follow the layer's scale and turn.
    EXPECT_NEAR(sprite.first, c.x1, 1e-3) << c.angle;
    EXPECT_NEAR(sprite.second, c.y1, 1e-3) << c.angle;
  }
}

// A copy between layers writes into the picture in place: the tiles follow at the next
// frame, and only then.
TEST_F(Compose3D, PixelsChangedInPlaceReachTheTiles) {
  // The picture is 40 x 8, so it has two tiles; the second holds columns 32 to 39.
  classGraphicLayer* layer = Picture(10, 40, 8);
  ASSERT_TRUE(Frame());
  const int uploads = device_->uploads;
  classSurface red;
  Paint(red, 4, 4, std::vector<uint32_t>(16, 0xFF0000));
  // Blit writes red into columns 34 to 37 of rows 2 to 5 of the image, inside the second tile,
  // without telling the layer.
  classSurface::Blit(layer->Image, 34, 2, red, 0, 0, 4, 4, 0);
  ASSERT_TRUE(Frame());
  // Without PictureChanged the frame uploads nothing, so the tiles still show the old pixels.
  EXPECT_EQ(device_->uploads, uploads);

  layer->PictureChanged();
  device_->quads.clear();
  ASSERT_TRUE(Frame());
  ASSERT_EQ(device_->quads.size(), 2u);
  const std::vector<uint32_t>& texels = device_->textures.at(device_->quads[1].texture);
  // Column 34 is column 2 of the second tile and rows are 32 texels wide, so index 2 * 32 + 2 is
  // red. Column 38 (index 2 * 32 + 6) lies past the red and keeps the picture's colour.
  EXPECT_EQ(texels[2 * 32 + 2], 0xFFFF0000u);
  EXPECT_EQ(texels[2 * 32 + 6], 0xFF123456u);
  ASSERT_TRUE(Frame());
  // Both tiles were uploaded again once, not just the changed one, and the frame after that
  // uploaded nothing.
  EXPECT_EQ(device_->uploads, uploads + 2);
}

// A frame sends the device every picture it draws, the sprites' too, before its first
// quad: a software renderer finishes all it was asked to draw before it takes a
// texture, so uploads between the quads cost it a frame each. Also for a picture
// changed in place above one that draws first.
TEST_F(Compose3D, AFrameUploadsItsPicturesBeforeItDraws) {
  // Layer 10 makes two tiles side by side and layer 20 two tiles one above the other. Layer 20 is
  // the one changed in place, above layer 10, which draws first.
  Picture(10, 40, 8);
  classGraphicLayer* changed = Picture(20, 8, 40);
  classSurface dot;
  Paint(dot, 4, 4, std::vector<uint32_t>(16, 0xFF00FF));
  AddSpriteOf(*Picture(30), dot, 100, 0);
  // The picture is changed at the end of each pass, so the second pass checks the frame that
  // follows a change in place.
  for (const char* frame : {"the first frame", "after a change in place"}) {
    device_->calls.clear();
    ASSERT_TRUE(Frame());
    const auto& calls = device_->calls;
    const auto firstDraw = std::find(calls.begin(), calls.end(), "DrawQuad");
    const auto isUpload = [](const std::string& call) { return call.starts_with("UploadTexture"); };
    ASSERT_NE(firstDraw, calls.end()) << frame;
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), isUpload), calls.end()) << frame;
    // No upload call may come after the first DrawQuad call.
    EXPECT_EQ(std::find_if(firstDraw, calls.end(), isUpload), calls.end()) << frame;
    classSurface red;
    Paint(red, 4, 4, std::vector<uint32_t>(16, 0xFF0000));
    // The red patch at rows 30 to 33 spans both of layer 20's tiles.
    classSurface::Blit(changed->Image, 0, 30, red, 0, 0, 4, 4, 0);
    changed->PictureChanged();
  }
}

// A hidden layer's picture shown by a sprite of another layer follows its changes too,
// also when the layer lies outside the numbers composed.
TEST_F(Compose3D, PixelsOfAHiddenLayerChangedInPlaceReachTheTiles) {
  // The hidden layer's picture is shown only through a sprite of layer 10 at 100, whose quad is
  // found at 110.
  classGraphicLayer* hidden = Picture(20, 8, 8);
  hidden->Visible = 0;
  classGraphicLayer* shown = Picture(10);
  AddSpriteOf(*shown, hidden->Image, 100, 0);
  struct Case {
    int32_t last;
    uint32_t colour;
  };
  // With last = 10 the frames compose only layer 10 and below, so hidden layer 20 lies outside the
  // numbers composed.
  for (const Case& c : {Case{INT32_MAX, 0xFF0000}, Case{10, 0x00FF00}}) {
    classSurface unused;
    // The first frame makes the sprite's tiles, so the change that follows is a change to pixels
    // already on the device.
    ASSERT_TRUE(list_.Compose(unused, kUnboundedClip, c.last, INT32_MIN, kComposeDirect3D));
    classSurface patch;
    Paint(patch, 2, 2, std::vector<uint32_t>(4, c.colour));
    classSurface::Blit(hidden->Image, 0, 0, patch, 0, 0, 2, 2, 0);
    hidden->PictureChanged();
    device_->quads.clear();
    ASSERT_TRUE(list_.Compose(unused, kUnboundedClip, c.last, INT32_MIN, kComposeDirect3D));
    const auto quads = QuadsAt(110);
    ASSERT_EQ(quads.size(), 1u) << c.last;
    const std::vector<uint32_t>& texels = device_->textures.at(quads[0].texture);
    EXPECT_EQ(texels[0], 0xFF000000u | c.colour) << c.last;
    // The 2 x 2 patch covers columns 0 and 1 only, so texel 2 keeps the picture's colour.
    EXPECT_EQ(texels[2], 0xFF123456u) << c.last;
  }
}

TEST_F(Compose3D, AdditiveAndSubtractivePicturesBlendWithWhatLiesBeneath) {
  struct Case {
    SurfaceKind kind;
    double transparency;
    BlendMode blend;
    size_t quads;
  };
  classGraphicLayer* layer = Picture(10);
  // The mask 0x808080 covers all 64 pixels of the 8 x 8 picture.
  PaintMask(layer->Image, std::vector<uint32_t>(64, 0x808080), SurfaceMasked);
  // Additive pixels blend by adding and subtractive ones by reverse subtraction. An additive
  // picture at transparency 1000 sends no quad.
  for (const Case& c : std::vector<Case>{{SurfaceMasked, 500, BlendMode::Alpha, 1},
                                         {SurfaceAdditive, 500, BlendMode::Add, 1},
                                         {SurfaceSubtractive, 0, BlendMode::ReverseSubtract, 1},
                                         {SurfaceAdditive, 1000, BlendMode::Add, 0}}) {
    layer->Image.kind = c.kind;
    // The tiles are dropped before each case, so the frame makes them again after the kind has
    // changed.
    layer->Image.DropTextureTiles();
    layer->Transparency = c.transparency;
    device_->quads.clear();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(device_->quads.size(), c.quads) << c.kind;
    if (c.quads == 0) continue;
    EXPECT_EQ(device_->quads[0].blend, c.blend) << c.kind;
    // The software path ignores the transparency of these kinds.
    if (c.kind != SurfaceMasked) {
      EXPECT_EQ(Alpha(device_->quads[0]), 255u);
    }
  }
}

TEST_F(Compose3D, SpritesOfAnAdditiveLayerShowTheirColour) {
  // theOriginalFontSurface is a global: it is painted black with a clear mask here and released at
  // the end of the test.
  Paint(theOriginalFontSurface, 8, 8, std::vector<uint32_t>(64, 0));
  PaintMask(theOriginalFontSurface, std::vector<uint32_t>(64, 0), SurfaceMasked);
  classGraphicLayer* layer = Picture(10);
  layer->Image.kind = SurfaceAdditive;
  classSprite* sprite = AddSpriteOf(*layer, theOriginalFontSurface, 100, 0);
  // Only the region from x = 4 to x = 8, in the top four rows, is drawn.
  sprite->SourceRect = {4, 0, 8, 4};
  for (const uint32_t colour : {0x0000FFu, 0xFF0000u}) {
    sprite->Color = colour;
    device_->quads.clear();
    ASSERT_TRUE(Frame());
    const auto quads = QuadsAt(110);
    ASSERT_EQ(quads.size(), 1u);
    const std::vector<uint32_t>& texels = device_->textures.at(quads[0].texture);
    // The texel holds Color with red and blue swapped, e.g. 0x0000FF gives 0xFF0000; green is zero
    // in both colours used.
    const uint32_t pixel = ((colour & 0xFF) << 16) | (colour >> 16);
    EXPECT_EQ(texels[4], 0xFF000000 | pixel);
    // Texel 4 is inside the source rectangle and takes the colour; texel 0 lies outside it and
    // stays black.
    EXPECT_EQ(texels[0], 0xFF000000u);
    // The same colour again uploads nothing.
    const int uploads = device_->uploads;
    // Two more frames with the same colour must not upload anything.
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    EXPECT_EQ(device_->uploads, uploads) << colour;
  }
  // The global surface is released so that it does not outlive the test.
  theOriginalFontSurface.Release();
}

TEST_F(Compose3D, ParticleLayersAreSkippedWithTheirFlag) {
  Picture(-1);
  Picture(30);
  Picture(31);
  // Entry 0 of EffectLayerTable marks layer 30 as a particle layer.
  EffectLayerTable[0] = 30;
  // With the skip flag, layer 30 and the negative-numbered layer -1 are left out and layer 31 is
  // drawn. Without the flag, all three are drawn.
  ASSERT_TRUE(Frame(kComposeDirect3D | kComposeSkipParticles));
  EXPECT_TRUE(QuadsAt(30).empty());
  EXPECT_TRUE(QuadsAt(-1).empty());
  EXPECT_EQ(QuadsAt(31).size(), 1u);
  device_->quads.clear();
  ASSERT_TRUE(Frame());
  EXPECT_EQ(device_->quads.size(), 3u);
}

TEST_F(Compose3D, RangeOfNumbers) {
  for (const int32_t number : {5, 10, 15, 20}) Picture(number);
  classSurface unused;
  // The range from 15 down to 10 includes both ends: layers 10 and 15 are drawn, and 5 and 20 are
  // not.
  ASSERT_TRUE(list_.Compose(unused, kUnboundedClip, 15, 10, kComposeDirect3D));
  EXPECT_EQ(device_->quads.size(), 2u);
  EXPECT_EQ(QuadsAt(10).size(), 1u);
  EXPECT_EQ(QuadsAt(15).size(), 1u);
  // Without the flag the 3D mode draws nothing here.
  EXPECT_FALSE(list_.Compose(unused, kUnboundedClip, 15, 10, 0));
}

TEST_F(Compose3D, CaptureReadsTheWholeSceneBack) {
  Picture(10);
  // Every pixel the recording device reads back is this colour.
  device_->readPixel = 0xFF123456;
  list_.CaptureRequest = 1;
  ASSERT_TRUE(ComposeD3DFrame(list_));
  EXPECT_EQ(list_.CaptureRequest.load(), 0);
  ASSERT_NE(theCaptureSurface, nullptr);
  // The capture covers the whole frame; its alpha byte is dropped when it is stored, so 0xFF123456
  // is read as 0x123456.
  EXPECT_EQ(theCaptureSurface->width, kWidth);
  EXPECT_EQ(theCaptureSurface->height, kHeight);
  EXPECT_EQ(quon_test::At(*theCaptureSurface, 0, 0), 0x123456u);
  EXPECT_EQ(quon_test::At(*theCaptureSurface, kWidth - 1, kHeight - 1), 0x123456u);
  const auto quads = QuadsAt(10);
  // Layer 10 is drawn twice, once to the frame and once to the capture target, and the render
  // target is set back to 0 afterwards.
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].target, platform::RenderTarget::Frame);
  EXPECT_EQ(quads[1].target, platform::RenderTarget::Capture);
  EXPECT_EQ(device_->calls.back(), "SetRenderTarget 0");

  // The transition layer is made from it.
  classGraphicLayer* transition = Picture(20, kWidth, kHeight);
  transition->Image.LoadTilesFromCapture();
  // A 640 x 480 picture in tiles of 32 makes 20 x 15 = 300 tiles; the last one holds the
  // bottom-right corner of the capture.
  ASSERT_EQ(transition->Image.tiles.size(), 300u);
  EXPECT_EQ(transition->Image.tiles[299].texels[0], 0xFF123456u);

  // A capture surface of another size is made anew.
  Paint(*theCaptureSurface, 4, 4, std::vector<uint32_t>(16, 0));
  ASSERT_TRUE(CaptureD3DFrame(list_));
  EXPECT_EQ(theCaptureSurface->width, kWidth);
}

TEST_F(Compose3D, AFailedCaptureStillClearsTheRequest) {
  Picture(10);
  // The recording device fails to make render targets, so nothing can be read back.
  device_->failTargets = true;
  list_.CaptureRequest = 1;
  ASSERT_TRUE(CaptureD3DFrame(list_));
  EXPECT_EQ(list_.CaptureRequest.load(), 0);
  // rfind(prefix, 0) is 0 only when the call starts with ReadPixels, so no read was attempted.
  for (const std::string& call : device_->calls) EXPECT_NE(call.rfind("ReadPixels", 0), 0u) << call;

  // With no device, a capture request is still cleared and reported as done, while composing
  // reports failure.
  CloseDevice();
  list_.CaptureRequest = 1;
  EXPECT_TRUE(CaptureD3DFrame(list_));
  EXPECT_EQ(list_.CaptureRequest.load(), 0);
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(ComposeD3DFrame(list_));
  auto context = std::make_unique<RecordingGraphicsContext>();
  context_ = context.get();
  // The device is reopened so that the fixture's destructor closes a real device and context_ and
  // device_ point at live objects.
  OpenDevice(std::move(context));
  device_ = context_->lastDevice;
}

TEST_F(Compose3D, TheFrameDeletesTexturesReleasedMeanwhile) {
  // 64 x 8 makes two tiles, each with its own texture.
  classGraphicLayer* layer = Picture(10, 64, 8);
  ASSERT_TRUE(ComposeD3DFrame(list_));
  ASSERT_EQ(device_->textures.size(), 2u);
  // The release happens on another thread under ScreenLock, as the game thread does it; the
  // textures stay on the device until the frame thread deletes them.
  std::thread game([&] {
    std::lock_guard lock(ScreenLock);
    layer->Image.Release();
  });
  game.join();
  EXPECT_EQ(device_->textures.size(), 2u);
  // The next frame deletes the released textures on this thread and leaves none pending.
  ASSERT_TRUE(ComposeD3DFrame(list_));
  EXPECT_TRUE(device_->textures.empty());
  EXPECT_EQ(PendingReleasedTextures(), 0u);
}

using quon_test::BorrowedContext;
using quon_test::GlContext;

class ComposeOnGl : public Scene, public testing::Test {
 protected:
  // If no GL context is available, the fatal assertion ends SetUp; gtest then skips the test body
  // but still runs TearDown.
  void SetUp() override {
    ASSERT_NE(GlContext(), nullptr);
    OpenDevice(std::make_unique<BorrowedContext>(*GlContext()));
  }
  void TearDown() override {
    // OpenDevice may have failed and left no device, so the failure flag is read only when one
    // exists.
    if (theD3DDevice) {
      EXPECT_FALSE(theD3DDevice->TakeFailure());
    }
    CloseDevice();
  }

  // The frame as the frame thread draws it, top row first, colours only.
  std::vector<uint32_t> DrawFrame() {
    // The expectations here are non-fatal, so a failed step still returns a frame for the caller
    // to compare.
    EXPECT_TRUE(D3DBeginFrame(list_.CameraX, list_.CameraY, list_.CameraZ));
    EXPECT_TRUE(ComposeD3DFrame(list_));
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth * kHeight));
    EXPECT_TRUE(theD3DDevice->ReadPixels(platform::RenderTarget::Frame, pixels.data()));
    // The alpha byte is cleared so that frames compare by colour only.
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& frame, int x, int y) {
    // Frames are row-major, kWidth pixels to a row.
    return frame[static_cast<size_t>(y * kWidth + x)];
  }
  static int Distance(uint32_t a, uint32_t b) {
    // The largest difference in any one channel, e.g. 0x704F30 against 0x714F30 gives 1.
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
  }
};

std::vector<uint32_t> Pattern(int32_t width, int32_t height) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Each pixel is made from its x and y so that neighbours differ, e.g. (1, 0) gives 0x060007.
      // For pictures up to 40 wide and tall, every channel stays below 256.
      pixels.push_back(static_cast<uint32_t>((x * 6) << 16 | (y * 6) << 8 | ((x * 7 + y * 13) & 0xFF)));
    }
  }
  return pixels;
}

TEST_F(ComposeOnGl, AnUnscaledPictureShowsItsPixelsExactly) {
  const std::vector<uint32_t> pattern = Pattern(40, 40);
  classGraphicLayer* layer = list_.CreateLayer(10);
  Paint(layer->Image, 40, 40, pattern);
  layer->Visible = 1;
  // (600, 440) puts the picture's last row and column exactly on the frame's edge, since 600 + 40
  // = 640 and 440 + 40 = 480.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {17, 3}, {600, 440}}) {
    layer->X = x;
    layer->Y = y;
    const std::vector<uint32_t> frame = DrawFrame();
    int wrong = 0;
    for (int py = 0; py < kHeight; ++py) {
      for (int px = 0; px < kWidth; ++px) {
        const bool inside = px >= x && px < x + 40 && py >= y && py < y + 40;
        const uint32_t expected = inside ? pattern[static_cast<size_t>((py - y) * 40 + px - x)] : 0;
        // Only the first three wrong pixels are reported, but all of them are counted.
        if (At(frame, px, py) != expected && wrong++ < 3) {
          ADD_FAILURE() << "at (" << px << ", " << py << ") for (" << x << ", " << y << "): " << std::hex
                        << At(frame, px, py) << " != " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Each case: a 4x4 picture of one colour with a 4x4 mask over a grey background; the
// colour at the picture's top-left pixel, within one level.
TEST_F(ComposeOnGl, PictureKindsAndShadersOverABackground) {
  struct Case {
    const char* name;
    SurfaceKind kind;
    uint32_t mask;
    double transparency;
    SurfaceKind filter;  // a filter layer above, or SurfaceEmpty
    uint32_t ruleMode;
    uint32_t expected;
  };
  // Worked cases: at transparency 500, 0xC0 * 127 / 255 + 0x20 * 128 / 255 = 95.6 + 16.1 = 0x70
  // for red. Mask 0x40 leaves alpha 0xBF, so red is 0xC0 * 191 / 255 + 0x20 * 64 / 255 = 151.8,
  // i.e. 0x98. Negative is 0xFFFFFF - 0xC08040 = 0x3F7FBF.
  constexpr uint32_t kColour = 0xC08040;
  const auto sepia = [](uint32_t c) {
    // Luma from the usual weights, scaled to 0..1; each channel is then scaled by the sepia factor
    // and capped at 1.
    const double grey = (0.299 * (c >> 16) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF)) / 255;
    const auto channel = [&](double k) { return static_cast<uint32_t>(std::lround(std::min(1.0, grey * k) * 255)); };
    return channel(0.941) << 16 | channel(0.784) << 8 | channel(0.569);
  };
  const std::vector<Case> cases = {
      {"opaque", SurfaceOpaque, 0, 0, SurfaceEmpty, 0, kColour},
      // Vertex alpha 127 of 255 over grey 0x20.
      {"half transparent", SurfaceOpaque, 0, 500, SurfaceEmpty, 0, 0x704F30},
      {"colour key", SurfaceColorKey, 0, 0, SurfaceEmpty, 0, 0x202020},
      // Mask 0x40: alpha 0xBF.
      {"mask", SurfaceMasked, 0x404040, 0, SurfaceEmpty, 0, 0x986838},
      {"sepia", SurfaceOpaque, 0, 0, SurfaceFilterSepia, 0, sepia(kColour)},
      {"negative", SurfaceOpaque, 0, 0, SurfaceFilterNegative, 0, 0x3F7FBF},
      // Rule texel alpha 0xBF against vertex alpha 0xBF (t 250): opaque; 0xC0: clear.
      {"rule at the threshold", SurfaceMasked, 0x404040, 250, SurfaceEmpty, 1, kColour},
      {"rule above the threshold", SurfaceMasked, 0x3F3F3F, 250, SurfaceEmpty, 1, 0x202020},
      // Soft rule, alpha 2 x vertex alpha - texel alpha: 2 x 0xBF - 0xFF = 0x7F, with no
      // clamp of the doubled alpha; 2 x 0xBF - 0x40 saturates.
      {"soft rule", SurfaceMasked, 0, 250, SurfaceEmpty, 2, 0x704F30},
      {"soft rule saturated", SurfaceMasked, 0xBFBFBF, 250, SurfaceEmpty, 2, kColour},
  };
  // An 8 x 8 grey background on layer 0. Pixel (5, 5) lies beside the 4 x 4 picture, so it shows
  // the background alone.
  classGraphicLayer* back = list_.CreateLayer(0);
  Paint(back->Image, 8, 8, std::vector<uint32_t>(64, 0x202020));
  back->Visible = 1;
  for (const Case& c : cases) {
    classGraphicLayer* layer = list_.CreateLayer(10);
    // The colour-key case paints zeros, and the frame shows the grey background through them.
    Paint(layer->Image, 4, 4, std::vector<uint32_t>(16, c.kind == SurfaceColorKey ? 0 : kColour));
    if (c.kind == SurfaceMasked) PaintMask(layer->Image, std::vector<uint32_t>(16, c.mask), SurfaceMasked);
    layer->Image.kind = c.kind;
    layer->Image.ruleMode = c.ruleMode;
    // Transparency 250 gives vertex alpha 255 * 750 / 1000 = 191, i.e. 0xBF, the value the rule
    // cases compare with.
    layer->Transparency = c.transparency;
    layer->Visible = 1;
    // The filter sits on layer 20, above the picture and the background alike.
    if (c.filter != SurfaceEmpty) Filter(20, c.filter);
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_LE(Distance(At(frame, 0, 0), c.expected), 1)
        << c.name << ": " << std::hex << At(frame, 0, 0) << " != " << c.expected;
    // The filter reaches the background too; beside the picture it is untouched.
    const uint32_t background = c.filter == SurfaceFilterSepia     ? sepia(0x202020)
                                : c.filter == SurfaceFilterNegative ? 0xDFDFDF
                                                                    : 0x202020;
    EXPECT_LE(Distance(At(frame, 5, 5), background), 1) << c.name;
    // Both layers are deleted so that the next case starts from the background alone.
    list_.DeleteLayer(10);
    list_.DeleteLayer(20);
  }
}

// The scene drawn by the software compositor and by the device, away from the
// differences of the two paths (filters, transformed layers, colour keys with a
// transparency, additive and subtractive pixels under an opaque mask: the software path
// copies those).
TEST_F(ComposeOnGl, ASceneLooksAsInTheSoftwarePath) {
  classGraphicLayer* back = list_.CreateLayer(0);
  Paint(back->Image, kWidth, kHeight, Pattern(kWidth, kHeight));
  back->Visible = 1;
  classGraphicLayer* masked = list_.CreateLayer(10);
  Paint(masked->Image, 100, 70, std::vector<uint32_t>(7000, 0x3070F0));
  std::vector<uint32_t> mask;
  // The mask rises along each row from 0 to 198 in steps of 2, so the blend is checked over many
  // weights.
  for (int i = 0; i < 7000; ++i) mask.push_back(static_cast<uint32_t>(i % 100 * 2) * 0x010101u);
  PaintMask(masked->Image, mask, SurfaceMasked);
  masked->X = 33;
  masked->Y = 21;
  masked->Visible = 1;
  classGraphicLayer* keyed = list_.CreateLayer(11);
  std::vector<uint32_t> keyPixels = Pattern(50, 50);
  // Every third pixel is set to the value of the first pixel, so many pixels share that value.
  for (size_t i = 0; i < keyPixels.size(); i += 3) keyPixels[i] = keyPixels[0];
  Paint(keyed->Image, 50, 50, keyPixels);
  keyed->Image.kind = SurfaceColorKey;
  keyed->X = 300;
  keyed->Y = 200;
  keyed->Visible = 1;
  classGraphicLayer* faded = list_.CreateLayer(12);
  Paint(faded->Image, 90, 45, Pattern(90, 45));
  faded->X = 500;
  faded->Y = 400;
  faded->Transparency = 300;
  faded->Visible = 1;
  classSurface spriteSource;
  Paint(spriteSource, 20, 10, std::vector<uint32_t>(200, 0xFFFF00));
  // The sprite at -60 starts left of the faded picture, so part of it lies outside the picture.
  AddSpriteOf(*faded, spriteSource, -60, 5);
  // Their transparency counts for nothing, in both paths.
  std::vector<uint32_t> partlyClear;
  // 2400 = 60 x 40 mask values: every third is white, the rest greys from 1 to 250.
  for (int i = 0; i < 2400; ++i) {
    partlyClear.push_back(i % 3 == 0 ? 0xFFFFFF : Grey(static_cast<uint32_t>(i % 250 + 1)));
  }
  for (const auto& [number, kind] : std::vector<std::pair<int32_t, SurfaceKind>>{{13, SurfaceAdditive},
                                                                                {14, SurfaceSubtractive}}) {
    classGraphicLayer* blended = list_.CreateLayer(number);
    Paint(blended->Image, 60, 40, Pattern(60, 40));
    PaintMask(blended->Image, partlyClear, kind);
    // The two blended layers are placed at (130, 260) and (140, 280), so they overlap each other
    // and the background.
    blended->X = 10 * number;
    blended->Y = 20 * number;
    blended->Transparency = 400;
    blended->Visible = 1;
  }

  const std::vector<uint32_t> frame = DrawFrame();
  classSurface software;
  Paint(software, kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth * kHeight), 0));
  // The software path draws the same list into a black frame-sized surface clipped to the whole
  // frame.
  ASSERT_TRUE(list_.Compose(software, {0, 0, kWidth, kHeight}, INT32_MAX, INT32_MIN, kComposeSoftware));
  int worst = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) worst = std::max(worst, Distance(At(frame, x, y), quon_test::At(software, x, y)));
  }
  // The software blend weighs by w / 256 and rounds down, the device by alpha / 255.
  EXPECT_LE(worst, 3);
}

// A faded layer and a see-through window under a filter keep their transparency: the
// device's frame is the filter of what the software path composes without it, as the
// shader filters are linear (filtering each layer and then blending is filtering the
// blend).
TEST_F(ComposeOnGl, LayersUnderAFilterKeepTheirTransparency) {
  struct Case {
    const char* name;
    SurfaceKind filter;
    uint32_t (*recolour)(uint32_t);
  };
  using Weights = std::array<double, 3>;
  // The same luma for both filters, from 0 to 1.
  static const auto grey = [](uint32_t c, const Weights& w) {
    return (w[0] * (c >> 16 & 0xFF) + w[1] * (c >> 8 & 0xFF) + w[2] * (c & 0xFF)) / 255;
  };
  static const auto rgb = [](double r, double g, double b) {
    // Each level is clamped to 0..1 and rounded to 0..255.
    const auto level = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return level(r) << 16 | level(g) << 8 | level(b);
  };
  const Case cases[] = {
      {"sepia", SurfaceFilterSepia,
       [](uint32_t c) {
         const double y = grey(c, {0.299, 0.587, 0.114});
         return rgb(y * 0.941, y * 0.784, y * 0.569);
       }},
      {"monochrome", SurfaceFilterMonochrome,
       [](uint32_t c) {
         const double y = grey(c, {0.299, 0.587, 0.114});
         return rgb(y, y, y);
       }},
      {"negative", SurfaceFilterNegative, [](uint32_t c) { return 0xFFFFFF - c; }},
  };
  classGraphicLayer* back = list_.CreateLayer(0);
  Paint(back->Image, kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth * kHeight), 0x204060));
  back->Visible = 1;
  classGraphicLayer* faded = list_.CreateLayer(10);
  Paint(faded->Image, 120, 80, Pattern(120, 80));
  faded->X = 40;
  faded->Y = 30;
  // Transparency 500 lets half of the background through the pattern; the window is masked and
  // faded as well.
  faded->Transparency = 500;
  faded->Visible = 1;
  classGraphicLayer* window = list_.CreateLayer(11);
  Paint(window->Image, 200, 60, std::vector<uint32_t>(12000, 0xF0C020));
  PaintMask(window->Image, std::vector<uint32_t>(12000, 0x808080), SurfaceMasked);
  window->X = 100;
  window->Y = 200;
  window->Transparency = 400;
  window->Visible = 1;
  for (const Case& c : cases) {
    classGraphicLayer* filter = Filter(20, c.filter);
    // The frame is drawn with the filter shown; the filter is then hidden so that the software
    // path composes the unfiltered scene for recolour.
    const std::vector<uint32_t> frame = DrawFrame();
    filter->Visible = 0;
    classSurface software;
    Paint(software, kWidth, kHeight, std::vector<uint32_t>(static_cast<size_t>(kWidth * kHeight), 0));
    ASSERT_TRUE(list_.Compose(software, {0, 0, kWidth, kHeight}, INT32_MAX, INT32_MIN, kComposeSoftware));
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        worst = std::max(worst, Distance(At(frame, x, y), c.recolour(quon_test::ColourAt(software, x, y))));
      }
    }
    // The software blend's rounding, as for the scene above.
    EXPECT_LE(worst, 3) << c.name;
    // The filter layer is deleted so that the next case's Filter(20) makes a fresh one of its own
    // kind.
    list_.DeleteLayer(20);
  }
}

// A frame drawn within a clip leaves out, before the driver sees them, the rows of tiles
// and the quads that lie outside it. Scenes of pictures placed, scaled, turned and faded
// at random, with sprites, some seen by a camera moved away: inside each clip the
// pixels are those of the whole frame.
TEST_F(ComposeOnGl, AFrameDrawnWithinAClipShowsThereWhatTheWholeFrameShows) {
  // A fixed seed makes the same ten scenes on every run.
  std::mt19937 random(23);
  const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  classSurface spriteSource;
  Paint(spriteSource, 45, 37, Pattern(45, 37));
  for (int scene = 0; scene < 10; ++scene) {
    for (int32_t number = 0; number < 6; ++number) {
      const int width = uniform(1, 220);
      const int height = uniform(1, 160);
      classGraphicLayer* layer = list_.CreateLayer(number);
      Paint(layer->Image, width, height, Pattern(width, height));
      layer->X = uniform(-200, kWidth);
      layer->Y = uniform(-150, kHeight);
      // Roughly a third of the layers are faded, a third scaled and a third turned, each chosen on
      // its own.
      layer->Transparency = uniform(0, 2) == 0 ? uniform(0, 900) : 0;
      if (uniform(0, 2) == 0) {
        layer->Scaled = 1;
        layer->ScaleX = uniform(20, 400) / 100.0;
        layer->ScaleY = uniform(20, 400) / 100.0;
        layer->ScaleCenterX = uniform(0, width);
        layer->ScaleCenterY = uniform(0, height);
      }
      if (uniform(0, 2) == 0) {
        layer->Angle = uniform(-2000, 2000);
        layer->RotateCenterX = uniform(0, width);
        layer->RotateCenterY = uniform(0, height);
      }
      // About half the layers get a sprite, which may start left of or above the picture.
      if (uniform(0, 1) == 0) AddSpriteOf(*layer, spriteSource, uniform(-50, width), uniform(-40, height));
      layer->Visible = 1;
    }
    // Scenes 2, 5 and 8 are seen by a camera moved away in x, y and z.
    const bool cameraAway = scene % 3 == 2;
    list_.CameraX = cameraAway ? static_cast<float>(uniform(-100, 100)) : 0;
    list_.CameraY = cameraAway ? static_cast<float>(uniform(-100, 100)) : 0;
    list_.CameraZ = cameraAway ? static_cast<float>(uniform(-150, 300)) : 0;
    // The whole frame is drawn first, as the reference for every clip of this scene.
    const std::vector<uint32_t> whole = DrawFrame();
    for (int clips = 0; clips < 8; ++clips) {
      platform::TargetRect clip{uniform(0, kWidth - 1), uniform(0, kHeight - 1), 0, 0};
      // The clip is at least one pixel wide and tall and never reaches past the frame's right or
      // bottom edge.
      clip.width = uniform(1, std::min(200, kWidth - clip.x));
      clip.height = uniform(1, std::min(150, kHeight - clip.y));
      ASSERT_TRUE(D3DBeginFrame(list_.CameraX, list_.CameraY, list_.CameraZ));
      theD3DDevice->SetClip(&clip);
      // The clip is cleared to black as DrawFrame's frame is, so uncovered pixels match as well.
      theD3DDevice->Clear(0xFF000000);
      ASSERT_TRUE(ComposeD3DFrame(list_));
      std::vector<uint32_t> inside(static_cast<size_t>(clip.width * clip.height));
      // Only the clip's pixels are read back, row by row, clip.width to a row.
      ASSERT_TRUE(theD3DDevice->ReadPixels(platform::RenderTarget::Frame, clip, inside.data()));
      // The clip is removed before the next frame, so that D3DBeginFrame and the next whole frame
      // are not limited by it.
      theD3DDevice->SetClip(nullptr);
      int wrong = 0;
      for (int y = 0; y < clip.height; ++y) {
        for (int x = 0; x < clip.width; ++x) {
          const uint32_t shown = inside[static_cast<size_t>(y * clip.width + x)] & 0xFFFFFF;
          const uint32_t expected = At(whole, clip.x + x, clip.y + y);
          // Only the first wrong pixel of each clip is reported.
          if (shown != expected && wrong++ == 0) {
            ADD_FAILURE() << "scene " << scene << ", clip " << clip.x << "," << clip.y << " " << clip.width << "x"
                          << clip.height << ": at (" << clip.x + x << ", " << clip.y + y << ") " << std::hex << shown
                          << " != " << expected;
          }
        }
      }
    }
    // The layers are deleted so that the next scene builds its own six.
    for (int32_t number = 0; number < 6; ++number) list_.DeleteLayer(number);
  }
}

// The frame is captured as drawn, and a transition layer made from the capture shows it
// again over a scene that has moved on.
TEST_F(ComposeOnGl, ACapturedFrameShowsAgainOnTheTransitionLayer) {
  classGraphicLayer* layer = list_.CreateLayer(10);
  Paint(layer->Image, 40, 40, Pattern(40, 40));
  layer->X = 17;
  layer->Y = 3;
  layer->Visible = 1;
  // The request is made before the frame, so the frame that DrawFrame draws is the one captured.
  list_.CaptureRequest = 1;
  const std::vector<uint32_t> captured = DrawFrame();
  EXPECT_EQ(list_.CaptureRequest.load(), 0);
  ASSERT_NE(theCaptureSurface, nullptr);
  // The capture holds the same colours as the frame read back.
  EXPECT_TRUE(quon_test::Colours(*theCaptureSurface) == captured);

  // The layer moves, so a frame without the transition would differ from the capture.
  layer->X = 300;
  classGraphicLayer* transition = list_.CreateLayer(TransitionLayerNumber);
  transition->Image.Create(kWidth, kHeight, 32);
  // The transition picture is made frame-sized first and its tiles are then loaded from the
  // capture.
  transition->Image.LoadTilesFromCapture();
  transition->Visible = 1;
  // For the frame to match the capture, the full-size transition must hide layer 10 wherever it
  // has moved.
  EXPECT_TRUE(DrawFrame() == captured);
}

// The game thread loads and releases pictures while the frame thread draws: every GL
// call stays on the frame thread and the released textures are deleted there.
TEST(ComposeOnGlThreads, PicturesChangeWhileFramesAreDrawn) {
  ASSERT_NE(GlContext(), nullptr);
  classGraphicLayerList list;
  classGraphicLayer* layer = list.CreateLayer(10);
  layer->Visible = 1;
  std::atomic<bool> done{false};
  std::atomic<bool> ended{false};
  std::atomic<int> frames{0};
  // These start at the failing values, so the expectations fail if the frame thread ends without a
  // device.
  bool failed = true;
  size_t pending = 1;
  std::thread frameThread([&] {
    // The device is opened on the frame thread itself, so every GL call it makes is made there.
    OpenDevice(std::make_unique<BorrowedContext>(*GlContext()));
    if (!theD3DDevice) {
      CloseDevice();
      ended = true;
      return;
    }
    // At least five frames are drawn, even if the game thread finishes first.
    while (!done || frames < 5) {
      // Each frame holds ScreenLock, so the game thread cannot change a picture while it is being
      // composed.
      std::lock_guard lock(ScreenLock);
      D3DBeginFrame(0, 0, 0);
      ComposeD3DFrame(list);
      ++frames;
    }
    {
      std::lock_guard lock(ScreenLock);
      // Textures released since the last frame are deleted before the count of pending ones is
      // read.
      DrainReleasedTextures(*theD3DDevice);
      failed = theD3DDevice->TakeFailure();
      pending = PendingReleasedTextures();
    }
    CloseDevice();
    ended = true;
  });
  // Even rounds paint a picture whose width grows with the round, and odd rounds release it, so
  // textures are made and freed again and again.
  for (int round = 0; round < 40; ++round) {
    std::lock_guard lock(ScreenLock);
    if (round % 2 == 0) {
      Paint(layer->Image, 64 + round, 40, Pattern(64 + round, 40));
    } else {
      layer->Image.Release();
    }
  }
  // A capture is asked for as the command that stops the screen asks: the game thread
  // waits until the frame thread has taken it and cleared the request.
  {
    std::lock_guard lock(ScreenLock);
    // An 8 x 8 picture of one colour, so pixel (7, 7) shows it and pixel (8, 8) shows the black
    // around it.
    Paint(layer->Image, 8, 8, std::vector<uint32_t>(64, 0x336699));
  }
  // The request is made outside the lock; the frame thread clears it once it has taken the
  // capture.
  list.CaptureRequest = 1;
  while (list.CaptureRequest != 0 && !ended) std::this_thread::yield();
  {
    std::lock_guard lock(ScreenLock);
    // No assertion may leave before the frame thread is joined.
    EXPECT_NE(theCaptureSurface, nullptr);
    if (theCaptureSurface) {
      EXPECT_EQ(quon_test::ColourAt(*theCaptureSurface, 7, 7), 0x336699u);
      EXPECT_EQ(quon_test::ColourAt(*theCaptureSurface, 8, 8), 0u);
    }
  }
  // The frame thread stops only once done is set and it has drawn five frames, so it must be
  // joined before failed and pending are read.
  done = true;
  frameThread.join();
  EXPECT_GE(frames.load(), 5);
  EXPECT_FALSE(failed);
  EXPECT_EQ(pending, 0u);
}

}  // namespace
