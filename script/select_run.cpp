/*
 * Runs one choice of Select or MouseSelect through ChoiceSession::Run, whose steps must stay in
 * their order. It freezes screen transitions, scans the block at frame.next for items and "="
 * assignments, adds timed end entries and system functions, then shows the new sprites, with a
 * transition when the screen was already frozen on entry. It then loops until an area is decided,
 * a timed entry ends the choice, or a request is pending. End then sends the frame into the
 * decided item's body, skips the whole block, or leaves the frame waiting when a script was
 * pushed. The session shares theGameWindow.transitionRunning, theSystemData, theAlreadyData and
 * the two timed-select globals with the rest of the engine.
 */
#include "script/select_run.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>

#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/sprite.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/held_keys.h"
#include "platform/ui/message_box.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/modes.h"
#include "script/operand_values.h"
#include "script/select_items.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script/wait_functions.h"
#include "shell/system_data.h"

uint8_t TimedSelectRunning = 0;
// Set by Release, only while TimedSelectRunning is 1, just before the wait begins.
uint32_t TimedSelectStart = 0;

namespace {

// A wait without any area to decide it sleeps in slices of this, so that requests end it.
constexpr uint32_t kIdleSliceMs = 100;
// Key code read once through GetAsyncKeyState at the end of End.
constexpr int kLeftButtonKey = 0x01;

// Operand kinds that Assign may store an integer result into.
bool IsIntegerTarget(ScriptOperandKind kind) {
  return kind == ScriptOperandKind::NamedInteger || kind == ScriptOperandKind::IntegerConstant ||
         kind == ScriptOperandKind::IndexedInteger;
}

// Operand kinds that Assign may store either an integer or a text result into.
bool IsTemporary(ScriptOperandKind kind) {
  return kind == ScriptOperandKind::EmptyTemporary || kind == ScriptOperandKind::IntegerTemporary ||
         kind == ScriptOperandKind::TextTemporary;
}

// One run of a choice, from its scan to the destruction of its selecter.
class ChoiceSession {
 public:
  // build_ holds references to selecter_ and sprites_, so it must stay declared after them:
  // members are initialized in declaration order. System scripts put their sprites on level 2,
  // other scripts on level 1.
  ChoiceSession(ScriptEngine& engine, ScriptFrame& frame, KeyWaitHost& host, const CommandArguments& arguments)
      : engine_(engine),
        frame_(frame),
        host_(host),
        argumentCount_(arguments.count),
        secondArgument_(arguments.Int(1)),
        timeLimit_(arguments.Int(0)),
        mouse_(engine.selectState == 2),
        level_(frame.systemScript == 1 ? 2 : 1),
        selecter_(&theGameWindow),
        sprites_(engine.layerList),
        build_(engine, frame, selecter_, sprites_, host) {}

  int32_t Run() {
    if (frame_.systemScript != 1) host_.WriteSelectPointSave(engine_);
    // exchange returns the previous value, so frozenOnEntry_ records whether a transition was
    // already running; storing 1 keeps the screen frozen until Appear.
    frozenOnEntry_ = theGameWindow.transitionRunning.exchange(1) != 0;
    if (engine_.layerList != nullptr) engine_.layerList->DeleteSpritesFrom(level_);
    if (!mouse_) {
      // Keyboard choices get an area with id -1 that covers the whole plane; Decide answers any
      // negative id with WaitAgain, so a hit there never ends the choice.
      SelectArea* outside = selecter_.AddArea(-1);
      outside->SetRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
      outside->skipInNavigation = 1;
    }
    SyncModeIcons(engine_);
    StartTextOnNewLine();
    Scan();
    CutFallbackTextRects(build_);
    FinishAreas();
    Appear();
    SetInitialCurrent();
    Release();
    const int32_t decided = WaitForDecision();
    End(decided);
    return decided;
  }

 private:
  enum class Next { WaitAgain, End };

  void StartTextOnNewLine() {
    classGraphicLayer* text = TextWindowLayer(engine_);
    // The cursor moves to the left edge of the next line, one font height down, only when it is
    // not already at the left edge.
    if (text == nullptr || text->CursorX == text->TextRect.left) return;
    text->CursorX = text->TextRect.left;
    std::lock_guard lock(FontTableLock);
    text->CursorY += FontSlotAt(text->FontSlot).LogFont.lfHeight;
  }

