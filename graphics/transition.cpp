/*
 * Runs screen transitions. RunTransition and RunUserTransition clamp the area, choose a duration
 * and a kernel, compose the new scene in software mode, and hand the kernel a TransitionRun
 * holding the window, layer list, area, pacing and rule. TransitionPacing measures milliseconds
 * from the start and from each step, and its sleeps end early once a request flag is set.
 * TransitionRun presents rectangles of currentScreen only outside 3D and tells kernels when to
 * stop. TransitionLayer finds or creates the transition layer under ScreenLock, fills it from the
 * capture or a picture, and on destruction parks its picture in a spare surface and deletes the
 * layer.
 */
#include "graphics/transition.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/live_effects.h"
#include "graphics/render_mode.h"
#include "graphics/transition_dissolve.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "shell/sliced_wait.h"
#include "shell/system_data.h"

namespace {

// Frame-based step times (or durations) of types 1..32.
constexpr std::array<int32_t, kTransitionTypeCount> kDefaultDurations = {
    50,  100, 50,  50,  50,  50,  100, 100, 100, 100, 50,  50,   50,   50,   50,   50,
    50,  50,  50,  10,  100, 100, 100, 100, 100, 100, 100, 100, 1000, 1000, 1000, 1000,
};

// Type 2 is the only type whose default duration and pacing depend on TransitionWaitType being 1.
constexpr int32_t kCrossFadeType = 2;
// Types from 29 on are always time based, whatever TransitionWaitType is.
constexpr int32_t kFirstScrollOutType = 29;
// Used for types outside 1..32 and as the default whenever a time-based wait is chosen.
constexpr int32_t kMissingDefaultMs = 1000;
constexpr double kOpaque = 0;

// Every side inside the window; an inverted rectangle becomes an empty one at its left
// and top.
platform::Rect ClampedRect(const platform::Rect* rect, int32_t width, int32_t height) {
  // A null rect means the whole window. Example in 640x480: {-10, 5, 700, 2} becomes left 0, top
  // 5, right 640, and bottom is clamped up to 5, giving an empty rectangle at top 5.
  platform::Rect clamped = rect != nullptr ? *rect : platform::Rect{0, 0, width, height};
  clamped.left = std::clamp(clamped.left, 0, std::max(width, 0));
  clamped.top = std::clamp(clamped.top, 0, std::max(height, 0));
  clamped.right = std::clamp(clamped.right, clamped.left, std::max(width, clamped.left));
  clamped.bottom = std::clamp(clamped.bottom, clamped.top, std::max(height, clamped.top));
  return clamped;
}

int32_t RequestedDuration(int32_t type, int32_t duration) {
  // Only a negative duration falls back to a default. With wait type 0 every type takes its frame
  // default. With type 1 every type does except type 2, which takes 1000 ms. With 2 or more every
  // type takes 1000 ms. Example: type 20 with wait type 0 gives 10.
  if (duration >= 0) return duration;
  const int32_t waitType = theSystemData.TransitionWaitType;
  const bool frameDefault = waitType == 0 || (waitType == 1 && type != kCrossFadeType);
  return frameDefault ? TransitionDefaultDuration(type) : kMissingDefaultMs;
}

// Speed priority quarters the duration, normal halves it; a duration of 0 stays 0 only
// in quality priority.
int32_t ScaledByEffectQuality(int32_t d) {
  const int32_t mode = theSystemData.TransitionMode;
  // Example: 50 in speed priority gives 12. 0 in normal priority gives 1. Any mode other than 0
  // and 1 keeps d unchanged.
  if (mode == 0) return std::max(d / 4, 1);
  if (mode == 1) return std::max(d / 2, 1);
  return d;
}

TransitionPacingKind PacingOf(int32_t type) {
  const int32_t waitType = theSystemData.TransitionWaitType;
  // The order matters: wait type 2 or more makes every type time based before the type checks run.
  if (waitType >= 2) return TransitionPacingKind::TimeBased;
  if (type == kCrossFadeType && waitType != 0) return TransitionPacingKind::TimeBased;
  if (type >= kFirstScrollOutType) return TransitionPacingKind::TimeBased;
  return TransitionPacingKind::FrameBased;
}

// Either setting means no kernel runs, yet the callers still reset the window flags and invalidate
// the layers.
bool TransitionsOff() { return theSystemData.TransitionSkip != 0 || theSystemData.TransitionMode == -1; }

// The transition layer's picture between transitions, with its planes, tiles and their
// textures, so that the next transition in 3D makes none of them again. Never
// destroyed: it stays listed with the live surfaces, which drop its tiles with the
// device.
classSurface& SparePicture() {
  static classSurface* const spare = new classSurface;
  return *spare;
}

classGraphicLayerList* LayerListOf(classWindow& window) {
  // Null when the window's layers are not a graphic layer list; both callers then return false
  // without touching the window flags.
  return dynamic_cast<classGraphicLayerList*>(window.layers.get());
}

// The new scene into newScreen within the rectangle. In 3D the frame thread draws it
// live, and there is no software picture to compose.
void ComposeNewScreen(classWindow& window, classGraphicLayerList& list, const platform::Rect& rect) {
  if (Direct3DMode()) return;
  // The composition of newScreen is done under ScreenLock.
  std::lock_guard lock(ScreenLock);
  list.Compose(window.newScreen, rect, 0);
}

}  // namespace

