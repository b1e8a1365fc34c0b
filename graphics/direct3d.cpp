#include "graphics/direct3d.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/render_mode.h"
#include "graphics/surface.h"
#include "graphics/texture_tile.h"
#include "platform/gfx/gl_device.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"

std::unique_ptr<platform::GraphicsContext> theDirect3D;
std::unique_ptr<platform::GraphicsDevice> theD3DDevice;

platform::ShaderId ShaderMonochrome = 0;
platform::ShaderId ShaderSepia = 0;
platform::ShaderId ShaderNegative = 0;
platform::ShaderId ShaderRuleThreshold = 0;
platform::ShaderId ShaderRuleSoft = 0;

std::unique_ptr<classSurface> theCaptureSurface;

D3DSettings theD3DSettings;
std::atomic<bool> theD3DPixelShaderMissing{false};

namespace {

constexpr std::string_view kMonochromeText =
    "ps.1.0\ndef c0, 0.299f, 0.587f, 0.114f, 0.0f\ntex t0\ndp3 r0.rgb, t0, c0\nmov r0.a, t0.a\n";
constexpr std::string_view kSepiaText =
    "ps.1.0\ndef c0, 0.299f, 0.587f, 0.114f, 0.0f\ndef c1, 0.941f, 0.784f, 0.569f, 0.0f\ntex t0\n"
    "dp3 r1.rgb, t0, c0\nmul r0.rgb, r1, c1\nmov r0.a, t0.a\n";
constexpr std::string_view kNegativeText =
    "ps.1.0\ndef c0, 1.0f, 1.0f, 1.0f, 0.0f\ntex t0\nmov r1.rgb, t0\nsub r0.rgb, c0, r1\nmov r0.a, t0.a\n";
constexpr std::string_view kRuleThresholdText =
    "ps.1.0\ndef c0, 0.0f, 0.0f, 0.0f, 0.5f\ndef c1, 0.0f, 0.0f, 0.0f, 0.0f\ndef c2, 0.0f, 0.0f, 0.0f, 1.0f\n"
    "tex t0\nsub r0.a, c0, v0\nadd r0.a, r0, t0\ncnd r0.a, r0.a, c1, c2\nmov r0.rgb, t0\n";
constexpr std::string_view kRuleSoftText =
    "ps.1.0\ntex t0\nmov r1.a, v0\nadd r0.a,r1,r1\nsub r0.a,r0,t0\nmov r0.rgb, t0\n";
static_assert(kMonochromeText.size() == 85 && kSepiaText.size() == 141 && kNegativeText.size() == 94 &&
              kRuleThresholdText.size() == 179 && kRuleSoftText.size() == 72);

// The filter texts take their alpha from the texture alone, which would make a faded
// or see-through layer under a filter opaque; the software path keeps its transparency,
// so their programs weigh the alpha by the vertex alpha as the default program does.
constexpr std::string_view kVertexAlphaLine = "mul r0.a, r0, v0\n";

struct ShaderSlot {
  platform::ShaderId* handle;
  std::string_view source;
  bool weighsVertexAlpha;
};
constexpr ShaderSlot kShaders[] = {{&ShaderMonochrome, kMonochromeText, true},
                                   {&ShaderSepia, kSepiaText, true},
                                   {&ShaderNegative, kNegativeText, true},
                                   {&ShaderRuleThreshold, kRuleThresholdText, false},
                                   {&ShaderRuleSoft, kRuleSoftText, false}};

constexpr char kNoPixelShaderText[] = "PixelShader Not Found\n\nThe graphic mode is made the ordinary mode.";
constexpr char kNoPixelShaderCaption[] = "Direct3D DeviceCreateError";
constexpr uint32_t kClearColour = 0xFF000000;
// Above 0: a near plane at 0 puts the screen plane on the clip boundary.
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 1000.0f;
constexpr uint32_t kCreationWaitStepMs = 100;

GraphicsContextMaker contextMakerForTest;

// The thread theDirect3D is current on: the only one that makes GL calls.
std::atomic<std::thread::id> deviceThread{};
std::atomic<bool> firstCreationDone{false};
// A failed mode switch flips the request back once; a failed fallback ends the retries
// until the player switches again.
std::atomic<bool> fallbackTried{false};
std::atomic<bool> retriesEnded{false};

// Device thread only.
bool deviceFullScreen = false;
bool rebuiltAfterLoss = false;
// D3DBeginFrame made the frame target ready for this frame.
bool frameBegun = false;
// Counts the devices made; the last frame presented whole was drawn on presentedOn.
uint64_t devicesMade = 0;
uint64_t presentedOn = 0;
std::atomic<uint64_t> framesPresented{0};
// A failure seen between frames, which the next present answers.
bool failureSeen = false;
std::vector<uint32_t> readBack;
std::vector<uint32_t> shownFrame;
// The part of the frame begun that is drawn and shown again (none: the whole frame), and
// whether the camera of the frame begun and of the last one shown stood away from the rest.
std::optional<platform::TargetRect> framePart;
bool frameCameraAway = false;
bool shownCameraAway = false;

// The game thread's creation, served by the frame thread.
std::mutex requestMutex;
std::condition_variable requestServed;
uint64_t requestsMade = 0;
uint64_t requestsServed = 0;
bool requestFullScreen = false;
bool servedResult = false;

bool OnDeviceThread() { return deviceThread.load() == std::this_thread::get_id(); }

bool AttachDeviceThread() {
  if (OnDeviceThread()) return true;
  if (!theDirect3D || !theDirect3D->MakeCurrent()) return false;
  deviceThread = std::this_thread::get_id();
  return true;
}

void RecordSettings(platform::HWND window, int32_t width, int32_t height, bool vsync, bool keepResolution) {
  theD3DSettings.DeviceWidth = width;
  theD3DSettings.DeviceHeight = height;
  theD3DSettings.DeviceVsync = vsync;
  theD3DSettings.DeviceKeepResolution = keepResolution;
  theD3DSettings.DeviceWindow = window;
}

void CreatePixelShaders(platform::GraphicsDevice& device) {
  for (const ShaderSlot& slot : kShaders) {
    std::string program(slot.source);
    if (slot.weighsVertexAlpha) program += kVertexAlphaLine;
    *slot.handle = device.CreatePixelShader(program);
  }
}

void DeletePixelShaders() {
  for (const ShaderSlot& slot : kShaders) {
    if (*slot.handle != 0 && theD3DDevice) theD3DDevice->DeletePixelShader(*slot.handle);
    *slot.handle = 0;
  }
}

// Device thread, under ScreenLock. The old device goes first, with the tiles and
// shaders made on it, so that nothing keeps names the new one hands out again. No
// device made is GDI mode, not a failure.
bool CreateDeviceHere(bool fullScreen) {
  D3DReleaseDeviceResources();
  if (!AttachDeviceThread()) return true;
  std::unique_ptr<platform::GraphicsDevice> device =
      theDirect3D->CreateDevice(theD3DSettings.DeviceWidth, theD3DSettings.DeviceHeight);
  if (!device) return true;
  // A run's log shows which renderer draws in 3D; in GDI mode there is no such line.
  std::fprintf(stderr, "3D mode on %s\n", theDirect3D->Renderer().c_str());
  CreatePixelShaders(*device);
  deviceFullScreen = fullScreen;
  theD3DDevice = std::move(device);
  ++devicesMade;
  SetDirect3DDeviceExists(true);
  return true;
}

bool FrameThreadRunning() {
  return !theFrameThread.stop && theFrameThread.thread && theFrameThread.thread->Running();
}

bool CreateOnFrameThread(bool fullScreen) {
  uint64_t mine = 0;
  {
    std::lock_guard lock(requestMutex);
    mine = ++requestsMade;
    requestFullScreen = fullScreen;
  }
  theFrameThread.wake.Set();
  std::unique_lock lock(requestMutex);
  while (requestsServed < mine) {
    if (theSystemData.RequestPending() || !FrameThreadRunning()) return false;
    platform::TimedWait(lock, requestServed, kCreationWaitStepMs, [&] { return requestsServed >= mine; });
  }
  return servedResult;
}

// The camera's answer when there is nothing to set it on: false without a window
// recorded or without a device, true in GDI mode; none when the device is there.
std::optional<bool> CameraRefusal() {
  if (theD3DSettings.DeviceWindow.load() == nullptr) return false;
  if (!theDirect3D) return true;
  if (!theD3DDevice) return false;
  return std::nullopt;
}

// Row vectors: the offset applies in view space, so +x moves the picture right, +y up
// and +z away. The extra half pixel keeps texel centres off the pixel edges.
void SetCamera(float x, float y, float z) {
  const float w = static_cast<float>(theD3DSettings.DeviceWidth) + 0.5f;
  const float h = static_cast<float>(theD3DSettings.DeviceHeight) + 0.5f;
  const platform::Matrix look = platform::LookAtLH({w / 2, h / 2, std::min(w, h) / 2}, {w / 2, h / 2, 0}, {0, -1, 0});
  theD3DDevice->SetTransform(platform::TransformKind::View, platform::Multiply(look, platform::Translation(x, y, z)));
  const float aspect = std::max(w, h) / std::min(w, h);
  theD3DDevice->SetTransform(platform::TransformKind::Projection,
                             platform::PerspectiveFovLH(std::numbers::pi_v<float> / 2, aspect, kNearPlane, kFarPlane));
}

// A filtered edge of a scaled or turned picture may reach the pixel beside the rectangle
// the software drawing marks.
constexpr int64_t kFilteredEdge = 1;

// The frame target keeps its picture from frame to frame, so that a frame need draw
// again only what changed, as the software drawing does. The whole frame when the device
// has shown nothing yet, when the camera stands away from the rest (the rectangles are
// the scene's) or did for the frame shown last, and for an empty change.
std::optional<platform::TargetRect> PartToDraw(const platform::GraphicsDevice& device, const platform::Rect* changed,
                                               bool cameraAway) {
  const int width = device.Width();
  const int height = device.Height();
  if (changed == nullptr || cameraAway || shownCameraAway || presentedOn != devicesMade ||
      shownFrame.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return std::nullopt;
  }
  const auto clamped = [](int64_t value, int limit) { return static_cast<int>(std::clamp<int64_t>(value, 0, limit)); };
  const int left = clamped(int64_t{changed->left} - kFilteredEdge, width);
  const int top = clamped(int64_t{changed->top} - kFilteredEdge, height);
  const int right = clamped(int64_t{changed->right} + kFilteredEdge, width);
  const int bottom = clamped(int64_t{changed->bottom} + kFilteredEdge, height);
  if (right <= left || bottom <= top) return std::nullopt;
  return platform::TargetRect{left, top, right - left, bottom - top};
}

// Rows turn bottom-up and lose the alpha blending left in the target.
bool ShowReadBack(platform::GraphicsDevice& device, const std::optional<platform::TargetRect>& part) {
  const int width = device.Width();
  const int height = device.Height();
  const platform::TargetRect rect = part.value_or(platform::TargetRect{0, 0, width, height});
  readBack.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  shownFrame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (!device.ReadPixels(platform::RenderTarget::Frame, rect, readBack.data())) return false;
  for (int row = 0; row < rect.height; ++row) {
    const uint32_t* from = &readBack[static_cast<size_t>(row) * rect.width];
    uint32_t* to = &shownFrame[static_cast<size_t>(height - 1 - (rect.y + row)) * width + rect.x];
    std::transform(from, from + rect.width, to, [](uint32_t argb) { return argb & 0x00FFFFFF; });
  }
  const platform::Rect shown = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  platform::Present(theD3DSettings.DeviceWindow, {shownFrame.data(), width, height}, part ? &shown : nullptr);
  return true;
}

// In 3D mode, or once failed mode switches ended the device, the player's switch is a
// request the next screen update serves; after such an end it always makes the device
// again, whichever way the player switched.
bool RequestDeviceScreenMode(bool fullScreen) {
  const bool ended = retriesEnded.exchange(false);
  if (!Direct3DMode() && !ended) return false;
  fallbackTried = false;
  if (ended) theD3DSettings.FullScreenApplied = !fullScreen;
  theD3DSettings.FullScreenRequest = fullScreen;
  return true;
}

// A device that fails right after it was rebuilt is not rebuilt again.
void RecoverFromFailure() {
  if (rebuiltAfterLoss) {
    D3DReleaseDeviceResources();
    rebuiltAfterLoss = false;
    return;
  }
  CreateDeviceHere(deviceFullScreen);
  rebuiltAfterLoss = theD3DDevice != nullptr;
}

}  // namespace