  // Braces by their text, items and "=" by the exact stored command name; the bodies
  // are stepped over. Every index is checked against the code, so damaged code ends the
  // scan.
  void Scan() {
    // The word at frame.next is expected to be "{", which makes depth 1. Commands at depth 1 are
    // read as items; deeper ones are bodies and are skipped. If the first word is not "{", depth
    // stays 0 and the scan ends after that one word.
    int64_t depth = 0;
    int64_t at = frame_.next;
    while (at >= 0 && at < frame_.codeCount) {
      const ScriptOperand* operand = OperandAtCode(frame_, at);
      if (operand == nullptr) return;
      if (operand->kind != ScriptOperandKind::Command) {
        if (IsWord(frame_, operand, "{")) ++depth;
        if (IsWord(frame_, operand, "}")) --depth;
        ++at;
      } else {
        // A command is laid out as its operand, its argument count, then that many argument
        // indices. For example, a command at 10 with count 3 has arguments at 12..14, and its body
        // starts at 15.
        if (at + 1 >= frame_.codeCount) return;
        const uint32_t count = frame_.code[at + 1];
        const int64_t end = at + 2 + int64_t{count};
        if (end > frame_.codeCount) return;
        if (depth == 1) ReadCommand(*operand, static_cast<int32_t>(at), count);
        at = end;
      }
      if (depth <= 0) return;
    }
  }

  CommandArguments ResolveArguments(int32_t at, uint32_t count) {
    CommandArguments arguments;
    // Arguments beyond kCapacity are dropped. Scan has already checked that every index read here
    // lies inside the code.
    arguments.count = std::min(count, CommandArguments::kCapacity);
    for (uint32_t i = 0; i < arguments.count; ++i) {
      arguments.items[i] = ResolveOperand(engine_, frame_, frame_.code[at + 2 + i]);
    }
    return arguments;
  }

  void ReadCommand(const ScriptOperand& command, int32_t at, uint32_t count) {
    const char* name = OperandName(frame_, command);
    const CommandArguments arguments = ResolveArguments(at, count);
    if (std::strcmp(name, "=") == 0) {
      Assign(at, arguments);
    } else {
      // Names that are not item commands make BuildSelectItem return false, and they are ignored.
      BuildSelectItem(build_, name, arguments, static_cast<uint32_t>(at + 2 + int64_t{count}));
    }
  }

  // The result goes into the word before the "=" by that word's kind: integers into
  // integer variables and temporaries, texts into temporaries only.
  void Assign(int32_t at, const CommandArguments& arguments) {
    if (arguments.count == 0) return;
    const int32_t ip = frame_.ip;
    // The "=" instruction is made the current one only while it is evaluated, then ip is restored.
    frame_.ip = at;
    const CommandResult result = CommandEvaluate(engine_, arguments);
    frame_.ip = ip;
    // at 0 has no word before it to receive the result.
    if (result == nullptr || result->kind == ScriptValueKind::None || at == 0) return;
    const uint32_t targetIndex = frame_.code[at - 1];
    const ScriptOperand* target = OperandOf(frame_, targetIndex);
    if (target == nullptr) return;
    const bool text = result->kind == ScriptValueKind::Text;
    if (text && !IsTemporary(target->kind)) {
      platform::MessageBox(nullptr, "Select Calculate To String", "Select Error",
                           platform::MB_OK | platform::MB_ICONSTOP);
      return;
    }
    // Any other kind of target drops the result silently.
    if (!IsTemporary(target->kind) && !IsIntegerTarget(target->kind)) return;
    const uint32_t pendingTarget = frame_.pendingTarget;
    const uint8_t pendingFlag = frame_.pendingFlag;
    // StoreResult writes to frame.pendingTarget. Both pending fields are restored so that the
    // frame's own pending store is not lost.
    frame_.pendingTarget = targetIndex;
    StoreResult(engine_, frame_, *result);
    frame_.pendingTarget = pendingTarget;
    frame_.pendingFlag = pendingFlag;
  }