TransitionPacing::TransitionPacing(TransitionPacingKind kind, int64_t duration)
    : kind_(kind), duration_(std::max<int64_t>(duration, 0)) {}

void TransitionPacing::Start() { start_ = platform::timeGetTime(); }
void TransitionPacing::BeginStep() { stepStart_ = platform::timeGetTime(); }
// Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit millisecond clock.
uint32_t TransitionPacing::SinceStart() const { return platform::timeGetTime() - start_; }
uint32_t TransitionPacing::SinceStep() const { return platform::timeGetTime() - stepStart_; }

// Due time of step k out of n. Example: duration 1000, n = 16, k = 5 gives 312 ms. When n is 0 or
// less every step is due at once.
int64_t TransitionPacing::DueTime(int64_t k, int64_t n) const { return n > 0 ? k * duration_ / n : 0; }

// True while the due time is still in the future, meaning the caller is ahead of schedule.
bool TransitionPacing::Ahead(int64_t dueMs) const { return dueMs > static_cast<int64_t>(SinceStart()); }

namespace {

// The rest of ms after start; nothing for 0 or less.
void SleepRest(uint32_t start, int64_t ms, const std::function<bool()>& stop) {
  if (ms <= 0) return;
  // Longer waits are capped at UINT32_MAX milliseconds.
  SleepUntilElapsed(start, static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX)), stop);
}

}  // namespace

// Any request flag ends the sleeps as it ends every other wait: what the player asked
// for (quit, load, title, the application closing) follows at once.
void TransitionPacing::SleepRestOfStep(int64_t stepMs) const { SleepRest(stepStart_, stepMs, RequestFlagSet); }

void TransitionPacing::SleepUntil(int64_t dueMs) const { SleepRest(start_, dueMs, RequestFlagSet); }

void TransitionPacing::SleepUntil(int64_t dueMs, const std::function<bool()>& stop) const {
  // Stops on a request flag or on the caller's own condition, whichever comes first.
  SleepRest(start_, dueMs, [&] { return RequestFlagSet() || stop(); });
}

// Needs both the 3D mode and an existing device; with no device the software paths are used.
bool TransitionRun::Direct3D() const { return Direct3DMode() && theD3DDevice != nullptr; }

bool TransitionRun::ShouldStop(bool softwarePath) const {
  // A pending request or a skip always stops. The software path also stops once transitionRunning
  // is cleared, which TransitionLayer::Show does.
  if (theSystemData.RequestPending() || window.IsSkipRequested()) return true;
  return softwarePath && window.transitionRunning == 0;
}

// In 3D the frame thread presents the device's frames; currentScreen is not the screen.
void TransitionRun::PresentRect() const {
  if (!Direct3D() && !Empty()) window.PresentRect(&rect);
}

void TransitionRun::PresentAll() const {
  if (!Direct3D()) window.PresentRect(nullptr);
}

void TransitionRun::RecomposeForParticles() {
  // With particles on, the whole of newScreen is composed again under ScreenLock so that the
  // moving particles appear in each step.
  if (!layers.ParticleEffectOn()) return;
  std::lock_guard lock(ScreenLock);
  layers.Compose(window.newScreen, kWholeScreen, 0);
}

void TransitionRun::PresentBand(const platform::Rect& band) const {
  if (!Direct3D() && !IsRectEmpty(band)) window.PresentRect(&band);
}

void TransitionRun::EndStep(int64_t stepMs, int64_t dueMs, std::initializer_list<platform::Rect> bands) {
  pacing.EndStep(stepMs, dueMs, [&] {
    // Time-based pacing, or a step with no bands, presents the whole area. Otherwise only the
    // bands changed in this step are presented.
    if (pacing.TimeBased() || bands.size() == 0) {
      PresentRect();
      return;
    }
    for (const platform::Rect& band : bands) PresentBand(band);
  });
}

