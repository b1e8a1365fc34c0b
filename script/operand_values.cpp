/*
 * Turns the operands of a script instruction into CommandArguments and writes an instruction's
 * result back into the operand the frame names in pendingTarget. Resolve dispatches on the operand
 * kind: pool constants, operand text, named text variables, the engine's Flag and String arrays
 * with their global counterparts in the system data, and the frame's temporaries. StoreResult
 * mirrors those kinds for writing. An out-of-range index shows a message box picked by the
 * OperandUse, or none for text stores, and the instruction then goes on with an argument that
 * holds no value.
 */
#include "script/operand_values.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/ui/message_box.h"
#include "script/frame_access.h"
#include "shell/system_data.h"

namespace {

constexpr char kGeneralStringVariable[] = "\x94\xc4\x97\x70\x95\xb6\x8e\x9a\x95\xcf\x90\x94";  // 汎用文字変数

// The order indexes the two box tables and kFamilySize alike, so a new family needs an entry in
// all three.
enum Family { kFlag, kGlobalFlag, kString, kGlobalString, kFamilyCount };

// The index and "]" are appended to text, so index -1 of Flag on a read gives "...\n\n  Flag[-1]".
struct IndexBox {
  const char* text;  // the index and "]" follow
  const char* caption;
};

// Reads and the stores into Flag and GlobalFlag show these; stores into the text
// families out of range are dropped silently.
constexpr IndexBox kArgumentBoxes[kFamilyCount] = {
    {"NomalFlag Out Of Area\n\n  Flag[", "NomalFlag Out Of Area Error"},
    {"GlobalFlag Out Of Area\n\n  GlobalFlag[", "GlobalFlag Out Of Area Error"},
    {"NomalString Out Of Area\n\n  String[", "NomalFlag Out Of Area Error"},
    {"GlobalString Out Of Area\n\n  GlobalString[", "GlobalString Out Of Area Error"},
};
// Used for every OperandUse other than Argument, as by ResolveOperand.
constexpr IndexBox kLookupBoxes[kFamilyCount] = {
    {"FlagTable Out Of Area\n\n  Flag[", "Flag Out Of Area Error"},
    {"GlobalFlagTable Out Of Area\n\n  GlobalFlag[", "GlobalFlag Out Of Area Error"},
    {"StringTable Out Of Area\n\n  StringFlag[", "NomalFlag Out Of Area Error"},
    {"GlobalStringTable Out Of Area\n\n  GlobalStringFlag[", "GlobalFlag Out Of Area Error"},
};
// Exclusive upper bounds, indexed by Family.
constexpr int64_t kFamilySize[kFamilyCount] = {kScriptFlagCount, kGlobalFlagCount, kScriptStringCount,
                                               kGlobalStringCount};

// Null boxes keeps the error silent, as StoreIndexedText asks; the box has no owner window.
void ShowIndexBox(Family family, int32_t index, const IndexBox* boxes) {
  if (boxes == nullptr) return;
  const std::string text = boxes[family].text + std::to_string(index) + "]";
  platform::MessageBox(nullptr, text.c_str(), boxes[family].caption, platform::MB_OK | platform::MB_ICONSTOP);
}

// Accepts 0..size-1: an index equal to kScriptFlagCount fails for kFlag and shows its box.
inline bool InRange(Family family, int32_t index, const IndexBox* boxes) {
  if (index >= 0 && index < kFamilySize[family]) return true;
  ShowIndexBox(family, index, boxes);
  return false;
}

const IndexBox* BoxesFor(OperandUse use) { return use == OperandUse::Argument ? kArgumentBoxes : kLookupBoxes; }

// "Flag" and "GlobalFlag", "String" and "GlobalString"; false for other names.
inline bool FamilyOf(const ScriptFrame& frame, const MarkedOperand& operand, Family local, Family global,
                     Family* family) {
  // Only the pairs kFlag/kGlobalFlag and kString/kGlobalString are passed, so the ternaries just
  // pick the name mark that matches each family.
  const PoolTextMark name = NameMarkOf(frame, operand);
  if (name == (local == kFlag ? PoolTextMark::Flag : PoolTextMark::String)) {
    *family = local;
    return true;
  }
  if (name == (global == kGlobalFlag ? PoolTextMark::GlobalFlag : PoolTextMark::GlobalString)) {
    *family = global;
    return true;
  }
  return false;
}

void SetInteger(CommandArgument* argument, int32_t value) {
  argument->value = ArgumentValue::Integer;
  argument->integer = value;
}

// A null text leaves the argument as it was, which after Resolve's reset means no value.
void SetText(CommandArgument* argument, const char* text) {
  if (text == nullptr) return;
  argument->value = ArgumentValue::Text;
  argument->text = text;
}

// Only these two names have engine storage; any other name gives null.
ScriptText* NamedTextVariable(ScriptEngine& engine, const char* name) {
  if (std::strcmp(name, "tempglobalstring") == 0) return &engine.tempGlobalString;
  if (std::strcmp(name, kGeneralStringVariable) == 0) return &engine.generalString;
  return nullptr;
}

// The hero name is checked first; an unknown name yields null, which SetText then ignores.
const char* NamedText(ScriptEngine& engine, const char* name) {
  if (std::strcmp(name, kHeroNameVariable) == 0) return theSystemData.HeroName();
  const ScriptText* variable = NamedTextVariable(engine, name);
  return variable != nullptr ? variable->Get() : nullptr;
}

// For Argument use an unset string is set to "" first, so commands receive a non-null text; a
// Lookup leaves it unset and returns null.
const char* IndexedTextOf(ScriptEngine& engine, Family family, int32_t index, OperandUse use) {
  const bool fill = use == OperandUse::Argument;
  if (family == kString) {
    ScriptText& text = engine.String[index];
    if (fill && text.Get() == nullptr) text.Set("");
    return text.Get();
  }
  if (fill && theSystemData.GlobalString(index) == nullptr) theSystemData.SetGlobalString(index, "");
  return theSystemData.GlobalString(index);
}

// Flag[n] and GlobalFlag[n] are the commonest arguments of all.
[[gnu::always_inline]] inline bool ResolveIndexedInteger(ScriptEngine& engine, const ScriptFrame& frame,
                                                         const MarkedOperand& operand, OperandUse use,
                                                         CommandArgument* argument) {
  int32_t index;
  // The index is read from the pool at the offset held in extra.
  if (!PoolInt(frame, operand.operand.extra, &index)) return false;
  Family family;
  // A name that is neither Flag nor GlobalFlag reads a pool value instead, at valueOffset plus
  // extra, summed in 64 bits so the sum cannot wrap in 32.
  if (!FamilyOf(frame, operand, kFlag, kGlobalFlag, &family)) {
    int32_t value;
    if (!PoolInt(frame, uint64_t{operand.operand.valueOffset} + operand.operand.extra, &value)) return false;
    SetInteger(argument, value);
    return true;
  }
  // Out of range the call still succeeds, leaving the argument without a value so the instruction
  // runs on.
  if (InRange(family, index, BoxesFor(use))) {
    SetInteger(argument, family == kFlag ? engine.Flag[index] : theSystemData.GlobalFlag[index]);
  }
  return true;
}

bool ResolveIndexedText(ScriptEngine& engine, const ScriptFrame& frame, const MarkedOperand& operand,
                        OperandUse use, CommandArgument* argument) {
  int32_t index;
  if (!PoolInt(frame, operand.operand.extra, &index)) return false;
  Family family;
  // An unknown name or an out-of-range index also succeeds with no value.
  if (FamilyOf(frame, operand, kString, kGlobalString, &family) && InRange(family, index, BoxesFor(use))) {
    SetText(argument, IndexedTextOf(engine, family, index, use));
  }
  return true;
}

const ScriptValue* TemporaryOf(const ScriptFrame& frame, const ScriptOperand& operand) {
  // The cast makes the comparison unsigned, and the second test catches a negative count:
  // tempCount -1 casts to 4294967295, which every offset would pass.
  if (operand.valueOffset >= static_cast<uint32_t>(frame.tempCount) || frame.tempCount <= 0) return nullptr;
  return &frame.temps[operand.valueOffset];
}

// Inlined into the loop over an instruction's arguments, which runs for every
// instruction.
[[gnu::always_inline]] inline bool Resolve(ScriptEngine& engine, ScriptFrame& frame, uint32_t operandIndex,
                                           OperandUse use, CommandArgument* argument) {
  // A missing operand fails with a fully reset argument.
  if (OperandOf(frame, operandIndex) == nullptr) {
    *argument = CommandArgument{};
    return false;
  }
  const MarkedOperand marked = MarkedOperandAt(frame, operandIndex);
  const ScriptOperand* operand = &marked.operand;
  const char* name = NameOf(frame, marked);
  *argument = CommandArgument{.kind = operand->kind, .operand = operandIndex, .name = name};
  switch (operand->kind) {
    case ScriptOperandKind::Word:
      // A Word operand without a name fails.
      if (NameOrNull(frame, marked) == nullptr) return false;
      SetText(argument, name);
      return true;
    case ScriptOperandKind::NamedInteger:
    case ScriptOperandKind::IntegerConstant: {
      int32_t value;
      if (!PoolInt(frame, operand->valueOffset, &value)) return false;
      SetInteger(argument, value);
      return true;
    }
    case ScriptOperandKind::NamedText:
    case ScriptOperandKind::TextConstant: {
      const char* text = ValueTextOf(frame, marked);
      if (text == nullptr) return false;
      SetText(argument, text);
      return true;
    }
    case ScriptOperandKind::TextVariable:
      SetText(argument, NamedText(engine, name));
      return true;
    case ScriptOperandKind::IndexedInteger:
      return ResolveIndexedInteger(engine, frame, marked, use, argument);
    case ScriptOperandKind::IndexedText:
      return ResolveIndexedText(engine, frame, marked, use, argument);
    case ScriptOperandKind::EmptyTemporary:
    case ScriptOperandKind::IntegerTemporary:
    case ScriptOperandKind::TextTemporary: {
      const ScriptValue* temporary = TemporaryOf(frame, *operand);
      if (temporary == nullptr) return false;
      // An empty temporary has a valid slot but no value yet, so the argument stays without one.
      if (operand->kind == ScriptOperandKind::EmptyTemporary) return true;
      if (temporary->kind == ScriptValueKind::Integer) {
        SetInteger(argument, temporary->intValue);
      } else {
        SetText(argument, temporary->text.Get());
      }
      return true;
    }
    // Other kinds succeed and carry only kind, operand index and name.
    default:
      return true;
  }
}

}  // namespace

