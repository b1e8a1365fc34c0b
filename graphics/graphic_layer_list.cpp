/*
 * Keeps a scene's layers in a doubly linked list sorted by number, owns them, and advances their
 * animations, sprite cells and particles on each tick. Structural changes take ScreenLock, while
 * the dirty rectangle has its own mutex so it can be grown and read without that lock. Watchers
 * are told of each sprite, layer and list deletion before the memory goes, and sprites that borrow
 * a surface of a deleted layer lose their source. A global table of ten layer numbers marks the
 * particle effect layers, with -1 for a free slot.
 */
#include "graphics/graphic_layer_list.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/layer_animation.h"
#include "graphics/particles.h"
#include "graphics/saturating_math.h"
#include "shell/system_data.h"

// Holds the numbers of the particle effect layers, with -1 for a free slot. Being global, it
// outlives any one list.
int32_t EffectLayerTable[kEffectLayerTableSize] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

bool EffectLayerTableHolds(int32_t number) {
  return std::ranges::find(EffectLayerTable, number) != std::end(EffectLayerTable);
}

// Excludes -1, since every free slot holds it.
bool IsEffectLayerNumber(int32_t number) { return number != -1 && EffectLayerTableHolds(number); }

namespace {

bool IsEmpty(const platform::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// True when the sprite borrows one of the layer's four surfaces.
bool SourceIsOneOf(const classSprite& sprite, const classGraphicLayer& layer) {
  const classSurface* source = sprite.Source;
  return source == &layer.Image || source == &layer.BackBuffer || source == &layer.ScaledImage ||
         source == &layer.RotatedImage;
}

template <typename Visit>
void ForEachSprite(const classGraphicLayer& layer, Visit visit) {
  // Holes are skipped, and the count is clamped to the array.
  const int32_t used = std::clamp(layer.SpriteCount, 0, kMaxSpritesPerLayer);
  for (int32_t i = 0; i < used; ++i) {
    if (layer.Sprites[i] != nullptr) visit(*layer.Sprites[i]);
  }
}

}  // namespace

classGraphicLayerList::~classGraphicLayerList() {
  std::lock_guard lock(ScreenLock);
  DeleteAllLayers();
  // Layers go first, each with its own notices. The watcher list is then swapped out empty before
  // the calls, so a watcher that removes itself does not change the vector being walked.
  for (SceneWatcher* watcher : std::exchange(watchers_, {})) watcher->ListDeleted(*this);
}

classGraphicLayer* classGraphicLayerList::CreateLayer(int32_t number) {
  std::lock_guard lock(ScreenLock);
  auto* layer = new classGraphicLayer;
  layer->Number = number;
  layer->Owner = this;
  classGraphicLayer* above = First;
  while (above != nullptr && above->Number <= number) above = above->Next;
  layer->Next = above;
  layer->Prev = above != nullptr ? above->Prev : Last;
  (layer->Prev != nullptr ? layer->Prev->Next : First) = layer;
  (above != nullptr ? above->Prev : Last) = layer;
  return layer;
}

classGraphicLayer* classGraphicLayerList::FindLayer(int32_t number) const {
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    // With duplicate numbers, the one nearest First is found.
    if (layer->Number == number) return layer;
  }
  return nullptr;
}

void classGraphicLayerList::Unlink(classGraphicLayer& layer) {
  (layer.Prev != nullptr ? layer.Prev->Next : First) = layer.Next;
  (layer.Next != nullptr ? layer.Next->Prev : Last) = layer.Prev;
  layer.Prev = nullptr;
  layer.Next = nullptr;
}

void classGraphicLayerList::DestroyLayer(classGraphicLayer* layer) {
  // Watchers are told while the layer is still whole. The delete then runs its destructor, which
  // frees its sprites and reports each one through Owner.
  for (SceneWatcher* watcher : watchers_) watcher->LayerDeleted(*layer);
  delete layer;
}

void classGraphicLayerList::ForgetSourcesIn(const classGraphicLayer& deleted) {
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    ForEachSprite(*layer, [&](classSprite& sprite) {
      // Only borrowed sources are cleared, and a null Source makes the tick skip the sprite. The
      // deleted layer is already unlinked, so its own sprites are not walked.
      if (!sprite.OwnsSource() && SourceIsOneOf(sprite, deleted)) sprite.Source = nullptr;
    });
  }
}

bool classGraphicLayerList::DeleteLayer(int32_t number) {
  std::lock_guard lock(ScreenLock);
  classGraphicLayer* layer = FindLayer(number);
  // A missing number counts as done.
  if (layer == nullptr) return true;
  // Unlinked before its sources are forgotten and before it is destroyed, so no walk meets a
  // half-deleted layer.
  Unlink(*layer);
  ForgetSourcesIn(*layer);
  DestroyLayer(layer);
  return true;
}

