/*
 * Keeps the engine's cached text-window layer pointer in step with its current layer list.
 * BindTextWindowLayer sets the wanted number and caches the layer when found. TextWindowLayer
 * checks the cache by address and number before use, and finds the layer again by number once it
 * has left the list.
 */
#include "script/text_window.h"

#include <algorithm>
#include <iterator>

#include "graphics/graphic_layer_list.h"
#include "script/script_engine.h"
#include "shell/system_data.h"

namespace {

// Compares addresses before reading a layer, so a freed one is never read.
bool ListHolds(const classGraphicLayerList& list, const classGraphicLayer* wanted, int32_t number) {
  for (const classGraphicLayer* layer = list.First; layer != nullptr; layer = layer->Next) {
    if (layer == wanted) return layer->Number == number;
  }
  return false;
}

void CacheTextWindow(ScriptEngine& engine, classGraphicLayer* layer) {
  engine.textWindowLayer = layer;
  // The cached number lets ListHolds tell the bound layer from a different layer that now sits at
  // the same address.
  if (layer != nullptr) engine.textWindowLayerCachedNumber = layer->Number;
}

}  // namespace

void BindTextWindowLayer(ScriptEngine& engine, int32_t number) {
  if (engine.layerList == nullptr) return;
  engine.textWindowLayerNumber = number;
  // Without such a layer the wanted number still changes, but the previous cache stays.
  if (classGraphicLayer* layer = engine.layerList->FindLayer(number)) CacheTextWindow(engine, layer);
}

classGraphicLayer* TextWindowLayer(ScriptEngine& engine) {
  const classGraphicLayerList* list = engine.layerList;
  if (list == nullptr) {
    engine.textWindowLayer = nullptr;
  } else if (engine.textWindowLayer == nullptr ||
             !ListHolds(*list, engine.textWindowLayer, engine.textWindowLayerCachedNumber)) {
    CacheTextWindow(engine, list->FindLayer(engine.textWindowLayerNumber));
  }
  return engine.textWindowLayer;
}

classGraphicLayer* EngineLayer(const ScriptEngine& engine, int32_t number) {
  return engine.layerList != nullptr ? engine.layerList->FindLayer(number) : nullptr;
}

void JoinTextWindowGroup(TextWindowGroup& group, int32_t number) {
  // Clamping keeps a count outside the array's range from indexing past it.
  const int32_t count = std::clamp(group.count, 0, static_cast<int32_t>(std::size(group.layers)));
  if (count == static_cast<int32_t>(std::size(group.layers))) return;
  if (std::find(group.layers, group.layers + count, number) != group.layers + count) return;
  group.layers[count] = number;
  group.count = count + 1;
}
