#pragma once

// The script engine object: the stack of running scripts, the script variables and the
// settings that a running scenario owns. One instance, g_scriptEngine, lives from before
// WinMain until after it; only the game thread runs scripts in it, the UI thread touches
// only runGate, selectState and what the game thread publishes of frameTop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/sync.h"
#include "script/click_areas.h"
#include "script/history.h"
#include "script/save_state_record.h"
#include "sound/sound_manager.h"

class classGraphicLayer;
class classGraphicLayerList;

// A heap copy of a NUL-terminated Shift-JIS text that keeps "no text" (null) apart from
// an empty text.
class ScriptText {
 public:
  ScriptText() = default;
  explicit ScriptText(const char* text) { Set(text); }

  // A null text gives "no text".
  void Set(const char* text);
  void Reset() { text_.reset(); }
  // Null for "no text".
  const char* Get() const { return text_.get(); }

 private:
  std::unique_ptr<char[]> text_;
};

enum class ScriptValueKind : uint32_t {
  None = 0,
  Integer = 1,
  Text = 2,
};

// What a command handler returns and what a temporary holds. A handler's result is a
// CommandResult: null is no record, a record of kind None is a record without a value.
struct ScriptValue {
  ScriptValueKind kind = ScriptValueKind::None;
  int32_t intValue = 0;
  ScriptText text;
};

enum class ScriptOperandKind : uint32_t {
  Command = 0,           // name: the command; extra: cached command row + 1 at run time
  Word = 1,              // label, brace, "else" or operator; i32 at valueOffset: code index or -1
  NamedInteger = 2,      // i32 at valueOffset
  NamedText = 3,         // text at valueOffset
  IntegerConstant = 4,   // i32 at valueOffset
  TextConstant = 5,      // text at valueOffset
  IntegerFamily = 6,     // "Flag" or "GlobalFlag" without index
  TextVariable = 7,      // a named text variable, or "String"/"GlobalString" without index
  IndexedInteger = 8,    // i32 index at pool offset extra
  IndexedText = 9,       // i32 index at pool offset extra
  EmptyTemporary = 10,   // valueOffset: the temporary's number
  IntegerTemporary = 11,
  TextTemporary = 12,
};

// One row of a script's operand table; offsets point into the frame's data pool.
struct ScriptOperand {
  ScriptOperandKind kind = ScriptOperandKind::Command;
  uint32_t nameOffset = 0;
  uint32_t valueOffset = 0;
  uint32_t extra = 0;
};

// What is known, from the first run of a frame on, of a text an operand points at: its
// name, or a text constant's text. A text that no store into the pool can reach stays as
// it was loaded, so the interpreter need not scan the pool for it at every step
// (frame_access.h).
enum class PoolTextMark : uint8_t {
  Unknown,     // read from the pool each time
  Unreadable,  // no NUL-terminated text there
  Other,       // a text, none of those below
  Else,
  OpenBrace,
  Flag,
  GlobalFlag,
  String,
  GlobalString,
};

struct OperandMark {
  PoolTextMark name = PoolTextMark::Unknown;
  PoolTextMark value = PoolTextMark::Unknown;  // kinds 3 and 5 only
};

constexpr int kScriptTextPositions = 16;

// What a text of the frame had taken when the key wait of its page break left for a
// sub-menu or area script, given back when the text goes on.
struct PausedText {
  uint8_t paused = 0;
  uint8_t drawingFrozen = 0;
  uint8_t freezeTaken = 0;
  uint8_t alreadyColorActive = 0;
};

// One running script. The frame owns its name, code, operands, pool and temporaries;
// readMarks belong to theAlreadyData.
struct ScriptFrame {
  ScriptFrame* caller = nullptr;  // the frame below
  ScriptFrame* callee = nullptr;  // the frame above
  ScriptText fileName;
  int32_t ip = 0;
  int32_t next = 0;
  std::unique_ptr<uint32_t[]> code;
  int32_t codeCount = 0;
  std::unique_ptr<ScriptOperand[]> operands;
  int32_t operandCount = 0;
  std::unique_ptr<uint8_t[]> data;
  int32_t dataSize = 0;
  std::unique_ptr<ScriptValue[]> temps;
  int32_t tempCount = 0;
  int32_t selectId = 0;
  uint8_t selectIdFlag = 0;
  uint32_t pendingTarget = 0;
  uint8_t pendingFlag = 0;
  int32_t textPos[kScriptTextPositions] = {};
  PausedText pausedText;
  // 0 not cut short while skipping, 1 skipping at the skip scroll speed, 2 ends at once
  // while skipping.
  uint32_t skipMode = 0;
  uint8_t subMenuEnabled = 0;
  uint8_t systemScript = 0;
  uint8_t* readMarks = nullptr;  // one byte per code word
  // One per operand once the frame has run (MarkOperands); dropped by Clear, so a frame
  // that is given new operands or a new pool must be cleared first.
  std::vector<OperandMark> operandMarks;

