#pragma once

// The four mode icons: sprites that show which of auto mode, already-read skip and skip
// is on, and whether the text of a key wait was read before. Game thread only.

#include <cstdint>

class ScriptEngine;
class classGraphicLayer;
class classGraphicLayerList;
class classSprite;

constexpr int kAutoModeIcon = 0;
constexpr int kAlreadySkipIcon = 1;
constexpr int kSkipIcon = 2;
constexpr int kAlreadyReadIcon = 3;
constexpr int kModeIconCount = 4;

struct ModeIconSlot {
  int32_t targetLayer = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t sourceLayer = 0;
  int32_t cellGroup = 0;
  // The shown icon, owned by `layer` of `list`; null when hidden. The slot watches the
  // list, so it lets go when the sprite, its layer or the list is freed.
  classSprite* sprite = nullptr;
  classGraphicLayer* layer = nullptr;
  classGraphicLayerList* list = nullptr;
};

// A slot whose five numbers are all 0 is undefined and never shown.
extern ModeIconSlot ModeIconSlots[kModeIconCount];

// The definition takes effect the next time the icon is shown; a shown icon stays.
// Slots outside 0..3 are ignored here and below.
void DefineModeIcon(int slot, int32_t targetLayer, int32_t x, int32_t y, int32_t sourceLayer, int32_t cellGroup);

// On the engine's layer list. Nothing when the icon is shown, the slot undefined, either
// layer missing or the source picture without that cell group.
void ShowModeIcon(ScriptEngine& engine, int slot);
// Deletes the icon's sprite only from the layer of the engine's list that still holds it.
void HideModeIcon(ScriptEngine& engine, int slot);
bool IsModeIconShown(int slot);
// Shows or hides icons 0, 1 and 2 so that each is shown exactly when its flag is 1.
void SyncModeIcons(ScriptEngine& engine, uint8_t autoMode, uint8_t alreadySkip, uint8_t skip);
// The same with the current AutoMode, AlreadySkipMode and SkipMode.
void SyncModeIcons(ScriptEngine& engine);
// Whether one of icons 0, 1 and 2 is shown; with none shown and no mode on,
// SyncModeIcons has nothing to do. Inline, since the interpreter asks before every
// instruction.
inline bool AnyModeIconShown() {
  return ModeIconSlots[kAutoModeIcon].sprite != nullptr || ModeIconSlots[kAlreadySkipIcon].sprite != nullptr ||
         ModeIconSlots[kSkipIcon].sprite != nullptr;
}