bool GraphicDeviceInit(int32_t graphicMode) {
  theD3DPixelShaderMissing = false;
  if (graphicMode == 1) {
    std::string failure;
    bool withoutCoreProfile = false;
    theDirect3D = contextMakerForTest ? contextMakerForTest(&failure, &withoutCoreProfile)
                                      : platform::CreateGlContext(&failure, &withoutCoreProfile);
    theD3DPixelShaderMissing = !theDirect3D && withoutCoreProfile;
    if (!theDirect3D) std::fprintf(stderr, "3D mode unavailable: %s\n", failure.c_str());
  }
  FrameThreadStart();
  return true;
}

// The frame thread has ended and released its GL objects by now; nothing here calls GL
// on a device that another thread may have left current.
bool GraphicSystemShutdown() {
  if (!FrameThreadStop()) return false;
  theCaptureSurface.reset();
  if (!theD3DDevice) theDirect3D.reset();
  return true;
}

bool D3DCreateDevice(platform::HWND window, int32_t width, int32_t height, bool fullScreen, bool vsync,
                     bool keepResolution) {
  RecordSettings(window, width, height, vsync, keepResolution);
  const bool first = !firstCreationDone.exchange(true);
  if (!theDirect3D) {
    if (!first || !theD3DPixelShaderMissing) return true;
    platform::MessageBox(window, kNoPixelShaderText, kNoPixelShaderCaption, platform::MB_ICONEXCLAMATION);
    return false;
  }
  if (!OnDeviceThread()) return CreateOnFrameThread(fullScreen);
  std::lock_guard screen(ScreenLock);
  return CreateDeviceHere(fullScreen);
}

