/*
 * Runs the selecter: a list of numbered areas, kept sorted by id, that the game thread waits on
 * while the selecter is hooked into its owner window. Wait resets the result fields and picks a
 * starting selection from the pointer. A held button can decide at once; otherwise Wait installs
 * the hook and blocks on the event. OnMessage runs on the UI thread under decideMutex_: it maps
 * each message to an area, moves current through MakeCurrent, which redraws sprites under
 * ScreenLock, and ends the wait through Decide or Abort, which both set ended_ and the event.
 * Sounds are gathered while ScreenLock is held and played after it is released.
 */
#include "script/selecter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>
#include <vector>

#include "graphics/frame_thread.h"
#include "graphics/sprite.h"
#include "platform/ui/cursor.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/window.h"
#include "script/script_engine.h"
#include "shell/system_data.h"
#include "sound/effect_ring.h"
#include "sound/sound_manager.h"

using platform::LPARAM;
using platform::Point;
using platform::UINT;
using platform::WPARAM;

namespace {

// The voices of the engine's sound manager, looked up by id at each play, so that a voice
// removed meanwhile plays nothing. Their files are read without SoundLock held, which the
// mixer thread's fades and refills wait for.
class ManagerAreaSounds final : public AreaSounds {
 public:
  void PlayEffect(int32_t voiceId) override { SoundEffectPlay(g_scriptEngine.soundManager, voiceId); }
  void Play(int32_t voiceId) override { g_scriptEngine.soundManager.PlayOnce(voiceId); }
};

// areaSounds starts at managerAreaSounds, and SetAreaSounds swaps null for it, so it always points
// at a sink; being atomic, it can be swapped on one thread while another loads it.
ManagerAreaSounds managerAreaSounds;
std::atomic<AreaSounds*> areaSounds{&managerAreaSounds};
// Test seams; while empty, Wait skips them.
std::function<void()> beforeHookSeam;
std::function<void(classWindow*, const std::function<bool()>&)> hookedSeam;

// UpdateAreaStates plays no more than this many sounds at once.
constexpr size_t kMaxQueuedSounds = 10;

// A sound field left at kNoAreaSound plays nothing, so callers pass an area's sound fields
// unchecked.
void PlayEffect(int32_t voiceId) {
  AreaSounds* sounds = areaSounds.load();
  if (sounds && voiceId != kNoAreaSound) sounds->PlayEffect(voiceId);
}

void PlayVoice(int32_t voiceId) {
  AreaSounds* sounds = areaSounds.load();
  if (sounds && voiceId != kNoAreaSound) sounds->Play(voiceId);
}

// The kKeyWasDown bit marks a key message sent while the key was already down, that is, an
// auto-repeat.
bool IsKeyRepeat(LPARAM lParam) { return (lParam & platform::kKeyWasDown) != 0; }

// Shows or hides a sprite; true when that changed anything. A sprite shown anew starts
// its animation again.
bool ShowSprite(classSprite* sprite, bool visible) {
  // Compared as bools, so any non-zero Visible counts as shown; a null sprite changes nothing.
  if (!sprite || (sprite->Visible != 0) == visible) return false;
  sprite->Visible = visible ? 1 : 0;
  if (visible) sprite->Restart();
  // Only marks the sprite for redraw; the caller updates the screen once for all changes.
  sprite->Invalidate();
  return true;
}

// Normal, selected and disabled sprite in that order; true when any changed.
bool ShowSprites(SelectArea& area, bool normal, bool selected, bool disabled) {
  // Uses |= rather than || so every sprite is set even after the first one changed.
  bool changed = ShowSprite(area.normalSprite, normal);
  changed |= ShowSprite(area.selectedSprite, selected);
  changed |= ShowSprite(area.disabledSprite, disabled);
  return changed;
}

// Keys beyond KeyCodeList::kCapacity are dropped; the values are converted because SetFromValues
// takes int32_t.
void SetKeyList(KeyCodeList& list, std::span<const uint32_t> keys) {
  std::vector<int32_t> values;
  for (const uint32_t key : keys.first(std::min<size_t>(keys.size(), KeyCodeList::kCapacity))) {
    values.push_back(static_cast<int32_t>(key));
  }
  list.SetFromValues(values.data(), static_cast<uint32_t>(values.size()));
}

void SetClassCursorOf(classWindow* window, platform::HCURSOR cursor) {
  if (window) platform::SetClassCursor(window->hwnd, cursor);
}

// An all-zero rect on a mouse area means the area has no bounds and matches anywhere
// (FindMouseArea, ImmediateDecision).
bool IsZeroRect(const AreaRect& rect) {
  return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

}  // namespace

void SetAreaSounds(AreaSounds* sounds) { areaSounds = sounds != nullptr ? sounds : &managerAreaSounds; }

void SetSelecterBeforeHookSeam(std::function<void()> seam) { beforeHookSeam = std::move(seam); }

void SetSelecterHookedSeam(std::function<void(classWindow* owner, const std::function<bool()>& waitEnded)> seam) {
  hookedSeam = std::move(seam);
}

void SelectArea::SetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  kind = AreaRectangle;
  rect = {l, t, r, b};
}

