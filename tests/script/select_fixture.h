#pragma once

// A scene for the choices: layers for the items and their cells, a host that decides
// each wait from a list and looks at the selecter the choice built.

#include <climits>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/main_window.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/size_only_renderer.h"
#include "graphics/sprite.h"
#include "platform/core/clock.h"
#include "platform/ui/virtual_keys.h"
#include "script/commands/commands.h"
#include "script/frame_access.h"
#include "script/interpreter.h"
#include "script/key_waits.h"
#include "script/script_loader.h"
#include "script/select_items.h"
#include "script/select_run.h"
#include "script/selecter.h"
#include "script/text_window.h"
#include "script_run_support.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace quon_test {

constexpr int32_t kChoiceLayer = 30;
constexpr int32_t kItemLayer = 31;
constexpr int32_t kCellLayer = 32;

inline SelecterOutcome Decided(int32_t id) { return {id, false, false, 0}; }
inline SelecterOutcome TimedOut() { return {-1, true, false, 0}; }
inline SelecterOutcome Aborted() { return {-1, false, true, 0}; }

// What an area was when the first wait saw it.
struct AreaSeen {
  int32_t id;
  int32_t kind;
  bool atBrace;  // bodyIndex names a "{"
  bool operator==(const AreaSeen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AreaSeen& a) {
  return out << "{" << a.id << " kind " << a.kind << (a.atBrace ? " at {" : "") << "}";
}

// Each wait: the test's look at the selecter, then the next outcome of the list (a
// time-out moves the clock on by the wait's time-out). Once the list is empty a wait
// with a time-out times out and one without is aborted with a quit, so no test hangs.
class FakeChoiceHost : public KeyWaitHost {
 public:
  explicit FakeChoiceHost(platform::VirtualClock& clock) : clock_(clock) {}

  SelecterOutcome Wait(classSelecter& selecter, std::optional<uint32_t> timeoutMs) override {
    timeouts.push_back(timeoutMs);
    if (onWait) onWait(selecter);
    if (outcomes.empty()) {
      if (timeoutMs) {
        clock_.Advance(*timeoutMs);
        return TimedOut();
      }
      theSystemData.QuitRequested = 1;
      return Aborted();
    }
    SelecterOutcome outcome = outcomes.front();
    outcomes.pop_front();
    if (outcome.timedOut && timeoutMs) clock_.Advance(*timeoutMs);
    return outcome;
  }
  void UpdateScreen() override {}
  void WaitFrame() override { ++frameWaits; }
  void WriteSnapshot(ScriptEngine&) override { ++snapshots; }
  void WriteSelectPointSave(ScriptEngine&) override { ++selectPointSaves; }
  void ChoiceAppearanceTransition(int32_t type, int32_t duration) override {
    transitions.push_back({type, duration});
  }
  void HistoryView(ScriptEngine&) override { ++historyViews; }
  bool VoiceExists(int32_t voiceId) override { return voiceId == 7 || voiceId == 8; }

  std::deque<SelecterOutcome> outcomes;
  std::function<void(classSelecter&)> onWait;
  std::vector<std::optional<uint32_t>> timeouts;
  std::vector<std::pair<int32_t, int32_t>> transitions;
  int frameWaits = 0;
  int snapshots = 0;
  int selectPointSaves = 0;
  int historyViews = 0;

 private:
  platform::VirtualClock& clock_;
};

// A sprite as an area shows it: -1 in every field for none.
struct SpriteLook {
  int32_t x = -1;
  int32_t y = -1;
  int64_t color = -1;
  int32_t cell = -1;
  int visible = -1;
  bool operator==(const SpriteLook&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SpriteLook& s) {
  return out << "(" << s.x << "," << s.y << " colour " << std::hex << s.color << std::dec << " cell " << s.cell
             << " visible " << s.visible << ")";
}

inline SpriteLook LookOf(const classSprite* sprite, bool text) {
  if (sprite == nullptr) return {};
  return {sprite->X, sprite->Y, text ? int64_t{sprite->Color} : -1, text ? -1 : sprite->CellGroup, sprite->Visible};
}

struct AreaLook {
  int32_t id;
  AreaRect rect;
  SpriteLook normal;
  SpriteLook selected;
  SpriteLook disabled;
};

class SelectTest : public ScriptRunTest {
 protected:
  SelectTest() : host_(clock_) {
    SetKeyWaitHost(&host_);
    SetFontSlotRenderer(&renderer_);
    saved_ = SavedLooks{};
    std::copy_n(theSystemData.SelectModeValues, 7, saved_.mode);
    std::copy_n(theSystemData.SelectPositionValues, 5, saved_.position);
    const int32_t mode[7] = {0x030303, 0xFFFFFF, -1, -1, 0, 0, 0};
    const int32_t position[5] = {kChoiceLayer, 0, 0, 0, 30};
    std::copy_n(mode, 7, theSystemData.SelectModeValues);
    std::copy_n(position, 5, theSystemData.SelectPositionValues);
    theSystemData.SelectIDAutoSet = 0;
    theSystemData.SelectOption1 = 0;
    theSystemData.SelectOption2 = 0;
    engine_->selectFunctionMask = 0;
  }

