#pragma once

// Every wait of the game thread for the player: a list of numbered input areas
// (rectangles, mouse buttons and the wheel, keys, key sequences, window messages,
// hover rectangles) hooked into the game window while the game thread waits. The hook
// runs on the UI thread, moves the selection, shows the areas' sprites, plays their
// sounds, and ends the wait when an area is decided or a request flag is set.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "graphics/window.h"
#include "platform/core/sync.h"
#include "platform/ui/window_messages.h"
#include "shell/key_code_list.h"

class classSprite;

enum SelectAreaKind : int32_t {
  AreaRectangle = 0,
  AreaMouse = 1,  // a button or the wheel
  AreaKeys = 2,
  AreaKeySequence = 3,
  AreaMessage = 4,
  AreaHover = 5,
};

// SelectArea::button of the kind-1 areas.
enum SelectAreaButton : int32_t {
  AreaButtonLeft = 1,
  AreaButtonRight = 2,
  AreaButtonMiddle = 3,
  AreaWheelUp = 4,  // towards the screen, a positive delta
  AreaWheelDown = 5,
};

// shownState of an area.
constexpr int32_t kAreaShownNormal = 1;
constexpr int32_t kAreaShownSelected = 2;
constexpr int32_t kAreaShownDisabled = 4;

// The sounds of the areas are voices of the sound manager, kept by id and looked up each
// time they play, so that a voice freed meanwhile is simply not found.
constexpr int32_t kNoAreaSound = -1;

class AreaSounds {
 public:
  virtual ~AreaSounds() = default;
  // Once, on the next effect voice (SoundEffectPlay).
  virtual void PlayEffect(int32_t voiceId) = 0;
  // The voice itself.
  virtual void Play(int32_t voiceId) = 0;
};

// Null puts back the start: the voices of the engine's sound manager. Called on the UI
// thread.
void SetAreaSounds(AreaSounds* sounds);

// Bounds inclusive, in game coordinates.
struct AreaRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct SelectArea {
  static constexpr int kMaxKeys = 16;

  // Kind 0 with these bounds.
  void SetRect(int32_t l, int32_t t, int32_t r, int32_t b);
  // Kind 1; button is a SelectAreaButton.
  void SetMouseButton(int32_t button);
  // Kind 2 with one key, not while held.
  void SetKey(uint32_t key);
  void SetKeyHeld(uint32_t key, uint8_t held);
  // Kind 2, not while held; the first 16 keys.
  void SetKeys(std::span<const uint32_t> list);
  // Kind 3 from the keys in the order they are pressed, the first 16. Kept newest first
  // up to the first zero; a sequence of zeros is empty and never matches.
  void SetKeySequence(std::span<const uint32_t> sequence);
  // Kind 4.
  void SetMessage(uint32_t windowMessage);

  bool Contains(int64_t x, int64_t y) const;
  // Rounded towards zero, as the integer halves of the bounds' sums.
  platform::Point Centre() const;

  SelectArea* prev = nullptr;
  SelectArea* next = nullptr;
  int32_t kind = AreaRectangle;
  // Negative ids are allowed.
  int32_t id = 0;
  // The choice engine's: the code index of the item's body; 0 otherwise.
  uint32_t bodyIndex = 0;
  int32_t button = 0;
  // Newest key first.
  uint32_t keySequence[kMaxKeys] = {};
  uint32_t keys[kMaxKeys] = {};
  int32_t keyCount = 0;
  // Kind 2: auto-repeats match too. Kind 1: the button's held state counts, not its press.
  uint8_t whileHeld = 0;
  AreaRect rect = {0, 0, 0, 0};
  uint8_t disabled = 0;
  uint8_t skipInNavigation = 0;
  uint32_t message = 0;
  // Which sprite is shown: kAreaShownNormal, kAreaShownSelected or kAreaShownDisabled.
  int32_t shownState = 0;
  uint8_t showSelectCursor = 0;
  // While it is current, hover areas ignore its position.
  uint8_t noHoverLink = 0;
  // It can be selected but never decides.
  uint8_t noDecide = 0;
  // Moving the pointer onto it decides it; in a hit test it wins at once.
  uint8_t hoverDecides = 0;
  uint8_t decideOnPrevWrap = 0;
  uint8_t decideOnNextWrap = 0;
  classSprite* normalSprite = nullptr;
  classSprite* selectedSprite = nullptr;
  classSprite* disabledSprite = nullptr;
  // Voice ids; refusedSound plays on a click on a disabled area.
  int32_t selectSound = kNoAreaSound;
  int32_t decideSound = kNoAreaSound;
  int32_t refusedSound = kNoAreaSound;
  // Neighbours for navigationMode 2.
  SelectArea* up = nullptr;
  SelectArea* down = nullptr;
  SelectArea* left = nullptr;
  SelectArea* right = nullptr;
};

// A rectangle area that is neither disabled nor passed over by the keyboard.
bool IsSelectable(const SelectArea* area);

class classSelecter : public classWindowMessageHook {
 public:
  // navigationMode of the arrow keys following the areas' neighbour links.
  static constexpr int32_t kNavigateByLinks = 2;