void SelectArea::SetMouseButton(int32_t mouseButton) {
  kind = AreaMouse;
  button = mouseButton;
}

void SelectArea::SetKey(uint32_t key) { SetKeyHeld(key, 0); }

// Every slot is zeroed first, so an area that earlier held a list from SetKeys keeps none of its
// old keys.
void SelectArea::SetKeyHeld(uint32_t key, uint8_t held) {
  kind = AreaKeys;
  std::fill(std::begin(keys), std::end(keys), 0u);
  keys[0] = key;
  keyCount = 1;
  whileHeld = held;
}

void SelectArea::SetKeys(std::span<const uint32_t> list) {
  kind = AreaKeys;
  std::fill(std::begin(keys), std::end(keys), 0u);
  const size_t count = std::min<size_t>(list.size(), kMaxKeys);
  std::copy_n(list.begin(), count, keys);
  keyCount = static_cast<int32_t>(count);
  whileHeld = 0;
}

// Reversed so that index 0 is the last key pressed, the same order PushLastKey gives lastKeys.
// Trailing zeros of the input become leading zeros and are skipped by find_if: {A, B, 0} becomes
// {B, A}, which matches when A was pressed and then B. An all-zero input leaves keySequence empty.
void SelectArea::SetKeySequence(std::span<const uint32_t> sequence) {
  kind = AreaKeySequence;
  uint32_t reversed[kMaxKeys] = {};
  const size_t count = std::min<size_t>(sequence.size(), kMaxKeys);
  for (size_t i = 0; i < count; ++i) reversed[i] = sequence[count - 1 - i];
  const auto start = std::find_if(std::begin(reversed), std::end(reversed),
                                  [](uint32_t key) { return key != 0; });
  std::fill(std::begin(keySequence), std::end(keySequence), 0u);
  std::copy(start, std::end(reversed), keySequence);
}

void SelectArea::SetMessage(uint32_t windowMessage) {
  kind = AreaMessage;
  message = windowMessage;
}

