/*
 * Tests the device layer: the test thread plays the game thread and asks for a device, the frame
 * thread on the virtual clock makes it, draws only what changed, remakes a failed device once
 * before falling back to GDI, and answers capture requests. Direct3DTest swaps in a recording
 * context through the context-maker hook and records compositions through RecordingLayers, so a
 * test reads back device calls, compose flags and presented pixels. Direct3DCaptureTest composes
 * through a real layer list, and GlFrameTest runs the real device on the driver present and
 * compares whole presented frames. Cases in a loop call ResetDirect3DForTest first and
 * GraphicSystemShutdown last, so each starts a fresh frame thread.
 */
#include "graphics/direct3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/texture_tile.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"
#include "support/recording_graphics_device.h"
#include "surface_helpers.h"

namespace {

using platform::testing::RecordingGraphicsContext;
using platform::testing::RecordingGraphicsDevice;

// An 8x8 window, so a whole-screen GDI composition counts 64 pixels in the expectations below.
constexpr int kSide = 8;

// Records how the frame thread and others composed them.
class RecordingLayers : public WindowLayers {
 public:
  // Tests set dirty directly to mark a change; after a drawn cycle it is found empty, which is
  // ClearDirty's work.
  platform::Rect Dirty() override { return dirty; }
  void ClearDirty() override { dirty = {0, 0, 0, 0}; }
  void InvalidateAll() override { dirty = kWholeScreen; }
  bool Tick(uint32_t) override { return false; }
  // Always succeeds, recording flags and area in paired vectors; a flag of 0 is a GDI composition
  // and kComposeDirect3D a device one.
  bool Compose(ScreenPlane&, const platform::Rect& rect, uint32_t flags) override {
    composeFlags.push_back(flags);
    composedPixels.push_back((rect.right - rect.left) * (rect.bottom - rect.top));
    return true;
  }
  bool ParticleEffectOn() override { return false; }

  // The GDI compositions since the last clear, as pixels composed each.
  std::vector<int32_t> GdiPixels() const {
    // Keeps only the flag-0 entries, e.g. one whole-screen GDI frame on the 8x8 window gives {64}.
    std::vector<int32_t> pixels;
    for (size_t i = 0; i < composeFlags.size(); ++i) {
      if (composeFlags[i] == 0) pixels.push_back(composedPixels[i]);
    }
    return pixels;
  }
  // Both vectors are cleared together so their indices stay paired.
  void ClearComposed() {
    composeFlags.clear();
    composedPixels.clear();
  }

  // Starts empty: no change is marked until a test sets it.
  platform::Rect dirty{0, 0, 0, 0};
  std::vector<uint32_t> composeFlags;
  std::vector<int32_t> composedPixels;
};

using quon_test::DeviceFixture;

class Direct3DTest : public DeviceFixture {
 protected:
  Direct3DTest() : DeviceFixture(kSide) {}
  // The fixture's window composes through a RecordingLayers, which layers() casts back to.
  std::unique_ptr<WindowLayers> MakeLayers() override { return std::make_unique<RecordingLayers>(); }

  void SetUp() override {
    DeviceFixture::SetUp();
    // Each context the graphics system asks for comes from here; contextsMade_ counts the
    // requests, so a mode that makes no context leaves it at 0.
    SetGraphicsContextMakerForTest(
        [this](std::string* failure, bool* withoutCoreProfile) -> std::unique_ptr<platform::GraphicsContext> {
          ++contextsMade_;
          // Simulates a driver without a core profile: the failure text is filled,
          // withoutCoreProfile comes from olderGl_, and no context is returned.
          if (noCoreProfile_) {
            *failure = "no 3.3 core context";
            *withoutCoreProfile = olderGl_;
            return nullptr;
          }
          auto context = std::make_unique<RecordingGraphicsContext>();
          // A raw pointer is kept while the returned unique_ptr passes ownership to the caller, so
          // context_ follows the latest context made.
          context_ = context.get();
          return context;
        });
  }

  RecordingLayers& layers() { return static_cast<RecordingLayers&>(*window_.layers); }
  // Null whenever theD3DDevice is empty, as after a fall back to GDI; later tests branch on that.
  static RecordingGraphicsDevice* Device() { return static_cast<RecordingGraphicsDevice*>(theD3DDevice.get()); }
  static int Count(const RecordingGraphicsDevice& device, const std::string& call) {
    // Counts whole-string matches, so a call with other arguments is not counted.
    return static_cast<int>(std::count(device.calls.begin(), device.calls.end(), call));
  }
  void StartWithDevice() {
    // Mode 1 is the one that makes a context; mode 0 makes none, as the first test shows.
    Start(1);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(CreateDevice(kSide, kSide));
    ASSERT_NE(Device(), nullptr);
  }

