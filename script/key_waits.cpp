/*
 * Runs the script's key waits. A wait first drops earlier presses, and while skipping it passes at
 * once; otherwise it switches the wait's show and hide layers and builds a selecter of click,
 * wheel, key, system-function and area-script areas, then loops passes through the current
 * KeyWaitHost until a decision ends it. A pass waits without a limit, or, in auto mode or a voice
 * wait, times out, polling every 100 ms while an auto-mode voice plays. Decisions toggle the modes
 * in theSystemData, open the backlog, erase the text window, or leave for a sub-menu or area
 * script. The sprites a wait adds are kept in WaitSprites lists, which the layer list tells of
 * deleted layers and sprites, and they are deleted when the session ends.
 */
#include "script/key_waits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/private_messages.h"
#include "graphics/transition.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "script/click_areas.h"
#include "script/commands/screen_commands.h"
#include "script/game_thread_parking.h"
#include "script/history_view.h"
#include "script/modes.h"
#include "script/save_data.h"
#include "script/script_engine.h"
#include "script/selecter.h"
#include "script/skipping.h"
#include "script/text_window.h"
#include "script/wait_functions.h"
#include "shell/system_data.h"

uint32_t TimedWaitCounter = 0;
// Cleared when a key wait leaves for an area script.
uint32_t AreaScriptFromChoice = 0;