// Both bounds are inclusive: rect {0, 0, 10, 10} contains (10, 10).
bool SelectArea::Contains(int64_t x, int64_t y) const {
  return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// Sums in 64 bits so bounds near the int32 limits cannot overflow; division truncates, so left 3,
// right 6 gives 4 and left -3, right 0 gives -1.
Point SelectArea::Centre() const {
  const int64_t x = (int64_t{rect.left} + rect.right) / 2;
  const int64_t y = (int64_t{rect.top} + rect.bottom) / 2;
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool IsSelectable(const SelectArea* area) {
  return area && area->kind == AreaRectangle && !area->disabled && !area->skipInNavigation;
}

classSelecter::classSelecter(classWindow* window) : owner(window) {
  state = 2;
  // The arrows and the numeric pad's 8, 4 and 2, 6.
  constexpr int32_t kPrevKeys[] = {platform::VK_UP, platform::VK_LEFT, 104, 100};
  constexpr int32_t kNextKeys[] = {platform::VK_DOWN, platform::VK_RIGHT, 98, 102};
  // 4 is the length of each array above.
  prevKeys.SetFromValues(kPrevKeys, 4);
  nextKeys.SetFromValues(kNextKeys, 4);
}

classSelecter::~classSelecter() { Clear(); }

// The area is owned by the selecter until DeleteArea or Clear frees it. Insertion keeps ids
// ascending, and an equal id goes after the existing ones: with ids 1, 3, 3, 5, a new 3 lands
// between the second 3 and 5. In an empty list, before and last are both null, so the area becomes
// first and last.
SelectArea* classSelecter::AddArea(int32_t id) {
  auto* area = new SelectArea;
  area->id = id;
  SelectArea* before = first;
  while (before && before->id <= id) before = before->next;
  area->next = before;
  area->prev = before ? before->prev : last;
  (area->prev ? area->prev->next : first) = area;
  (before ? before->prev : last) = area;
  return area;
}

// With duplicate ids, the earliest in list order is returned.
SelectArea* classSelecter::FindArea(int32_t id) const {
  for (SelectArea* area = first; area; area = area->next) {
    if (area->id == id) return area;
  }
  return nullptr;
}

// Removes only the first area with this id, and clears current or chosen if they pointed at it.
bool classSelecter::DeleteArea(int32_t id) {
  SelectArea* area = FindArea(id);
  if (!area) return false;
  (area->prev ? area->prev->next : first) = area->next;
  (area->next ? area->next->prev : last) = area->prev;
  if (current == area) current = nullptr;
  if (chosen == area) chosen = nullptr;
  // Links of the other areas must not point at freed memory.
  for (SelectArea* other = first; other; other = other->next) {
    for (SelectArea** link : {&other->up, &other->down, &other->left, &other->right}) {
      if (*link == area) *link = nullptr;
    }
  }
  delete area;
  return true;
}

// Also frees the event, so the next Wait creates a new one.
void classSelecter::Clear() {
  while (first) {
    SelectArea* next = first->next;
    delete first;
    first = next;
  }
  last = nullptr;
  current = nullptr;
  chosen = nullptr;
  event.reset();
}

void classSelecter::SetPrevKeys(std::span<const uint32_t> list) { SetKeyList(prevKeys, list); }

void classSelecter::SetNextKeys(std::span<const uint32_t> list) { SetKeyList(nextKeys, list); }

// Among overlapping areas, the last in list order wins, which is the highest id, unless an area
// with hoverDecides contains the point; the first such area returns at once. With ids 1 and 2 both
// containing the point, 2 is returned, but 1 if it has hoverDecides.
SelectArea* classSelecter::AreaAt(int64_t x, int64_t y, bool withDisabled) const {
  SelectArea* hit = nullptr;
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind != AreaRectangle || (area->disabled && !withDisabled)) continue;
    if (!area->Contains(x, y)) continue;
    if (area->hoverDecides) return area;
    hit = area;
  }
  return hit;
}

SelectArea* classSelecter::HitTest(int32_t x, int32_t y) const { return AreaAt(x, y, false); }

// The first key area in list order that lists the key; an auto-repeat matches only areas marked
// whileHeld.
SelectArea* classSelecter::FindKeyArea(uint32_t key, LPARAM lParam) const {
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind != AreaKeys || area->disabled) continue;
    if (!area->whileHeld && IsKeyRepeat(lParam)) continue;
    // Clamped to 0..kMaxKeys so that a keyCount set directly never reads past keys.
    const int32_t count = std::clamp(area->keyCount, 0, SelectArea::kMaxKeys);
    if (std::find(area->keys, area->keys + count, key) != area->keys + count) return area;
  }
  return nullptr;
}