  RecordingGraphicsContext* context_ = nullptr;
  int contextsMade_ = 0;
  bool noCoreProfile_ = false;
  bool olderGl_ = false;
};

TEST_F(Direct3DTest, OtherGraphicModesStayInGdiAndRecordTheSettings) {
  EXPECT_FALSE(D3DBeginFrame(0, 0, 0)) << "no window recorded yet";
  Start(0);
  EXPECT_EQ(contextsMade_, 0);
  EXPECT_EQ(theDirect3D, nullptr);
  // The fifth and sixth arguments land in DeviceVsync and DeviceKeepResolution, both checked
  // below.
  EXPECT_TRUE(D3DCreateDevice(window_.hwnd, 640, 480, false, true, true));
  EXPECT_EQ(theD3DSettings.DeviceWindow.load(), window_.hwnd.load());
  EXPECT_EQ(theD3DSettings.DeviceWidth, 640);
  EXPECT_EQ(theD3DSettings.DeviceHeight, 480);
  EXPECT_TRUE(theD3DSettings.DeviceVsync);
  EXPECT_TRUE(theD3DSettings.DeviceKeepResolution);
  EXPECT_FALSE(Direct3DMode());
  EXPECT_TRUE(D3DBeginFrame(0, 0, 0)) << "GDI mode";

  // One mark, two cycles: the first composes in GDI and clears the mark, so the second has nothing
  // to draw.
  layers().dirty = kWholeScreen;
  Cycle(16);
  Cycle(16);
  EXPECT_EQ(layers().composeFlags, std::vector<uint32_t>{0}) << "GDI draws on change only";
}

TEST_F(Direct3DTest, WithoutACoreContextTheFirstCreationAloneMayShowTheShaderBox) {
  struct Case {
    bool olderGl;
    size_t boxes;
    bool firstResult;
  };
  // With olderGl the box shows and the first creation fails; without it nothing is shown and the
  // creation succeeds; both end in GDI mode.
  for (const Case c : {Case{true, 1, false}, Case{false, 0, true}}) {
    // Resetting makes each case's first creation a first creation again.
    ResetDirect3DForTest();
    noCoreProfile_ = true;
    olderGl_ = c.olderGl;
    platform::MessageBoxRecorder recorder;
    // The responder answers the box at once so the creation does not block on it; recorder and
    // responder live for one case.
    platform::ScopedMessageBoxResponder answer([](const platform::MessageBoxRequest&) { return platform::IDOK; });
    Start(1);
    EXPECT_EQ(theDirect3D, nullptr);
    EXPECT_EQ(CreateDevice(kSide, kSide), c.firstResult) << c.olderGl;
    EXPECT_TRUE(CreateDevice(kSide, kSide)) << "a later creation shows nothing";
    const std::vector<platform::RecordedMessageBox> boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), c.boxes) << c.olderGl;
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].request.owner, window_.hwnd.load());
      EXPECT_EQ(boxes[0].request.caption, "Direct3D DeviceCreateError");
      EXPECT_EQ(boxes[0].request.text, "PixelShader Not Found\n\nThe graphic mode is made the ordinary mode.");
      EXPECT_EQ(boxes[0].request.flags, platform::MB_ICONEXCLAMATION);
    }
    EXPECT_FALSE(Direct3DMode());
    // Shut down so the next case's Start begins a new frame thread.
    GraphicSystemShutdown();
  }
}