  void FinishAreas() {
    // A keyboard choice without arguments that built no item gets an end entry due at 0, so it
    // ends at once with -1. This check runs before AddSystemFunctions, which also takes ids.
    if (!mouse_ && argumentCount_ == 0 && build_.nextId == 0) build_.events.push_back({SelectTimedEnd, 0, 0, 0, 0});
    if (argumentCount_ == 0) AddSystemFunctions(mouse_ ? engine_.mouseSelectFunctionMask : engine_.selectFunctionMask);
    SyncModeIcons(engine_);
    {
      std::lock_guard lock(ScreenLock);
      for (classSprite* sprite : sprites_.sprites) {
        if (sprite != nullptr) sprite->ChoiceLevel = level_;
      }
    }
    // With a single argument, that argument is the time limit in milliseconds; a negative limit
    // becomes 0, so the choice ends at once.
    if (argumentCount_ == 1 && build_.events.size() < kMaxSelectTimedEvents) {
      build_.events.push_back({SelectTimedEnd, static_cast<uint32_t>(std::max(timeLimit_, 0)), 0, 0, 0});
    }
    // stable_sort keeps the scan order of entries that fall due at the same time. WaitForDecision
    // takes entries in this order, starting at nextEvent_.
    std::stable_sort(build_.events.begin(), build_.events.end(),
                     [](const SelectTimedEvent& a, const SelectTimedEvent& b) { return a.due < b.due; });
  }

  // The choice offers no window-message area for the window erase and no key bindings
  // of the area scripts; the area scripts' own id only marks them as offered, and their
  // ids follow the sub-menu's.
  void AddSystemFunctions(WaitFunctionMask mask) {
    int32_t& next = build_.nextId;
    system_ = AddWaitSystemAreas(mask, next, engine_, selecter_, sprites_);
    if (mask & kWaitAreaScripts) ++next;
    // A timed select never offers the sub-menu.
    if ((mask & kWaitSubMenu) && TimedSelectRunning == 0 && SubMenuOffered(engine_, &frame_)) {
      subMenuId_ = next++;
      selecter_.AddArea(subMenuId_)->SetMouseButton(AreaButtonRight);
    }
    if (mask & kWaitAreaScripts) AddAreaScripts(next++);
  }

  void AddAreaScripts(int32_t base) {
    areaBaseId_ = base;
    int32_t k = 0;
    for (AreaScriptRecord& record : engine_.areas.scripts) {
      // Every record takes an id, even one skipped for kAreaHistoryIndicate, so that id - base
      // gives back the record's index in DecideAreaScript.
      const int32_t id = base + k++;
      if (!HasAreaFlag(record.area, kAreaHistoryIndicate)) AddAreaScriptArea(record, id, engine_, selecter_, sprites_);
    }
  }

  void HoldSprites(uint8_t hold) {
    std::lock_guard lock(ScreenLock);
    for (classSprite* sprite : sprites_.sprites) {
      if (sprite == nullptr) continue;
      // Animations restart; Appear holds them at their start, and Release lets them run.
      sprite->Restart();
      sprite->AnimationHold = hold;
    }
  }

  void Appear() {
    HoldSprites(1);
    if (frozenOnEntry_) {
      // A pending load transition takes precedence over the select transition and is used up here.
      // Neither is played unless the screen was frozen on entry.
      if (engine_.loadTransitionPending == 1) {
        engine_.loadTransitionPending = 0;
        host_.ChoiceAppearanceTransition(1, -1);
      } else if (engine_.selectTransitionType > 0) {
        host_.ChoiceAppearanceTransition(engine_.selectTransitionType, engine_.selectTransitionSteps);
      }
    }
    theGameWindow.transitionRunning = 0;
    host_.WaitFrame();
  }

  void SetInitialCurrent() {
    if (!mouse_ && theSystemData.SelectOption1 != 0) selecter_.current = selecter_.first;
    if (!mouse_) return;
    // For a mouse choice, a second argument n >= 1 makes the area with id n - 1 current, matching
    // the id + 1 that SelectRun returns. For example, 3 picks id 2.
    if (theSystemData.SelectOption2 != 0) selecter_.current = selecter_.first;
    if (argumentCount_ != 2 || secondArgument_ < 0) return;
    if (SelectArea* area = selecter_.FindArea(secondArgument_ - 1)) selecter_.current = area;
  }

  void Release() {
    if (TimedSelectRunning == 1) TimedSelectStart = platform::timeGetTime();
    HoldSprites(0);
    // Only a choice without arguments lets the sub-menu and the area scripts end it.
    systemFunctionsAllowed_ = argumentCount_ == 0;
    // Every due time is counted from this moment.
    start_ = platform::timeGetTime();
  }