// Compares keySequence up to its first zero against lastKeys, both newest first; the first area in
// list order that matches wins.
SelectArea* classSelecter::FindKeySequenceArea() const {
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind != AreaKeySequence || area->disabled || area->keySequence[0] == 0) continue;
    bool same = true;
    for (int i = 0; i < SelectArea::kMaxKeys && area->keySequence[i] != 0; ++i) {
      same = same && area->keySequence[i] == lastKeys[i];
    }
    if (same) return area;
  }
  return nullptr;
}

// Reads the owner's tracked button states; the wheel values are never held.
bool classSelecter::ButtonHeld(int32_t button) const {
  if (!owner) return false;
  switch (button) {
    case AreaButtonLeft:
      return owner->leftButton.down != 0;
    case AreaButtonRight:
      return owner->rightButton.down != 0;
    case AreaButtonMiddle:
      return owner->middleButton.down != 0;
    default:
      return false;
  }
}

namespace {

// Maps a message to a SelectAreaButton; 0 means no button, as for other messages or a wheel delta
// of zero.
int32_t ButtonOfMessage(UINT windowMessage, WPARAM wParam) {
  switch (windowMessage) {
    case platform::WM_LBUTTONDOWN:
      return AreaButtonLeft;
    case platform::WM_RBUTTONDOWN:
      return AreaButtonRight;
    case platform::WM_MBUTTONDOWN:
      return AreaButtonMiddle;
    case platform::WM_MOUSEWHEEL: {
      const int delta = platform::WheelDeltaFromWParam(wParam);
      if (delta > 0) return AreaWheelUp;
      return delta < 0 ? AreaWheelDown : 0;
    }
    default:
      return 0;
  }
}

bool IsWheel(int32_t button) { return button == AreaWheelUp || button == AreaWheelDown; }

}  // namespace

// A whileHeld button area matches on the button's held state whatever the message, so a mouse move
// with the button down matches too. A wheel area, or one not whileHeld, needs this message to
// press its button.
SelectArea* classSelecter::FindMouseArea(UINT windowMessage, int32_t x, int32_t y, WPARAM wParam) const {
  const int32_t pressed = ButtonOfMessage(windowMessage, wParam);
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind != AreaMouse || area->disabled) continue;
    if (!IsZeroRect(area->rect) && !area->Contains(x, y)) continue;
    const bool byHeldState = area->whileHeld && !IsWheel(area->button);
    const bool matches = byHeldState ? ButtonHeld(area->button) : pressed != 0 && area->button == pressed;
    if (matches) return area;
  }
  return nullptr;
}

// The last match in list order wins, and disabled areas are included.
SelectArea* classSelecter::FindMessageArea(UINT windowMessage) const {
  SelectArea* found = nullptr;
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind == AreaMessage && area->message == windowMessage) found = area;
  }
  return found;
}

// Hover areas are left to UpdateHoverAt. A select sound is queued only when current changes into
// the selected state, never while preparing silently.
void classSelecter::UpdateAreaStates() {
  std::vector<int32_t> sounds;
  const bool silent = preparing && silentPrepare;
  {
    std::lock_guard lock(ScreenLock);
    for (SelectArea* area = first; area; area = area->next) {
      if (area->kind == AreaHover) continue;
      if (area == current) {
        if (area->shownState != kAreaShownSelected && !silent && sounds.size() < kMaxQueuedSounds &&
            area->selectSound != kNoAreaSound) {
          sounds.push_back(area->selectSound);
        }
        ShowSprites(*area, false, true, false);
        area->shownState = kAreaShownSelected;
      } else if (area->disabled) {
        ShowSprites(*area, false, false, true);
        area->shownState = kAreaShownDisabled;
      } else {
        ShowSprites(*area, true, false, false);
        area->shownState = kAreaShownNormal;
      }
    }
    // Updates the screen on every call, whether or not a sprite changed.
    if (owner) owner->UpdateScreenLocked();
  }
  // Played after ScreenLock is released, so sound playback does not run with it held.
  for (const int32_t voice : sounds) PlayEffect(voice);
}

void classSelecter::UpdateHover(int32_t x, int32_t y) { UpdateHoverAt(Point{x, y}); }