TEST_F(Direct3DTest, TheFrameThreadMakesTheDeviceWhileTheGameThreadWaits) {
  StartWithDevice();
  EXPECT_TRUE(Direct3DMode());
  // The context is current on the frame thread, not on the test thread, and the one device was
  // made there.
  EXPECT_NE(context_->currentOn, std::this_thread::get_id());
  EXPECT_EQ(context_->devicesMadeOn, std::vector<std::thread::id>{context_->currentOn});

  // The texts as given; the three filters' programs also weigh their alpha by the
  // vertex alpha.
  const std::vector<std::string>& sources = Device()->shaderSources;
  // Five programs in the order of the handles below.
  ASSERT_EQ(sources.size(), 5u);
  constexpr size_t kGivenLengths[] = {85, 141, 94, 179, 72};
  for (size_t i = 0; i < sources.size(); ++i) {
    // The first three sources carry one extra line after the given text, e.g. source 0 is 85
    // characters plus that line.
    const std::string extra = i < 3 ? "mul r0.a, r0, v0\n" : "";
    EXPECT_EQ(sources[i].size(), kGivenLengths[i] + extra.size()) << i;
    // min keeps substr from being called past the end when a source is shorter than its given
    // length, which would throw.
    EXPECT_EQ(sources[i].substr(std::min(kGivenLengths[i], sources[i].size())), extra) << i;
  }
  const std::array<platform::ShaderId, 5> handles = {ShaderMonochrome, ShaderSepia, ShaderNegative,
                                                      ShaderRuleThreshold, ShaderRuleSoft};
  for (const platform::ShaderId handle : handles) EXPECT_NE(handle, 0u);
  // Keep-resolution was not asked for, so its sizes stay 0.
  EXPECT_EQ(theD3DSettings.KeepResolutionWidth, 0);
  EXPECT_EQ(theD3DSettings.KeepResolutionHeight, 0);
}

TEST_F(Direct3DTest, AShaderThatFailsLeavesItsHandleZeroAndTheOthers) {
  Start(1);
  ASSERT_NE(context_, nullptr);
  // Index 2 is the third program, ShaderNegative; the other four are still made and the device
  // stays in use.
  context_->deviceFailShaderAt = 2;
  ASSERT_TRUE(CreateDevice(kSide, kSide));
  EXPECT_TRUE(Direct3DMode());
  EXPECT_NE(ShaderMonochrome, 0u);
  EXPECT_NE(ShaderSepia, 0u);
  EXPECT_EQ(ShaderNegative, 0u);
  EXPECT_NE(ShaderRuleThreshold, 0u);
  EXPECT_NE(ShaderRuleSoft, 0u);
}

// The frame thread cannot serve the creation while ScreenLock is held elsewhere; the
// waiting thread holds no lock of its own and ends at the request flag.
TEST_F(Direct3DTest, TheCreationWaitEndsAtARequestFlag) {
  Start(1);
  bool result = true;
  {
    // Holding ScreenLock here keeps the frame thread from serving the request.
    std::lock_guard screen(ScreenLock);
    std::thread game([&] { result = D3DCreateDevice(window_.hwnd, kSide, kSide, false, false, false); });
    // Waits until the game thread is blocked on the clock before asking it to quit.
    clock_.AwaitWaiters(1);
    // The request flag ends the wait once the clock advances; TearDown resets it.
    theSystemData.QuitRequested = 1;
    clock_.Advance(100);
    game.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(Direct3DMode());
  }
  // The lock is released, so this cycle serves the pending creation.
  Cycle(16);
  EXPECT_TRUE(Direct3DMode()) << "the frame thread serves the request once it can";
}

// A device that cannot be made is GDI mode, not a failure of the creation.
TEST_F(Direct3DTest, ACreationFailingAtAnyStepLeavesGdiMode) {
  struct Case {
    const char* name;
    bool failMakeCurrent;
    bool failCreateDevice;
  };
  for (const Case c : {Case{"context not current", true, false}, Case{"no device", false, true}}) {
    ResetDirect3DForTest();
    Start(1);
    // Set after Start, since the context is made during Start; each flag fails a different step of
    // the creation.
    context_->failMakeCurrent = c.failMakeCurrent;
    context_->failCreateDevice = c.failCreateDevice;
    // Creation still reports success; only the mode tells the failure.
    EXPECT_TRUE(CreateDevice(kSide, kSide)) << c.name;
    EXPECT_FALSE(Direct3DMode()) << c.name;
    // With the device gone, one marked whole screen composes once through GDI: 64 pixels.
    layers().ClearComposed();
    layers().dirty = kWholeScreen;
    Cycle(16);
    EXPECT_EQ(layers().GdiPixels(), std::vector<int32_t>{kSide * kSide}) << c.name;
    GraphicSystemShutdown();
  }
}

TEST_F(Direct3DTest, WithoutARunningFrameThreadTheCreationDoesNotWait) {
  // A context is set by hand but no frame thread runs, so the creation returns false at once
  // instead of waiting for a server.
  theDirect3D = std::make_unique<RecordingGraphicsContext>();
  EXPECT_FALSE(D3DCreateDevice(window_.hwnd, kSide, kSide, false, false, false));
  EXPECT_FALSE(Direct3DMode());
}