int32_t TransitionDefaultDuration(int32_t type) {
  // Type 1 maps to index 0. Example: type 20 gives 10, and type 0 or 33 gives 1000.
  if (type < 1 || type > kTransitionTypeCount) return kMissingDefaultMs;
  return kDefaultDurations[static_cast<size_t>(type - 1)];
}

TransitionLayer::TransitionLayer(TransitionRun& run) : run_(run) {
  std::lock_guard lock(ScreenLock);
  layer_ = run_.layers.FindLayer(TransitionLayerNumber);
  // When the layer can be neither found nor created, layer_ stays null and every later method
  // returns early.
  if (layer_ == nullptr) layer_ = run_.layers.CreateLayer(TransitionLayerNumber);
  if (layer_ == nullptr) return;
  classSurface& image = layer_->Image;
  // An empty picture takes over the spare's planes and tiles, so existing textures are reused. It
  // is made again if it is still empty or its size differs from the window.
  if (image.imagePixels == nullptr) image.SwapContents(SparePicture());
  if (image.imagePixels == nullptr || image.width != run_.window.width || image.height != run_.window.height) {
    image.Create(run_.window.width, run_.window.height, 32);
  }
}

TransitionLayer::~TransitionLayer() {
  {
    std::lock_guard lock(ScreenLock);
    // The picture goes back to the spare only if the layer is still the one this object found.
    if (layer_ != nullptr && run_.layers.FindLayer(TransitionLayerNumber) == layer_) {
      SparePicture().SwapContents(layer_->Image);
    }
  }
  // The layer is deleted after the lock is released, and the live effect is then told the
  // transition is off.
  run_.layers.DeleteLayer(TransitionLayerNumber);
  TellLiveEffect(false);
}

bool TransitionLayer::Load(const ScreenPlane* mask, uint32_t ruleMode) {
  std::lock_guard lock(ScreenLock);
  if (layer_ == nullptr || layer_->Image.imagePixels == nullptr) return false;
  classSurface& image = layer_->Image;
  image.kind = SurfaceOpaque;
  image.LoadTilesFromCapture();
  // A mask whose size differs from the picture is ignored, and the rule mode is then reset to 0.
  const bool masked = mask != nullptr && mask->width == image.width && mask->height == image.height;
  if (masked) image.SetTilesAlpha(mask->pixels.data());
  image.ruleMode = masked ? ruleMode : 0;
  Show();
  return true;
}

bool TransitionLayer::LoadPicture(ScreenPlane& picture) {
  std::lock_guard lock(ScreenLock);
  if (layer_ == nullptr || layer_->Image.imagePixels == nullptr) return false;
  classSurface& image = layer_->Image;
  if (!picture.Create(image.width, image.height)) return false;
  if (image.maskPixels != nullptr) {
    // An existing mask plane is cleared to 0; otherwise a new one is created, and a failure to
    // create it fails the load.
    std::fill_n(image.maskPixels, picture.pixels.size(), 0u);
  } else if (!image.CreateMaskPlane()) {
    return false;
  }
  const classSurface* capture = theCaptureSurface.get();
  if (capture != nullptr && capture->imagePixels != nullptr) {
    const int width = std::min(picture.width, capture->width);
    for (int y = 0; y < std::min(picture.height, capture->height); ++y) {
      const uint32_t* from = capture->imagePixels + capture->IndexOf(0, y);
      // The alpha byte is cleared, keeping only the capture's colours. Rows and columns beyond the
      // capture are left as Create made them.
      std::transform(from, from + width, &picture.At(0, y), [](uint32_t pixel) { return pixel & 0xFFFFFF; });
    }
  }
  std::copy(picture.pixels.begin(), picture.pixels.end(), image.imagePixels);
  image.kind = SurfaceMasked;
  image.ruleMode = 0;
  // When the existing tiles cannot be filled, the tiles are created instead.
  if (!image.FillTextureTiles()) image.EnsureTextureTiles();
  Show();
  return true;
}