// A hover area counts as hovered when the point lies in it, or when the centre of current lies in
// it, unless current has noHoverLink; keyboard selection therefore lights hover areas too. With no
// point, only that link applies.
void classSelecter::UpdateHoverAt(std::optional<Point> point) {
  const bool linked = current && !current->noHoverLink;
  const Point centre = linked ? current->Centre() : Point{0, 0};
  std::vector<int32_t> sounds;
  bool changed = false;
  {
    std::lock_guard lock(ScreenLock);
    for (SelectArea* area = first; area; area = area->next) {
      if (area->kind != AreaHover) continue;
      const bool hovered = (point && area->Contains(point->x, point->y)) ||
                           (linked && area->Contains(centre.x, centre.y));
      // Only transitions change sprites or queue sounds.
      if (hovered == (area->shownState == kAreaShownSelected)) continue;
      if (hovered) {
        changed |= ShowSprites(*area, false, true, false);
        // Hover areas play their voice directly through PlayVoice, not on an effect voice.
        if (!(preparing && silentPrepare)) sounds.push_back(area->selectSound);
      } else {
        changed |= ShowSprites(*area, true, false, true);
      }
      area->shownState = hovered ? kAreaShownSelected : kAreaShownNormal;
    }
    if (changed && owner) owner->UpdateScreenLocked();
  }
  for (const int32_t voice : sounds) PlayVoice(voice);
}

std::optional<Point> classSelecter::PointerInGame() const {
  Point point{0, 0};
  if (!owner || !platform::GetCursorGamePos(owner->hwnd, &point)) return std::nullopt;
  return point;
}

// Keeps a current set before the wait; otherwise selects the enabled rectangle under the pointer,
// if any.
void classSelecter::PrepareSelection() {
  if (current) return;
  const std::optional<Point> pointer = PointerInGame();
  if (pointer) current = HitTest(pointer->x, pointer->y);
  UpdateHoverAt(pointer);
  UpdateAreaStates();
}

// First, any whileHeld mouse area whose button is held and that is unbounded or under the pointer.
// After that, with the left button held, the rectangle under the pointer if it is whileHeld.
// noDecide areas never qualify.
SelectArea* classSelecter::ImmediateDecision() const {
  const std::optional<Point> pointer = PointerInGame();
  for (SelectArea* area = first; area; area = area->next) {
    if (area->kind != AreaMouse || !area->whileHeld || area->noDecide || area->disabled) continue;
    if (IsWheel(area->button) || !ButtonHeld(area->button)) continue;
    if (IsZeroRect(area->rect) || (pointer && area->Contains(pointer->x, pointer->y))) return area;
  }
  if (!pointer || !ButtonHeld(AreaButtonLeft)) return nullptr;
  SelectArea* under = HitTest(pointer->x, pointer->y);
  return under && under->whileHeld && !under->noDecide ? under : nullptr;
}

// Redraws only when the selected sprite was hidden.
void classSelecter::ShowCurrentSelected() {
  if (!current || !current->selectedSprite) return;
  std::lock_guard lock(ScreenLock);
  if (ShowSprite(current->selectedSprite, true) && owner) owner->UpdateScreenLocked();
}

int32_t classSelecter::ResultId() const {
  if (chosen) return chosen->id;
  return current ? current->id : -1;
}