namespace {

KeyWaitHost defaultHost;
// Every wait goes through this host; SetKeyWaitHost swaps it, and null puts the default back.
KeyWaitHost* currentHost = &defaultHost;

constexpr uint32_t kVoiceFadeMs = 100;
// The timeout of a pass while an auto-mode voice plays, so the wait sees the voice end within
// about this long.
constexpr uint32_t kVoicePollMs = 100;
// A wheel turn down this soon after the backlog closed is the end of the turn that
// closed it.
constexpr uint32_t kWheelAfterBacklogMs = 500;

// A frame that is never skipped waits at its key waits whatever mode is on, also one
// the player turned on inside it.
bool PassesWithoutWaiting(const ScriptEngine& engine) {
  const ScriptFrame* frame = engine.frameTop;
  if (frame != nullptr && frame->skipMode == 0) return false;
  const SystemData& data = theSystemData;
  // Already-skip passes only an instruction whose read mark, taken before the instruction ran, is
  // 1.
  return data.SkipMode == 1 || (data.AlreadySkipMode == 1 && engine.readMark == 1);
}

// In auto mode AutoSpeed plus the characters' share, never below 0; else 0.
uint32_t AutoWaitMs() {
  if (theSystemData.AutoMode == 0) return 0;
  // Summed in 64 bits so two large values cannot overflow before the clamp; e.g. AutoSpeed 1500
  // and a count of -2000 give -500, clamped to 0, so the pass times out at once.
  const int64_t sum = int64_t{theSystemData.AutoSpeed} + theSystemData.AutoModeCharacterCount;
  return static_cast<uint32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

// Under ScreenLock, since the frame thread may be drawing the sprite.
void DeleteFromItsLayer(classSprite& sprite) {
  std::lock_guard lock(ScreenLock);
  sprite.Visible = 0;
  sprite.Invalidate();
  if (sprite.Owner != nullptr) sprite.Owner->DeleteSprite(&sprite);
}

void FadeOutAutoModeVoices(KeyWaitHost& host) {
  // With DefaultKeyinSoundStop 0 the auto-mode voices fade when the wait ends; any other value
  // leaves them playing.
  if (theSystemData.DefaultKeyinSoundStop == 0) host.AutomodeSoundsFadeOut(kVoiceFadeMs);
}

classSprite* AddStateSprite(classGraphicLayer& layer, classGraphicLayer& source, const AreaRecord& record,
                            int32_t group) {
  // A group of -1 means no sprite for that state; a failed SetCell also gives null, and the
  // unique_ptr then frees the sprite.
  if (group == -1) return nullptr;
  auto sprite = std::make_unique<classSprite>();
  if (!sprite->SetCell(&source.Image, group, record.spriteX, record.spriteY, 0, 0)) return nullptr;
  return layer.AddSprite(std::move(sprite));
}

// The layer of an enabled record, when it exists and is visible.
classGraphicLayer* RecordLayer(const AreaRecord& record, ScriptEngine& engine) {
  if (record.enabled == 0) return nullptr;
  classGraphicLayer* layer = EngineLayer(engine, record.layer);
  return layer != nullptr && layer->Visible == 1 ? layer : nullptr;
}

void AddStateSprites(SelectArea& area, classGraphicLayer& layer, const AreaRecord& record, ScriptEngine& engine,
                     WaitSprites& sprites) {
  // Without a sprite layer the area's sprite pointers are left as they are.
  if (record.spriteLayer == -1) return;
  classGraphicLayer* source = EngineLayer(engine, record.spriteLayer);
  if (source == nullptr) return;
  std::lock_guard lock(ScreenLock);
  area.normalSprite = AddStateSprite(layer, *source, record, record.normalGroup);
  area.selectedSprite = AddStateSprite(layer, *source, record, record.selectedGroup);
  area.disabledSprite = AddStateSprite(layer, *source, record, record.disabledGroup);
  // Only sprites that were added go into the list, so DeleteAll later removes exactly these.
  for (classSprite* sprite : {area.normalSprite, area.selectedSprite, area.disabledSprite}) {
    if (sprite != nullptr) sprites.Append(sprite);
  }
}

int32_t SoundIfFound(KeyWaitHost& host, int32_t voiceId) {
  // A voice id of -1, or one the sound manager does not hold, gives kNoAreaSound.
  return voiceId != -1 && host.VoiceExists(voiceId) ? voiceId : kNoAreaSound;
}

// The layers a wait shows or hides for its duration, put back as they were.
class WaitLayers {
 public:
  // Shows first, then hides; a number is recorded only when its layer's visibility really changed,
  // so Restore leaves alone layers that were already as asked.
  explicit WaitLayers(ScriptEngine& engine) : engine_(engine) {
    Switch(engine.keyWaitShowLayers, engine.keyWaitShowCount, 1, shown_);
    Switch(engine.keyWaitHideLayers, engine.keyWaitHideCount, 0, hidden_);
  }

  void Restore() {
    for (int32_t number : shown_) SetVisibleIfThere(number, 0);
    for (int32_t number : hidden_) SetVisibleIfThere(number, 1);
  }

 private:
  void Switch(const int32_t* numbers, int32_t count, uint8_t visible, std::vector<int32_t>& switched) {
    // A negative count switches nothing, and a count past the list size stops at its end.
    const int32_t used = std::clamp(count, 0, kKeyWaitLayerListSize);
    for (int32_t i = 0; i < used; ++i) {
      classGraphicLayer* layer = EngineLayer(engine_, numbers[i]);
      if (layer == nullptr || (layer->Visible == 1) == (visible == 1)) continue;
      layer->SetVisible(visible);
      switched.push_back(numbers[i]);
    }
  }

  void SetVisibleIfThere(int32_t number, uint8_t visible) {
    if (classGraphicLayer* layer = EngineLayer(engine_, number)) layer->SetVisible(visible);
  }

  ScriptEngine& engine_;
  std::vector<int32_t> shown_;
  std::vector<int32_t> hidden_;
};

// One key wait from building its selecter to destroying it.
class KeyWaitSession {
 public:
  // endsSeen: the game window's RunningWaitsEnded, read before the wait decided to wait.
  KeyWaitSession(ScriptEngine& engine, KeyWaitHost& host, bool voiceWait, uint32_t endsSeen)
      : engine_(engine),
        host_(host),
        voiceWait_(voiceWait),
        endsSeen_(endsSeen),
        frame_(engine.frameTop),
        selecter_(&theGameWindow),
        sprites_(engine.layerList),
        icon_(engine.layerList) {}

  // Runs on every way out of Run, requests included, so no area or icon sprite outlives the wait.
  ~KeyWaitSession() {
    sprites_.DeleteAll();
    icon_.DeleteAll();
  }

  // True when the voices are to be cut at the end.
  bool Run() {
    ShowKeyWaitIcon();
    BuildAreas();
    t_ = AutoWaitMs();
    bool timedOutBefore = false;
    for (;;) {
      // Polling while a voice plays keeps the area under the pointer highlighted.
      if (!timedOutBefore) {
        // After a timed-out pass the current area is kept, so the highlight under the pointer does
        // not flicker between polls.
        selecter_.current = nullptr;
        selecter_.chosen = nullptr;
      }
      selecter_.clearOnLeave = 1;
      const SelecterOutcome outcome = WaitOnce();
      // Before the modes are looked at: an end that comes later reaches the next pass.
      endsSeen_ = theGameWindow.RunningWaitsEnded();
      timedOutBefore = outcome.timedOut;
      // An aborted pass decided nothing and is judged by the modes; any other pass by its decided
      // id.
      if (outcome.aborted ? AbortedPassEnds() : DecisionEnds(outcome)) return cut_;
    }
  }

 private:
  // The menu, a skip key or a request ended the pass and decided nothing: the modes it
  // changed are kept, so the wait is decided again by them.
  bool AbortedPassEnds() {
    // Otherwise the auto timer starts again from the full AutoWaitMs, since the aborted pass may
    // have changed the modes.
    if (theSystemData.RequestPending() || PassesWithoutWaiting(engine_)) return true;
    t_ = AutoWaitMs();
    ShowModes();
    return false;
  }

  bool DecisionEnds(const SelecterOutcome& outcome) {
    int32_t id = outcome.timedOut ? -1 : outcome.id;
    // By the voice as it was when the pass began: the wait ends one poll after it stopped.
    goOn_ = outcome.timedOut && voicePlayed_;
    // A timeout decides nothing, so it cancels no mode.
    if (!outcome.timedOut) id = CancelModesByDecision(id);
    if (theSystemData.RequestPending()) return true;
    id = IgnoreWheelRightAfterBacklog(id, outcome);
    return Decide(id);
  }

  int32_t NextId() { return nextId_++; }

  void ShowKeyWaitIcon() {
    classGraphicLayer* text = TextWindowLayer(engine_);
    if (text == nullptr) return;
    if (engine_.keyWaitIconOn == 1) {
      const platform::Point at = KeyWaitIconPosition(*text);
      auto sprite = std::make_unique<classSprite>();
      if (sprite->SetCell(&theSystemSurface, engine_.keyWaitIconNumber, at.x, at.y, 2, 1)) {
        if (classSprite* added = text->AddSprite(std::move(sprite))) icon_.Append(added);
      }
    }
    text->Invalidate();
  }

  void BuildAreas() {
    const uint32_t mask = engine_.keyWaitFunctionMask;
    // Id 1 spans the whole 32-bit range, so any click is decided as 1, the same as the wheel turn
    // down on the next line.
    SelectArea* everywhere = selecter_.AddArea(1);
    everywhere->SetRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    selecter_.AddArea(1)->SetMouseButton(AreaWheelDown);
    system_ = AddWaitSystemAreas(mask, nextId_, engine_, selecter_, sprites_);
    if (system_.eraseId) selecter_.AddArea(*system_.eraseId)->SetMessage(MsgWindowErase);
    // Always allocated: holding a KeyInSkip key ends the wait.
    heldId_ = NextId();
    SelectArea* held = selecter_.AddArea(heldId_);
    SetKeysOf(*held, theSystemData.KeyInSkip);
    held->whileHeld = 1;
    if (mask & kWaitSubMenu) {
      // The id is taken even when the sub-menu is not offered, so the ids after it do not depend
      // on SubMenuOffered; only the right-button area depends on it.
      subMenuId_ = NextId();
      if (SubMenuOffered(engine_, frame_)) selecter_.AddArea(subMenuId_)->SetMouseButton(AreaButtonRight);
    }
    // Added last, so every id from areaBaseId_ up belongs to an area script.
    if (mask & kWaitAreaScripts) AddAreaScripts();
  }

  void AddAreaScripts() {
    areaBaseId_ = NextId();
    int32_t k = 0;
    for (AreaScriptRecord& record : engine_.areas.scripts) {
      // The id is counted before the skip, so id minus areaBaseId_ is the record's index in
      // engine_.areas.scripts; with base 7 the third record gets 9 even when the second is
      // skipped.
      const int32_t id = areaBaseId_ + k++;
      if (HasAreaFlag(record.area, kAreaHistoryIndicate)) continue;
      const AreaRecord& area = record.area;
      // An all-zero rectangle gives no clickable area, though the record's keys can still choose
      // it through an area with the same id.
      if (area.left != 0 || area.top != 0 || area.right != 0 || area.bottom != 0) {
        AddAreaScriptArea(record, id, engine_, selecter_, sprites_);
      }
      if (record.keys.Count() > 0) SetKeysOf(*selecter_.AddArea(id), record.keys);
    }
  }

  SelecterOutcome WaitOnce() {
    selecter_.waitsEndedSeen = endsSeen_;
    voicePlayed_ = false;
    // Neither auto mode nor a voice wait: no timeout at all.
    if (theSystemData.AutoMode == 0 && !voiceWait_) return host_.Wait(selecter_, std::nullopt);
    // A voice wait without auto mode times out at once unless a voice plays; then it polls every
    // 100 ms.
    if (theSystemData.AutoMode == 0) t_ = 0;
    voicePlayed_ = host_.AutomodeSoundPlaying();
    // t_ stays at the poll interval after the voice stops, so the next pass times out 100 ms later
    // without a voice and ends the wait.
    if (voicePlayed_) t_ = kVoicePollMs;
    return host_.Wait(selecter_, t_);
  }

  // With a cancel setting on, a decision other than the mode's own area turns the mode
  // off; during auto mode any decision only ends auto mode.
  int32_t CancelModesByDecision(int32_t id) {
    SystemData& data = theSystemData;
    // Only the skip modes are cleared here; auto mode is left for DecideSubMenu.
    if (subMenuId_ != 0 && id == subMenuId_) {
      data.AlreadySkipMode = 0;
      data.SkipMode = 0;
      return id;
    }
    const bool autoWasOn = data.AutoMode != 0;
    // E.g. auto on with its cancel setting: a click (id 1) becomes -1 with goOn_ set, AutoMode is
    // cleared, Decide returns false, and the next pass waits without a timeout, so the click only
    // stopped auto mode.
    if (data.AutoModeCancelLKey != 0 && autoWasOn) {
      id = -1;
      goOn_ = true;
    }
    if (data.AutoModeCancelLKey != 0 && id != system_.autoId) data.AutoMode = 0;
    if (data.AlreadySkipModeCancelLKey != 0 && id != system_.alreadyId) data.AlreadySkipMode = 0;
    if (data.SkipModeCancelLKey != 0 && id != system_.skipId) data.SkipMode = 0;
    if (autoWasOn && data.AutoMode == 0) ShowModes();
    return id;
  }

  // A mode changed and the wait goes on: the icons and the auto area say so at once
  // rather than when the wait ends.
  void ShowModes() {
    SyncModeIcons(engine_);
    const SystemArea record = AutoAreaRecord();
    // Nothing to redraw when the auto area already shows this record.
    if (record == system_.autoAreaShows) return;
    system_.autoAreaShows = record;
    RefreshSelectAreaSprites(system_.autoArea, engine_.areas.System(record), engine_, sprites_);
  }

  int32_t IgnoreWheelRightAfterBacklog(int32_t id, const SelecterOutcome& outcome) {
    // Clicks share id 1, so the message tells the wheel turn apart.
    const bool wheelDown = id == 1 && outcome.message == platform::WM_MOUSEWHEEL;
    if (!wheelDown || !backlogClosedAt_) return id;
    // The unsigned subtraction stays right across a wrap of timeGetTime.
    if (platform::timeGetTime() - *backlogClosedAt_ >= kWheelAfterBacklogMs) {
      // Forgotten once late, so later turns are not checked again.
      backlogClosedAt_.reset();
      return id;
    }
    goOn_ = true;
    return -1;
  }

  // True when the wait ends.
  bool Decide(int32_t id) {
    SystemData& data = theSystemData;
    // -1 is a timeout or a decision turned into one; 1 is a click or wheel turn.
    if (id == -1 || id == 1) return !goOn_;
    if (id == system_.eraseId) {
      if (data.AutoMode != 0) {
        data.AutoMode = 0;
        ShowModes();
      } else {
        TextWindowErase(engine_);
      }
      // The erase keeps the wait going unless a request came meanwhile.
      return theSystemData.RequestPending();
    }
    if (id == system_.backlogId) {
      // In a system script the backlog area ends the wait without showing the backlog.
      if (frame_ != nullptr && frame_->systemScript == 1) return true;
      ViewBacklog();
      return theSystemData.RequestPending();
    }
    if (id == system_.skipId) {
      ToggleMode(data.SkipMode);
      // Toggling skip ends the wait, so skipping, when now on, starts with the next instruction.
      return true;
    }
    if (id == system_.alreadyId) return DecideAlreadySkip();
    if (id == system_.autoId) {
      DecideAuto();
      return false;
    }
    if (id == subMenuId_) return DecideSubMenu();
    if (id == heldId_) return true;
    if (areaBaseId_ != 0 && id >= areaBaseId_) return DecideAreaScript(id - areaBaseId_);
    // Any other id ends the wait unless a goOn_ case applies.
    return !goOn_;
  }

  bool DecideAlreadySkip() {
    SystemData& data = theSystemData;
    ToggleMode(data.AlreadySkipMode);
    // Already-skip switched on over read text ends the wait at once.
    if (data.AlreadySkipMode != 0 && engine_.readMark == 1) return true;
    // Otherwise, with its cancel setting on, it is turned back off and only the icons show the
    // change.
    if (data.AlreadySkipModeCancelLKey != 0) data.AlreadySkipMode = 0;
    SyncModeIcons(engine_);
    RefreshSelectAreaSprites(system_.alreadyArea, engine_.areas.System(SystemArea::AlreadySkip), engine_, sprites_);
    return false;
  }

  void DecideAuto() {
    ToggleMode(theSystemData.AutoMode);
    ShowModes();
    // A wait with auto mode just switched on ends at once, or when the voice ends.
    t_ = 0;
  }

  bool DecideSubMenu() {
    SystemData& data = theSystemData;
    if (data.AutoMode != 0) {
      data.AutoMode = 0;
      ShowModes();
      return false;
    }
    if (!SubMenuOffered(engine_, frame_)) return false;
    // Bit 0 of the flags keeps the voices playing past the wait.
    if ((engine_.subMenuScriptFlags & 1) != 0) cut_ = false;
    LeaveWaitFor(engine_, *frame_, host_, engine_.subMenuScript.Get());
    return true;
  }

  bool DecideAreaScript(int32_t index) {
    AreaScriptRecord* record = AreaScriptAt(engine_, index);
    if (record == nullptr || frame_ == nullptr) return false;
    AreaScriptFromChoice = 0;
    if (HasAreaFlag(record->area, kAreaKeepsVoices)) cut_ = false;
    LeaveWaitFor(engine_, *frame_, host_, record->Script());
    return true;
  }

  void SetIconVisible(uint8_t visible) {
    std::lock_guard lock(ScreenLock);
    // Entries may be null where the frame thread freed the sprite.
    for (classSprite* sprite : icon_.sprites) {
      if (sprite == nullptr) continue;
      sprite->Visible = visible;
      sprite->Invalidate();
    }
  }

  void ViewBacklog() {
    SetIconVisible(0);
    host_.AutomodeSoundsFadeOut(kVoiceFadeMs);
    std::vector<int32_t> unrecorded;
    // The group's layers not yet recorded before the store, so their flags can be cleared again
    // afterwards.
    for (int32_t number : GroupLayerNumbers(theSystemData.DefaultTextWindowGroup)) {
      classGraphicLayer* layer = EngineLayer(engine_, number);
      if (layer != nullptr && layer->HistoryRecorded == 0) unrecorded.push_back(number);
    }
    // The current page is stored so the backlog shows it too.
    const bool stored = host_.HistoryStore(engine_);
    host_.HistoryView(engine_);
    for (int32_t number : unrecorded) {
      // The store done for viewing does not count as the page's record.
      if (classGraphicLayer* layer = EngineLayer(engine_, number)) layer->HistoryRecorded = 0;
    }
    // The page stored for viewing is taken out of the history again.
    if (stored) host_.HistoryTakeBackPage(engine_);
    // Starts the 500 ms window in which a wheel turn down is ignored.
    backlogClosedAt_ = platform::timeGetTime();
    SetIconVisible(1);
  }

  ScriptEngine& engine_;
  KeyWaitHost& host_;
  const bool voiceWait_;
  uint32_t endsSeen_;
  ScriptFrame* const frame_;
  classSelecter selecter_;
  WaitSprites sprites_;
  WaitSprites icon_;
  WaitSystemAreas system_;
  // Id 1 is the click-anywhere and wheel area, so handed-out ids start at 2.
  int32_t nextId_ = 2;
  // 0: the function is not offered.
  int32_t heldId_ = 0;
  int32_t subMenuId_ = 0;
  int32_t areaBaseId_ = 0;
  uint32_t t_ = 0;
  // An auto-mode voice played when the pass began.
  bool voicePlayed_ = false;
  // Set when a pass must not end the wait although its id would.
  bool goOn_ = false;
  // Whether the auto-mode voices fade when the wait ends; cleared by a sub-menu flag or an area
  // that keeps voices.
  bool cut_ = true;
  std::optional<uint32_t> backlogClosedAt_;
};

void RunKeyWait(ScriptEngine& engine, bool voiceWait) {
  KeyWaitHost& host = CurrentKeyWaitHost();
  SystemData& data = theSystemData;
  // Before the modes decide anything: a mode changed after this ends the first pass.
  const uint32_t endsSeen = theGameWindow.RunningWaitsEnded();
  // Presses made before the wait never end it; one that cut the text short ends skip.
  if (IsSkipping(engine) && (theGameWindow.decide.Pending() || theGameWindow.leftButton.Pending())) {
    data.SkipMode = 0;
    data.AlreadySkipMode = 0;
  }
  theGameWindow.decide.Take();
  theGameWindow.leftButton.Take();
  // Set on every key wait, skipped ones included.
  engine.keyWaitPassed = 1;
  if (IsSkipping(engine)) {
    // While skipping, each wait only shows the screen, yields and fades the auto-mode voices.
    host.UpdateScreen();
    platform::Sleep(0);
    FadeOutAutoModeVoices(host);
    return;
  }
  SyncModeIcons(engine);
  // The already-read icon follows the read mark of this instruction.
  if (engine.readMark == 1) {
    ShowModeIcon(engine, kAlreadyReadIcon);
  } else {
    HideModeIcon(engine, kAlreadyReadIcon);
  }
  WaitLayers layers(engine);
  bool cut = true;
  // A mode that passes the wait only has the text window redrawn.
  if (PassesWithoutWaiting(engine)) {
    if (classGraphicLayer* text = TextWindowLayer(engine)) text->Invalidate();
  } else {
    cut = KeyWaitSession(engine, host, voiceWait, endsSeen).Run();
  }
  layers.Restore();
  if (cut) FadeOutAutoModeVoices(host);
  HideModeIcon(engine, kAlreadyReadIcon);
  // Presses made during the wait are dropped, so none reaches the interpreter's mode checks after
  // it.
  theGameWindow.decide.Take();
  theGameWindow.leftButton.Take();
  theGameWindow.rightButton.Take();
  // The next page's auto time counts only its own characters.
  data.AutoModeCharacterCount = 0;
}

}  // namespace

std::span<const int32_t> GroupLayerNumbers(const TextWindowGroup& group) {
  // The count is clamped to the array, so a negative count gives an empty span.
  return {group.layers, static_cast<size_t>(std::clamp<int64_t>(group.count, 0, std::ssize(group.layers)))};
}

SelecterOutcome KeyWaitHost::Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) {
  SelecterOutcome outcome;
  // The game thread counts as parked for the whole wait, released when the guard goes out of
  // scope.
  const GameThreadParkPlace parked;
  outcome.id = timeoutMs ? selecter.Wait(*timeoutMs) : selecter.WaitForever();
  // A timeout counts only when the selecter was not aborted.
  outcome.timedOut = selecter.waitResult == platform::WAIT_TIMEOUT && selecter.aborted == 0;
  outcome.aborted = selecter.aborted != 0;
  outcome.message = selecter.decidingMessage;
  return outcome;
}