void classGraphicLayerList::DeleteAllLayers() {
  std::lock_guard lock(ScreenLock);
  while (classGraphicLayer* layer = First) {
    Unlink(*layer);
    ForgetSourcesIn(*layer);
    DestroyLayer(layer);
  }
}

bool classGraphicLayerList::RefreshTextSprites() {
  std::lock_guard lock(ScreenLock);
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    ForEachSprite(*layer, [](classSprite& sprite) { sprite.RenderText(); });
  }
  return true;
}

bool classGraphicLayerList::AnyBackBuffer() {
  std::lock_guard lock(ScreenLock);
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    if (layer->BackBuffer.imagePixels != nullptr) return true;
  }
  return false;
}

bool classGraphicLayerList::DeleteSpritesFrom(int32_t bound) {
  std::lock_guard lock(ScreenLock);
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    const int32_t used = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    for (int32_t i = 0; i < used; ++i) {
      classSprite* sprite = layer->Sprites[i];
      // Sprites whose ChoiceLevel is at or above bound are freed. Their slots become holes and
      // SpriteCount stays as it is, to be compacted on the layer's next AddSprite.
      if (sprite == nullptr || sprite->ChoiceLevel < bound) continue;
      // The sprite marks its area dirty before the watchers are told and the memory goes.
      sprite->Invalidate();
      NotifySpriteDeleted(*sprite);
      layer->Sprites[i] = nullptr;
      delete sprite;
    }
  }
  return true;
}

bool classGraphicLayerList::DeleteCache() {
  std::lock_guard lock(ScreenLock);
  Cache.reset();
  CachedUpTo = 0;
  return true;
}

void classGraphicLayerList::SetTimeScale(double scale) {
  // Checked before taking the lock, so an unchanged scale costs nothing.
  if (scale == TimeScale) return;
  std::lock_guard lock(ScreenLock);
  // The time up to now is ticked at the old scale, so the new scale counts only from here.
  theFrameThread.TickUpToNow(*this);
  TimeScale = scale;
}

void classGraphicLayerList::AddWatcher(SceneWatcher* watcher) {
  std::lock_guard lock(ScreenLock);
  // Null watchers and watchers already listed are ignored.
  if (watcher != nullptr && std::ranges::find(watchers_, watcher) == watchers_.end()) watchers_.push_back(watcher);
}

void classGraphicLayerList::RemoveWatcher(SceneWatcher* watcher) {
  std::lock_guard lock(ScreenLock);
  std::erase(watchers_, watcher);
}

void classGraphicLayerList::NotifySpriteDeleted(classSprite& sprite) {
  for (SceneWatcher* watcher : watchers_) watcher->SpriteDeleted(sprite);
}

void classGraphicLayerList::AddDirtyRect(const platform::Rect& rect) {
  // An empty rectangle never grows the area.
  if (IsEmpty(rect)) return;
  std::lock_guard lock(dirtyMutex_);
  if (IsEmpty(dirty_)) {
    dirty_ = rect;
    return;
  }
  // Grows to the bounding box of both; e.g. {0,0,10,10} with {20,5,30,15} gives {0,0,30,15}.
  // dirtyMutex_ guards this, not ScreenLock.
  dirty_ = {std::min(dirty_.left, rect.left), std::min(dirty_.top, rect.top), std::max(dirty_.right, rect.right),
            std::max(dirty_.bottom, rect.bottom)};
}

void classGraphicLayerList::AddDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  AddDirtyRect({left, top, right, bottom});
}

void classGraphicLayerList::InvalidateAll() { AddDirtyRect(kWholeScreen); }

platform::Rect classGraphicLayerList::Dirty() {
  std::lock_guard lock(dirtyMutex_);
  return dirty_;
}

void classGraphicLayerList::ClearDirty() {
  std::lock_guard lock(dirtyMutex_);
  // All zero reads as empty.
  dirty_ = {0, 0, 0, 0};
}

void classGraphicLayerList::DeleteParticleLayers() {
  std::lock_guard lock(ScreenLock);
  for (int32_t& number : EffectLayerTable) {
    if (number == -1) continue;
    // The layer is hidden first, which marks the whole screen dirty, and then deleted. Only the
    // first layer with that number goes, and the slot is freed either way.
    if (classGraphicLayer* layer = FindLayer(number)) layer->SetVisible(0);
    DeleteLayer(number);
    number = -1;
  }
}