bool ResolveOperandAs(ScriptEngine& engine, ScriptFrame& frame, uint32_t operandIndex, OperandUse use,
                      CommandArgument* argument) {
  return Resolve(engine, frame, operandIndex, use, argument);
}

// Stops at the first failing operand; the arguments after it keep whatever they held before.
bool ResolveArguments(ScriptEngine& engine, ScriptFrame& frame, const uint32_t* operands, uint32_t count,
                      CommandArgument* arguments) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!Resolve(engine, frame, operands[i], OperandUse::Argument, &arguments[i])) return false;
  }
  return true;
}

// Lookup use: unset strings stay null, and on any failure a default argument is returned.
CommandArgument ResolveOperand(ScriptEngine& engine, ScriptFrame& frame, uint32_t operandIndex) {
  CommandArgument argument;
  if (!ResolveOperandAs(engine, frame, operandIndex, OperandUse::Lookup, &argument)) argument = CommandArgument{};
  return argument;
}

namespace {

// Unknown names are ignored, so the store has no effect.
void StoreNamedText(ScriptEngine& engine, const char* name, const char* text) {
  if (std::strcmp(name, kHeroNameVariable) == 0) {
    theSystemData.SetHeroName(text);
  } else if (ScriptText* variable = NamedTextVariable(engine, name)) {
    variable->Set(text);
  }
}

// Inlined, as the commonest store of all.
[[gnu::always_inline]] inline bool StoreIndexedInteger(ScriptEngine& engine, const ScriptFrame& frame,
                                                       const MarkedOperand& operand, int32_t value) {
  int32_t index;
  // As in reads, the index comes from the pool at extra; a failed pool read is the only failure.
  if (!PoolInt(frame, operand.operand.extra, &index)) return false;
  Family family;
  // An unknown name or an out-of-range index succeeds with nothing written; range errors show the
  // Argument boxes.
  if (!FamilyOf(frame, operand, kFlag, kGlobalFlag, &family) ||
      !InRange(family, index, kArgumentBoxes)) {
    return true;
  }
  if (family == kFlag) {
    engine.Flag[index] = value;
  } else {
    // System.dat is written on the UI thread from these values.
    std::lock_guard lock(SystemDataLock);
    theSystemData.GlobalFlag[index] = value;
  }
  return true;
}

bool StoreIndexedText(ScriptEngine& engine, const ScriptFrame& frame, const MarkedOperand& operand,
                      const char* text) {
  int32_t index;
  if (!PoolInt(frame, operand.operand.extra, &index)) return false;
  Family family;
  // A null text, as for an integer result, and an out-of-range index are dropped without a box.
  if (text == nullptr || !FamilyOf(frame, operand, kString, kGlobalString, &family) ||
      !InRange(family, index, nullptr)) {
    return true;
  }
  if (family == kString) {
    engine.String[index].Set(text);
  } else {
    theSystemData.SetGlobalString(index, text);
  }
  return true;
}

// Changes the operand's kind along with the value, so later reads of the same operand take the
// integer or text branch; a result of any other kind changes neither.
bool StoreTemporary(ScriptFrame& frame, ScriptOperand& operand, const ScriptValue& result) {
  if (TemporaryOf(frame, operand) == nullptr) return false;
  ScriptValue& temporary = frame.temps[operand.valueOffset];
  if (result.kind == ScriptValueKind::Integer) {
    temporary.kind = ScriptValueKind::Integer;
    temporary.intValue = result.intValue;
    // An integer result clears the old text, and a text result below zeroes the integer, so the
    // slot never holds both.
    temporary.text.Reset();
    operand.kind = ScriptOperandKind::IntegerTemporary;
  } else if (result.kind == ScriptValueKind::Text) {
    temporary.kind = ScriptValueKind::Text;
    temporary.intValue = 0;
    temporary.text.Set(result.text.Get());
    operand.kind = ScriptOperandKind::TextTemporary;
  }
  return true;
}

}  // namespace