int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int64_t Truncated(double position) {
  // NaN gives 0; clamping before the cast keeps it defined, and the cast truncates toward zero,
  // e.g. -3.7 gives -3.
  if (std::isnan(position)) return 0;
  return static_cast<int64_t>(std::clamp<double>(position, INT32_MIN, INT32_MAX));
}

void ToggleMode(std::atomic<uint8_t>& mode) {
  SystemData& data = theSystemData;
  // With ModeExclusive the other two are cleared, also when this one was just turned off.
  mode = mode != 0 ? 0 : 1;
  if (data.ModeExclusive == 0) return;
  for (std::atomic<uint8_t>* other : {&data.SkipMode, &data.AlreadySkipMode, &data.AutoMode}) {
    if (other != &mode) *other = 0;
  }
}

void SetKeysOf(SelectArea& area, const KeyCodeList& list) {
  uint32_t keys[KeyCodeList::kCapacity];
  // At most the list's capacity is copied.
  const uint32_t count = std::min(list.Count(), KeyCodeList::kCapacity);
  for (uint32_t i = 0; i < count; ++i) keys[i] = list.Key(i);
  area.SetKeys(std::span<const uint32_t>(keys, count));
}

void KeyWaitHost::UpdateScreen() { theGameWindow.UpdateScreenLocked(); }
void KeyWaitHost::WaitFrame() { theFrameThread.WaitFrame(); }
platform::Point KeyWaitHost::PointerPosition() { return theGameWindow.PointerPosition(); }
void KeyWaitHost::WriteSnapshot(ScriptEngine& engine) { SaveDataWriteNamed(kSnapshotName, engine, nullptr); }
void KeyWaitHost::WriteSelectPointSave(ScriptEngine& engine) { SaveDataWriteSlot(kSelectPointSlot, engine); }
void KeyWaitHost::ChoiceAppearanceTransition(int32_t type, int32_t durationMs) {
  SetTransitionSkippable(g_scriptEngine);
  RunTransition(theGameWindow, type, durationMs, nullptr);
}
bool KeyWaitHost::HistoryStore(ScriptEngine& engine) { return HistoryStoreTextWindows(engine); }
void KeyWaitHost::HistoryView(ScriptEngine& engine) { ::HistoryView(engine); }
void KeyWaitHost::HistoryTakeBackPage(ScriptEngine& engine) { HistoryTakeBackLast(engine); }
bool KeyWaitHost::VoiceExists(int32_t voiceId) { return g_scriptEngine.soundManager.Find(voiceId) != nullptr; }
bool KeyWaitHost::AutomodeSoundPlaying() { return g_scriptEngine.soundManager.AutomodeSoundPlaying(); }
void KeyWaitHost::AutomodeSoundsFadeOut(uint32_t fadeMs) { g_scriptEngine.soundManager.AutomodeSoundsFadeOut(fadeMs); }