bool TransitionLayer::Update(const ScreenPlane& picture, const ScreenPlane& mask,
                             std::span<const platform::Rect> rects) {
  // Returns false while no frame has been presented since the last accepted update and the frame
  // thread is cycling, so at most one update lands per presented frame. A missing layer or
  // mismatched planes still return true.
  if (framesAtUpdate_ == D3DFramesPresented() && theFrameThread.cycling) return false;
  std::lock_guard lock(ScreenLock);
  // Recorded before the early returns, so even an update that copies nothing counts as accepted
  // for this frame.
  framesAtUpdate_ = D3DFramesPresented();
  if (layer_ == nullptr) return true;
  WakeForFirstChange();
  classSurface& image = layer_->Image;
  const bool fits = image.imagePixels != nullptr && image.maskPixels != nullptr && picture.width == image.width &&
                    picture.height == image.height && mask.width == image.width && mask.height == image.height;
  if (!fits) return true;
  for (const platform::Rect& rect : rects) {
    const platform::Rect r = ClipRect(rect, image.width, image.height);
    if (IsRectEmpty(r)) continue;
    const auto count = static_cast<size_t>(r.right - r.left);
    // The planes have the layout of the layer's picture.
    for (int y = r.top; y < r.bottom; ++y) {
      // A single index is valid in all three planes because their sizes were just checked to
      // match.
      const size_t at = image.IndexOf(r.left, y);
      std::copy_n(picture.pixels.data() + at, count, image.imagePixels + at);
      std::copy_n(mask.pixels.data() + at, count, image.maskPixels + at);
    }
    // Only the tiles touching this rectangle are refreshed, and only this rectangle is marked for
    // recomposition.
    image.RefreshTextureTiles(r);
    run_.layers.AddDirtyRect(r);
  }
  return true;
}

void TransitionLayer::Show() {
  layer_->Transparency = kOpaque;
  layer_->X = 0;
  layer_->Y = 0;
  layer_->SetVisible(1);
  // Clearing transitionRunning makes software-path kernels see ShouldStop; updatesPaused is
  // cleared as well.
  run_.window.transitionRunning = 0;
  run_.window.updatesPaused = 0;
  TellLiveEffect(true);
}

void TransitionLayer::WakeForFirstChange() {
  // The frame thread is woken only on the first change made through this object.
  if (!std::exchange(changed_, true)) theFrameThread.wake.Set();
}

void TransitionLayer::SetTransparency(double t) {
  if (layer_ == nullptr) return;
  layer_->Transparency = t;
  // Transparency affects the whole screen, so the whole list is invalidated.
  run_.layers.InvalidateAll();
  WakeForFirstChange();
}

void TransitionLayer::SetPosition(double x, double y) {
  if (layer_ == nullptr) return;
  layer_->X = x;
  layer_->Y = y;
  run_.layers.InvalidateAll();
  WakeForFirstChange();
}

bool RunTransition(classWindow& window, int32_t type, int32_t duration, const platform::Rect* rect) {
  const platform::Rect area = ClampedRect(rect, window.width, window.height);
  int32_t d = RequestedDuration(type, duration);
  classGraphicLayerList* list = LayerListOf(window);
  if (list == nullptr) return false;
  // Set for the kernel's run and cleared afterwards on every path past the list check, whatever
  // the kernel returns.
  window.transitionRunning = 1;
  bool result = false;
  const TransitionKernel kernel = TransitionKernelFor(type);
  if (!TransitionsOff()) {
    // The quality scaling applies only to this entry point and only when transitions are on.
    d = ScaledByEffectQuality(d);
    ComposeNewScreen(window, *list, area);
    if (kernel != nullptr) {
      TransitionPacing pacing(PacingOf(type), d);
      TransitionRun run{window, *list, area, pacing, nullptr};
      // The result is false when no kernel exists for the type.
      result = kernel(run);
    }
  }
  window.transitionRunning = 0;
  list->InvalidateAll();
  return result;
}

bool RunUserTransition(classWindow& window, int32_t type, const classSurface* rule, int32_t duration,
                       const platform::Rect* rect) {
  const platform::Rect area = ClampedRect(rect, window.width, window.height);
  classGraphicLayerList* list = LayerListOf(window);
  if (list == nullptr) return false;
  {
    std::lock_guard lock(ScreenLock);
    window.transitionRunning = 1;
    window.updatesPaused = 1;
  }
  bool result = false;
  // Only the hard and soft rule types have kernels; any other type, or a null rule, returns false.
  const TransitionKernel kernel = type == kRuleTransitionHard   ? RuleTransitionHard
                                  : type == kRuleTransitionSoft ? RuleTransitionSoft
                                                                : nullptr;
  if (!TransitionsOff() && kernel != nullptr && rule != nullptr) {
    ComposeNewScreen(window, *list, area);
    // A negative duration becomes 0. There is no default and no quality scaling, and pacing is
    // always time based.
    const int32_t d = std::max(duration, 0);
    TransitionPacing pacing(TransitionPacingKind::TimeBased, d);
    TransitionRun run{window, *list, area, pacing, rule};
    result = kernel(run);
  }
  window.transitionRunning = 0;
  window.updatesPaused = 0;
  list->InvalidateAll();
  // The screen is updated only after both flags are cleared.
  window.UpdateScreenLocked();
  return result;
}