  explicit classSelecter(classWindow* owner);
  ~classSelecter() override;
  classSelecter(const classSelecter&) = delete;
  classSelecter& operator=(const classSelecter&) = delete;

  // A new area, after the areas with the same or a lower id.
  SelectArea* AddArea(int32_t id);
  SelectArea* FindArea(int32_t id) const;
  bool DeleteArea(int32_t id);
  // Frees every area and the event.
  void Clear();

  // The first 16 keys.
  void SetPrevKeys(std::span<const uint32_t> list);
  void SetNextKeys(std::span<const uint32_t> list);

  // Disabled areas never match, except in FindMessageArea.
  SelectArea* HitTest(int32_t x, int32_t y) const;
  SelectArea* FindKeyArea(uint32_t key, platform::LPARAM lParam) const;
  SelectArea* FindKeySequenceArea() const;
  SelectArea* FindMouseArea(platform::UINT windowMessage, int32_t x, int32_t y,
                            platform::WPARAM wParam) const;
  SelectArea* FindMessageArea(platform::UINT windowMessage) const;

  // Shows each area's sprite for its state, updates the screen and plays the select
  // sound of an area newly selected.
  void UpdateAreaStates();
  void UpdateHover(int32_t x, int32_t y);

  // Game thread. The id of the decided area, else of current, else -1; waitResult tells
  // a time-out from a decision and aborted an end by a request flag or WM_DESTROY. Both
  // are set afresh by every wait: a selecter without areas returns -1 at once as timed
  // out, and a held button that decides before the hook is in place counts as a
  // decision. With ScreenLock held, which the hook needs, the wait is refused: a line on
  // standard error, and it returns at once as timed out.
  int32_t Wait(uint32_t timeoutMs);
  int32_t WaitForever();

  // UI thread, while hooked.
  bool OnMessage(platform::HWND hwnd, platform::UINT windowMessage, platform::WPARAM wParam,
                 platform::LPARAM lParam) override;

  SelectArea* first = nullptr;
  SelectArea* last = nullptr;
  SelectArea* current = nullptr;
  SelectArea* chosen = nullptr;
  std::unique_ptr<platform::Event> event;
  // The owner's RunningWaitsEnded as the caller read it before it decided to wait; the
  // next wait is aborted when the count has moved on once its hook is in place. Unset:
  // read when the wait begins. Every wait clears it.
  std::optional<uint32_t> waitsEndedSeen;
  int32_t navigationMode = 0;
  uint32_t waitResult = platform::WAIT_TIMEOUT;
  uint8_t aborted = 0;
  // Moving the pointer off every area clears current.
  uint8_t clearOnLeave = 0;
  // No select sound while the wait prepares.
  uint8_t silentPrepare = 0;
  uint32_t decidingMessage = 0;
  uint32_t decidingWParam = 0;
  uint32_t decidingLParam = 0;
  classWindow* owner;
  uint8_t preparing = 0;
  // Newest first.
  uint32_t lastKeys[SelectArea::kMaxKeys] = {};
  int32_t lastPointX = 0x7FFFFFFF;
  int32_t lastPointY = 0x7FFFFFFF;
  // Empty: DecideKeys.
  KeyCodeList decideKeys;
  KeyCodeList prevKeys;
  KeyCodeList nextKeys;

 private:
  SelectArea* AreaAt(int64_t x, int64_t y, bool withDisabled) const;
  // The pointer in game coordinates; nothing while it is away from the owner.
  std::optional<platform::Point> PointerInGame() const;
  void MakeCurrent(SelectArea* area);
  void Abort();
  void Decide(platform::UINT windowMessage, platform::WPARAM wParam, platform::LPARAM lParam);
  void PrepareSelection();
  SelectArea* ImmediateDecision() const;
  void ShowCurrentSelected();
  void UpdateHoverAt(std::optional<platform::Point> point);
  bool OnLeftButton(platform::LPARAM lParam);
  bool OnMouseArea(platform::UINT windowMessage, platform::Point point, platform::WPARAM wParam);
  bool OnMouseMove(platform::LPARAM lParam);
  bool OnKeyDown(uint32_t key, platform::LPARAM lParam);
  bool NavigateByLinks(uint32_t key);
  bool NavigateList(uint32_t key);
  void UpdateHoverAfterInput();
  void PushLastKey(uint32_t key);
  bool IsDecideKey(uint32_t key) const;
  bool ButtonHeld(int32_t button) const;
  int32_t ResultId() const;

  // Serialises the hook against the waiting thread's own look at the requests and its
  // time-out, so that exactly one of them ends a wait.
  std::mutex decideMutex_;
  // Set once a decision, an abort or the time-out ended the running wait; later
  // messages change nothing.
  bool ended_ = false;
};

// Tests: runs on the waiting thread right before the hook goes in, the last moment at
// which the window's messages find no hook to end the wait. Empty: nothing runs.
void SetSelecterBeforeHookSeam(std::function<void()> seam);
// A scripted test run (game/test_input.h): runs on the waiting thread once the hook is in
// place; waitEnded tells whether a decision has ended the wait meanwhile. Set before the
// game thread starts; empty: nothing runs.
void SetSelecterHookedSeam(std::function<void(classWindow* owner, const std::function<bool()>& waitEnded)> seam);
