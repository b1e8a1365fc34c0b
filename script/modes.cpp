#include "script/modes.h"

#include <memory>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "script/script_engine.h"
#include "shell/system_data.h"

ModeIconSlot ModeIconSlots[kModeIconCount];

namespace {

bool ValidSlot(int slot) { return slot >= 0 && slot < kModeIconCount; }

bool IsDefined(const ModeIconSlot& slot) {
  return slot.targetLayer != 0 || slot.x != 0 || slot.y != 0 || slot.sourceLayer != 0 || slot.cellGroup != 0;
}

void Forget(ModeIconSlot& slot) {
  slot.sprite = nullptr;
  slot.layer = nullptr;
  slot.list = nullptr;
}

template <typename Holds>
void ForgetSlotsThat(Holds holds) {
  for (ModeIconSlot& slot : ModeIconSlots) {
    if (holds(slot)) Forget(slot);
  }
}

// Drops the slots' hold on whatever the scene frees, so that no freed sprite is ever
// taken for an icon or deleted again.
class IconWatcher final : public SceneWatcher {
 public:
  void LayerDeleted(classGraphicLayer& layer) override {
    ForgetSlotsThat([&](const ModeIconSlot& slot) { return slot.layer == &layer; });
  }
  void SpriteDeleted(classSprite& sprite) override {
    ForgetSlotsThat([&](const ModeIconSlot& slot) { return slot.sprite == &sprite; });
  }
  void ListDeleted(classGraphicLayerList& list) override {
    ForgetSlotsThat([&](const ModeIconSlot& slot) { return slot.list == &list; });
  }
};

// Never destroyed: a layer list may outlive any static of this file.
IconWatcher& Watcher() {
  static IconWatcher* watcher = new IconWatcher;
  return *watcher;
}

// An icon shown on a list that the engine no longer draws into is not its icon.
void ForgetIfNotOn(ModeIconSlot& slot, const classGraphicLayerList* list) {
  if (slot.sprite != nullptr && slot.list != list) Forget(slot);
}

}  // namespace

void DefineModeIcon(int slot, int32_t targetLayer, int32_t x, int32_t y, int32_t sourceLayer, int32_t cellGroup) {
  if (!ValidSlot(slot)) return;
  ModeIconSlot& icon = ModeIconSlots[slot];
  icon.targetLayer = targetLayer;
  icon.x = x;
  icon.y = y;
  icon.sourceLayer = sourceLayer;
  icon.cellGroup = cellGroup;
}

void ShowModeIcon(ScriptEngine& engine, int slot) {
  if (!ValidSlot(slot)) return;
  std::lock_guard lock(ScreenLock);
  ModeIconSlot& icon = ModeIconSlots[slot];
  classGraphicLayerList* list = engine.layerList;
  ForgetIfNotOn(icon, list);
  if (icon.sprite != nullptr || !IsDefined(icon) || list == nullptr) return;
  classGraphicLayer* target = list->FindLayer(icon.targetLayer);
  classGraphicLayer* source = list->FindLayer(icon.sourceLayer);
  if (target == nullptr || source == nullptr) return;
  auto sprite = std::make_unique<classSprite>();
  if (!sprite->SetCell(&source->Image, icon.cellGroup, icon.x, icon.y, 0, 1)) return;
  sprite->Kind = SpriteLayerView;
  classSprite* added = target->AddSprite(std::move(sprite));
  if (added == nullptr) return;
  list->AddWatcher(&Watcher());
  icon.sprite = added;
  icon.layer = target;
  icon.list = list;
}

void HideModeIcon(ScriptEngine& engine, int slot) {
  if (!ValidSlot(slot)) return;
  std::lock_guard lock(ScreenLock);
  ModeIconSlot& icon = ModeIconSlots[slot];
  ForgetIfNotOn(icon, engine.layerList);
  classSprite* sprite = icon.sprite;
  classGraphicLayer* layer = icon.layer;
  Forget(icon);
  if (sprite == nullptr || !layer->HasSprite(sprite)) return;
  sprite->Visible = 0;
  sprite->Invalidate();
  layer->DeleteSprite(sprite);
}

bool IsModeIconShown(int slot) {
  return ValidSlot(slot) && IsDefined(ModeIconSlots[slot]) && ModeIconSlots[slot].sprite != nullptr;
}

void SyncModeIcons(ScriptEngine& engine, uint8_t autoMode, uint8_t alreadySkip, uint8_t skip) {
  const uint8_t flags[] = {autoMode, alreadySkip, skip};
  // The interpreter calls this before every instruction, so a slot with nothing to do
  // takes no lock. With its flag off an icon is hidden even when its slot was cleared
  // while it was shown; it would stay on screen for ever otherwise.
  for (int slot = kAutoModeIcon; slot <= kSkipIcon; ++slot) {
    ModeIconSlot& icon = ModeIconSlots[slot];
    ForgetIfNotOn(icon, engine.layerList);
    if (flags[slot] == 0 && icon.sprite != nullptr) {
      HideModeIcon(engine, slot);
    } else if (flags[slot] != 0 && icon.sprite == nullptr && IsDefined(icon)) {
      ShowModeIcon(engine, slot);
    }
  }
}

void SyncModeIcons(ScriptEngine& engine) {
  const SystemData& data = theSystemData;
  SyncModeIcons(engine, data.AutoMode, data.AlreadySkipMode, data.SkipMode);
}