  void UseSelectKeys() {
    const SystemData& data = theSystemData;
    std::vector<uint32_t> keys;
    for (const KeyCodeList* list : {&data.SelectPrevKeys, &data.SelectNextKeys}) {
      // An empty list leaves the selecter's keys as they were. The lists are reapplied on every
      // pass, so a change made by a timed block takes effect.
      if (list->Count() == 0) continue;
      keys.clear();
      for (uint32_t i = 0; i < std::min(list->Count(), KeyCodeList::kCapacity); ++i) keys.push_back(list->Key(i));
      if (list == &data.SelectPrevKeys) {
        selecter_.SetPrevKeys(keys);
      } else {
        selecter_.SetNextKeys(keys);
      }
    }
  }

  // Nothing but a timed entry or a request can end a wait without areas: it sleeps.
  SelecterOutcome IdleWait(std::optional<uint32_t> timeoutMs) {
    const uint32_t began = platform::timeGetTime();
    while (!theSystemData.RequestPending()) {
      const uint32_t waited = platform::timeGetTime() - began;
      if (timeoutMs && waited >= *timeoutMs) break;
      // The wait sleeps in slices no longer than the time left. For example, a 250 ms timeout
      // sleeps 100, 100, then 50.
      platform::Sleep(timeoutMs ? std::min(kIdleSliceMs, *timeoutMs - waited) : kIdleSliceMs);
    }
    SelecterOutcome outcome;
    // With no timeout only a request ends the loop, and then the outcome is aborted.
    outcome.timedOut = !theSystemData.RequestPending();
    outcome.aborted = !outcome.timedOut;
    return outcome;
  }

  SelecterOutcome WaitPass(std::optional<uint32_t> timeoutMs) {
    if (selecter_.first == nullptr) return IdleWait(timeoutMs);
    return host_.Wait(selecter_, timeoutMs);
  }

  // The decided id, or -1 when a timed entry or a request ended the choice.
  int32_t WaitForDecision() {
    for (;;) {
      if (theSystemData.RequestPending()) return -1;
      UseSelectKeys();
      std::optional<uint32_t> timeoutMs;
      if (nextEvent_ < build_.events.size()) {
        const uint32_t elapsed = platform::timeGetTime() - start_;
        const uint32_t due = build_.events[nextEvent_].due;
        // An entry that is already due runs now, but never twice without a wait between.
        if (due >= elapsed || blockJustRan_) timeoutMs = due >= elapsed ? due - elapsed : 0;
        if (!timeoutMs) {
          if (RunDueEntry()) return -1;
          continue;
        }
      }
      blockJustRan_ = false;
      const SelecterOutcome outcome = WaitPass(timeoutMs);
      if (outcome.timedOut) {
        // A pass that times out without a timeout runs no entry.
        if (timeoutMs && RunDueEntry()) return -1;
        continue;
      }
      if (outcome.aborted) continue;
      if (theSystemData.RequestPending()) return -1;
      if (Decide(outcome.id) == Next::End) return outcome.id;
    }
  }

  // True when the entry ends the choice.
  bool RunDueEntry() {
    SelectTimedEvent& entry = build_.events[nextEvent_];
    // An end entry is never passed, so the choice ends on every later call too.
    if (entry.kind == SelectTimedEnd) return true;
    const uint32_t began = platform::timeGetTime();
    RunBlock(entry);
    blockJustRan_ = true;
    if (entry.kind == SelectTimedOnce) {
      ++nextEvent_;
    } else {
      // A repeating entry is due again after its interval plus the time its block took. For
      // example, due 1000, interval 500 and a 30 ms block give 1530, capped at UINT32_MAX. Only
      // the entries from nextEvent_ onward are re-sorted, so it takes its place among them.
      const uint64_t due = uint64_t{entry.due} + entry.interval + (platform::timeGetTime() - began);
      entry.due = static_cast<uint32_t>(std::min<uint64_t>(due, UINT32_MAX));
      std::stable_sort(build_.events.begin() + static_cast<std::ptrdiff_t>(nextEvent_), build_.events.end(),
                       [](const SelectTimedEvent& a, const SelectTimedEvent& b) { return a.due < b.due; });
    }
    ForgetDeletedSprites();
    return false;
  }