void SetKeyWaitHost(KeyWaitHost* host) { currentHost = host != nullptr ? host : &defaultHost; }
KeyWaitHost& CurrentKeyWaitHost() { return *currentHost; }

WaitSprites::WaitSprites(classGraphicLayerList* list) : list_(list) {
  // Registered so the list reports deleted layers, sprites and itself.
  if (list_ != nullptr) list_->AddWatcher(this);
}

WaitSprites::~WaitSprites() {
  if (list_ != nullptr) list_->RemoveWatcher(this);
}

bool WaitSprites::Holds(const classSprite* sprite) const {
  std::lock_guard lock(ScreenLock);
  return sprite != nullptr && std::find(sprites.begin(), sprites.end(), sprite) != sprites.end();
}

// The frame thread nulls entries under ScreenLock as it frees sprites, so the list is
// only read or changed under it.
void WaitSprites::Append(classSprite* sprite) {
  std::lock_guard lock(ScreenLock);
  sprites.push_back(sprite);
}

void WaitSprites::DeleteAll() {
  std::lock_guard lock(ScreenLock);
  // The list is swapped out first, so SpriteDeleted calls made during the deletion find an empty
  // list rather than the one being walked.
  for (classSprite* sprite : std::exchange(sprites, {})) {
    if (sprite != nullptr) DeleteFromItsLayer(*sprite);
  }
}