// As in software drawing, only a change is drawn: the device's first frame, a marked
// scene, a device that failed meanwhile; other updates draw nothing.
TEST_F(Direct3DTest, TheFrameThreadDrawsWhatChangedAndOtherUpdatesDrawNothing) {
  StartWithDevice();
  EXPECT_EQ(layers().composeFlags, std::vector<uint32_t>{kComposeDirect3D}) << "the device's first frame";
  RecordingGraphicsDevice& device = *Device();
  // ReadPixels returns this colour; the presented frame holds it without its top byte, hence
  // 0x123456 below.
  device.readPixel = 0xFF123456;
  // Clears counted so far, as a base for the checks that follow.
  const int cleared = Count(device, "Clear 4278190080");
  layers().composeFlags.clear();
  Cycle(16);
  Cycle(16);
  EXPECT_TRUE(layers().composeFlags.empty()) << "a static scene is not drawn again";
  EXPECT_EQ(Count(device, "Clear 4278190080"), cleared);

  // A one-pixel mark at (1,1); widened by one pixel each way and clipped at 0 it becomes the 3x3
  // corner from 0 to 3.
  layers().dirty = {1, 1, 2, 2};
  // Returns true but composes nothing itself.
  EXPECT_TRUE(window_.UpdateScreenLocked());
  EXPECT_TRUE(layers().composeFlags.empty()) << "the screen update leaves the drawing to the frame thread";
  Cycle(16);
  EXPECT_EQ(layers().composeFlags, std::vector<uint32_t>{kComposeDirect3D});
  EXPECT_EQ(Count(device, "Clear 4278190080"), cleared + 1);
  EXPECT_TRUE(IsRectEmpty(layers().dirty));
  EXPECT_EQ(Count(device, "SetClip 0 0 3 3"), 1) << "the marked rectangle and the pixel around it";
  EXPECT_EQ(Count(device, "ReadPixels 0 0 0 3 3"), 1);
  std::vector<uint32_t> shown(kSide * kSide, 0);
  // Only the 3x3 top-left corner shows the read colour; the rest stays 0.
  for (int y = 0; y < 3; ++y) std::fill_n(shown.begin() + y * kSide, 3, 0x123456u);
  EXPECT_EQ(platform::PresentedPixels(window_.hwnd), shown);
  Cycle(16);
  EXPECT_EQ(layers().composeFlags.size(), 1u);

  // The failure is reported between frames; the next cycle draws on the failed device, finds it,
  // and makes a new one.
  device.failurePending = true;
  Cycle(16);
  EXPECT_EQ(context_->devicesCreated, 2) << "the failure seen between frames made the device anew";
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(layers().composeFlags.size(), 2u) << "the failed device's frame, which found the failure";
  Cycle(16);
  // The new device's first frame is drawn without any mark, and the cycle after draws nothing.
  EXPECT_EQ(layers().composeFlags.size(), 3u) << "the new device's first frame";
  Cycle(16);
  EXPECT_EQ(layers().composeFlags.size(), 3u);
}

// The frame thread goes on after the game window is gone (the game thread ends first);
// it draws no frame for a window that is not there.
TEST_F(Direct3DTest, ADestroyedWindowIsNotDrawn) {
  StartWithDevice();
  RecordingGraphicsDevice& device = *Device();
  Cycle(16);
  ASSERT_FALSE(layers().composeFlags.empty());
  // The frame thread keeps cycling after the window is destroyed, but composes and clears nothing.
  ASSERT_TRUE(window_.Destroy());
  layers().composeFlags.clear();
  const int cleared = Count(device, "Clear 4278190080");
  Cycle(16);
  Cycle(16);
  EXPECT_TRUE(layers().composeFlags.empty());
  EXPECT_EQ(Count(device, "Clear 4278190080"), cleared);
}

