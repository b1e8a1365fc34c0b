#pragma once

// The per-layer animations of the frame tick (scroll, fade, scale, rotation, raster
// wave) and the locked setters through which the game thread starts and stops them.
// The steps run on the frame thread under ScreenLock.

#include <cstdint>

#include "graphics/graphic_layer.h"

// ScrollMode values.
constexpr int32_t kScrollNone = 0;
constexpr int32_t kScrollOnce = 1;
constexpr int32_t kScrollWrap = 2;

// RotateMode values.
constexpr int32_t kRotateNone = 0;
constexpr int32_t kRotateToTarget = 1;
constexpr int32_t kRotateEndless = 2;

struct ScrollMotion {
  int32_t mode = kScrollNone;
  double stepX = 0;  // pixels per millisecond
  double stepY = 0;
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;
  bool operator==(const ScrollMotion&) const = default;
};

// Setters, under ScreenLock. Those that start a motion first tick the scene of the
// frame thread's window up to now, so that the motion runs from the moment it is set.
void SetScrollMotion(classGraphicLayer& layer, const ScrollMotion& motion);
// Ends a one-shot motion at once: an axis heading up (direction above 0) stops at its
// maximum, one heading down at its minimum, a still axis is clamped into its bounds.
void FinishScrollMotion(classGraphicLayer& layer, double directionX, double directionY);
void SetFade(classGraphicLayer& layer, double target, double speed);
void SetTransparency(classGraphicLayer& layer, double transparency);
void SetScaleFactors(classGraphicLayer& layer, double scaleX, double scaleY);
void SetScaleAnimation(classGraphicLayer& layer, double targetX, double targetY, double speedX, double speedY);
void SetRotation(classGraphicLayer& layer, double angle, int32_t mode, double speed, int32_t target);
// A wave that is off starts with these values and grows from 0 to amplitude over
// rampMs; a running one keeps its wavelength and period and moves from its amplitude to
// the new one. A ramp of 0 or less gives the amplitude at once.
void StartRasterWave(classGraphicLayer& layer, int32_t amplitude, int32_t waves, int32_t period, int32_t rampMs);
void StopRasterWave(classGraphicLayer& layer);

// Scroll, fade, scale, rotation and raster wave of one tick, in that order: the first
// four by elapsedMs times timeScale, the raster wave by elapsedMs and only at effect
// quality 1 or more. True when the scroll moved the layer by a whole pixel; the others
// only mark the screen dirty.
bool AnimateLayer(classGraphicLayer& layer, uint32_t elapsedMs, double timeScale, int32_t quality);
