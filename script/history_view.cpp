/*
 * Runs the backlog viewer as a modal loop on the game thread. HistoryView makes a HistoryViewer
 * only when a history window is set or the ring holds pages. Run calls Enter, then repeats Draw, a
 * wait for a decision and Decide until one of them leaves, and the destructor's Leave gives back
 * what Enter took. Enter sets aside the text window group's sprites, lists the live pages and
 * makes the click areas. Each page's sprites are built once and then move between the layers and
 * DrawnEntry::offScreen as the page comes into and goes out of view.
 */
#include "script/history_view.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/sprite.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "script/history.h"
#include "script/history_layout.h"
#include "script/key_waits.h"
#include "script/script_engine.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script/wait_functions.h"
#include "shell/system_data.h"
#include "sound/sound.h"
#include "sound/sound_locks.h"

namespace {

// Fade length for a replay that is still sounding when another starts or the viewer leaves.
constexpr int32_t kReplayFadeMs = 100;
// Pointer poll interval while the scroll bar knob is dragged.
constexpr uint32_t kDragPollMs = 16;
// A repeating area held down decides again as a held key repeats: first this long after
// the press, then at every interval.
constexpr uint32_t kHeldRepeatDelayMs = 500;
constexpr uint32_t kHeldRepeatIntervalMs = 33;
constexpr uint32_t kUpKey = 0x26;
constexpr uint32_t kDownKey = 0x28;

// Kinds that KeepLayer leaves out of the copies it puts back on a kept layer.
bool IsTextKind(int32_t kind) { return IsHistoryCharacterKind(kind) || kind == kHistoryLineBreakKind; }

// A text window group layer as the viewer found it; the sprites are held aside while
// the viewer runs.
struct KeptLayer {
  // GiveLayersBack writes all of these back; sprites and spriteCount hold the layer's own sprites,
  // which the layer gives up while the viewer runs.
  int32_t number = 0;
  std::array<classSprite*, kMaxSpritesPerLayer> sprites{};
  int32_t spriteCount = 0;
  uint8_t visible = 0;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  int32_t lastPutX = 0;
  int32_t lastPutY = 0;
  uint8_t pageFull = 0;
  uint8_t recorded = 0;
};

// One page's sprites, made at its first draw and kept by the viewer while they are off
// the screen.
struct DrawnEntry {
  // built: offScreen and layout exist (Build); drawn: the sprites are on layers and onScreen
  // points at them.
  bool built = false;
  bool drawn = false;
  HistoryEntryLayout layout;
  // One per piece; null for line breaks and unknown kinds.
  std::vector<std::unique_ptr<classSprite>> offScreen;
  // Indexed like offScreen; each piece's sprite is either here, owned by a layer, or in offScreen.
  std::vector<classSprite*> onScreen;
  // The offset of the last draw, used to place the voice icon.
  int32_t voffset = 0;
  // Set while a voice icon area for this page exists.
  bool iconAdded = false;
};

class HistoryViewer {
 public:
  HistoryViewer(ScriptEngine& engine, KeyWaitHost& host)
      : engine_(engine),
        host_(host),
        data_(theSystemData),
        history_(engine.history),
        selecter_(&theGameWindow),
        stateSprites_(engine.layerList),
        iconSprites_(engine.layerList) {}

  // Leave runs after Run returns, however it returns, so settings and layers come back even when
  // Draw finds nothing to show.
  ~HistoryViewer() { Leave(); }
  HistoryViewer(const HistoryViewer&) = delete;
  HistoryViewer& operator=(const HistoryViewer&) = delete;

  void Run() {
    Enter();
    for (;;) {
      if (!Draw()) return;
      const SelecterOutcome outcome = WaitForDecision();
      // A pending system request also leaves.
      if (outcome.aborted || data_.RequestPending()) return;
      if (!Decide(outcome.id)) return;
    }
  }

 private:
  bool Windowed() const { return history_.windowOn != 0; }