void D3DServeDeviceRequest() {
  if (!theDirect3D) return;
  AttachDeviceThread();
  bool fullScreen = false;
  uint64_t serving = 0;
  {
    std::lock_guard lock(requestMutex);
    if (requestsServed == requestsMade) return;
    fullScreen = requestFullScreen;
    serving = requestsMade;
  }
  bool result = false;
  {
    std::lock_guard screen(ScreenLock);
    result = CreateDeviceHere(fullScreen);
  }
  {
    std::lock_guard lock(requestMutex);
    requestsServed = serving;
    servedResult = result;
  }
  requestServed.notify_all();
}

void D3DReleaseOnFrameThreadExit() {
  if (!OnDeviceThread()) return;
  {
    std::lock_guard screen(ScreenLock);
    D3DReleaseDeviceResources();
  }
  theDirect3D->ReleaseCurrent();
  deviceThread = std::thread::id();
}

bool D3DBeginFrame(float cameraX, float cameraY, float cameraZ, const platform::Rect* changed) {
  frameBegun = false;
  if (const std::optional<bool> refusal = CameraRefusal()) return *refusal;
  if (!theD3DDevice->SetRenderTarget(platform::RenderTarget::Frame)) return false;
  frameCameraAway = cameraX != 0 || cameraY != 0 || cameraZ != 0;
  framePart = PartToDraw(*theD3DDevice, changed, frameCameraAway);
  if (framePart) theD3DDevice->SetClip(&*framePart);
  theD3DDevice->Clear(kClearColour);
  SetCamera(cameraX, cameraY, cameraZ);
  frameBegun = true;
  return true;
}

