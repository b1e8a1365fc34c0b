#pragma once

// The process-wide 3D objects. theDirect3D is the driver connection, made on the UI
// thread when the graphic mode asks for 3D; theD3DDevice is the device on it, made and
// used on the frame thread only (its context is current there).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/graphics_device.h"
#include "platform/ui/window_handle.h"

class classSurface;
namespace platform {
struct Rect;
}

extern std::unique_ptr<platform::GraphicsContext> theDirect3D;
extern std::unique_ptr<platform::GraphicsDevice> theD3DDevice;

// 0 = none: what would use a missing shader draws without it.
extern platform::ShaderId ShaderMonochrome;
extern platform::ShaderId ShaderSepia;
extern platform::ShaderId ShaderNegative;
extern platform::ShaderId ShaderRuleThreshold;
extern platform::ShaderId ShaderRuleSoft;

// The frame capture: the device's capture target read back into this memory surface.
extern std::unique_ptr<classSurface> theCaptureSurface;

// What the device was last created with. The frame is always the game size (the
// presenter scales it), so KeepResolutionWidth and KeepResolutionHeight stay 0.
struct D3DSettings {
  std::atomic<platform::HWND> DeviceWindow{nullptr};
  std::atomic<int32_t> DeviceWidth{0};
  std::atomic<int32_t> DeviceHeight{0};
  std::atomic<bool> FullScreenRequest{false};
  std::atomic<bool> FullScreenApplied{false};
  std::atomic<bool> DeviceVsync{false};
  std::atomic<bool> DeviceKeepResolution{false};
  std::atomic<int32_t> KeepResolutionWidth{0};
  std::atomic<int32_t> KeepResolutionHeight{0};
};
extern D3DSettings theD3DSettings;

// Set by GraphicDeviceInit when the driver has OpenGL but no 3.3 core context: the
// device cannot run pixel shaders, which the first device creation reports.
extern std::atomic<bool> theD3DPixelShaderMissing;

// UI thread, at start. With graphic mode 1 makes theDirect3D (null without a 3.3 core
// context); starts the frame thread whatever the mode. True: nothing here can fail the
// way a missing display driver would.
bool GraphicDeviceInit(int32_t graphicMode);
// UI thread, at exit, after the game thread has ended: stops the frame thread, which
// releases its own GL objects as it ends; no GL call is made here. False when the frame
// thread did not end: nothing it draws with is released.
bool GraphicSystemShutdown();

// Records the settings, then makes the device on the frame thread. Another thread waits
// for it without holding a lock, giving up when a request flag is set or the frame
// thread is not running. False after the pixel-shader box (first creation only) or a
// wait given up; true otherwise, even when the program stays in GDI mode.
bool D3DCreateDevice(platform::HWND window, int32_t width, int32_t height, bool fullScreen, bool vsync,
                     bool keepResolution);
// Frame thread: the frame target, cleared to opaque black, and the camera. With the
// scene's rectangle that changed since the last frame, only that part (and the pixel
// around it) is cleared, drawn and shown again where the last frame allows; null: the
// whole frame. False without a window recorded, without a device or when the target
// cannot be drawn to; true in GDI mode.
bool D3DBeginFrame(float cameraX, float cameraY, float cameraZ, const platform::Rect* changed = nullptr);
// Frame thread: the camera alone, for the capture.
bool D3DSetCamera(float cameraX, float cameraY, float cameraZ);
// Frame thread: reads the frame back and hands it to the device window's presenter. A
// device that failed during the frame (or whose frame never began) is made anew once;
// when the new one fails at once too, or cannot be made, the program goes on in GDI
// mode. True.
bool D3DPresentFrame();
// Frame thread: theCaptureSurface (made at the device's size) takes the frame shown last,
// which the caller knows to show the scene as it stands. False, with nothing captured,
// when the frame shown last was not drawn whole on the current device.
bool D3DCaptureShownFrame();
// Any thread: how many frames D3DPresentFrame has shown so far.
uint64_t D3DFramesPresented();
// Frame thread, in a cycle with nothing new to draw: whether the device still wants a
// frame, because it was made since the last frame presented or failed meanwhile (the
// next present then makes it anew).
bool D3DFrameNeeded();
// Frame thread, at every screen update: makes the device anew when the full-screen
// request changed. When that fails the request flips back once; when the fallback fails
// too, GDI mode stays until the player switches again. False without a window recorded.
bool D3DApplyScreenMode();
// Device thread: drops the tiles of every live surface, the capture, the shaders and
// the device. True.
bool D3DReleaseDeviceResources();

// The device half of the full-screen switch: in 3D mode (or after mode switches ended
// the device) only the request changes; otherwise the display mode, as GDI mode does.
bool DisplayModeFullScreen(platform::HWND window, int32_t width, int32_t height);
bool DisplayModeRestore(platform::HWND window);

// Frame thread, every cycle before it takes ScreenLock: makes theDirect3D current at
// first use and serves a pending creation. On its way out it releases the device.
void D3DServeDeviceRequest();
void D3DReleaseOnFrameThreadExit();

using GraphicsContextMaker =
    std::function<std::unique_ptr<platform::GraphicsContext>(std::string* failure, bool* glWithoutCoreProfile)>;
// Null restores the GL context.
void SetGraphicsContextMakerForTest(GraphicsContextMaker maker);
// Forgets the device state between tests: settings, first creation, retries.
void ResetDirect3DForTest();