  void Enter() {
    // Saving is off while the viewer runs; Leave restores the old value.
    saveEnable_ = data_.SaveEnable.exchange(0);
    // The popup menu is taken away only under this setting; otherwise menu_ stays null and Leave
    // puts nothing back.
    if (theGameWindow.popupMenu.load() != nullptr && data_.PopmenuDisableHistoryMode == 1) {
      menu_ = theGameWindow.popupMenu.exchange(nullptr);
    }
    // Without colours enabled both stay -1, so every piece keeps its recorded colour.
    if (history_.colorsEnabled != 0) {
      firstColor_ = history_.firstColor;
      secondColor_ = history_.secondColor;
    }
    // The history window's layer or, in page mode, the text window layer; when it is null nothing
    // is set aside or cleared.
    target_ = Windowed() ? EngineLayer(engine_, history_.windowLayer) : TextWindowLayer(engine_);
    if (target_ != nullptr) {
      for (const int32_t number : GroupLayerNumbers(data_.DefaultTextWindowGroup)) KeepLayer(number);
      // Made visible after KeepLayer, which hides every kept layer, including the target when it
      // belongs to the group.
      target_->SetVisible(1);
      target_->ClearText();
    }
    // live_ and entries_ are parallel: index i is the i-th oldest live page.
    live_ = HistoryLiveEntries(history_.ring);
    entries_.resize(live_.size());
    // LastPosition needs target_ and entries_ set up; the viewer opens at the newest position.
    last_ = LastPosition();
    position_ = last_;
    BuildAreas();
  }

  void KeepLayer(int32_t number) {
    classGraphicLayer* layer = EngineLayer(engine_, number);
    // A layer listed twice is set aside once; a second pass would find it already emptied and lose
    // its sprites.
    if (layer == nullptr || std::any_of(kept_.begin(), kept_.end(), [&](auto& k) { return k.number == number; })) {
      return;
    }
    KeptLayer& k = kept_.emplace_back();
    k.number = number;
    k.visible = layer->Visible;
    k.cursorX = layer->CursorX;
    k.cursorY = layer->CursorY;
    k.lastPutX = layer->LastPutX;
    k.lastPutY = layer->LastPutY;
    k.pageFull = layer->PageFull;
    k.recorded = layer->HistoryRecorded;
    std::lock_guard lock(ScreenLock);
    // Clamped so the copy loop stays inside the sprite array.
    k.spriteCount = std::clamp(layer->SpriteCount, 0, kMaxSpritesPerLayer);
    // The layer's own sprites move to k; only copies of its non-text sprites go back on it, so
    // recorded text disappears while the other pictures remain for ShowLayersOfPage.
    k.sprites = layer->Sprites;
    layer->Sprites.fill(nullptr);
    layer->SpriteCount = 0;
    for (int32_t i = 0; i < k.spriteCount; ++i) {
      const classSprite* sprite = k.sprites[i];
      if (sprite == nullptr || IsTextKind(sprite->Kind)) continue;
      auto copy = std::make_unique<classSprite>();
      copy->CopyFrom(*sprite);
      layer->AddSprite(std::move(copy));
    }
    layer->SetVisible(0);
    layer->Invalidate();
  }

  void GiveLayersBack() {
    for (KeptLayer& k : kept_) {
      classGraphicLayer* layer = EngineLayer(engine_, k.number);
      if (layer == nullptr) continue;
      {
        std::lock_guard lock(ScreenLock);
        // Deletes the copies and anything else still on the layer before its own sprites go back.
        layer->DeleteAllSprites();
        layer->Sprites = k.sprites;
        layer->SpriteCount = k.spriteCount;
        // k gives up the pointers, so the sprites are handed back once.
        k.sprites.fill(nullptr);
        k.spriteCount = 0;
      }
      layer->SetVisible(k.visible);
      layer->CursorX = k.cursorX;
      layer->CursorY = k.cursorY;
      layer->LastPutX = k.lastPutX;
      layer->LastPutY = k.lastPutY;
      layer->PageFull = k.pageFull;
      layer->HistoryRecorded = k.recorded;
      layer->Invalidate();
    }
    kept_.clear();
  }