bool D3DSetCamera(float cameraX, float cameraY, float cameraZ) {
  if (const std::optional<bool> refusal = CameraRefusal()) return *refusal;
  SetCamera(cameraX, cameraY, cameraZ);
  theD3DDevice->SetPixelShader(0);
  return true;
}

bool D3DPresentFrame() {
  if (!Direct3DMode() || !theD3DDevice) return true;
  const bool failed = std::exchange(failureSeen, false) || theD3DDevice->TakeFailure() || !frameBegun ||
                      !ShowReadBack(*theD3DDevice, framePart);
  frameBegun = false;
  if (failed) {
    RecoverFromFailure();
  } else {
    theD3DDevice->SetClip(nullptr);
    rebuiltAfterLoss = false;
    presentedOn = devicesMade;
    shownCameraAway = frameCameraAway;
    ++framesPresented;
  }
  return true;
}

uint64_t D3DFramesPresented() { return framesPresented.load(); }

bool D3DCaptureShownFrame() {
  if (!theD3DDevice || presentedOn != devicesMade) return false;
  const int width = theD3DDevice->Width();
  const int height = theD3DDevice->Height();
  if (shownFrame.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  if (!theCaptureSurface || theCaptureSurface->width != width || theCaptureSurface->height != height ||
      theCaptureSurface->imagePixels == nullptr) {
    theCaptureSurface = std::make_unique<classSurface>();
    theCaptureSurface->Create(width, height, 32);
  }
  if (theCaptureSurface->imagePixels == nullptr) return false;
  // Both are bottom-up rows of the device's width, colours only.
  std::copy(shownFrame.begin(), shownFrame.end(), theCaptureSurface->imagePixels);
  return true;
}

bool D3DFrameNeeded() {
  if (!theD3DDevice) return false;
  if (theD3DDevice->TakeFailure()) failureSeen = true;
  return failureSeen || presentedOn != devicesMade;
}

bool D3DApplyScreenMode() {
  if (theD3DSettings.DeviceWindow.load() == nullptr) return false;
  const bool wanted = theD3DSettings.FullScreenRequest;
  if (!theDirect3D || wanted == theD3DSettings.FullScreenApplied) return true;
  theD3DSettings.FullScreenApplied = wanted;
  CreateDeviceHere(wanted);
  if (theD3DDevice) {
    fallbackTried = false;
  } else if (!fallbackTried.exchange(true)) {
    theD3DSettings.FullScreenRequest = !wanted;
  } else {
    retriesEnded = true;
  }
  return true;
}

bool D3DReleaseDeviceResources() {
  SetDirect3DDeviceExists(false);
  if (theD3DDevice) ReleaseSurfaceTextures(*theD3DDevice);
  theCaptureSurface.reset();
  DeletePixelShaders();
  theD3DDevice.reset();
  return true;
}

bool DisplayModeFullScreen(platform::HWND window, int32_t width, int32_t height) {
  if (RequestDeviceScreenMode(true)) return true;
  for (const int bits : {32, 24, 16}) {
    if (platform::ChangeDisplayMode(width, height, bits)) return true;
  }
  DisplayModeRestore(window);
  return false;
}

bool DisplayModeRestore(platform::HWND) {
  if (RequestDeviceScreenMode(false)) return true;
  return platform::RestoreDisplayMode();
}

void SetGraphicsContextMakerForTest(GraphicsContextMaker maker) { contextMakerForTest = std::move(maker); }

void ResetDirect3DForTest() {
  firstCreationDone = false;
  fallbackTried = false;
  retriesEnded = false;
  rebuiltAfterLoss = false;
  frameBegun = false;
  framePart.reset();
  shownCameraAway = false;
  failureSeen = false;
  theD3DPixelShaderMissing = false;
  theD3DSettings.DeviceWindow = nullptr;
  theD3DSettings.DeviceWidth = 0;
  theD3DSettings.DeviceHeight = 0;
  theD3DSettings.FullScreenRequest = false;
  theD3DSettings.FullScreenApplied = false;
  theD3DSettings.DeviceVsync = false;
  theD3DSettings.DeviceKeepResolution = false;
  theD3DSettings.KeepResolutionWidth = 0;
  theD3DSettings.KeepResolutionHeight = 0;
  std::lock_guard lock(requestMutex);
  requestsServed = requestsMade;
}