// Row vectors through view and projection to normalised device coordinates.
std::array<float, 2> ToScreen(const platform::Vector3& p, const platform::Matrix& view,
                              const platform::Matrix& projection) {
  // Row vectors: a point is multiplied by view, then projection, so the product is taken in that
  // order.
  const platform::Matrix m = platform::Multiply(view, projection);
  float clip[4];
  // The point's w is 1, so the fourth row is added as is.
  for (int j = 0; j < 4; ++j) clip[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  // Divides by clip w to reach normalised coordinates.
  return {clip[0] / clip[3], clip[1] / clip[3]};
}

// Full screen with keep-resolution still frames the game size.
TEST_F(Direct3DTest, TheCameraFramesTheGameSizeAndMovesWithItsOffset) {
  Start(1);
  ASSERT_TRUE(CreateDevice(640, 480, true));
  // Full screen is applied by the next cycle.
  ASSERT_TRUE(DisplayModeFullScreen(window_.hwnd, 640, 480));
  Cycle(16);
  ASSERT_TRUE(theD3DSettings.FullScreenApplied);
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(theD3DSettings.KeepResolutionWidth, 0);
  EXPECT_EQ(theD3DSettings.KeepResolutionHeight, 0);

  // The cases put the game size plus half a pixel at the screen's edges: (0,0) maps to (-1,1),
  // (w,h) to (1,-1), the centre to (0,0).
  constexpr float w = 640.5f;
  constexpr float h = 480.5f;
  struct Case {
    platform::Vector3 camera;
    platform::Vector3 point;
    std::array<float, 2> expected;
  };
  // A camera at z 100 shrinks a corner by (h/2)/(h/2+100): 240.25/340.25, about 0.706.
  const float shrunk = (h / 2) / (h / 2 + 100);
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {-1, 1}},
      {{0, 0, 0}, {w, h, 0}, {1, -1}},
      {{0, 0, 0}, {w / 2, h / 2, 0}, {0, 0}},
      {{10, 0, 0}, {w / 2, h / 2, 0}, {10 / (w / 2), 0}},
      {{0, 10, 0}, {w / 2, h / 2, 0}, {0, 10 / (h / 2)}},
      {{0, 0, 100}, {w, h, 0}, {shrunk, -shrunk}},
  };
  for (const Case& c : cases) {
    // Each BeginFrame sets the view and projection read back from the device for this camera.
    ASSERT_TRUE(D3DBeginFrame(c.camera.x, c.camera.y, c.camera.z));
    const std::array<float, 2> got = ToScreen(c.point, Device()->Transform(platform::TransformKind::View),
                                              Device()->Transform(platform::TransformKind::Projection));
    EXPECT_NEAR(got[0], c.expected[0], 1e-4) << c.camera.x << "," << c.camera.y << "," << c.camera.z;
    EXPECT_NEAR(got[1], c.expected[1], 1e-4) << c.camera.x << "," << c.camera.y << "," << c.camera.z;
  }
  ASSERT_TRUE(D3DSetCamera(10, 0, 0));
  // Setting the camera leaves pixel shader 0 as the last call.
  EXPECT_EQ(Device()->calls.back(), "SetPixelShader 0");
}

// Each cycle after the switch makes at most one device; results[i] is whether the i-th
// creation works.
TEST_F(Direct3DTest, AFailedFullScreenSwitchFallsBackOnceThenStaysInGdi) {
  struct Case {
    const char* name;
    std::vector<bool> results;
    int creations;
    bool device;
    bool applied;
  };
  // results[i] says whether the i-th creation after the switch works; past its end the last value
  // repeats.
  const Case cases[] = {
      {"full screen made", {true}, 1, true, true},
      {"back to the window", {false, true}, 2, true, false},
      {"both fail", {false, false, true, true}, 2, false, false},
  };
  for (const Case& c : cases) {
    ResetDirect3DForTest();
    StartWithDevice();
    const int before = context_->createDeviceCalls;
    layers().ClearComposed();
    ASSERT_TRUE(DisplayModeFullScreen(window_.hwnd, kSide, kSide));
    EXPECT_TRUE(theD3DSettings.FullScreenRequest);
    for (size_t i = 0; i < 4; ++i) {
      // For "both fail", full screen fails in cycle 0 and the window fallback in cycle 1; cycles 2
      // and 3 make nothing though creation would succeed, so 2 creations.
      context_->failCreateDevice = !c.results[std::min(i, c.results.size() - 1)];
      Cycle(16);
    }
    EXPECT_EQ(context_->createDeviceCalls - before, c.creations) << c.name;
    EXPECT_EQ(Direct3DMode(), c.device) << c.name;
    EXPECT_EQ(theD3DSettings.FullScreenApplied, c.applied) << c.name;
    // The request stays set only when full screen was applied.
    EXPECT_EQ(theD3DSettings.FullScreenRequest, c.applied) << c.name;
    if (!c.device) {
      EXPECT_EQ(layers().GdiPixels(), std::vector<int32_t>{kSide * kSide}) << "the whole scene once, in GDI";
      context_->failCreateDevice = false;
      // Restoring the display mode lets the next cycle make a device again, in a window.
      EXPECT_TRUE(DisplayModeRestore(window_.hwnd)) << "the player's next switch tries again";
      Cycle(16);
      EXPECT_TRUE(Direct3DMode()) << c.name;
      EXPECT_FALSE(theD3DSettings.FullScreenApplied) << c.name;
    }
    GraphicSystemShutdown();
  }
}

