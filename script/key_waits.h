#pragma once

// Key waits: the wait for a click or key with the system functions a script offers
// (backlog, window erase, skip, auto and already-read skip areas, skip while held,
// the sub-menu script, area scripts), the text-window erase, and turning click-area
// records into selectable areas with state sprites. Game thread only.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "graphics/graphic_layer_list.h"
#include "platform/ui/window_messages.h"

class ScriptEngine;
class classSelecter;
struct AreaRecord;
struct SelectArea;
class KeyCodeList;
struct TextWindowGroup;

// Bits of a WaitFunctionMask.
constexpr uint32_t kWaitBacklogArea = 0x1;
constexpr uint32_t kWaitWindowErase = 0x2;
constexpr uint32_t kWaitSubMenu = 0x4;
constexpr uint32_t kWaitAreaScripts = 0x8;
constexpr uint32_t kWaitAutoArea = 0x10;
constexpr uint32_t kWaitSkipArea = 0x20;
constexpr uint32_t kWaitAlreadySkipArea = 0x40;
constexpr uint32_t kWaitWindowEraseKeys = 0x80;  // with kWaitWindowErase
constexpr uint32_t kWaitWheelBacklog = 0x100;    // with kWaitBacklogArea
constexpr uint32_t kWaitBacklogKeys = 0x200;     // with kWaitBacklogArea

// The duration in milliseconds of the last timed wait; TTE reads and clears it.
extern uint32_t TimedWaitCounter;
// 0: the last area script was entered from a key wait, 1: from a choice.
extern uint32_t AreaScriptFromChoice;

// How one wait of a selecter ended.
struct SelecterOutcome {
  int32_t id = -1;
  bool timedOut = false;
  // A request flag or the window's WM_DESTROY ended it.
  bool aborted = false;
  // The message that decided it.
  uint32_t message = 0;
};

// What key waits ask of the selecter, the saves, the backlog and the sounds; tests put
// in their own.
class KeyWaitHost {
 public:
  virtual ~KeyWaitHost() = default;
  // No time-out: wait until a decision or an abort. The wait is a park place of the
  // game thread.
  virtual SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs);
  // The game window's locked screen update.
  virtual void UpdateScreen();
  // Lets one frame of the frame thread pass.
  virtual void WaitFrame();
  // Where the pointer is, in game coordinates.
  virtual platform::Point PointerPosition();
  // Writes the snapshot save "savedata.---"; a failure is not reported.
  virtual void WriteSnapshot(ScriptEngine& engine);
  // Writes the select-point save, slot 000; a failure is not reported.
  virtual void WriteSelectPointSave(ScriptEngine& engine);
  // Shows a choice that appears from frozen drawing by the transition of that type
  // (duration -1: its default), which the player may cut short where the running
  // script lets them skip.
  virtual void ChoiceAppearanceTransition(int32_t type, int32_t durationMs);
  // Records the page on screen in the backlog; true when a page was recorded.
  virtual bool HistoryStore(ScriptEngine& engine);
  // Shows the backlog until the player leaves it.
  virtual void HistoryView(ScriptEngine& engine);
  // Takes the page that HistoryStore recorded back out of the backlog, its voice text
  // pending again.
  virtual void HistoryTakeBackPage(ScriptEngine& engine);
  // Sounds: the voices of g_scriptEngine's sound manager.
  virtual bool VoiceExists(int32_t voiceId);
  virtual bool AutomodeSoundPlaying();
  // Nothing until the fades are built.
  virtual void AutomodeSoundsFadeOut(uint32_t fadeMs);
};

// Null puts back the default host.
void SetKeyWaitHost(KeyWaitHost* host);
KeyWaitHost& CurrentKeyWaitHost();

// The state sprites a wait creates. It watches the engine's layer list, so that a
// sprite freed by someone else is dropped here and never touched again.
class WaitSprites final : public SceneWatcher {
 public:
  explicit WaitSprites(classGraphicLayerList* list);
  ~WaitSprites() override;
  WaitSprites(const WaitSprites&) = delete;
  WaitSprites& operator=(const WaitSprites&) = delete;

  void Append(classSprite* sprite);
  bool Holds(const classSprite* sprite) const;
  // Makes every sprite invisible and deletes it from its layer.
  void DeleteAll();

  void LayerDeleted(classGraphicLayer& layer) override;
  void SpriteDeleted(classSprite& sprite) override;
  void ListDeleted(classGraphicLayerList& list) override;

  // Null where a sprite went; read and changed under ScreenLock.
  std::vector<classSprite*> sprites;

 private:
  classGraphicLayerList* list_;
};

// The area of the record in the selecter, or null when the record is not enabled or its
// layer is missing or hidden. The state sprites (invisible) go on the record's layer and
// into sprites.
SelectArea* AddSelectArea(const AreaRecord& record, int32_t id, uint8_t notNavigable, uint8_t unselectable,
                          ScriptEngine& engine, classSelecter& selecter, WaitSprites& sprites, uint8_t indicationOnly);
// Replaces the area's state sprites by those of the record; null, with nothing changed,
// for a null area or a record that AddSelectArea would refuse.
SelectArea* RefreshSelectAreaSprites(SelectArea* area, const AreaRecord& record, ScriptEngine& engine,
                                     WaitSprites& sprites);
// A 64-bit result clamped into 32 bits.
int32_t Clamp32(int64_t value);
// A layer position truncated to an integer, as the area rectangles take it.
int64_t Truncated(double position);
// The area decides on the keys of the list.
void SetKeysOf(SelectArea& area, const KeyCodeList& list);
// One of SkipMode, AlreadySkipMode and AutoMode; with ModeExclusive the other two go off.
void ToggleMode(std::atomic<uint8_t>& mode);
// Deletes the sprite (when it is still one of the list's) and drops it from the list.
void RemoveSpriteFromList(classSprite* sprite, WaitSprites& sprites);

// The layer numbers of the group; a count out of range keeps to the table.
std::span<const int32_t> GroupLayerNumbers(const TextWindowGroup& group);

// Where the key-wait icon goes on the layer, by its KeyWaitIconPos; a mode outside 0..4
// counts as 0.
platform::Point KeyWaitIconPosition(const classGraphicLayer& layer);

// The key wait of KeyWait and of the page break of text output.
void KeyWaitRun(ScriptEngine& engine);
// Outside auto mode it waits only while an auto-mode voice plays.
void KeyVoiceWaitRun(ScriptEngine& engine);
// Hides the text window group until a click, a window-erase key or a right click.
void TextWindowErase(ScriptEngine& engine);