  // Areas in the order of their ids; the records' areas are kept to be disabled at the
  // ends.
  void BuildAreas() {
    ClickAreas& areas = engine_.areas;
    exitArea_ = AddRecordArea(SystemArea::HistoryExit, kHistoryExitId);
    // Without an exit area, one that covers every coordinate takes its place, so any click leaves.
    if (exitArea_ == nullptr) {
      selecter_.AddArea(kHistoryLeaveAnywhereId)->SetRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    }
    // The window-erase keys hide the text window instead of leaving.
    SetKeysOf(*selecter_.AddArea(kHistoryEraseId), data_.WindowEraseKeys);
    // Configured keys and the up and down keys both step a line, each repeating while held; key 0
    // adds nothing.
    AddHeldKey(kHistoryLineBackId, data_.HistoryScrollKeys[0]);
    AddHeldKey(kHistoryLineBackId, kUpKey);
    AddHeldKey(kHistoryLineForwardId, data_.HistoryScrollKeys[1]);
    AddHeldKey(kHistoryLineForwardId, kDownKey);
    selecter_.AddArea(kHistoryWheelUpId)->SetMouseButton(AreaWheelUp);
    selecter_.AddArea(kHistoryWheelDownId)->SetMouseButton(AreaWheelDown);
    SelectArea* right = selecter_.AddArea(kHistoryRightButtonId);
    right->SetMouseButton(AreaButtonRight);
    // The right button leaves with the decide sound of the HistoryMouseR system area.
    right->decideSound = areas.System(SystemArea::HistoryMouseR).decideSound;
    AddHeldKey(kHistoryPageBackId, data_.HistoryScrollKeys[2]);
    AddHeldKey(kHistoryPageForwardId, data_.HistoryScrollKeys[3]);
    // Kept so that EnableEnds can disable the backward ones at position 0 and the forward ones at
    // last_.
    backAreas_ = {AddRecordArea(SystemArea::HistoryPrev, kHistoryLineBackId),
                  AddRecordArea(SystemArea::HistoryHead, kHistoryHeadId),
                  AddRecordArea(SystemArea::HistoryPagePrev, kHistoryPageBackId)};
    forwardAreas_ = {AddRecordArea(SystemArea::HistoryNext, kHistoryLineForwardId),
                     AddRecordArea(SystemArea::HistoryLast, kHistoryLastId),
                     AddRecordArea(SystemArea::HistoryPageNext, kHistoryPageForwardId)};
    barArea_ = AddRecordArea(SystemArea::HistoryScrollBarV, kHistoryScrollBarVId);
    // Only HistoryPrev and the two bars repeat while held with the left button; null entries are
    // skipped.
    repeating_ = {backAreas_[0], AddRecordArea(SystemArea::HistoryScrollBarH, kHistoryScrollBarHId), barArea_};
    SetRepeating(1);
    // Indication areas take consecutive ids in the order of the area scripts.
    int32_t id = kHistoryIndicationBaseId;
    for (AreaScriptRecord& record : areas.scripts) {
      if (!HasAreaFlag(record.area, kAreaHistoryIndicate)) continue;
      AddSelectArea(record.area, id++, 1, 0, engine_, selecter_, stateSprites_, IndicationOnly(record));
    }
  }

  SelectArea* AddRecordArea(SystemArea which, int32_t id) {
    return AddSelectArea(engine_.areas.System(which), id, 1, 0, engine_, selecter_, stateSprites_, 0);
  }

  void AddHeldKey(int32_t id, uint32_t key) {
    if (key != 0) selecter_.AddArea(id)->SetKeyHeld(key, 1);
  }

  // Held down with the left button, these decide at every wait that begins.
  void SetRepeating(uint8_t held) {
    for (SelectArea* area : repeating_) {
      if (area != nullptr) area->whileHeld = held;
    }
  }

  // A wait in which a held repeating area decides nothing by being held; a new press
  // still decides it.
  SelecterOutcome WaitHeldAside(uint32_t ms) {
    // whileHeld is turned back on before returning, so only this one wait ignores the hold.
    SetRepeating(0);
    const SelecterOutcome outcome = host_.Wait(selecter_, ms);
    SetRepeating(1);
    return outcome;
  }

  // While a repeating area that decided stays held, the next decision waits until its
  // repeat is due; the other input is taken meanwhile as in any wait.
  SelecterOutcome WaitForDecision() {
    // Example: a press on HistoryPrev sets the repeat 500 ms ahead; until then other input is
    // still taken, a timed-out wait loops to recheck the time, and once it is due the plain wait
    // lets the held area decide again.
    while (repeatDueMs_ && theGameWindow.leftButton.down != 0) {
      // The unsigned difference read as signed survives the counter wrapping: due 1000 and now
      // 1010 give -10.
      const auto left = static_cast<int32_t>(*repeatDueMs_ - platform::timeGetTime());
      if (left <= 0) break;
      const SelecterOutcome outcome = WaitHeldAside(static_cast<uint32_t>(left));
      if (!outcome.timedOut) return NoteRepeat(outcome);
    }
    return NoteRepeat(host_.Wait(selecter_, std::nullopt));
  }

  // The first repeat of a press comes after the delay, the later ones at the interval.
  SelecterOutcome NoteRepeat(const SelecterOutcome& outcome) {
    const SelectArea* chosen = selecter_.chosen;
    const bool repeating = !outcome.timedOut && !outcome.aborted && chosen != nullptr &&
                           std::find(repeating_.begin(), repeating_.end(), chosen) != repeating_.end();
    repeatDueMs_.reset();
    if (repeating) {
      // A fresh press waits the long delay; a decision made by holding waits the interval.
      const bool pressed = outcome.message == platform::WM_LBUTTONDOWN;
      repeatDueMs_ = platform::timeGetTime() + (pressed ? kHeldRepeatDelayMs : kHeldRepeatIntervalMs);
    }
    return outcome;
  }