// Per cycle, each with a change for the device to draw: 'f' the device reports a
// failure, 't' its frame target refuses, '.' fine.
TEST_F(Direct3DTest, AFailingDeviceIsMadeAnewOnceThenGdi) {
  struct Case {
    const char* cycles;
    int devices;
    bool device;
  };
  // Each failure followed by a good cycle earns one more device, as "f.f." gives 3; two failures
  // running, "ff..", end in GDI with 2.
  const Case cases[] = {
      {"f.", 2, true},
      {"t.", 2, true},
      {"f.f.", 3, true},
      {"ff..", 2, false},
  };
  for (const Case& c : cases) {
    ResetDirect3DForTest();
    StartWithDevice();
    layers().ClearComposed();
    for (const char* step = c.cycles; *step != 0; ++step) {
      // After the fall back Device() is null, so later steps neither fail nor mark anything.
      if (RecordingGraphicsDevice* device = Device()) {
        device->failurePending = *step == 'f';
        device->failTargets = *step == 't';
        layers().dirty = kWholeScreen;
      }
      Cycle(16);
    }
    EXPECT_EQ(context_->devicesCreated, c.devices) << c.cycles;
    EXPECT_EQ(Direct3DMode(), c.device) << c.cycles;
    if (!c.device) {
      EXPECT_EQ(layers().GdiPixels(), std::vector<int32_t>{kSide * kSide})
          << "the first frame without the device draws the whole scene, nothing marked";
      layers().ClearComposed();
      layers().dirty = kWholeScreen;
      Cycle(16);
      EXPECT_EQ(layers().composeFlags, std::vector<uint32_t>{0}) << "drawn through GDI";
    }
    GraphicSystemShutdown();
  }
}

TEST_F(Direct3DTest, TheFrameThreadReleasesItsObjectsAsItEnds) {
  StartWithDevice();
  // Stopping the frame thread releases the device and shader handles and leaves the context not
  // current; theDirect3D lasts until GraphicSystemShutdown.
  FrameThreadStop();
  // Cleared as the thread is already stopped.
  started_ = false;
  EXPECT_EQ(theD3DDevice, nullptr);
  EXPECT_FALSE(Direct3DMode());
  EXPECT_FALSE(context_->current);
  EXPECT_EQ(ShaderMonochrome, 0u);
  EXPECT_EQ(ShaderRuleSoft, 0u);
  GraphicSystemShutdown();
  EXPECT_EQ(theDirect3D, nullptr);
}

// The test thread is the device thread here, as where the compositor is tested alone.
// The second device hands out the first one's texture names again: tiles made on the
// first must not keep theirs.
TEST_F(Direct3DTest, ADeviceMadeAgainOnItsThreadTakesNoTilesOfTheOldOne) {
  theDirect3D = std::make_unique<RecordingGraphicsContext>();
  // The test thread stands where the frame thread would, serving device requests itself.
  D3DServeDeviceRequest();
  ASSERT_TRUE(D3DCreateDevice(window_.hwnd, kSide, kSide, false, false, false));
  classSurface surface;
  quon_test::Paint(surface, 40, 40, std::vector<uint32_t>(40 * 40, 0xFF808080));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // The 40x40 picture takes four tiles on the first device.
  ASSERT_EQ(Count(*Device(), "CreateTexture"), 4);

  // A second device on the same thread; it hands out the first one's texture names again.
  ASSERT_TRUE(D3DCreateDevice(window_.hwnd, kSide, kSide, false, false, false));
  ASSERT_TRUE(surface.EnsureTextureTiles());
  ASSERT_TRUE(surface.DrawTiles(0, 0, 0, kTileFilterPoint, nullptr));
  // Four textures on the new device show the tiles were made anew rather than reused.
  EXPECT_EQ(Count(*Device(), "CreateTexture"), 4) << "made anew on the new device";
  ASSERT_EQ(Device()->quads.size(), 4u);
  // No quad draws with texture 0.
  for (const RecordingGraphicsDevice::DrawnQuad& quad : Device()->quads) EXPECT_NE(quad.texture, 0u);
  // No frame thread ends here, so its release is called directly.
  D3DReleaseOnFrameThreadExit();
}