void WaitSprites::LayerDeleted(classGraphicLayer& layer) {
  for (classSprite*& sprite : sprites) {
    // Their sprites are gone with the layer, so the entries are nulled and never deleted again.
    if (sprite != nullptr && sprite->Owner == &layer) sprite = nullptr;
  }
}

void WaitSprites::SpriteDeleted(classSprite& deleted) {
  std::replace(sprites.begin(), sprites.end(), &deleted, static_cast<classSprite*>(nullptr));
}

void WaitSprites::ListDeleted(classGraphicLayerList&) {
  std::fill(sprites.begin(), sprites.end(), nullptr);
  // The list is gone, so the destructor must not unregister from it.
  list_ = nullptr;
}

SelectArea* AddSelectArea(const AreaRecord& record, int32_t id, uint8_t notNavigable, uint8_t unselectable,
                          ScriptEngine& engine, classSelecter& selecter, WaitSprites& sprites, uint8_t indicationOnly) {
  classGraphicLayer* layer = RecordLayer(record, engine);
  // No area for a disabled record or a missing or hidden layer.
  if (layer == nullptr) return nullptr;
  SelectArea* area = selecter.AddArea(id);
  // The rectangle moves with the layer: X 100.9 and left 20 give 120.
  const int64_t dx = Truncated(layer->X);
  const int64_t dy = Truncated(layer->Y);
  area->SetRect(Clamp32(record.left + dx), Clamp32(record.top + dy), Clamp32(record.right + dx),
                Clamp32(record.bottom + dy));
  area->skipInNavigation = notNavigable;
  area->disabled = unselectable;
  area->showSelectCursor = 1;
  // Such an area reacts to hovering only.
  if (indicationOnly == 1) area->kind = AreaHover;
  AddStateSprites(*area, *layer, record, engine, sprites);
  KeyWaitHost& host = CurrentKeyWaitHost();
  area->selectSound = SoundIfFound(host, record.selectSound);
  area->decideSound = SoundIfFound(host, record.decideSound);
  area->refusedSound = SoundIfFound(host, record.refusedSound);
  return area;
}

