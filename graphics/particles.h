#pragma once

// The snow and cherry-blossom effects: falling cell sprites spawned on the particle
// layers (EffectLayerTable) from the picture ParticleImage, cell group i for
// depth i. The game thread writes the state under ScreenLock; the frame thread's layer
// tick reads it, spawns and moves the particles under the same lock.

#include <cstdint>
#include <string>

#include "graphics/graphic_layer_list.h"
#include "graphics/surface.h"
#include "platform/ui/window_messages.h"

// ParticleMode values.
constexpr int32_t kParticlesOff = 0;
constexpr int32_t kParticlesSnow = 1;
constexpr int32_t kParticlesCherry = 2;

// A tick spawns at most this many particles a layer, however long it was.
constexpr int32_t kMaxSpawnsPerTick = kMaxSpritesPerLayer;

extern int32_t ParticleMode;
// Snow: left and right bound the start x, bottom is the y limit; cherry blossoms: the
// window's rectangle.
extern platform::Rect ParticleArea;
// Milliseconds between two spawns, at least 1.
extern int32_t ParticleInterval;
// Milliseconds to the next spawn.
extern int32_t ParticleCountdown;
// The cherry-blossom wind, -5..5.
extern int32_t ParticleWind;

// Particles move every (step + 1)-th tick. The step follows the stored effect quality
// that the settings commands, the menu and System.dat set (-1 and 0 give 2, 1 gives 1,
// 2 and others 0), so it is worked out at each tick rather than kept.
int32_t ParticleStep(int32_t quality);

// What the tick draws from: by default the frame thread's own run-time generator,
// whose sequence is not the one the scripts' Random takes. Tests put in their own;
// null restores the default.
using ParticleDraw = int (*)();
void SetParticleDrawForTest(ParticleDraw draw);

// The spawns due after elapsedMs (none while the effect is off or no time passed); the
// countdown keeps the rest of the interval.
int32_t ParticleSpawnCount(uint32_t elapsedMs);
// The spawns of one tick on one layer, when its number is an entry in use: the layer is
// shown and gets count particles of that entry's depth, as far as it has room; with
// cherry blossoms the wind then changes.
void SpawnParticles(classGraphicLayer& layer, int32_t count);
// One sprite's move by ms milliseconds; true when its whole-pixel position changed (its
// old and new rectangles then are dirty). Past the area's bottom is told by
// PastParticleArea.
bool MoveParticle(classSprite& sprite, int32_t ms);
bool PastParticleArea(const classSprite& sprite, const classGraphicLayer& layer);

// Game thread. Loads the picture outside the lock and puts it in place under
// ScreenLock; a missing or broken picture leaves none (its error.log line is written
// by the load).
void ReplaceParticleImage(const char* name);
// Game thread, under ScreenLock: the effect is off and the picture gone.
void ResetParticleState();

// The particle state a save file keeps; the particles themselves are not kept.
struct ParticleSaveRecord {
  std::string imageName;  // empty without a picture
  platform::Rect area{0, 0, 0, 0};
  int32_t mode = kParticlesOff;
  int32_t interval = 1;
  int32_t countdown = 0;
  int32_t layers[kEffectLayerTableSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

ParticleSaveRecord ParticleStateForSave();
// The picture is loaded again by its name; a mode outside 0..2 gives 0, an interval
// below 1 gives 1.
void RestoreParticleState(const ParticleSaveRecord& record);

// The picture of the particle effect.
extern classSurface ParticleImage;