  // In the window a page step moves historyPageSize pages; in page mode it moves one page.
  int64_t PageStep() const { return Windowed() ? int64_t{engine_.historyPageSize} : 1; }

  // False when the step leaves the viewer.
  bool MoveBy(int64_t steps) {
    const int64_t wanted = int64_t{position_} + steps;
    // Example: last_ 5, position 4, step +3: wanted is 7, which leaves under HistoryExitToNext and
    // otherwise clamps to 5; 64-bit so a large page size cannot overflow.
    if (data_.HistoryExitToNext != 0 && steps > 0 && wanted > last_) return false;
    position_ = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, last_));
    return true;
  }

  // False when the decision leaves the viewer.
  bool Decide(int32_t id) {
    switch (id) {
      case kHistoryLeaveAnywhereId:
      case kHistoryExitId:
      case kHistoryRightButtonId:
        return false;
      case kHistoryLineBackId:
      case kHistoryWheelUpId:
        return Step(-1);
      case kHistoryLineForwardId:
      case kHistoryWheelDownId:
        return Step(1);
      case kHistoryPageBackId:
        return Step(-PageStep());
      case kHistoryPageForwardId:
        return Step(PageStep());
      case kHistoryHeadId:
        position_ = 0;
        return true;
      case kHistoryLastId:
        position_ = last_;
        return true;
      case kHistoryScrollBarVId:
        Drag();
        return true;
      case kHistoryEraseId:
        EraseWindows();
        return true;
      default:
        // Ids from the voice-icon base map back to a live page index; lower ids change nothing and
        // keep the viewer open.
        if (id >= kHistoryVoiceIconBaseId) Replay(id - kHistoryVoiceIconBaseId);
        return true;
    }
  }

  // A held key or button repeats the step once per frame, not at the speed of the loop.
  bool Step(int64_t steps) {
    if (!MoveBy(steps)) return false;
    host_.WaitFrame();
    return true;
  }

  void EraseWindows() {
    classGraphicLayer* text = TextWindowLayer(engine_);
    // Only a text window layer whose Visible is exactly 1 is erased.
    if (text != nullptr && text->Visible == 1) TextWindowErase(engine_);
  }

  // The knob follows the pointer while the left button stays down.
  void Drag() {
    // Example: track 100 to 300, last_ 10, pointer at 250: position (250-100)*10/200 = 7; clamping
    // the pointer keeps the position in 0 to last_.
    const std::optional<std::pair<int64_t, int64_t>> track = BarTrack();
    while (track && theGameWindow.leftButton.down != 0 && !data_.RequestPending()) {
      const int64_t y = std::clamp<int64_t>(host_.PointerPosition().y, track->first, track->second);
      const int64_t span = track->second - track->first;
      position_ = span > 0 ? static_cast<int32_t>((y - track->first) * last_ / span) : 0;
      if (!Draw()) return;
      // Held aside so the bar's own whileHeld does not decide again during the drag.
      const SelecterOutcome outcome = WaitHeldAside(kDragPollMs);
      if (outcome.aborted) return;
    }
  }

  // The vertical bar's top and bottom in game coordinates.
  std::optional<std::pair<int64_t, int64_t>> BarTrack() const {
    const AreaRecord& record = engine_.areas.System(SystemArea::HistoryScrollBarV);
    const classGraphicLayer* layer = EngineLayer(engine_, record.layer);
    if (barArea_ == nullptr || layer == nullptr) return std::nullopt;
    // In game coordinates, the layer's Y is added here; PlaceKnob uses record.top alone.
    const int64_t top = Truncated(layer->Y) + record.top;
    return std::make_pair(top, top + (int64_t{record.bottom} - record.top));
  }

  // At the last position 0 the knob stays at the top.
  void PlaceKnob() {
    if (barArea_ == nullptr) return;
    const AreaRecord& record = engine_.areas.System(SystemArea::HistoryScrollBarV);
    std::lock_guard lock(ScreenLock);
    // Only knob sprites held by the viewer's own list are moved.
    for (classSprite* knob : {barArea_->normalSprite, barArea_->selectedSprite, barArea_->disabledSprite}) {
      if (knob == nullptr || !stateSprites_.Holds(knob)) continue;
      const int64_t room = std::max<int64_t>(int64_t{record.bottom} - record.top - knob->Height, 0);
      // Example: bar 200 high, knob 20, last_ 9, position 3: along is 180*3/9 = 60.
      const int64_t along = last_ > 0 ? room * position_ / last_ : 0;
      // Invalidated before and after the move so both the old and the new place are redrawn.
      knob->Invalidate();
      knob->Y = Clamp32(int64_t{record.top} + along);
      knob->Invalidate();
    }
  }

  void EnableEnds() {
    for (SelectArea* area : backAreas_) {
      if (area != nullptr) area->disabled = position_ == 0 ? 1 : 0;
    }
    for (SelectArea* area : forwardAreas_) {
      // In page mode the forward areas stay enabled at the newest page, so under HistoryExitToNext
      // they can leave.
      if (area != nullptr) area->disabled = Windowed() && position_ == last_ ? 1 : 0;
    }
  }

  // False when there is nothing to show.
  bool Draw() {
    // Page mode with no pages ends Run; the history window still opens empty.
    if (!Windowed() && live_.empty()) return false;
    EnableEnds();
    PlaceKnob();
    // transitionRunning is held at 1 while sprites are taken off and added, then gets its earlier
    // value back.
    const uint8_t frozen = theGameWindow.transitionRunning.exchange(1);
    TakeAllOff();
    if (Windowed()) {
      DrawStacked();
    } else if (!live_.empty()) {
      HistoryPageDraw(position_, 0, true);
      ShowLayersOfPage();
    }
    if (target_ != nullptr) target_->SetVisible(1);
    theGameWindow.transitionRunning = frozen;
    selecter_.UpdateAreaStates();
    if (engine_.layerList != nullptr) engine_.layerList->InvalidateAll();
    host_.UpdateScreen();
    return true;
  }

  void DrawStacked() {
    if (target_ == nullptr) return;
    // The text rectangle's height, the room the stacked column has.
    const int64_t limit = int64_t{target_->TextRect.bottom} - target_->TextRect.top;
    int64_t offset = 0;
    for (size_t i = static_cast<size_t>(position_); i < live_.size() && offset < limit; ++i) {
      DrawnEntry& drawn = HistoryPageDraw(static_cast<int32_t>(i), Clamp32(offset), false);
      UpdateHistoryLineVisibility(drawn, static_cast<int32_t>(i), limit);
      // At least 1, so each page moves the offset and the loop ends even for pages of zero or
      // negative height.
      offset += std::max<int64_t>(drawn.layout.height, 1);
    }
  }

  void UpdateHistoryLineVisibility(DrawnEntry& drawn, int32_t index, int64_t limit) {
    std::vector<int64_t> bottoms;
    std::vector<classSprite*> characters;
    for (classSprite* sprite : drawn.onScreen) {
      if (sprite == nullptr || !IsHistoryCharacterKind(sprite->Kind)) continue;
      characters.push_back(sprite);
      // Measured from the text rectangle's top, the same reference as limit.
      bottoms.push_back(int64_t{sprite->Y} - target_->TextRect.top + sprite->Height);
    }
    const std::vector<bool> shown =
        HistoryLineVisibility(bottoms, limit, data_.HistoryStringVisibleCompleteOnly == 1);
    std::lock_guard lock(ScreenLock);
    for (size_t i = 0; i < characters.size(); ++i) {
      characters[i]->Visible = shown[i] ? 1 : 0;
      characters[i]->Invalidate();
    }
    if (SelectArea* icon = selecter_.FindArea(kHistoryVoiceIconBaseId + index)) {
      const classSprite* sprite = icon->normalSprite;
      // A voice icon reaching below the rectangle cannot be chosen.
      icon->disabled = sprite != nullptr && int64_t{sprite->Y} - target_->TextRect.top + sprite->Height > limit;
    }
  }

  void ShowLayersOfPage() {
    const DrawnEntry& drawn = entries_[position_];
    for (const KeptLayer& k : kept_) {
      classGraphicLayer* layer = EngineLayer(engine_, k.number);
      if (layer == nullptr) continue;
      const bool used = std::any_of(drawn.onScreen.begin(), drawn.onScreen.end(),
                                    [&](const classSprite* s) { return s != nullptr && s->Owner == layer; });
      // A kept layer shows only when this page put sprites on it.
      layer->SetVisible(used ? 1 : 0);
    }
  }

  const HistoryEntry& EntryAt(int32_t index) const { return history_.ring.entries[live_[index]]; }

  // The layer a piece goes on: with the history window the target; in page mode the
  // layer it was recorded from when that still exists.
  classGraphicLayer* LayerFor(const HistoryPiece& piece) const {
    if (Windowed()) return target_;
    classGraphicLayer* own = EngineLayer(engine_, piece.layer);
    return own != nullptr ? own : target_;
  }

  uint32_t ColorFor(const HistoryEntry& entry, const HistoryPiece& piece) const {
    // The first colour is for pages without voice text and the second for pages with it; -1 keeps
    // the recorded colour.
    const int32_t chosen = entry.voiceText.empty() ? firstColor_ : secondColor_;
    return chosen == -1 ? piece.color : static_cast<uint32_t>(chosen);
  }

  std::unique_ptr<classSprite> SpriteFor(const HistoryEntry& entry, const HistoryPiece& piece) const {
    classGraphicLayer* layer = LayerFor(piece);
    // No sprite for line breaks or unknown kinds, or when no layer is left for the piece.
    if (layer == nullptr || !IsHistoryCharacterKind(piece.kind)) return nullptr;
    auto sprite = std::make_unique<classSprite>();
    const int32_t effect = data_.HistoryFontEffectSet;
    const uint32_t color = ColorFor(entry, piece);
    if (piece.kind == kHistoryTextKind) {
      // For a single-byte character the second byte 0 ends the string early.
      const char text[3] = {static_cast<char>(piece.character[0]), static_cast<char>(piece.character[1]), '\0'};
      sprite->SetTextChar(text, 0, 0, piece.slotOrNumber, color, effect, layer->ShadowColor, layer->BorderColor);
    } else if (piece.kind == kHistoryOriginalFontKind) {
      sprite->SetOriginalFontCell(piece.slotOrNumber, 0, 0, color, effect, layer->ShadowColor, layer->BorderColor);
    } else {
      // Graphic font cells take neither the colour nor the effect.
      sprite->SetGraphicFontCell(piece.slotOrNumber, 0, 0);
    }
    return sprite;
  }

  void Build(int32_t index) {
    DrawnEntry& drawn = entries_[index];
    if (drawn.built) return;
    const HistoryEntry& entry = EntryAt(index);
    // A negative count is read as empty.
    const std::span<const HistoryPiece> pieces(entry.pieces.get(), static_cast<size_t>(std::max(entry.count, 0)));
    std::vector<HistoryPieceSize> sizes(pieces.size());
    drawn.offScreen.resize(pieces.size());
    drawn.onScreen.assign(pieces.size(), nullptr);
    for (size_t i = 0; i < pieces.size(); ++i) {
      drawn.offScreen[i] = SpriteFor(entry, pieces[i]);
      // Pieces without a sprite keep size 0 x 0 in the layout.
      if (drawn.offScreen[i]) sizes[i] = {drawn.offScreen[i]->Width, drawn.offScreen[i]->Height};
    }
    // Built once per viewer run; later draws only move the same sprites.
    drawn.layout = LayOutHistoryEntry(pieces, sizes, Windowed(), data_.HistoryLineMargin, data_.HistoryRowsMargin);
    drawn.built = true;
  }

  DrawnEntry& HistoryPageDraw(int32_t index, int32_t voffset, bool visible) {
    Build(index);
    DrawnEntry& drawn = entries_[index];
    const HistoryEntry& entry = EntryAt(index);
    drawn.voffset = voffset;
    for (size_t i = 0; i < drawn.offScreen.size(); ++i) {
      std::unique_ptr<classSprite>& sprite = drawn.offScreen[i];
      if (!sprite) continue;
      classGraphicLayer* layer = LayerFor(entry.pieces[i]);
      const platform::Point at = drawn.layout.at[i];
      // In the layer's coordinates: the text rectangle's corner, plus the layout position, plus
      // the page's offset.
      sprite->X = Clamp32(int64_t{layer->TextRect.left} + at.x);
      sprite->Y = Clamp32(int64_t{layer->TextRect.top} + at.y + voffset);
      sprite->Visible = visible ? 1 : 0;
      // The layer takes ownership; offScreen stays empty until TakeOff detaches the sprite back.
      drawn.onScreen[i] = layer->AddSprite(std::move(sprite));
    }
    drawn.drawn = true;
    AddVoiceIcon(index, drawn, visible);
    return drawn;
  }

  void AddVoiceIcon(int32_t index, DrawnEntry& drawn, bool visible) {
    const HistoryEntry& entry = EntryAt(index);
    classGraphicLayer* picture = EngineLayer(engine_, history_.iconLayer);
    // Only pages with voice text get an icon, and only while the icon is on and both layers exist.
    if (entry.voiceText.empty() || history_.iconOn == 0 || picture == nullptr || target_ == nullptr) return;
    auto normal = std::make_unique<classSprite>();
    auto selected = std::make_unique<classSprite>();
    // Without the normal cell there is no icon; a missing selected cell only drops that state.
    if (!normal->SetCell(&picture->Image, history_.iconNormalGroup, 0, 0, 0, visible ? 1 : 0)) return;
    if (!selected->SetCell(&picture->Image, history_.iconSelectedGroup, 0, 0, 0, 0)) selected.reset();
    const platform::Point place = PlaceHistorySoundIcon(data_.HistorySoundIconPositionType, normal->Width,
                                                        normal->Height, drawn.layout, data_.HistoryRowsMargin);
    const int64_t x = int64_t{target_->TextRect.left} + place.x + data_.HistorySoundIconPositionSet.x;
    const int64_t y =
        int64_t{target_->TextRect.top} + drawn.voffset + place.y + data_.HistorySoundIconPositionSet.y;
    // The id carries the page index, which Decide turns back into Replay's argument.
    SelectArea* area = selecter_.AddArea(kHistoryVoiceIconBaseId + index);
    // The area is in game coordinates, so the target's position is added; the right and bottom
    // edges are the last pixel, hence -1.
    const int64_t left = Truncated(target_->X) + x;
    const int64_t top = Truncated(target_->Y) + y;
    area->SetRect(Clamp32(left), Clamp32(top), Clamp32(left + normal->Width - 1), Clamp32(top + normal->Height - 1));
    area->skipInNavigation = 1;
    std::lock_guard lock(ScreenLock);
    for (std::unique_ptr<classSprite>* state : {&normal, &selected}) {
      if (!*state) continue;
      (*state)->X = Clamp32(x);
      (*state)->Y = Clamp32(y);
    }
    area->normalSprite = target_->AddSprite(std::move(normal));
    area->selectedSprite = selected ? target_->AddSprite(std::move(selected)) : nullptr;
    for (classSprite* sprite : {area->normalSprite, area->selectedSprite}) {
      // Listed in iconSprites_ so that Leave's DeleteAll can reach them.
      if (sprite != nullptr) iconSprites_.Append(sprite);
    }
    drawn.iconAdded = true;
  }

  void TakeOff(int32_t index) {
    DrawnEntry& drawn = entries_[index];
    if (!drawn.drawn) return;
    drawn.drawn = false;
    {
      std::lock_guard lock(ScreenLock);
      for (size_t i = 0; i < drawn.onScreen.size(); ++i) {
        classSprite* sprite = std::exchange(drawn.onScreen[i], nullptr);
        // Detached back into offScreen, so the next draw reuses the sprite without building the
        // page again.
        if (sprite != nullptr && sprite->Owner != nullptr) drawn.offScreen[i] = sprite->Owner->DetachSprite(sprite);
      }
    }
    if (!drawn.iconAdded) return;
    drawn.iconAdded = false;
    // The icon area goes at every take-off; AddVoiceIcon makes a new one at the next draw.
    const int32_t id = kHistoryVoiceIconBaseId + index;
    if (SelectArea* area = selecter_.FindArea(id)) {
      RemoveSpriteFromList(area->normalSprite, iconSprites_);
      RemoveSpriteFromList(area->selectedSprite, iconSprites_);
    }
    selecter_.DeleteArea(id);
  }

  void TakeAllOff() {
    for (size_t i = 0; i < entries_.size(); ++i) TakeOff(static_cast<int32_t>(i));
  }

  // With the history window: the position from which the newest pages fill its text
  // rectangle; only the pages that may fit are laid out.
  int32_t LastPosition() {
    if (live_.empty()) return 0;
    const int32_t newest = static_cast<int32_t>(live_.size()) - 1;
    if (!Windowed() || target_ == nullptr) return newest;
    const int64_t limit = int64_t{target_->TextRect.bottom} - target_->TextRect.top;
    std::vector<int64_t> heights;
    int64_t used = 0;
    // Lays out pages from the newest back until the total passes limit, including the first page
    // that no longer fits; older pages stay unbuilt.
    for (int32_t i = newest; i >= 0 && used <= limit; --i) {
      Build(i);
      heights.insert(heights.begin(), entries_[i].layout.height);
      used += entries_[i].layout.height;
    }
    // Example: 10 pages, pages 9, 8 and 7 being 40, 50 and 30 high, limit 100: heights are 30, 50,
    // 40, HistoryLastPosition gives 1, so 10 - 3 + 1 = 8.
    return newest + 1 - static_cast<int32_t>(heights.size()) + HistoryLastPosition(heights, limit);
  }

  void Replay(int32_t index) {
    // Out-of-range ids and pages without voice text do nothing.
    if (index < 0 || index >= static_cast<int32_t>(live_.size())) return;
    const std::string& voiceText = EntryAt(index).voiceText;
    if (voiceText.empty()) return;
    classSound* voice = nullptr;
    {
      std::lock_guard lock(SoundLock);
      // The previous replay is faded first, so only one replay id is held at a time.
      FadeOutReplay();
      replayId_ = HistoryReplayNumber(engine_);
      voice = engine_.soundManager.Obtain(*replayId_);
      voice->SourcesSet(voiceText.c_str());
    }
    // Outside SoundLock: starting a streamed voice waits for the mixer thread.
    voice->Play(0);
  }

  // The last replay, still sounding, fades out and goes when it stops.
  void FadeOutReplay() {
    // Callers hold SoundLock. A replay still sounding fades out and deletes itself, a stopped one
    // is removed at once, and either way the id is forgotten.
    if (!replayId_) return;
    if (classSound* voice = engine_.soundManager.Find(*replayId_); voice != nullptr) {
      if (voice->StatusGet() != kSoundStopped) {
        voice->FadeOutDelete(kReplayFadeMs);
      } else {
        engine_.soundManager.Remove(*replayId_);
      }
    }
    replayId_.reset();
  }

  void Leave() {
    theGameWindow.decide.Take();
    theGameWindow.leftButton.Take();
    {
      std::lock_guard lock(SoundLock);
      FadeOutReplay();
    }
    // Pages are detached first, so their sprites are freed with entries_ and are not left on the
    // layers that GiveLayersBack empties.
    TakeAllOff();
    stateSprites_.DeleteAll();
    iconSprites_.DeleteAll();
    entries_.clear();
    GiveLayersBack();
    host_.UpdateScreen();
    // The menu is put back only when Enter took it.
    if (menu_ != nullptr) theGameWindow.popupMenu = menu_;
    data_.SaveEnable = saveEnable_;
  }

  ScriptEngine& engine_;
  KeyWaitHost& host_;
  SystemData& data_;
  HistoryState& history_;
  classSelecter selecter_;
  WaitSprites stateSprites_;
  WaitSprites iconSprites_;
  std::vector<KeptLayer> kept_;
  classGraphicLayer* target_ = nullptr;
  // Ring indices of the live pages, oldest first.
  std::vector<int32_t> live_;
  std::vector<DrawnEntry> entries_;
  // Index into live_ of the first page shown, from 0 to last_.
  int32_t position_ = 0;
  int32_t last_ = 0;
  int32_t firstColor_ = -1;
  int32_t secondColor_ = -1;
  uint8_t saveEnable_ = 0;
  platform::HMENU menu_ = nullptr;
  SelectArea* exitArea_ = nullptr;
  SelectArea* barArea_ = nullptr;
  std::array<SelectArea*, 3> backAreas_{};
  std::array<SelectArea*, 3> forwardAreas_{};
  // HistoryPrev and the two scroll bars.
  std::array<SelectArea*, 3> repeating_{};
  std::optional<uint32_t> repeatDueMs_;
  std::optional<int32_t> replayId_;
};

}  // namespace