int32_t classSelecter::Wait(uint32_t timeoutMs) {
  // Without a stored count or an owner, 0 is the baseline.
  const uint32_t endsSeen = waitsEndedSeen.value_or(owner ? owner->RunningWaitsEnded() : 0);
  waitsEndedSeen.reset();
  {
    // Reset under decideMutex_, the lock OnMessage takes before it reads these fields.
    std::lock_guard lock(decideMutex_);
    waitResult = platform::WAIT_OBJECT_0;
    aborted = 0;
    chosen = nullptr;
    decidingMessage = decidingWParam = decidingLParam = 0;
    ended_ = false;
  }
  if (ScreenLock.HeldByThisThread()) {
    // The hook takes ScreenLock on the UI thread: waiting here would hold it up for ever.
    std::fputs("selecter: wait refused while this thread holds ScreenLock\n", stderr);
    waitResult = platform::WAIT_TIMEOUT;
    return ResultId();
  }
  if (!first) {
    // Nothing can decide: the wait is over at once, as if its time ran out.
    waitResult = platform::WAIT_TIMEOUT;
    return -1;
  }
  // Set around PrepareSelection so that silentPrepare can mute the select sounds.
  preparing = 1;
  if (!event) event = std::make_unique<platform::Event>(true, false);
  PrepareSelection();
  preparing = 0;
  // A decision made before the hook plays no decide sound, does not touch the event and leaves
  // decidingMessage at 0.
  if (SelectArea* decided = ImmediateDecision()) {
    current = chosen = decided;
    return decided->id;
  }
  ShowCurrentSelected();

  // Cleared before the hook goes in, so a Set left from an earlier wait cannot end this one at
  // once.
  event->Reset();
  if (beforeHookSeam) beforeHookSeam();
  // Without an owner there is no hook, and only a pending request or the time-out ends the wait.
  const bool hooked = owner && owner->AddMessageHook(this);
  if (owner && !hooked) {
    // Every hook slot is taken: no message could end the wait, so it ends as if its
    // time ran out.
    waitResult = platform::WAIT_TIMEOUT;
    return ResultId();
  }
  if (hooked && hookedSeam) {
    hookedSeam(owner, [this] {
      std::lock_guard lock(decideMutex_);
      return ended_;
    });
  }
  {
    // A request or a mode change made before the hook was in place sent no message
    // that could end the wait.
    std::lock_guard lock(decideMutex_);
    const bool missedEnd = hooked && owner->RunningWaitsEnded() != endsSeen;
    if (!ended_ && (theSystemData.RequestPending() || missedEnd)) Abort();
  }
  // Returns WAIT_TIMEOUT when the time ran out, otherwise the event was set by Decide or Abort.
  const uint32_t result = event->Wait(timeoutMs);
  {
    std::lock_guard lock(decideMutex_);
    // If the hook ended the wait at the same moment, ended_ is already true and its decision
    // stands; otherwise the time-out ends the wait, and later messages change nothing.
    if (result == platform::WAIT_TIMEOUT && !ended_) {
      ended_ = true;
      waitResult = platform::WAIT_TIMEOUT;
    }
  }
  // Messages arriving between the end and this removal find ended_ set and are ignored.
  if (hooked) owner->RemoveMessageHook(this);
  return ResultId();
}

int32_t classSelecter::WaitForever() { return Wait(platform::INFINITE); }

// No change means no redraw and no select sound.
void classSelecter::MakeCurrent(SelectArea* area) {
  if (current == area) return;
  current = area;
  UpdateAreaStates();
}

// Runs with decideMutex_ held by each caller. Clearing chosen and current makes ResultId return
// -1, while waitResult keeps WAIT_OBJECT_0.
void classSelecter::Abort() {
  aborted = 1;
  chosen = nullptr;
  current = nullptr;
  ended_ = true;
  event->Set();
}

// chosen takes current, possibly null. The message fields are stored cut to 32 bits.
void classSelecter::Decide(UINT windowMessage, WPARAM wParam, LPARAM lParam) {
  SetClassCursorOf(owner, theSystemData.NormalCursor);
  if (current) PlayEffect(current->decideSound);
  decidingMessage = windowMessage;
  decidingWParam = static_cast<uint32_t>(wParam);
  decidingLParam = static_cast<uint32_t>(lParam);
  chosen = current;
  ended_ = true;
  event->Set();
}

// A noDecide mouse area is passed over entirely: it neither becomes current nor decides.
bool classSelecter::OnMouseArea(UINT windowMessage, Point point, WPARAM wParam) {
  SelectArea* area = FindMouseArea(windowMessage, point.x, point.y, wParam);
  if (!area || area->noDecide) return false;
  MakeCurrent(area);
  return true;
}

