/*
 * Runs the snow and cherry-blossom particles. ParticleSpawnCount turns elapsed time into a spawn
 * count through a countdown. SpawnParticles makes cell sprites from ParticleImage on layers listed
 * in EffectLayerTable, using the entry's index as the depth. MoveParticle advances each sprite by
 * its velocity, and the wind drifts while cherry blossoms fall. Every random value goes through
 * Draw, so a test generator steers spawning positions, speeds and wind alike. The state can be
 * taken for a save and put back on load.
 */
#include "graphics/particles.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/saturating_math.h"
#include "platform/core/crt.h"
#include "shell/shared_helpers.h"

int32_t ParticleMode = kParticlesOff;
platform::Rect ParticleArea = {0, 0, 0, 0};
int32_t ParticleInterval = 1;
int32_t ParticleCountdown = 0;
int32_t ParticleWind = 0;

namespace {

// Atomic, so a test can swap the generator while another thread draws; only the pointer itself is
// shared.
std::atomic<ParticleDraw> testDraw{nullptr};

int Draw() {
  const ParticleDraw draw = testDraw.load(std::memory_order_relaxed);
  return draw != nullptr ? draw() : platform::rand();
}

int32_t Between(int32_t low, int32_t high) { return RandomRangeFrom(Draw, low, high); }

// The depth of the first entry in use that names the layer; -1 for none.
int32_t DepthOf(int32_t number) {
  if (number == -1) return -1;
  // The depth is the index of the first matching entry, so a layer listed twice gets the lower
  // depth.
  const auto* found = std::ranges::find(EffectLayerTable, number);
  return found != std::end(EffectLayerTable) ? static_cast<int32_t>(found - std::begin(EffectLayerTable)) : -1;
}

// Above the area, somewhere between its left and right edges; drifting aside unless
// the draw gives none (which would divide by 0).
void PlaceSnowflake(classSprite& flake, int32_t depth) {
  const int64_t span = int64_t{ParticleArea.right} - ParticleArea.left;
  flake.X = span > 0 ? static_cast<int32_t>(Draw() % span + ParticleArea.left) : ParticleArea.left;
  // Starts its full height above the top, just out of sight.
  flake.Y = SaturateToInt(-int64_t{flake.Height});
  // Deeper layers fall slower: depth 0 gives 0.05 px/ms, depth 1 gives 0.025.
  flake.VelocityY = 0.05 / (depth + 1);
  const int drift = Draw() % 10 - 5;
  // A smaller drift gives a faster sideways speed: depth 0 with drift 2 gives 0.0125 px/ms, with
  // drift -1 gives -0.025.
  flake.VelocityX = drift != 0 ? flake.VelocityY * 0.5 / drift : 0.0;
}

// Anywhere from a window's width to the left to two to the right, up to a window's
// height above it.
void PlaceBlossom(classSprite& blossom, int32_t depth) {
  const int32_t width = ParticleArea.right;
  const int32_t height = ParticleArea.bottom;
  blossom.X = Between(SaturateToInt(-int64_t{width}), SaturateToInt(2 * int64_t{width}));
  blossom.Y = SaturateToInt(-(int64_t{Between(0, height)} + blossom.Height));
  blossom.VelocityX = Between(-50, 100) / 1000.0;
  // Depth 0 falls at about 0.267 px/ms, depth 1 at 0.2.
  blossom.VelocityY = 800.0 / (depth + 3) / 1000.0;
}

// A sprite only when the picture has that cell group: one without would never show,
// move or go.
bool SpawnOne(classGraphicLayer& layer, int32_t depth) {
  // Without a picture nothing spawns, and the false ends the spawn loop for this tick.
  if (ParticleImage.imagePixels == nullptr) return false;
  auto particle = std::make_unique<classSprite>();
  if (!particle->SetCell(&ParticleImage, depth, 0, 0, 0, 0)) return false;
  if (ParticleMode == kParticlesSnow) {
    PlaceSnowflake(*particle, depth);
  } else {
    PlaceBlossom(*particle, depth);
  }
  // PosX/PosY hold the fractional position that MoveParticle accumulates; X/Y hold its truncation.
  particle->PosX = particle->X;
  particle->PosY = particle->Y;
  classSprite* added = layer.AddSprite(std::move(particle));
  if (added == nullptr) return false;
  added->Visible = 1;
  added->Invalidate();
  return true;
}

void ReleaseParticleImage() {
  std::lock_guard lock(ScreenLock);
  ParticleImage.Release();
  ParticleImage.FreeCellTable();
}

void WalkWind() {
  // The wind occasionally takes a small random step. When it leaves -5..5, or on a rare draw, it
  // is reset to 1 or -1.
  if (Between(0, 1000) < 50) ParticleWind += Between(-1, 2);
  if (ParticleWind < -5 || ParticleWind > 5 || Between(0, 500) == 0) ParticleWind = Between(0, 1) != 0 ? 1 : -1;
}

}  // namespace