SelectArea* RefreshSelectAreaSprites(SelectArea* area, const AreaRecord& record, ScriptEngine& engine,
                                     WaitSprites& sprites) {
  if (area == nullptr) return nullptr;
  classGraphicLayer* layer = RecordLayer(record, engine);
  if (layer == nullptr) return nullptr;
  for (classSprite** sprite : {&area->normalSprite, &area->selectedSprite, &area->disabledSprite}) {
    // Only sprites still in the list are deleted; the pointers are nulled in any case before the
    // new ones are built.
    RemoveSpriteFromList(*sprite, sprites);
    *sprite = nullptr;
  }
  AddStateSprites(*area, *layer, record, engine, sprites);
  return area;
}

void RemoveSpriteFromList(classSprite* sprite, WaitSprites& sprites) {
  std::lock_guard lock(ScreenLock);
  if (!sprites.Holds(sprite)) return;
  std::erase(sprites.sprites, sprite);
  DeleteFromItsLayer(*sprite);
}

platform::Point KeyWaitIconPosition(const classGraphicLayer& layer) {
  const int64_t x = layer.KeyWaitIconPos[0];
  const int64_t y = layer.KeyWaitIconPos[1];
  const platform::Rect& text = layer.TextRect;
  // Mode 1 is absolute; 2 and 3 are relative to the text rectangle's top-left and bottom-right
  // corners; 4 to the text cursor.
  switch (layer.KeyWaitIconPos[2]) {
    case 1:
      return {Clamp32(x), Clamp32(y)};
    case 2:
      return {Clamp32(x + text.left), Clamp32(y + text.top)};
    case 3:
      return {Clamp32(x + text.right), Clamp32(y + text.bottom)};
    case 4:
      return {Clamp32(x + layer.CursorX), Clamp32(y + layer.CursorY)};
    default:
      // Any other mode sits 30 pixels inside the bottom-right corner, e.g. right 600 and bottom
      // 400 give (570, 370).
      return {Clamp32(int64_t{text.right} - 30), Clamp32(int64_t{text.bottom} - 30)};
  }
}