// The scene is a layer list, whose capture request the game thread waits on.
class Direct3DCaptureTest : public Direct3DTest {
 protected:
  // A real layer list whose CaptureRequest the frame thread answers.
  std::unique_ptr<WindowLayers> MakeLayers() override { return std::make_unique<classGraphicLayerList>(); }
  void TearDown() override {
    Direct3DTest::TearDown();
    // The list is dropped only after the graphics system has been shut down.
    window_.layers.reset();
  }
  classGraphicLayerList& list() { return static_cast<classGraphicLayerList&>(*window_.layers); }
};

// Per case: the cycles before the capture is asked for ('f' the device fails; twice
// running leaves GDI mode), whether the scene changed since the frame shown, then
// whether the capturing cycle's frame target refuses. An unchanged scene is the frame on
// screen, taken as it stands without drawing anything.
TEST_F(Direct3DCaptureTest, EveryCycleAnswersACaptureRequest) {
  struct Case {
    const char* name;
    const char* before;
    bool changed;
    bool targetRefuses;
    bool captured;
    uint32_t colour;
  };
  // The two read colours tell the cases apart: 0x123456 is the frame shown before the request,
  // 0x654321 one drawn for the capture.
  const Case cases[] = {
      {"drawn", "", true, false, true, 0x654321},
      {"the frame shown", "", false, false, true, 0x123456},
      {"the frame shown, the target would refuse", "", false, true, true, 0x123456},
      {"the frame cannot begin", "", true, true, false, 0},
      {"the device has gone", "ff", true, false, false, 0},
  };
  for (const Case& c : cases) {
    ResetDirect3DForTest();
    StartWithDevice();
    for (const char* step = c.before; *step != 0; ++step) {
      // Two failures running leave GDI mode, so Device() is null below.
      Device()->failurePending = *step == 'f';
      Cycle(16);
    }
    size_t callsBefore = 0;
    // With a device, one full frame is drawn showing 0x123456, then the read colour changes so a
    // drawn capture can be told from the frame shown.
    if (RecordingGraphicsDevice* device = Device()) {
      device->readPixel = 0xFF123456;
      list().InvalidateAll();
      Cycle(16);
      device->failTargets = c.targetRefuses;
      device->readPixel = 0xFF654321;
      callsBefore = device->calls.size();
    }
    EXPECT_EQ(Direct3DMode(), *c.before == 0) << c.name;
    if (c.changed) list().InvalidateAll();
    list().CaptureRequest = 1;
    Cycle(16);
    // The request is cleared by every cycle, including those that capture nothing.
    EXPECT_EQ(list().CaptureRequest.load(), 0) << c.name;
    ASSERT_EQ(theCaptureSurface != nullptr, c.captured) << c.name;
    if (c.captured) {
      EXPECT_EQ(quon_test::ColourAt(*theCaptureSurface, 0, 0), c.colour) << c.name;
      // An unchanged scene adds no device call: the capture is read from the frame on screen.
      EXPECT_EQ(Device()->calls.size() == callsBefore, !c.changed) << c.name << ": drawn only for a change";
    }
    GraphicSystemShutdown();
  }
}

// While the screen is frozen for a transition the frame thread draws nothing, but it
// makes the textures of a picture loaded meanwhile, so that the transition's first frame
// need not.
TEST_F(Direct3DCaptureTest, AFrozenScreenGetsItsNewPicturesReady) {
  StartWithDevice();
  Cycle(16);
  // A new visible layer marks a picture whose textures do not exist yet.
  classGraphicLayer* layer = list().CreateLayer(0);
  quon_test::Paint(layer->Image, kSide, kSide, std::vector<uint32_t>(kSide * kSide, 0xFF808080));
  layer->Visible = 1;
  list().InvalidateAll();
  window_.transitionRunning = 1;
  Device()->calls.clear();
  Cycle(16);
  // While frozen, the picture's one texture is made but nothing is drawn.
  EXPECT_EQ(Count(*Device(), "CreateTexture"), 1);
  EXPECT_EQ(Count(*Device(), "DrawQuad"), 0) << "nothing drawn while frozen";
  window_.transitionRunning = 0;
  Device()->calls.clear();
  Cycle(16);
  // After the freeze the texture is ready, so the frame only draws.
  EXPECT_EQ(Count(*Device(), "CreateTexture"), 0);
  EXPECT_GE(Count(*Device(), "DrawQuad"), 1);
  GraphicSystemShutdown();
}