int32_t ParticleStep(int32_t quality) {
  if (quality == -1 || quality == 0) return 2;
  return quality == 1 ? 1 : 0;
}

void SetParticleDrawForTest(ParticleDraw draw) { testDraw.store(draw, std::memory_order_relaxed); }

int32_t ParticleSpawnCount(uint32_t elapsedMs) {
  if (ParticleMode == kParticlesOff || elapsedMs == 0) return 0;
  const int64_t interval = std::max(ParticleInterval, 1);
  // Computed in 64 bits, so the countdown minus a large elapsed time cannot overflow.
  const int64_t left = int64_t{ParticleCountdown} - elapsedMs;
  if (left > 0) {
    ParticleCountdown = static_cast<int32_t>(left);
    return 0;
  }
  // As many intervals as it takes to bring the countdown above 0, in one step.
  const int64_t due = -left / interval + 1;
  ParticleCountdown = static_cast<int32_t>(left + due * interval);
  // The countdown has already consumed every due interval, so spawns beyond the cap are dropped,
  // not carried over.
  return static_cast<int32_t>(std::min<int64_t>(due, kMaxSpawnsPerTick));
}

void SpawnParticles(classGraphicLayer& layer, int32_t count) {
  const int32_t depth = DepthOf(layer.Number);
  // Only a layer named in the table, and a positive count, get particles.
  if (depth < 0 || count <= 0) return;
  if (ParticleMode != kParticlesSnow && ParticleMode != kParticlesCherry) return;
  // Shown once; a layer already shown is not redrawn for it.
  if (layer.Visible != 1) layer.SetVisible(1);
  for (int32_t n = 0; n < count && !layer.IsSpriteListFull(); ++n) {
    if (!SpawnOne(layer, depth)) break;
  }
  if (ParticleMode == kParticlesCherry) WalkWind();
}

bool MoveParticle(classSprite& sprite, int32_t ms) {
  // A sprite with no velocity never moves.
  if (sprite.VelocityX == 0 && sprite.VelocityY == 0) return false;
  sprite.PosX += ms * sprite.VelocityX;
  sprite.PosY += ms * sprite.VelocityY;
  // The wind acts as an acceleration: a wind of 5 adds 0.001 px/ms to the sideways speed on each
  // move.
  if (ParticleMode == kParticlesCherry) sprite.VelocityX += ParticleWind / 5000.0;
  const int32_t x = TruncToInt(sprite.PosX);
  const int32_t y = TruncToInt(sprite.PosY);
  // Sub-pixel progress accumulates in PosX/PosY without a redraw.
  if (x == sprite.X && y == sprite.Y) return false;
  // Both the old rectangle and the new one are marked, so the vacated area is repainted too.
  sprite.Invalidate();
  sprite.X = x;
  sprite.Y = y;
  sprite.Invalidate();
  return true;
}

bool PastParticleArea(const classSprite& sprite, const classGraphicLayer& layer) {
  // Compared in screen terms, sprite y plus layer y, against the area's bottom.
  return ParticleArea.bottom < sprite.Y + layer.Y;
}

void ReplaceParticleImage(const char* name) {
  classSurface loaded;
  loaded.LoadFile(name);
  std::lock_guard lock(ScreenLock);
  ParticleImage.SwapContents(loaded);
}

void ResetParticleState() {
  std::lock_guard lock(ScreenLock);
  ParticleMode = kParticlesOff;
  ReleaseParticleImage();
}

ParticleSaveRecord ParticleStateForSave() {
  std::lock_guard lock(ScreenLock);
  ParticleSaveRecord record;
  record.imageName = ParticleImage.imageFileName;
  record.area = ParticleArea;
  record.mode = ParticleMode;
  record.interval = ParticleInterval;
  record.countdown = ParticleCountdown;
  // The table is copied whole, including its unused -1 entries.
  std::ranges::copy(EffectLayerTable, record.layers);
  return record;
}

void RestoreParticleState(const ParticleSaveRecord& record) {
  // Both branches take ScreenLock themselves, so they run before this function takes it.
  if (record.imageName.empty()) {
    ReleaseParticleImage();
  } else {
    ReplaceParticleImage(record.imageName.c_str());
  }
  std::lock_guard lock(ScreenLock);
  ParticleArea = record.area;
  const bool known = record.mode >= kParticlesOff && record.mode <= kParticlesCherry;
  ParticleMode = known ? record.mode : kParticlesOff;
  ParticleInterval = std::max(record.interval, 1);
  // The countdown comes back as saved, so the next spawn keeps its place in the interval.
  ParticleCountdown = record.countdown;
  std::ranges::copy(record.layers, EffectLayerTable);
}