  // The block runs in the choice's own frame; a script it calls runs to its end inside
  // the block, so the choice finds its frame as it left it.
  void RunBlock(const SelectTimedEvent& entry) {
    const int32_t next = frame_.next;
    const int32_t ip = frame_.ip;
    const int32_t codeCount = frame_.codeCount;
    frame_.next = frame_.ip = static_cast<int32_t>(entry.blockStart);
    // Lowering codeCount to the block's "}" makes ip reach the end when the block's last command
    // is done.
    frame_.codeCount = static_cast<int32_t>(entry.blockEnd);
    engine_.interruptRunning = 1;
    while (!theSystemData.RequestPending()) {
      ScriptFrame* top = engine_.frameTop;
      if (top == &frame_ && (frame_.ip >= frame_.codeCount || frame_.ip < 0)) break;
      if (top == nullptr) break;
      ScriptRun(engine_);
      top = engine_.frameTop;
      // Frames the block pushed are popped once their ip leaves their code, so control returns to
      // the choice's frame.
      if (top != &frame_ && top != nullptr && (top->ip >= top->codeCount || top->ip < 0)) {
        ScriptFramePop(engine_, top);
      }
    }
    engine_.interruptRunning = 0;
    frame_.next = next;
    frame_.ip = ip;
    frame_.codeCount = codeCount;
  }

  // A block may have deleted layers or sprites of the choice.
  void ForgetDeletedSprites() {
    for (SelectArea* area = selecter_.first; area != nullptr; area = area->next) {
      for (classSprite** sprite : {&area->normalSprite, &area->selectedSprite, &area->disabledSprite}) {
        // Areas drop any sprite that sprites_ no longer holds, so they no longer refer to sprites
        // the block removed.
        if (*sprite != nullptr && !sprites_.Holds(*sprite)) *sprite = nullptr;
      }
    }
  }

  bool SystemFunctionRuns() {
    const classGraphicLayer* text = TextWindowLayer(engine_);
    // The system functions act only while the text window exists and is visible, and only in a
    // non-system script.
    return text != nullptr && text->Visible == 1 && frame_.systemScript == 0;
  }

  void ShowModeChange(SelectArea* area, SystemArea record) {
    SyncModeIcons(engine_);
    RefreshSelectAreaSprites(area, engine_.areas.System(record), engine_, sprites_);
    // Clearing current leaves no area selected after a mode changes.
    selecter_.current = nullptr;
  }

  Next Decide(int32_t id) {
    SystemData& data = theSystemData;
    // Negative ids, such as the outside area's, keep the wait going.
    if (id < 0) return Next::WaitAgain;
    if (id == system_.eraseId) {
      if (SystemFunctionRuns()) TextWindowErase(engine_);
      return Next::WaitAgain;
    }
    if (id == system_.backlogId) {
      if (SystemFunctionRuns()) host_.HistoryView(engine_);
      return Next::WaitAgain;
    }
    if (id == system_.autoId) {
      if (SystemFunctionRuns()) {
        ToggleMode(data.AutoMode);
        ShowModeChange(system_.autoArea, AutoAreaRecord());
      }
      return Next::WaitAgain;
    }
    if (id == system_.skipId) {
      if (SystemFunctionRuns()) ToggleMode(data.SkipMode);
      return Next::WaitAgain;
    }
    if (id == system_.alreadyId) {
      if (SystemFunctionRuns()) ToggleMode(data.AlreadySkipMode);
      // When AlreadySkipModeCancelLKey is set, the mode is off after every press; the icon is
      // refreshed even when SystemFunctionRuns is false.
      if (data.AlreadySkipModeCancelLKey != 0) data.AlreadySkipMode = 0;
      ShowModeChange(system_.alreadyArea, SystemArea::AlreadySkip);
      return Next::WaitAgain;
    }
    if (id == subMenuId_) {
      // The sub-menu is checked again when it is decided, since SubMenuOffered may have changed
      // since the areas were built.
      if (!systemFunctionsAllowed_ || !SubMenuOffered(engine_, &frame_)) return Next::WaitAgain;
      LeaveFor(engine_.subMenuScript.Get());
      return Next::End;
    }
    if (areaBaseId_ >= 0 && id >= areaBaseId_) return DecideAreaScript(id - areaBaseId_);
    // Item ids end the choice.
    return Next::End;
  }

  Next DecideAreaScript(int32_t index) {
    if (!systemFunctionsAllowed_) return Next::WaitAgain;
    const AreaScriptRecord* record = AreaScriptAt(engine_, index);
    if (record == nullptr) return Next::WaitAgain;
    LeaveFor(record->Script());
    AreaScriptFromChoice = 1;
    return Next::End;
  }