// The real device on the driver the test runs on.
constexpr int kGlSide = 64;
// A 40x40 picture fits inside the 64x64 window at the offsets used, up to (17,3).
constexpr int kPictureSide = 40;

uint32_t PictureAt(int x, int y, int seed = 0) {
  // For x and y under 40 and seed up to 4 every value stays under 0x01000000, as the presented
  // pixels are compared with.
  return static_cast<uint32_t>(0x400000 + seed * 0x030000 + x * 0x000500 + y * 0x000005 + (x ^ y));
}

std::vector<uint32_t> Picture(int seed) {
  std::vector<uint32_t> pixels;
  // Row-major, the layout Paint and Expected use.
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) pixels.push_back(PictureAt(x, y, seed));
  }
  return pixels;
}

class GlFrameTest : public DeviceFixture {
 protected:
  GlFrameTest() : DeviceFixture(kGlSide) {}
  void TearDown() override {
    DeviceFixture::TearDown();
    // The layer list is dropped only after the graphics system has been shut down.
    window_.layers.reset();
  }
  std::unique_ptr<WindowLayers> MakeLayers() override {
    auto list = std::make_unique<classGraphicLayerList>();
    // One visible layer showing picture 0; layer_ keeps it for moving and repainting.
    layer_ = list->CreateLayer(0);
    quon_test::Paint(layer_->Image, kPictureSide, kPictureSide, Picture(0));
    layer_->Visible = 1;
    return list;
  }

  // A black 64x64 frame with the picture at (left, top); the caller keeps it inside the window.
  static std::vector<uint32_t> Expected(int left, int top, int seed = 0) {
    std::vector<uint32_t> frame(kGlSide * kGlSide, 0);
    for (int y = 0; y < kPictureSide; ++y) {
      for (int x = 0; x < kPictureSide; ++x) frame[(top + y) * kGlSide + left + x] = PictureAt(x, y, seed);
    }
    return frame;
  }
  void StartOnGl() {
    Start(1);
    // Fails when the driver gives no core context; callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so the test stops there.
    ASSERT_NE(theDirect3D, nullptr) << "no OpenGL 3.3 core context here";
    std::printf("GL renderer: %s\n", theDirect3D->Renderer().c_str());
    ASSERT_TRUE(CreateDevice(kGlSide, kGlSide));
    ASSERT_TRUE(Direct3DMode());
  }

  classGraphicLayer* layer_ = nullptr;
};

TEST_F(GlFrameTest, AnOpaquePictureAtWholePixelsShowsExactly) {
  ASSERT_NO_FATAL_FAILURE(StartOnGl());
  for (const auto [x, y] : {std::array<int, 2>{0, 0}, std::array<int, 2>{17, 3}}) {
    {
      // The layer moves under ScreenLock, so the frame thread never composes a half-made change.
      std::lock_guard screen(ScreenLock);
      layer_->SetPosition(x, y);
    }
    Cycle(16);
    EXPECT_EQ(platform::PresentedPixels(window_.hwnd), Expected(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(Direct3DMode()) << "no failure, no call off the frame thread";
}

// The game thread replaces the picture, dropping its tiles, between frames: the device
// sees no call from it, and the textures it gave up are deleted at the next frame.
TEST_F(GlFrameTest, PicturesReplacedOnTheGameThreadReachTheFrameThreadOnly) {
  ASSERT_NO_FATAL_FAILURE(StartOnGl());
  for (int seed = 1; seed <= 4; ++seed) {
    {
      std::lock_guard screen(ScreenLock);
      // Repainting under ScreenLock drops the old tiles; their textures wait for the frame thread.
      quon_test::Paint(layer_->Image, kPictureSide, kPictureSide, Picture(seed));
      layer_->Invalidate();
    }
    // The game thread's replacement made no device call, so the device reports no failure.
    EXPECT_FALSE(theD3DDevice->TakeFailure()) << seed;
    EXPECT_GT(PendingReleasedTextures(), 0u) << seed;
    Cycle(16);
    // The next frame deleted the released textures and showed the new picture.
    EXPECT_EQ(PendingReleasedTextures(), 0u) << seed;
    EXPECT_EQ(platform::PresentedPixels(window_.hwnd), Expected(0, 0, seed)) << seed;
  }
}

}  // namespace
