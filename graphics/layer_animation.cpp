/*
 * Runs the per-layer animations. The game thread calls the locked setters, which write a motion's
 * parameters into the layer, and AnimateLayer advances them on each tick. Setters that start a
 * motion first bring the owner's scene up to now when the layer has an owner, so time already
 * elapsed is not charged to the new motion. Most steps add speed times dt to a value and stop it
 * at its target or bounds through ApproachTarget, ClampInto or WrapInto, invalidating the layer so
 * the screen is redrawn.
 */
#include "graphics/layer_animation.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/pixel_blend.h"

namespace {

// Also defined for bounds whose minimum lies above their maximum (the maximum wins).
double ClampInto(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Moves a coordinate that left [low, high] back by whole widths, so that a speed above
// the width per frame cannot carry it away for ever.
double WrapInto(double value, double low, double high) {
  // A width of 0, a negative width or NaN cannot be wrapped by, so the value is clamped instead.
  // Example: with low 0 and high 100, the value -30 gives 100 - 30 = 70, and 250 gives 0 +
  // fmod(150, 100) = 50.
  const double width = high - low;
  if (!(width > 0)) return ClampInto(value, low, high);
  if (value < low) return high - std::fmod(low - value, width);
  if (value > high) return low + std::fmod(value - high, width);
  return value;
}

// Clamps at target in the direction of speed; true when the value got there.
bool ApproachTarget(double& value, double speed, double target) {
  // A value at or past the target in the direction of travel snaps onto it; with speed 0, only a
  // value at or below the target snaps. Example: speed -0.5 carries 10.2 to 9.7, and with target
  // 10 this gives 10 and true.
  if ((speed <= 0 && value <= target) || (speed > 0 && value >= target)) value = target;
  return value == target;
}

bool Inside(const classGraphicLayer& layer, double x, double y) {
  return layer.ScrollMinX <= x && x <= layer.ScrollMaxX && layer.ScrollMinY <= y && y <= layer.ScrollMaxY;
}

double EndOfAxis(double value, double direction, int32_t low, int32_t high) {
  if (direction > 0) return high;
  if (direction < 0) return low;
  return ClampInto(value, low, high);
}

// The scene is brought up to now before a motion starts, so that the next tick gives
// the motion only the time since it began.
void TickSceneUpToNow(const classGraphicLayer& layer) {
  if (layer.Owner != nullptr) theFrameThread.TickUpToNow(*layer.Owner);
}

}  // namespace

void SetScrollMotion(classGraphicLayer& layer, const ScrollMotion& motion) {
  std::lock_guard lock(ScreenLock);
  TickSceneUpToNow(layer);
  layer.ScrollMode = motion.mode;
  layer.ScrollSpeedX = motion.stepX;
  layer.ScrollSpeedY = motion.stepY;
  layer.ScrollMinX = motion.minX;
  layer.ScrollMinY = motion.minY;
  layer.ScrollMaxX = motion.maxX;
  layer.ScrollMaxY = motion.maxY;
}

void FinishScrollMotion(classGraphicLayer& layer, double directionX, double directionY) {
  std::lock_guard lock(ScreenLock);
  // The layer is invalidated before and after the jump, so both the area it leaves and the area it
  // lands on are redrawn. Unlike the clamp in StepScroll, this also zeroes both speeds.
  layer.Invalidate();
  layer.X = EndOfAxis(layer.X, directionX, layer.ScrollMinX, layer.ScrollMaxX);
  layer.Y = EndOfAxis(layer.Y, directionY, layer.ScrollMinY, layer.ScrollMaxY);
  layer.ScrollMode = kScrollNone;
  layer.ScrollSpeedX = 0;
  layer.ScrollSpeedY = 0;
  layer.Invalidate();
}

void SetFade(classGraphicLayer& layer, double target, double speed) {
  std::lock_guard lock(ScreenLock);
  TickSceneUpToNow(layer);
  layer.FadeTarget = target;
  layer.FadeSpeed = speed;
}

void SetTransparency(classGraphicLayer& layer, double transparency) {
  std::lock_guard lock(ScreenLock);
  layer.Transparency = transparency;
  layer.Invalidate();
}

void SetScaleFactors(classGraphicLayer& layer, double scaleX, double scaleY) {
  std::lock_guard lock(ScreenLock);
  layer.ScaleX = scaleX;
  layer.ScaleY = scaleY;
  layer.Scaled = (scaleX == 1.0 && scaleY == 1.0) ? 0 : 1;
  layer.Invalidate();
}

void SetScaleAnimation(classGraphicLayer& layer, double targetX, double targetY, double speedX, double speedY) {
  std::lock_guard lock(ScreenLock);
  TickSceneUpToNow(layer);
  // An unscaled layer may hold stale factors, so the animation starts from 1.0 on both axes. No
  // invalidation happens here; the first step redraws.
  if (layer.Scaled == 0) {
    layer.ScaleX = 1.0;
    layer.ScaleY = 1.0;
  }
  layer.ScaleTargetX = targetX;
  layer.ScaleTargetY = targetY;
  layer.ScaleSpeedX = speedX;
  layer.ScaleSpeedY = speedY;
  layer.ScaleAnimating = 1;
}

void SetRotation(classGraphicLayer& layer, double angle, int32_t mode, double speed, int32_t target) {
  std::lock_guard lock(ScreenLock);
  TickSceneUpToNow(layer);
  layer.Angle = angle;
  layer.RotateMode = mode;
  layer.RotateSpeed = speed;
  layer.RotateTarget = target;
  layer.Invalidate();
}

void StartRasterWave(classGraphicLayer& layer, int32_t amplitude, int32_t waves, int32_t period, int32_t rampMs) {
  std::lock_guard lock(ScreenLock);
  TickSceneUpToNow(layer);
  // A running wave ramps from its present amplitude and a stopped one from 0. Example: running at
  // 10 with a new amplitude of 30 and rampMs 400 gives a rate of (30 - 10) / 400 = 0.05 per
  // millisecond.
  const double from = layer.Raster ? layer.RasterAmplitude : 0.0;
  if (!layer.Raster) {
    layer.RasterWaves = waves;
    layer.RasterPeriod = period;
    layer.RasterPhase = 0;
  }
  layer.RasterAmplitude = amplitude;
  layer.RasterRampLeft = rampMs > 0 ? rampMs : 0;
  layer.RasterRampRate = rampMs > 0 ? (amplitude - from) / rampMs : 0;
  layer.Raster = 1;
  layer.Invalidate();
}

void StopRasterWave(classGraphicLayer& layer) {
  std::lock_guard lock(ScreenLock);
  layer.Raster = 0;
  layer.Invalidate();
}

namespace {

bool StepScroll(classGraphicLayer& layer, double dt) {
  // Only a layer whose Visible is exactly 1 scrolls. A one-shot motion with both speeds 0 would
  // never reach a bound, so it is finished at once, clamped where it stands.
  if (layer.ScrollMode == kScrollNone || layer.Visible != 1) return false;
  if (layer.ScrollMode == kScrollOnce && layer.ScrollSpeedX == 0 && layer.ScrollSpeedY == 0) {
    FinishScrollMotion(layer, 0, 0);
    return true;
  }
  const double nx = layer.X + layer.ScrollSpeedX * dt;
  const double ny = layer.Y + layer.ScrollSpeedY * dt;
  if (Inside(layer, nx, ny)) {
    // Only a change in the whole-pixel part redraws. Example: X 10.4 plus 0.3 gives 10.7, which
    // stays on pixel 10 and only stores the fraction.
    const bool moved = std::trunc(nx) != std::trunc(layer.X) || std::trunc(ny) != std::trunc(layer.Y);
    if (moved) layer.Invalidate();
    layer.X = nx;
    layer.Y = ny;
    if (moved) layer.Invalidate();
    return moved;
  }
  layer.Invalidate();
  // Past a bound, a wrapping scroll re-enters from the other side. Any other mode stops at the
  // bound with ScrollMode cleared, but its speeds are left as they were.
  if (layer.ScrollMode == kScrollWrap) {
    layer.X = WrapInto(nx, layer.ScrollMinX, layer.ScrollMaxX);
    layer.Y = WrapInto(ny, layer.ScrollMinY, layer.ScrollMaxY);
  } else {
    layer.ScrollMode = kScrollNone;
    layer.X = ClampInto(nx, layer.ScrollMinX, layer.ScrollMaxX);
    layer.Y = ClampInto(ny, layer.ScrollMinY, layer.ScrollMaxY);
  }
  layer.Invalidate();
  return true;
}

void StepFade(classGraphicLayer& layer, double dt) {
  if (layer.FadeSpeed == 0) return;
  layer.Transparency += layer.FadeSpeed * dt;
  if (ApproachTarget(layer.Transparency, layer.FadeSpeed, layer.FadeTarget)) layer.FadeSpeed = 0;
  if (AlphaOf(layer.Transparency) != layer.Alpha) layer.Invalidate();
}

void StepScaleAnimation(classGraphicLayer& layer, double dt) {
  if (layer.ScaleAnimating != 1) return;
  layer.ScaleX += layer.ScaleSpeedX * dt;
  layer.ScaleY += layer.ScaleSpeedY * dt;
  // Both axes step on every tick, even after one has arrived. The animation ends only when both
  // are done, and an axis with speed 0 is done only at or below its target. While running, the
  // layer counts as scaled even if a factor passes 1.0.
  const bool xDone = ApproachTarget(layer.ScaleX, layer.ScaleSpeedX, layer.ScaleTargetX);
  const bool yDone = ApproachTarget(layer.ScaleY, layer.ScaleSpeedY, layer.ScaleTargetY);
  if (xDone && yDone) {
    layer.ScaleAnimating = 0;
    layer.Scaled = (layer.ScaleX == 1.0 && layer.ScaleY == 1.0) ? 0 : 1;
  } else {
    layer.Scaled = 1;
  }
  layer.Invalidate();
}

void StepRotation(classGraphicLayer& layer, double dt) {
  if (layer.RotateMode == kRotateNone) return;
  layer.Angle += layer.RotateSpeed * dt;
  if (layer.RotateMode == kRotateToTarget && ApproachTarget(layer.Angle, layer.RotateSpeed, layer.RotateTarget)) {
    layer.RotateMode = kRotateNone;
  }
  layer.Invalidate();
}

void StepRaster(classGraphicLayer& layer, uint32_t elapsedMs, int32_t quality) {
  // The wave ignores timeScale, and at quality 0 or below neither its phase nor its ramp advances.
  // Example: with period 500, 250 ms advance the phase by 0.5.
  if (!layer.Raster || quality <= 0) return;
  if (elapsedMs > 0) {
    if (layer.RasterPeriod > 0) layer.RasterPhase += static_cast<double>(elapsedMs) / layer.RasterPeriod;
    layer.RasterRampLeft = std::max(0.0, layer.RasterRampLeft - elapsedMs);
  }
  if (layer.RasterAmplitude == 0 && layer.RasterRampLeft == 0) layer.Raster = 0;
  layer.Invalidate();
}

}  // namespace

bool AnimateLayer(classGraphicLayer& layer, uint32_t elapsedMs, double timeScale, int32_t quality) {
  // Example: 16 ms at timeScale 0.5 gives dt 8 for the first four steps, while the raster step
  // still gets 16.
  const double dt = elapsedMs * timeScale;
  const bool moved = StepScroll(layer, dt);
  StepFade(layer, dt);
  StepScaleAnimation(layer, dt);
  StepRotation(layer, dt);
  StepRaster(layer, elapsedMs, quality);
  return moved;
}
