/*
 * Shared rules for the layer and sprite commands. They cover finding the scene's layer list,
 * choosing between an immediate redraw and a frame wait, flagging listed sprite layers, and
 * mapping a load's form and argument count to a surface kind and visibility. They also build
 * scroll motions and poll until the listed layers settle. SetUpMotion dispatches on the argument
 * count. It goes either to TowardsTarget, which derives per-millisecond steps and bounds between
 * the position and the target, or to InBounds, which copies an explicit rectangle. The wait and
 * the sprite flag both use ScreenLock around their layer access.
 */
#include "script/commands/layer_command_rules.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/saturating_math.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "script/skipping.h"
#include "shell/system_data.h"

namespace {

// A layer that settles is noticed within one sleep of this length.
constexpr uint32_t kLayerWaitPollMs = 100;

double Sign(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// From the current coordinate to the target, the current one counted by its whole pixels.
void BoundsTowards(double current, int32_t target, int32_t& low, int32_t& high) {
  // The +1 when moving down keeps the starting pixel inside the range: current 10 and target 4
  // give 4..11, while current 3 and target 8 give 3..8.
  const int32_t whole = TruncToInt(current);
  if (whole >= target) {
    low = target;
    high = SaturatingAdd(whole, 1);
  } else {
    low = whole;
    high = target;
  }
}

MotionSetup Finish(const ScrollMotion& motion, double directionX, double directionY) {
  return {MotionSetup::Action::Finish, motion, directionX, directionY};
}

// A one-shot motion that does not move ends where it is.
MotionSetup Started(const ScrollMotion& motion) {
  // Wrapping motions start even when both steps are zero.
  if (motion.mode == kScrollOnce && motion.stepX == 0 && motion.stepY == 0) return Finish(motion, 0, 0);
  return {MotionSetup::Action::Start, motion, 0, 0};
}

MotionSetup TowardsTarget(double x, double y, int32_t ms, double speed, bool bySpeed, int32_t tx, int32_t ty) {
  const double dx = tx - x;
  const double dy = ty - y;
  // Already at the target: an empty setup, so the command changes nothing.
  if (dx == 0 && dy == 0) return {};
  ScrollMotion motion;
  motion.mode = kScrollOnce;
  BoundsTowards(x, tx, motion.minX, motion.maxX);
  BoundsTowards(y, ty, motion.minY, motion.maxY);
  // A duration of 0 or less finishes at once, facing the sign of each delta: dx -5 and dy 3 give
  // direction (-1, 1).
  if (ms <= 0) return Finish(motion, Sign(dx), Sign(dy));
  if (bySpeed) {
    // The step keeps the delta's direction and has length |speed|/ms. For example, dx 30, dy 40,
    // speed 100 and ms 50 give distance 50 and steps 1.2 and 1.6. The distance cannot be zero,
    // because of the earlier return.
    const double distance = std::sqrt(dx * dx + dy * dy);
    motion.stepX = dx * std::fabs(speed) / distance / ms;
    motion.stepY = dy * std::fabs(speed) / distance / ms;
  } else {
    // The whole delta is covered in ms milliseconds: dx 100 over 200 ms gives a step of 0.5.
    motion.stepX = dx / ms;
    motion.stepY = dy / ms;
  }
  return Started(motion);
}

ScrollMotion InBounds(std::span<const int32_t> bounds, bool wrap) {
  ScrollMotion motion;
  motion.mode = wrap ? kScrollWrap : kScrollOnce;
  // The values are read as left, top, right and bottom; both callers here pass exactly four.
  motion.minX = bounds[0];
  motion.minY = bounds[1];
  motion.maxX = bounds[2];
  motion.maxY = bounds[3];
  return motion;
}

bool InSkipModeTwo(const ScriptEngine& engine) { return engine.frameTop != nullptr && engine.frameTop->skipMode == 2; }

}  // namespace

classGraphicLayerList* SceneLayers(const ScriptEngine& engine) {
  // The engine's own list wins. The window's layers are used only when they are a
  // classGraphicLayerList; otherwise the result is null.
  if (engine.layerList != nullptr) return engine.layerList;
  return dynamic_cast<classGraphicLayerList*>(theGameWindow.layers.get());
}

classGraphicLayer* FindSceneLayer(const ScriptEngine& engine, int32_t number) {
  classGraphicLayerList* list = SceneLayers(engine);
  return list != nullptr ? list->FindLayer(number) : nullptr;
}

bool RedrawsAtOnce(const ScriptEngine& engine) { return !(theSystemData.SkipDrawSmooth == 1 && IsSkipping(engine)); }

void RedrawAfterChange(const ScriptEngine& engine) {
  if (RedrawsAtOnce(engine)) theGameWindow.UpdateScreenLocked();
}

bool WaitsForFrame(int32_t storedQuality) { return storedQuality != 0; }

void WaitFrameUnlessQualityZero() {
  if (WaitsForFrame(theSystemData.TransitionMode)) WaitNextFrame();
}

void WaitNextFrame() { theFrameThread.WaitFrame(); }

void ApplySpriteAttribute(classGraphicLayer& layer) {
  // The lock is taken only for a listed layer number, and only around the write.
  if (std::ranges::find(theSystemData.SpriteWithoutGraphicAttributeList, layer.Number) !=
      theSystemData.SpriteWithoutGraphicAttributeList.end()) {
    std::lock_guard lock(ScreenLock);
    layer.SpritesIgnoreTransparency = 1;
  }
}

bool LoadsPicture(uint32_t count) { return count >= 2 && count <= 5; }

LoadVisibility VisibilityAfterLoad(LoadForm form, uint32_t count) {
  if (LoadsPicture(count)) return form.hide ? LoadVisibility::Hidden : LoadVisibility::Shown;
  // A form that loads no picture can only hide, and only in its plain variant; the additive and
  // subtractive forms leave visibility alone.
  return form.hide && form.variant == LoadVariant::Plain ? LoadVisibility::Hidden : LoadVisibility::Untouched;
}

LoadOutcome LoadKindRule(LoadForm form, uint32_t count, SurfaceKind loaded, bool alphaNameEmpty) {
  const LoadVisibility visibility = VisibilityAfterLoad(form, count);
  // Outside a picture load, or when nothing loaded, the loaded kind is kept.
  if (!LoadsPicture(count) || loaded == SurfaceEmpty) return {loaded, visibility};
  // With 3 or 5 arguments and an empty alpha name, the result is colour-keyed whatever the
  // variant.
  if ((count == 3 || count == 5) && alphaNameEmpty) return {SurfaceColorKey, visibility};
  switch (form.variant) {
    case LoadVariant::Additive:
      // A 2-argument additive load always becomes additive; other counts become additive only when
      // the picture loaded masked. Subtractive needs a masked load at every count.
      return {(count == 2 || loaded == SurfaceMasked) ? SurfaceAdditive : loaded, visibility};
    case LoadVariant::Subtractive:
      return {loaded == SurfaceMasked ? SurfaceSubtractive : loaded, visibility};
    case LoadVariant::Plain:
      break;
  }
  return {loaded, visibility};
}

MotionSetup SetUpMotion(double x, double y, std::span<const int32_t> a, bool wrap) {
  // The count picks the form. 3 means duration and target; 4 means duration, speed and target. 6
  // means two steps, each divided by 1000, then bounds. 7 means duration, two distances, then
  // bounds. Only forms 6 and 7 accept wrap.
  switch (a.size()) {
    case 3:
      if (wrap) return {};
      return TowardsTarget(x, y, a[0], 0, false, a[1], a[2]);
    case 4:
      if (wrap) return {};
      return TowardsTarget(x, y, a[0], a[1], true, a[2], a[3]);
    case 6: {
      ScrollMotion motion = InBounds(a.subspan(2), wrap);
      // An argument of 500 becomes a step of 0.5.
      motion.stepX = a[0] / 1000.0;
      motion.stepY = a[1] / 1000.0;
      return Started(motion);
    }
    case 7: {
      ScrollMotion motion = InBounds(a.subspan(3), wrap);
      const int32_t ms = a[0];
      // A wrapping motion with no duration changes nothing; a one-shot one finishes at once,
      // facing the signs of the two distances.
      if (ms <= 0) return wrap ? MotionSetup{} : Finish(motion, Sign(a[1]), Sign(a[2]));
      motion.stepX = static_cast<double>(a[1]) / ms;
      motion.stepY = static_cast<double>(a[2]) / ms;
      return Started(motion);
    }
    default:
      return {};
  }
}

// A hidden layer counts as settled, so the wait ends even while its one-shot mode is still set.
bool InOneShotMotion(const classGraphicLayer& layer) { return layer.ScrollMode == kScrollOnce && layer.Visible == 1; }

bool Fading(const classGraphicLayer& layer) { return layer.FadeSpeed != 0; }

void WaitWhileLayers(const ScriptEngine& engine, std::span<const int32_t> numbers,
                     const std::function<bool(const classGraphicLayer&)>& awaited) {
  // The lock is held for each check and released before sleeping, so the layers can change
  // meanwhile. A missing layer counts as not awaited.
  const auto anyAwaited = [&] {
    std::lock_guard lock(ScreenLock);
    return std::ranges::any_of(numbers, [&](int32_t number) {
      const classGraphicLayer* layer = FindSceneLayer(engine, number);
      return layer != nullptr && awaited(*layer);
    });
  };
  while (anyAwaited()) {
    if (theSystemData.RequestPending() || (InSkipModeTwo(engine) && IsSkipping(engine))) break;
    platform::Sleep(kLayerWaitPollMs);
  }
  if (InSkipModeTwo(engine)) return;
  for (PressCounter* counter : {&theGameWindow.decide, &theGameWindow.leftButton, &theGameWindow.rightButton}) {
    counter->Take();
  }
}

// The sum is taken in 64 bits, where two 32-bit values cannot overflow, before SaturateToInt
// narrows it.
int32_t SaturatingAdd(int32_t a, int32_t b) { return SaturateToInt(static_cast<int64_t>(a) + b); }