void KeyWaitRun(ScriptEngine& engine) { RunKeyWait(engine, false); }
void KeyVoiceWaitRun(ScriptEngine& engine) { RunKeyWait(engine, true); }

namespace {

classGraphicLayer* VisibleLayer(ScriptEngine& engine, int32_t number) {
  classGraphicLayer* layer = EngineLayer(engine, number);
  return layer != nullptr && layer->Visible == 1 ? layer : nullptr;
}

// Hides the visible layers of the group with drawing frozen; the numbers of those hidden.
std::vector<int32_t> HideGroupLayers(ScriptEngine& engine, std::span<const int32_t> group) {
  std::vector<int32_t> hidden;
  // Drawing is frozen while the layers change.
  theGameWindow.transitionRunning = 1;
  {
    // A tick that began before the freeze still draws: it must not see a layer half changed.
    std::lock_guard lock(ScreenLock);
    for (int32_t number : group) {
      if (classGraphicLayer* layer = VisibleLayer(engine, number)) {
        layer->Visible = 0;
        hidden.push_back(number);
      }
    }
    // The whole window is marked dirty so the hidden layers leave nothing behind.
    if (engine.layerList != nullptr) engine.layerList->AddDirtyArea(0, 0, theGameWindow.width, theGameWindow.height);
  }
  theGameWindow.transitionRunning = 0;
  return hidden;
}

void ShowLayersAgain(ScriptEngine& engine, const std::vector<int32_t>& numbers) {
  std::lock_guard lock(ScreenLock);
  for (int32_t number : numbers) {
    if (classGraphicLayer* layer = EngineLayer(engine, number)) {
      layer->Visible = 1;
      layer->Invalidate();
    }
  }
}

// A click, a window-erase key or a right click; a request also ends it.
void WaitToShowTheWindowAgain(KeyWaitHost& host) {
  classSelecter selecter(&theGameWindow);
  // Id 0 is a click in the window, 1 a window-erase key, 2 a right click.
  selecter.AddArea(0)->SetRect(0, 0, theGameWindow.width, theGameWindow.height);
  SetKeysOf(*selecter.AddArea(1), theSystemData.WindowEraseKeys);
  selecter.AddArea(2)->SetMouseButton(AreaButtonRight);
  host.Wait(selecter, std::nullopt);
}

}  // namespace