// Mouse areas come first. After that, the rectangle hit test includes disabled areas, so a click
// on one plays its refusedSound without selecting it. True means decided.
bool classSelecter::OnLeftButton(LPARAM lParam) {
  const Point point = ClientPointToGame(owner, platform::XFromLParam(lParam), platform::YFromLParam(lParam));
  if (OnMouseArea(platform::WM_LBUTTONDOWN, point, 0)) return true;
  SelectArea* area = AreaAt(point.x, point.y, true);
  if (!area || area->noDecide) return false;
  if (area->disabled) {
    PlayEffect(area->refusedSound);
    return false;
  }
  MakeCurrent(area);
  return true;
}

bool classSelecter::OnMouseMove(LPARAM lParam) {
  const Point point = ClientPointToGame(owner, platform::XFromLParam(lParam), platform::YFromLParam(lParam));
  SelectArea* under = HitTest(point.x, point.y);
  bool decided = false;
  // Selection moves only on a real change of position; lastPoint starts at the largest int32, so
  // the first move counts. Off every area, current stays unless clearOnLeave is set.
  if (point.x != lastPointX || point.y != lastPointY) {
    if (under) {
      MakeCurrent(under);
      decided = under->hoverDecides != 0;
    } else if (clearOnLeave) {
      MakeCurrent(nullptr);
    }
  }
  lastPointX = point.x;
  lastPointY = point.y;
  // The class cursor changes only when a select cursor exists.
  if (theSystemData.SelectCursor) {
    const bool overSelect = under && under->showSelectCursor;
    SetClassCursorOf(owner, overSelect ? theSystemData.SelectCursor : theSystemData.NormalCursor);
  }
  return decided;
}

// Shifts every key one place back, dropping the oldest at index 15.
void classSelecter::PushLastKey(uint32_t key) {
  std::move_backward(lastKeys, lastKeys + SelectArea::kMaxKeys - 1, lastKeys + SelectArea::kMaxKeys);
  lastKeys[0] = key;
}

bool classSelecter::IsDecideKey(uint32_t key) const {
  const KeyCodeList& keys = decideKeys.Count() != 0 ? decideKeys : theSystemData.DecideKeys;
  return keys.Contains(key);
}

namespace {

using AreaLink = SelectArea* SelectArea::*;

AreaLink LinkOfKey(uint32_t key) {
  switch (key) {
    case platform::VK_LEFT:
    case 100:  // numeric pad 4
      return &SelectArea::left;
    case platform::VK_UP:
    case 104:  // numeric pad 8
      return &SelectArea::up;
    case platform::VK_RIGHT:
    case 102:  // numeric pad 6
      return &SelectArea::right;
    case platform::VK_DOWN:
    case 98:  // numeric pad 2
      return &SelectArea::down;
    default:
      return nullptr;
  }
}

}  // namespace

// Without current, starts at the first selectable area and, on any key, makes it current without
// moving. A link is followed across areas that cannot be selected for at most as many steps as
// there are areas; if it ends on one that cannot be selected, current stays. Always returns false,
// so link navigation never decides by itself.
bool classSelecter::NavigateByLinks(uint32_t key) {
  SelectArea* from = current;
  if (!from) {
    from = first;
    while (from && !IsSelectable(from)) from = from->next;
    if (!from) return false;
  }
  SelectArea* target = from;
  if (const AreaLink link = LinkOfKey(key)) {
    // A ring of areas that cannot be selected would otherwise be walked for ever.
    size_t steps = 0;
    for (SelectArea* area = first; area; area = area->next) ++steps;
    SelectArea* next = from->*link;
    while (next && !IsSelectable(next) && steps-- > 0) next = next->*link;
    if (IsSelectable(next)) target = next;
  }
  MakeCurrent(target);
  return false;
}