  // The choice runs again, from its instruction, when the pushed script ends; its
  // sprites stay on screen until then.
  void LeaveFor(const char* script) {
    selecter_.current = nullptr;
    // Updating the area states right after clearing current shows no area as selected while the
    // pushed script runs.
    selecter_.UpdateAreaStates();
    leftForScript_ = true;
    theGameWindow.transitionRunning = 1;
    LeaveWaitFor(engine_, frame_, host_, script);
    // With frozenOnEntry_ false, End unfreezes the screen and waits a frame.
    frozenOnEntry_ = false;
  }

  void MarkBodyRead(uint32_t bodyIndex) {
    if (frame_.readMarks == nullptr || bodyIndex >= static_cast<uint32_t>(std::max(frame_.codeCount, 0))) return;
    // The mark is written through std::atomic_ref with relaxed order, so it orders no other
    // memory.
    std::atomic_ref<uint8_t>(frame_.readMarks[bodyIndex]).store(1, std::memory_order_relaxed);
  }

  void End(int32_t decided) {
    theGameWindow.transitionRunning = 1;
    SyncModeIcons(engine_);
    // After LeaveFor the sprites stay, as they are still shown while the pushed script runs.
    if (!leftForScript_) sprites_.DeleteAll();
    if (engine_.layerList != nullptr) {
      std::lock_guard lock(ScreenLock);
      engine_.layerList->InvalidateAll();
    }
    if (!frozenOnEntry_) {
      theGameWindow.transitionRunning = 0;
      host_.WaitFrame();
    }
    if (leftForScript_) {
      // The frame waits at the choice with its select id.
    } else if (decided >= 0) {
      if (const SelectArea* area = selecter_.FindArea(decided)) {
        // Only ids that FindArea returns move the frame into an item's body.
        frame_.next = static_cast<int32_t>(area->bodyIndex);
        MarkBodyRead(area->bodyIndex);
      }
      if (frame_.selectIdFlag != 0) {
        // The total of ids handed out, system ids included, is passed as the count of the select
        // id's history.
        MarkSelectChoiceTaken(frame_.selectId, build_.nextId, decided, 1);
        frame_.selectIdFlag = 0;
      }
    } else {
      // Without a decision the frame steps past the whole choice block.
      SkipBlockAtNext(frame_);
    }
    // Read once so that a press the choice used is not seen again as new.
    platform::GetAsyncKeyState(kLeftButtonKey);
    // Pending decide, button and window-erase presses are taken here, so the next wait does not
    // act on them.
    theGameWindow.decide.Take();
    theGameWindow.leftButton.Take();
    theGameWindow.windowErase.Take();
    theGameWindow.rightButton.Take();
    theSystemData.AutoModeCharacterCount = 0;
  }

  ScriptEngine& engine_;
  ScriptFrame& frame_;
  KeyWaitHost& host_;
  const uint32_t argumentCount_;
  const int32_t secondArgument_;
  const int32_t timeLimit_;
  const bool mouse_;
  const int32_t level_;
  classSelecter selecter_;
  WaitSprites sprites_;
  ChoiceBuild build_;
  // True when a transition was already running at entry, so Appear may play one and End leaves the
  // screen frozen.
  bool frozenOnEntry_ = false;
  bool systemFunctionsAllowed_ = false;
  bool leftForScript_ = false;
  bool blockJustRan_ = false;
  // Clock value from which every due time is counted.
  uint32_t start_ = 0;
  // Index of the first pending timed entry; entries before it are done.
  size_t nextEvent_ = 0;
  WaitSystemAreas system_;
  // -1: the function is not offered.
  int32_t subMenuId_ = -1;
  // First id of the area scripts, or -1 when none are offered.
  int32_t areaBaseId_ = -1;
};

}  // namespace

CommandResult SelectRun(ScriptEngine& engine, const CommandArguments& arguments) {
  const SystemData& data = theSystemData;
  ScriptFrame* frame = engine.frameTop;
  if (data.LoadRequested == 1 || data.TitleRequested == 1 || frame == nullptr) return nullptr;
  // The top frame is the frame that runs the choice. A decided id d gives d + 1, and -1 gives 0.
  const int32_t decided = ChoiceSession(engine, *frame, CurrentKeyWaitHost(), arguments).Run();
  return IntegerResult(decided + 1);
}