bool classGraphicLayerList::ParticleEffectOn() {
  return std::ranges::any_of(EffectLayerTable, [](int32_t number) { return number != -1; });
}

namespace {

// The motion (when moveMs is 0 or more) and cell frames of the layer's sprites;
// particles past the area's bottom go.
bool TickSprites(classGraphicLayer& layer, uint32_t elapsedMs, int32_t moveMs) {
  bool changed = false;
  // Taken off only after the walk: a deletion closes the gap, which would skip the
  // next sprite this tick.
  std::vector<classSprite*> leaving;
  ForEachSprite(layer, [&](classSprite& sprite) {
    // Sprites without a source, including those whose source layer was deleted, neither move nor
    // animate, and neither do hidden ones.
    if (sprite.Source == nullptr || !sprite.Visible) return;
    // A negative moveMs means particles sit out this tick.
    if (moveMs >= 0 && MoveParticle(sprite, moveMs)) {
      changed = true;
      if (PastParticleArea(sprite, layer)) {
        leaving.push_back(&sprite);
        return;
      }
    }
    // AnimMode 0 or 1, or a held animation, has no cell frames to advance.
    if (sprite.AnimMode == 0 || sprite.AnimMode == 1 || sprite.AnimationHold) return;
    // Only a frame change marks the sprite dirty and counts as a change.
    if (sprite.Elapse(elapsedMs) && sprite.Tick()) {
      sprite.Invalidate();
      changed = true;
    }
  });
  // DeleteSprite marks each area dirty and tells the watchers.
  for (classSprite* sprite : leaving) layer.DeleteSprite(sprite);
  return changed;
}

}  // namespace

bool classGraphicLayerList::TickLayers(uint32_t elapsedMs) {
  bool changed = false;
  // TransitionMode serves as the quality for both layer animation and the particle step.
  const int32_t quality = theSystemData.TransitionMode;
  // Reckoned once, so every layer gets the same spawn count this tick.
  const int32_t spawns = ParticleSpawnCount(elapsedMs);
  // Particles move on the raw time, with that of the ticks they sat out.
  const int32_t moveMs = TickSkip <= 0 ? SaturateToInt(int64_t{TickCarry} + elapsedMs) : -1;
  for (classGraphicLayer* layer = First; layer != nullptr; layer = layer->Next) {
    if (AnimateLayer(*layer, elapsedMs, TimeScale, quality)) changed = true;
    if (spawns > 0) SpawnParticles(*layer, spawns);
    // Only layers whose Visible is exactly 1 tick their sprites, while animation and spawning run
    // for every layer.
    if (layer->Visible == 1 && TickSprites(*layer, elapsedMs, moveMs)) changed = true;
  }
  // After a tick that moved particles, the carry restarts and ParticleStep sets how many ticks to
  // sit out. Otherwise the time is carried; e.g. if it gave 2, ticks of 16 ms carry 16 and then
  // 32, and the third tick moves by 48.
  if (TickSkip <= 0) {
    TickCarry = 0;
    TickSkip = ParticleStep(quality);
  } else {
    TickCarry = SaturateToInt(int64_t{TickCarry} + elapsedMs);
    --TickSkip;
  }
  return changed;
}

classGraphicLayerList* StartSceneOn(classWindow& window) {
  // Built outside ScreenLock, since the window cannot reach it until the swap; CreateLayer and
  // SetVisible take the lock themselves.
  auto fresh = std::make_unique<classGraphicLayerList>();
  classGraphicLayerList* list = fresh.get();
  classGraphicLayer* text = list->CreateLayer(kTextWindowLayerNumber);
  text->X = 24.0;
  text->Y = 382.0;
  text->TextRect = {10, 5, 586, 78};
  text->ResetTextCursor();
  text->SetVisible(1);
  list->CreateLayer(kSecondStartLayerNumber)->SetVisible(1);
  {
    std::lock_guard lock(ScreenLock);
    // Swapped in, and the old scene freed, under ScreenLock, so a tick or draw never sees either
    // step half done. The old list's destructor deletes its layers and tells its watchers.
    std::unique_ptr<WindowLayers> old = std::exchange(window.layers, std::move(fresh));
    old.reset();
    ResetParticleState();
    list->FreeBackBuffers();
    // EffectLayerTable is global, so its numbers still name the old scene's particle layers.
    // Clearing it here frees every slot and deletes any layer of the new list that such a number
    // matches.
    list->DeleteParticleLayers();
  }
  // window.layers owns the list, so the pointer lasts only while the window keeps this scene.
  return list;
}
