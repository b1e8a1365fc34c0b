#pragma once

// The layers of a window's scene in ascending number, the dirty rectangle the software
// screen update redraws, the camera offset of screen shakes, the animation time scale
// and the layer cache. Structural changes run under ScreenLock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/window.h"

// Layer numbers with a fixed role.
constexpr int32_t kTextWindowLayerNumber = 10;
constexpr int32_t kSecondStartLayerNumber = 11;
constexpr int32_t TransitionLayerNumber = 0x7FFFFFFF;

// Entry i holds the number of the particle layer of depth i, -1 when unused.
constexpr int kEffectLayerTableSize = 10;
extern int32_t EffectLayerTable[kEffectLayerTableSize];
// Whether the number equals any entry, an unused one (-1) included.
bool EffectLayerTableHolds(int32_t number);
// Whether the number stands in an entry in use.
bool IsEffectLayerNumber(int32_t number);

// Compose flags.
constexpr uint32_t kComposeOcclusionMask = 1;
constexpr uint32_t kComposeDirect3D = 4;
constexpr uint32_t kComposeSoftware = 8;

// The rectangle that means the whole screen.
constexpr platform::Rect kWholeScreen = {0, 0, 9999, 9999};
// Composes everything wherever it lies.
constexpr platform::Rect kUnboundedClip = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

// Told, under ScreenLock on the deleting thread, before a layer or sprite of the list
// it watches is freed and when the list itself goes; it must not hold on to them.
// Whoever keeps a pointer into a scene (text window, mode icons, input areas, the
// backlog) watches the list.
class SceneWatcher {
 public:
  virtual ~SceneWatcher() = default;
  virtual void LayerDeleted(classGraphicLayer& layer) = 0;
  virtual void SpriteDeleted(classSprite& sprite) = 0;
  // The list forgets the watcher afterwards.
  virtual void ListDeleted(classGraphicLayerList& list) = 0;
};

class classGraphicLayerList final : public WindowLayers {
 public:
  classGraphicLayerList() = default;
  // Deletes every layer, telling the watchers.
  ~classGraphicLayerList() override;
  classGraphicLayerList(const classGraphicLayerList&) = delete;
  classGraphicLayerList& operator=(const classGraphicLayerList&) = delete;

  // Linked after the last layer of a lower or equal number; no check for an existing
  // one.
  classGraphicLayer* CreateLayer(int32_t number);
  // The first layer with that number.
  classGraphicLayer* FindLayer(int32_t number) const;
  // Every sprite that draws from one of the layer's pictures loses its source.
  bool DeleteLayer(int32_t number);
  void DeleteAllLayers();
  bool RefreshTextSprites();
  // Whether some layer holds a back buffer.
  bool AnyBackBuffer();
  // Frees every sprite whose ChoiceLevel is at least bound, leaving holes.
  bool DeleteSpritesFrom(int32_t bound);
  bool DeleteCache();

  // Game thread. Before the factor changes the layers are ticked up to now at the old
  // one, so that each stretch of time runs at its own.
  void SetTimeScale(double scale);

  void AddWatcher(SceneWatcher* watcher);
  void RemoveWatcher(SceneWatcher* watcher);
  // Before the sprite is freed; the layer's operations call it.
  void NotifySpriteDeleted(classSprite& sprite);

  // Any thread; guarded by a lock of their own.
  void AddDirtyRect(const platform::Rect& rect);
  void AddDirtyArea(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Draws every layer numbered first..last into target in software, clipped. With
  // kComposeDirect3D they are drawn through the device instead (ComposeD3D: target and
  // clip go unused; false without a device). False in Direct3DMode without
  // kComposeSoftware, and for an empty clip.
  bool Compose(classSurface& target, const platform::Rect& clip, int32_t last, int32_t first, uint32_t flags);
  bool ComposeAll(classSurface& target, const platform::Rect& clip);
  bool ComposeAllLocked(classSurface& target, const platform::Rect& clip);
  // Each visible particle layer, highest first, alone and through its back buffer.
  void RenderEffectLayers(classSurface& target, const platform::Rect& clip);
  bool FreeBackBuffers();
  // Hides and deletes the layer of each EffectLayerTable entry in use, which becomes -1.
  void DeleteParticleLayers();
  bool BuildCache(int32_t upTo, int32_t width, int32_t height);

  // One frame of every layer's scroll, fade, scale, rotation and raster wave, of the
  // particles' spawns and motion and of the cell animation of the sprites on shown
  // layers. True when a scroll moved a layer by a whole pixel or a sprite moved or
  // changed its frame; the other steps only mark the screen dirty. Particles move only
  // every (ParticleStep + 1)-th tick, counted by TickSkip, by the time TickCarry saved.
  bool TickLayers(uint32_t elapsedMs);

  // WindowLayers.
  platform::Rect Dirty() override;
  void ClearDirty() override;
  void InvalidateAll() override;
  bool Tick(uint32_t elapsedMs) override { return TickLayers(elapsedMs); }
  bool Compose(ScreenPlane& target, const platform::Rect& clip, uint32_t flags) override;
  bool ParticleEffectOn() override;

  classGraphicLayer* First = nullptr;
  classGraphicLayer* Last = nullptr;
  float CameraX = 0;
  float CameraY = 0;
  float CameraZ = 0;
  // Set by the game thread, which waits until the frame thread has captured and cleared it.
  std::atomic<uint8_t> CaptureRequest{0};
  // Read by the ticks; SetTimeScale writes it under ScreenLock.
  double TimeScale = 1.0;
  int32_t TickCarry = 0;
  int32_t TickSkip = 0;
  std::unique_ptr<classSurface> Cache;
  int32_t CachedUpTo = 0;

 private:
  void Unlink(classGraphicLayer& layer);
  void DestroyLayer(classGraphicLayer* layer);
  void ForgetSourcesIn(const classGraphicLayer& deleted);

  std::mutex dirtyMutex_;
  platform::Rect dirty_{0, 0, 0, 0};
  std::vector<SceneWatcher*> watchers_;
  // The window's screen as a surface while it is composed.
  classSurface screenSurface_;
};

// Game thread, each run of the scenario: the window gets a new list with layers 10 and
// 11, the old one goes under ScreenLock; back buffers are freed and the particle layers
// deleted.
classGraphicLayerList* StartSceneOn(classWindow& window);