void TextWindowErase(ScriptEngine& engine) {
  SystemData& data = theSystemData;
  // The save menu is refused while the text window is hidden.
  const uint8_t saveEnable = data.SaveEnable.exchange(0);
  const TextWindowGroup group = data.DefaultTextWindowGroup;
  const std::span<const int32_t> numbers = GroupLayerNumbers(group);
  // With no visible layer in the group nothing is hidden, and only the save switch is given back.
  if (std::none_of(numbers.begin(), numbers.end(), [&](int32_t n) { return VisibleLayer(engine, n) != nullptr; })) {
    data.SaveEnable = saveEnable;
    return;
  }
  platform::HMENU menu = nullptr;
  // The popup menu is taken away for the hidden time only with PopmenuDisableViewMode 1.
  if (data.PopmenuDisableViewMode == 1) menu = theGameWindow.popupMenu.exchange(nullptr);
  KeyWaitHost& host = CurrentKeyWaitHost();
  const std::vector<int32_t> hidden = HideGroupLayers(engine, numbers);
  // Waits for a frame so the hidden window is on screen before the wait starts.
  host.WaitFrame();
  WaitToShowTheWindowAgain(host);
  // Only the layers this call hid are shown again.
  ShowLayersAgain(engine, hidden);
  host.UpdateScreen();
  if (menu != nullptr) theGameWindow.popupMenu = menu;
  data.SaveEnable = saveEnable;
}
