#include <algorithm>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/particles.h"
#include "graphics/window.h"
#include "script/commands/commands.h"
#include "script/commands/layer_command_rules.h"

namespace {

// Where the layer arguments begin.
constexpr uint32_t kSnowLayersFrom = 6;
constexpr uint32_t kCherryLayersFrom = 2;

void FreeBackBuffers(const ScriptEngine& engine) {
  if (classGraphicLayerList* list = SceneLayers(engine)) list->FreeBackBuffers();
}

// Under ScreenLock. Entry i names the i-th layer argument, of the first ten; each layer
// is created when missing. A -1 leaves its entry unused.
void TakeParticleLayers(classGraphicLayerList& list, const CommandArguments& arguments, uint32_t first,
                        bool withBackBuffers) {
  std::ranges::fill(EffectLayerTable, -1);
  const uint32_t given = std::min<uint32_t>(arguments.count - first, kEffectLayerTableSize);
  for (uint32_t i = 0; i < given; ++i) {
    const int32_t number = arguments.Int(first + i);
    EffectLayerTable[i] = number;
    if (number == -1) continue;
    classGraphicLayer* layer = list.FindLayer(number);
    if (layer == nullptr) layer = list.CreateLayer(number);
    if (withBackBuffers) layer->EnsureBackBuffer(theGameWindow.width, theGameWindow.height);
  }
}

// The picture is decoded before the lock is taken, so that the frame thread goes on
// drawing meanwhile; the state then changes at once for it.
void StartParticles(const ScriptEngine& engine, const CommandArguments& arguments, int32_t mode,
                    const platform::Rect& area, uint32_t layersFrom) {
  classGraphicLayerList* list = SceneLayers(engine);
  if (list == nullptr) return;
  ReplaceParticleImage(arguments.Text(0));
  std::lock_guard lock(ScreenLock);
  ParticleArea = area;
  TakeParticleLayers(*list, arguments, layersFrom, mode == kParticlesCherry);
  // An interval below 1 would make a tick spawn for ever.
  ParticleInterval = std::max(arguments.Int(1), 1);
  ParticleCountdown = 0;
  ParticleMode = mode;
}

// The particles already falling fall on.
void StopSpawning() {
  std::lock_guard lock(ScreenLock);
  ParticleMode = kParticlesOff;
}

}  // namespace

CommandResult CommandSnowEffect(ScriptEngine& engine, const CommandArguments& arguments) {
  FreeBackBuffers(engine);
  if (arguments.count == 0) {
    StopSpawning();
  } else if (arguments.count > kSnowLayersFrom) {
    const platform::Rect area = {arguments.Int(2), arguments.Int(3), arguments.Int(4), arguments.Int(5)};
    StartParticles(engine, arguments, kParticlesSnow, area, kSnowLayersFrom);
  }
  return nullptr;
}

CommandResult CommandSakuraEffect(ScriptEngine& engine, const CommandArguments& arguments) {
  FreeBackBuffers(engine);
  if (arguments.count == 0) {
    StopSpawning();
    if (classGraphicLayerList* list = SceneLayers(engine)) list->DeleteParticleLayers();
  } else if (arguments.count > kCherryLayersFrom) {
    const platform::Rect area = {0, 0, theGameWindow.width, theGameWindow.height};
    StartParticles(engine, arguments, kParticlesCherry, area, kCherryLayersFrom);
  }
  return nullptr;
}