int32_t HistoryReplayNumber(ScriptEngine& engine) {
  // A fixed number from the system data wins; otherwise the result is one past the id of
  // voiceTail, or 0 when there is no voice.
  const HistorySoundSetting fixed = theSystemData.HistorySoundNumber;
  if (fixed.on != 0) return fixed.value;
  const classSound* lastVoice = engine.soundManager.voiceTail;
  if (lastVoice == nullptr) return 0;
  if (lastVoice->id < INT32_MAX) return lastVoice->id + 1;
  // When the last voice has INT32_MAX, walks back over voices whose ids count down from it and
  // takes the first id that run leaves free: ids INT32_MAX-1 and INT32_MAX at the tail give
  // INT32_MAX-2 when the voice before them has another id.
  int32_t candidate = INT32_MAX;
  for (const classSound* voice = lastVoice; voice != nullptr && voice->id == candidate && candidate > INT32_MIN;
       voice = voice->prev) {
    --candidate;
  }
  return candidate;
}

void HistoryView(ScriptEngine& engine) {
  const HistoryState& history = engine.history;
  // Without a history window, equal ring indices mean no viewer.
  if (history.windowOn == 0 && history.ring.next == history.ring.oldest) return;
  HistoryViewer(engine, CurrentKeyWaitHost()).Run();
}