  // Empties the frame; the read marks and the stack links stay.
  void Clear();
};

// The bit set of system functions a key wait or a choice offers.
using WaitFunctionMask = uint32_t;

constexpr int kScriptFlagCount = 65536;
constexpr int kScriptStringCount = 65536;
constexpr int kKeyWaitLayerListSize = 16;

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  ScriptFrame* frameBottom = nullptr;
  ScriptFrame* frameTop = nullptr;
  // frameTop's skipMode and systemScript for the UI thread, which must not follow
  // frameTop while the game thread frees frames (PublishFrameTop); 0 without frames.
  std::atomic<uint32_t> topSkipMode{0};
  std::atomic<uint8_t> topSystemScript{0};
  // Read through TextWindowLayer, which drops it once it has left layerList.
  classGraphicLayer* textWindowLayer = nullptr;
  // The number textWindowLayer had when it was cached: an address the allocator gave to
  // a new layer of another number is not taken for it.
  int32_t textWindowLayerCachedNumber = 0;
  int32_t textWindowLayerNumber = 0;
  int32_t nameWindowLayerNumber = 0;
  // The game window's layers, replaced at every start of the game thread.
  classGraphicLayerList* layerList = nullptr;
  int32_t cdTrack = 0;
  int32_t cdPlayMode = 0;
  int32_t Flag[kScriptFlagCount] = {};
  ScriptText String[kScriptStringCount];
  ScriptText tempGlobalString;  // "tempglobalstring", never saved
  ScriptText generalString;     // "汎用文字変数", never saved
  ScriptText indexText;         // set by Index, carried in save headers
  uint8_t readMark = 0;         // of the instruction being executed
  uint8_t alreadyNoWaitMode = 0;
  // Manual reset, set while scripts may run; the UI thread resets it around a menu save.
  std::unique_ptr<platform::Event> runGate;
  // 0 outside a choice, 1 inside Select, 2 inside MouseSelect.
  std::atomic<int32_t> selectState{0};
  int32_t selectTransitionType = 2;
  int32_t selectTransitionSteps = -1;
  WaitFunctionMask selectFunctionMask = 127;
  WaitFunctionMask mouseSelectFunctionMask = 0;
  WaitFunctionMask keyWaitFunctionMask = 2047;
  uint8_t interruptRunning = 0;
  int32_t keyWaitIconNumber = 0;
  uint8_t keyWaitPassed = 0;
  ScriptText subMenuScript;  // the script a right click runs; no text: none
  int32_t subMenuScriptFlags = 0;
  uint8_t loadTransitionPending = 0;
  uint8_t keyWaitIconOn = 0;
  int32_t historyPageSize = 2;
  int32_t keyWaitShowLayers[kKeyWaitLayerListSize] = {};
  int32_t keyWaitShowCount = 0;
  int32_t keyWaitHideLayers[kKeyWaitLayerListSize] = {};
  int32_t keyWaitHideCount = 0;
  ClickAreas areas;  // the system click areas and the area scripts
  HistoryState history;  // the backlog
  classSoundManager soundManager;
  // The directory record of the last save loaded.
  SaveStateRecord saveState;
};

// A new empty frame on top of the stack, inheriting skipMode, subMenuEnabled and
// systemScript from the frame below. Null, with the stack as it was, when no frame can
// be allocated.
ScriptFrame* ScriptFramePush(ScriptEngine& engine);

// Unlinks the frame from anywhere in the stack, clears and frees it. False, with
// nothing changed, when the frame is not on the stack.
bool ScriptFramePop(ScriptEngine& engine, ScriptFrame* frame);

// Game thread: topSkipMode and topSystemScript from frameTop. Push and pop call it;
// whoever changes those fields of the top frame otherwise calls it too.
void PublishFrameTop(ScriptEngine& engine);
// The top frame becomes a system-script frame (a sub-menu or area script).
void MarkTopSystemScript(ScriptEngine& engine);

// Creates the run gate (set) unless there is one, and resets the choice transition and
// the key-wait icon flag. Used at construction and by every load.
bool ScriptEngineInit(ScriptEngine& engine);

// The running scenario's frames, variables and settings.
extern ScriptEngine g_scriptEngine;