// A key in both lists counts as back. Without current, back starts at last and forward at first.
// There is no wrap: past either end, current stays. The flag returned is the new area's
// decideOnPrevWrap or decideOnNextWrap, so such an area decides as soon as the navigation reaches
// it.
bool classSelecter::NavigateList(uint32_t key) {
  const bool back = prevKeys.Contains(key);
  const bool forward = !back && nextKeys.Contains(key);
  if (!back && !forward) return false;
  SelectArea* area = current ? (back ? current->prev : current->next) : (back ? last : first);
  while (area && !IsSelectable(area)) area = back ? area->prev : area->next;
  if (!area) return false;
  MakeCurrent(area);
  return back ? area->decideOnPrevWrap != 0 : area->decideOnNextWrap != 0;
}

// Checked in this order: key sequence, key area, navigation, then decide key. An auto-repeat is
// not pushed onto lastKeys.
bool classSelecter::OnKeyDown(uint32_t key, LPARAM lParam) {
  const bool repeat = IsKeyRepeat(lParam);
  if (!repeat) PushLastKey(key);
  // A repeat adds no key, so it would match the sequence its press matched again.
  if (SelectArea* area = repeat ? nullptr : FindKeySequenceArea(); area && !area->noDecide) {
    MakeCurrent(area);
    return true;
  }
  if (SelectArea* area = FindKeyArea(key, lParam); area && !area->noDecide) {
    MakeCurrent(area);
    return true;
  }
  const bool wrapped = navigationMode == kNavigateByLinks ? NavigateByLinks(key) : NavigateList(key);
  // A decide key decides only on a fresh press.
  const bool decides = wrapped || (!repeat && IsDecideKey(key));
  return decides && current && !current->noDecide;
}

// When current has an id of 0 or more and the pointer is not in it, for example after keyboard
// navigation, hover follows the centre of current instead of the pointer.
void classSelecter::UpdateHoverAfterInput() {
  const std::optional<Point> pointer = PointerInGame();
  const bool outsideCurrent = current && current->id >= 0 &&
                              !(pointer && current->Contains(pointer->x, pointer->y));
  if (outsideCurrent) {
    UpdateHoverAt(current->Centre());
  } else {
    UpdateHoverAt(pointer);
  }
}

// Returns true on every path.
bool classSelecter::OnMessage(platform::HWND, UINT windowMessage, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(decideMutex_);
  // Ignores messages after the wait ended, or before any Wait created the event.
  if (ended_ || !event) return true;
  if (theSystemData.RequestPending()) {
    Abort();
    return true;
  }
  bool decided = false;
  // Message areas are checked first and decide at once, even when disabled.
  if (SelectArea* area = FindMessageArea(windowMessage); area && !area->noDecide) {
    MakeCurrent(area);
    Decide(windowMessage, wParam, lParam);
    return true;
  }
  switch (windowMessage) {
    case platform::WM_DESTROY:
      Abort();
      return true;
    case platform::WM_LBUTTONDOWN:
      decided = OnLeftButton(lParam);
      break;
    case platform::WM_RBUTTONDOWN:
    case platform::WM_MBUTTONDOWN: {
      // Right and middle clicks are matched only against mouse areas; a rectangle under them
      // neither becomes current nor decides.
      const Point point{platform::XFromLParam(lParam), platform::YFromLParam(lParam)};
      if (OnMouseArea(windowMessage, point, wParam)) Decide(windowMessage, wParam, lParam);
      return true;
    }
    case platform::WM_MOUSEWHEEL: {
      // The wheel message carries screen coordinates, so they are converted with
      // ScreenPointToGame.
      const Point screen{platform::XFromLParam(lParam), platform::YFromLParam(lParam)};
      if (OnMouseArea(windowMessage, ScreenPointToGame(owner, screen), wParam)) {
        Decide(windowMessage, wParam, lParam);
      }
      return true;
    }
    case platform::WM_MOUSEMOVE:
      decided = OnMouseMove(lParam);
      break;
    case platform::WM_KEYDOWN:
      decided = OnKeyDown(static_cast<uint32_t>(wParam), lParam);
      break;
    // Other messages leave the selection and hover untouched.
    default:
      return true;
  }
  // Hover is refreshed after a left click, move or key, before the decision ends the wait.
  UpdateHoverAfterInput();
  if (decided) Decide(windowMessage, wParam, lParam);
  return true;
}