  ~SelectTest() override {
    SetKeyWaitHost(nullptr);
    SetFontSlotRenderer(nullptr);
    SetCommandHandlerForTest(timerStartRow_, nullptr);
    SetCommandHandlerForTest(waitRow_, nullptr);
    engine_->layerList = nullptr;
    engine_->textWindowLayer = nullptr;
    std::copy_n(saved_.mode, 7, theSystemData.SelectModeValues);
    std::copy_n(saved_.position, 5, theSystemData.SelectPositionValues);
    theSystemData.SelectIDAutoSet = 0;
    theSystemData.SaveEnable = 0;
    TimedWaitCounter = 0;
  }

  // A choice layer with its cursor at (0, 0), an item layer and a cell picture of three
  // one-frame groups.
  void UseLayers() {
    list_.CreateLayer(kChoiceLayer)->SetVisible(1);
    list_.CreateLayer(kItemLayer)->SetVisible(1);
    CellTable& cells = list_.CreateLayer(kCellLayer)->Image.cellTable;
    cells.records = {{0, 0, 8, 8, 100, 0, 0, 0}, {8, 0, 8, 8, 100, 0, 0, 0}, {16, 0, 8, 8, 100, 0, 0, 0}};
    cells.recordCount = 3;
    cells.groupCount = 3;
    cells.groupFirstRecord = {0, 1, 2};
    cells.groupRecordCount = {1, 1, 1};
    engine_->layerList = &list_;
  }

  // Runs the script; the areas of the first wait are in areas_.
  void RunChoice(const std::string& script) {
    auto look = host_.onWait;
    host_.onWait = [this, look](classSelecter& selecter) {
      if (!seen_) {
        seen_ = true;
        const ScriptFrame& frame = *engine_->frameTop;
        for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
          const bool brace = IsWord(frame, OperandAtCode(frame, area->bodyIndex), "{");
          areas_.push_back({area->id, area->kind, brace});
        }
      }
      if (look) look(selecter);
    };
    Run(script);
  }

  // The script's frame on the stack as at a choice command: next at its first "{".
  ScriptFrame* PushChoice(const std::string& script) {
    WriteScript("choice.qns", script);
    if (!ScriptFramePushFile(*engine_, "choice.qns")) return nullptr;
    ScriptFrame* frame = engine_->frameTop;
    for (int32_t i = 0; i < frame->codeCount; ++i) {
      if (IsWord(*frame, OperandAtCode(*frame, i), "{")) {
        frame->next = i;
        break;
      }
    }
    return frame;
  }

  CommandResult SelectNow(int32_t state) {
    const CommandArguments none;
    engine_->selectState = state;
    CommandResult result = SelectRun(*engine_, none);
    engine_->selectState = 0;
    return result;
  }

  // The looks of the item areas (ids from 0) of the first wait.
  std::vector<AreaLook> LooksOf(const std::string& script, bool text = true) {
    std::vector<AreaLook> looks;
    host_.outcomes = {Decided(0)};
    host_.onWait = [&](classSelecter& selecter) {
      if (!looks.empty()) return;
      for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
        if (area->id < 0) continue;
        looks.push_back({area->id, area->rect, LookOf(area->normalSprite, text), LookOf(area->selectedSprite, text),
                         LookOf(area->disabledSprite, text)});
      }
    };
    Run(script);
    host_.onWait = nullptr;
    return looks;
  }

  // The sprites of a layer: position, visibility and, for text, colour.
  std::vector<SpriteLook> SpritesOn(int32_t number, bool text) {
    std::vector<SpriteLook> sprites;
    classGraphicLayer* layer = list_.FindLayer(number);
    for (int32_t i = 0; i < layer->SpriteCount; ++i) {
      if (layer->Sprites[i] != nullptr) sprites.push_back(LookOf(layer->Sprites[i], text));
    }
    return sprites;
  }

  // The handler of a row allowed in interrupt blocks: it takes 100 ms and records when it
  // ran; the one of a row not allowed records too.
  void TimeBlocks() {
    timerStartRow_ = RowOf("TimerStart");
    waitRow_ = RowOf("Wait");
    SetCommandHandlerForTest(timerStartRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
      blockRuns_.push_back(platform::timeGetTime());
      platform::CurrentTimeSource().SleepMs(100);
      return nullptr;
    });
    SetCommandHandlerForTest(waitRow_, [](ScriptEngine&, const CommandArguments&) -> CommandResult {
      ++disallowedRuns_;
      return nullptr;
    });
  }

  static int RowOf(const char* name) {
    for (int row = 0; row < kCommandCount; ++row) {
      if (std::strcmp(CommandTable[row].name, name) == 0) return row;
    }
    return 0;
  }

  struct SavedLooks {
    int32_t mode[7];
    int32_t position[5];
  };

  platform::ScopedVirtualClock clock_{0, 0, true};
  FakeChoiceHost host_;
  SizeOnlyRenderer renderer_;
  classGraphicLayerList list_;
  SavedLooks saved_{};
  bool seen_ = false;
  std::vector<AreaSeen> areas_;
  uint32_t firstBody_ = 0;
  uint32_t secondBody_ = 0;
  int timerStartRow_ = 0;
  int waitRow_ = 0;
  static inline std::vector<uint32_t> blockRuns_;
  static inline int disallowedRuns_ = 0;
};

}  // namespace quon_test