// The pool, the operand and the temporaries are written through frame.pendingTarget; a missing
// target fails.
bool StoreResult(ScriptEngine& engine, ScriptFrame& frame, const ScriptValue& result) {
  if (OperandOf(frame, frame.pendingTarget) == nullptr) return false;
  ScriptOperand& target = frame.operands[frame.pendingTarget];
  // Null for every non-text result, so text targets ignore integer results.
  const char* text = result.kind == ScriptValueKind::Text ? result.text.Get() : nullptr;
  switch (target.kind) {
    case ScriptOperandKind::NamedInteger:
    case ScriptOperandKind::IntegerConstant:
      // Named integers and integer constants are overwritten in the frame's pool.
      return PoolStoreInt(frame, target.valueOffset, result.intValue);
    case ScriptOperandKind::TextVariable:
      if (text != nullptr) StoreNamedText(engine, OperandName(frame, target), text);
      return true;
    case ScriptOperandKind::IndexedInteger:
      return StoreIndexedInteger(engine, frame, MarkedOperandAt(frame, frame.pendingTarget), result.intValue);
    case ScriptOperandKind::IndexedText:
      return StoreIndexedText(engine, frame, MarkedOperandAt(frame, frame.pendingTarget), text);
    case ScriptOperandKind::EmptyTemporary:
    case ScriptOperandKind::IntegerTemporary:
    case ScriptOperandKind::TextTemporary:
      return StoreTemporary(frame, target, result);
    // Word and text-constant targets are left unchanged.
    default:
      return true;
  }
}
