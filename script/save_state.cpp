/*
 * Writes the engine's running state into a save's state block and reads it back. SaveStateWrite
 * reserves the fixed state record with zeros, appends flags, the string directory, sound, the
 * layer chain, the frame chain and the settings after it, and then patches the record with their
 * offsets; ScriptFrameSave does the same for each frame's own record. ReadSaveState builds a
 * SavedState from the image and fails on any offset, count or text that does not check.
 * SaveStateRestore then pops every frame, initializes the engine and applies variables, layers,
 * sound, frames and settings in that order. theSystemData's SaveDataWithout settings decide which
 * layers, files, transparencies and script code are saved or kept.
 */
#include "script/save_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/particles.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "script/commands/commands.h"
#include "script/commands/screen_commands.h"
#include "script/frame_access.h"
#include "script/history.h"
#include "script/key_waits.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace {

// Four bytes per flag; the directory holds an (offset, length) pair of 8 bytes for each string.
constexpr uint32_t kFlagBytes = kScriptFlagCount * 4;
constexpr uint32_t kStringDirectoryBytes = kScriptStringCount * 8;
// A stored operand row is four words: kind, name offset, value offset and extra, as WriteOperand
// writes them.
constexpr uint32_t kOperandBytes = 16;
// The fade given to every sound that a load stops.
constexpr int32_t kLoadFadeMs = 500;

// Stores the record's N / 4 words in little-endian order.
template <uint32_t N>
void EncodeRecord(const WordRecord<N>& record, uint8_t (&bytes)[N]) {
  for (uint32_t i = 0; i < N / 4; ++i) PutLe32(bytes + 4 * i, record.words[i]);
}

// Records are first reserved as zeros at `at` and overwritten here once the offsets of what
// follows them are known.
template <uint32_t N>
void PatchRecord(RecordWriter& out, uint32_t at, const WordRecord<N>& record) {
  uint8_t bytes[N];
  EncodeRecord(record, bytes);
  out.Patch(at, bytes, N);
}

// A stored record read as far as its size field says, the rest zero.
template <uint32_t N>
std::optional<WordRecord<N>> ReadRecord(RecordReader& image, uint32_t offset) {
  uint8_t bytes[N];
  if (!image.Record(offset, bytes)) return std::nullopt;
  WordRecord<N> record;
  for (uint32_t i = 0; i < N / 4; ++i) record.words[i] = GetLe32(bytes + 4 * i);
  return record;
}

// Offset and length of a text written now, or 0, 0 for none.
void WriteText(RecordWriter& out, const std::string& text, WordRecord<kSaveStateRecordSize>& record,
               uint32_t offsetField) {
  record.Set(offsetField, out.Text(text));
  // The stored length counts the NUL: "abc" is stored with length 4.
  record.Set(offsetField + 4, static_cast<uint32_t>(text.size() + 1));
}

// Both arrays are mostly zero: they are written as zeros, and the entries that are not
// are filled in.
void WriteVariables(const ScriptEngine& engine, RecordWriter& out, SaveStateRecord& record) {
  // The flag area is reserved as zeros and only the nonzero flags are patched in.
  const uint32_t flags = out.Zeros(kFlagBytes);
  for (int i = 0; i < kScriptFlagCount; ++i) {
    if (engine.Flag[i] != 0) out.PatchU32(flags + 4 * i, static_cast<uint32_t>(engine.Flag[i]));
  }
  record.Set(kStateFlagOffset, flags);
  record.Set(kStateFlagLength, kFlagBytes);
  // Text bytes are written first and the directory after them; each entry then goes to directory +
  // 8 * index, so String[3] = "ab" patches (its offset, 3) at directory + 24.
  std::vector<std::array<uint32_t, 3>> texts;  // index, offset, length
  for (int i = 0; i < kScriptStringCount; ++i) {
    const char* text = engine.String[i].Get();
    // An empty text and no text read alike; the directory gives both as 0, 0.
    if (text == nullptr || text[0] == '\0') continue;
    const size_t length = std::strlen(text) + 1;
    texts.push_back({static_cast<uint32_t>(i), out.Bytes(text, length), static_cast<uint32_t>(length)});
  }
  const uint32_t directory = out.Zeros(kStringDirectoryBytes);
  for (const auto& [index, offset, length] : texts) {
    out.PatchU32(directory + 8 * index, offset);
    out.PatchU32(directory + 8 * index + 4, length);
  }
  record.Set(kStateStringDirOffset, directory);
  record.Set(kStateStringDirLength, kStringDirectoryBytes);
}

bool WriteLayers(ScriptEngine& engine, RecordWriter& out, SaveStateRecord& record) {
  if (engine.layerList == nullptr) return true;
  // The whole walk of the layer list holds ScreenLock.
  std::lock_guard lock(ScreenLock);
  uint32_t count = 0;
  for (classGraphicLayer* layer = engine.layerList->First; layer != nullptr; layer = layer->Next) {
    // The chain's offset is taken at its first layer; with no layers both offset and count stay 0.
    if (count == 0) record.Set(kStateLayerOffset, out.Position());
    // One layer that fails to save fails the whole state block.
    if (!layer->SaveState(out)) return false;
    ++count;
  }
  record.Set(kStateLayerCount, count);
  return true;
}

bool WriteFrames(const ScriptEngine& engine, RecordWriter& out, SaveStateRecord& record) {
  uint32_t count = 0;
  // Frames go from the bottom through each callee, so RestoreFrames, pushing them in stored order,
  // rebuilds the same stack.
  for (const ScriptFrame* frame = engine.frameBottom; frame != nullptr; frame = frame->callee) {
    if (count == 0) record.Set(kStateFrameOffset, out.Position());
    if (!ScriptFrameSave(*frame, out)) return false;
    ++count;
  }
  record.Set(kStateFrameCount, count);
  return true;
}

void WriteParticles(RecordWriter& out, SaveStateRecord& record) {
  const ParticleSaveRecord particles = ParticleStateForSave();
  // Without an image name the pair stays (0, 0), which the reader takes as none.
  if (!particles.imageName.empty()) WriteText(out, particles.imageName, record, kStateParticleNameOffset);
  record.SetInt(kStateParticleArea, particles.area.left);
  record.SetInt(kStateParticleArea + 4, particles.area.top);
  record.SetInt(kStateParticleArea + 8, particles.area.right);
  record.SetInt(kStateParticleArea + 12, particles.area.bottom);
  record.SetInt(kStateParticleMode, particles.mode);
  for (int i = 0; i < kEffectLayerTableSize; ++i) record.SetInt(kStateEffectLayers + 4 * i, particles.layers[i]);
  record.SetInt(kStateParticleInterval, particles.interval);
  record.SetInt(kStateParticleCountdown, particles.countdown);
}

// Stores field for field what RestoreChoiceLooks puts back: seven select mode values, five
// position values and three masks.
void FillChoiceLooks(const ScriptEngine& engine, SaveStateRecord& record) {
  const SystemData& data = theSystemData;
  record.SetInt(kStateSelectTransitionType, engine.selectTransitionType);
  record.SetInt(kStateSelectTransitionSteps, engine.selectTransitionSteps);
  record.SetInt(kStateSelectColors, data.SelectModeValues[0]);
  record.SetInt(kStateSelectColors + 4, data.SelectModeValues[1]);
  record.SetInt(kStateSelectTakenColors, data.SelectModeValues[2]);
  record.SetInt(kStateSelectTakenColors + 4, data.SelectModeValues[3]);
  record.SetInt(kStateSelectLook, data.SelectModeValues[4]);
  record.SetInt(kStateSelectHighlight, data.SelectModeValues[5]);
  record.SetInt(kStateSelectHighlight + 4, data.SelectModeValues[6]);
  for (int i = 0; i < 5; ++i) record.SetInt(kStateSelectPosition + 4 * i, data.SelectPositionValues[i]);
  record.Set(kStateSelectMask, engine.selectFunctionMask);
  record.Set(kStateMouseSelectMask, engine.mouseSelectFunctionMask);
  record.Set(kStateKeyWaitMask, engine.keyWaitFunctionMask);
}

void WriteSettings(const ScriptEngine& engine, RecordWriter& out, SaveStateRecord& record) {
  const SystemData& data = theSystemData;
  record.Set(kStateSaveEnable, data.SaveEnable != 0 ? 1 : 0);
  record.Set(kStateLoadEnable, data.LoadEnable != 0 ? 1 : 0);
  WriteParticles(out, record);
  FillChoiceLooks(engine, record);
  // The timers are taken against the clock now and are given back against the clock at load time
  // (RestoreTimers).
  const std::array<uint32_t, kScriptTimerCount> timers = TimersForSave(platform::timeGetTime());
  for (int i = 0; i < kScriptTimerCount; ++i) record.Set(kStateTimers + 4 * i, timers[static_cast<size_t>(i)]);
  record.Set(kStateTimedWaitCounter, TimedWaitCounter);
  record.Set(kStateDrawingFrozen, DrawingFrozenForSave() ? 1 : 0);
  if (const std::string& voice = HistoryPendingVoiceText(engine); !voice.empty()) {
    WriteText(out, voice, record, kStateVoiceTextOffset);
  }
  record.Set(kStateKeyWaitIconOn, engine.keyWaitIconOn != 0 ? 1 : 0);
  record.SetInt(kStateKeyWaitIconNumber, engine.keyWaitIconNumber);
  std::string normalCursor, selectCursor;
  {
    std::lock_guard lock(SystemDataLock);
    normalCursor = data.NormalCursorFile;
    selectCursor = data.SelectCursorFile;
  }
  WriteText(out, normalCursor, record, kStateNormalCursorOffset);
  WriteText(out, selectCursor, record, kStateSelectCursorOffset);
  record.SetInt(kStateNameWindowLayer, engine.nameWindowLayerNumber);
}

void WriteOperand(RecordWriter& out, const ScriptOperand& operand) {
  out.U32(static_cast<uint32_t>(operand.kind));
  out.U32(operand.nameOffset);
  out.U32(operand.valueOffset);
  out.U32(operand.extra);
}

// Stores the frame's code words, operand rows and data; a negative count or size is stored as 0.
void WriteScript(const ScriptFrame& frame, RecordWriter& out, ScriptFrameRecord& record) {
  record.Set(kFrameCodeOffset, out.Position());
  for (int32_t i = 0; i < frame.codeCount; ++i) out.U32(frame.code[i]);
  record.Set(kFrameCodeCount, static_cast<uint32_t>(std::max(frame.codeCount, 0)));
  record.Set(kFrameOperandOffset, out.Position());
  for (int32_t i = 0; i < frame.operandCount; ++i) WriteOperand(out, frame.operands[i]);
  record.Set(kFrameOperandCount, static_cast<uint32_t>(std::max(frame.operandCount, 0)));
  record.Set(kFrameDataOffset, out.Bytes(frame.data.get(), static_cast<size_t>(std::max(frame.dataSize, 0))));
  record.Set(kFrameDataSize, static_cast<uint32_t>(std::max(frame.dataSize, 0)));
}

void WriteValues(const ScriptFrame& frame, RecordWriter& out, ScriptFrameRecord& record) {
  const int32_t count = std::max(frame.tempCount, 0);
  // Texts are appended while the values are gathered, and the fixed value records are written
  // afterwards in one run, so the array at kFrameValueOffset is contiguous. A value that is
  // neither an integer nor a non-null text keeps an all-zero record, kind 0.
  std::vector<SavedValueRecord> values(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const ScriptValue& value = frame.temps[i];
    SavedValueRecord& stored = values[static_cast<size_t>(i)];
    if (value.kind == ScriptValueKind::Integer) {
      stored.Set(kValueKind, 1);
      stored.SetInt(kValueA, value.intValue);
    } else if (value.kind == ScriptValueKind::Text && value.text.Get() != nullptr) {
      const size_t length = std::strlen(value.text.Get()) + 1;
      stored.Set(kValueKind, 2);
      stored.Set(kValueA, out.Bytes(value.text.Get(), length));
      stored.Set(kValueB, static_cast<uint32_t>(length));
    }
  }
  record.Set(kFrameValueOffset, out.Position());
  record.Set(kFrameValueCount, static_cast<uint32_t>(count));
  for (const SavedValueRecord& stored : values) {
    for (const uint32_t word : stored.words) out.U32(word);
  }
}

// Reading.

std::optional<std::vector<int32_t>> ReadFlags(RecordReader& image, const SaveStateRecord& record) {
  const uint32_t offset = record.Get(kStateFlagOffset);
  const uint32_t length = record.Get(kStateFlagLength);
  // Only the first kFlagBytes are read, but the whole stored length must lie inside the image; a
  // shorter area leaves the remaining flags 0.
  const uint32_t taken = std::min(length, kFlagBytes);
  const uint8_t* stored = image.Contains(offset, length) ? image.Take(offset, taken) : nullptr;
  if (stored == nullptr) return std::nullopt;
  uint8_t bytes[4] = {};
  std::vector<int32_t> flags(kScriptFlagCount, 0);
  for (uint32_t i = 0; i < taken; i += 4) {
    std::memset(bytes, 0, sizeof bytes);
    // A trailing partial word is padded with zeros: a length of 6 gives flag 0 from bytes 0-3 and
    // flag 1 from bytes 4-5.
    std::memcpy(bytes, stored + i, std::min<uint32_t>(4, taken - i));
    flags[i / 4] = static_cast<int32_t>(GetLe32(bytes));
  }
  return flags;
}

std::optional<std::vector<std::pair<uint32_t, std::string>>> ReadStrings(RecordReader& image,
                                                                         const SaveStateRecord& record) {
  const uint32_t offset = record.Get(kStateStringDirOffset);
  const uint32_t length = record.Get(kStateStringDirLength);
  if (!image.Contains(offset, length)) return std::nullopt;
  // Entries past kScriptStringCount are ignored, so every index kept is valid for engine.String.
  const uint32_t entries = std::min<uint32_t>(length / 8, kScriptStringCount);
  std::vector<std::pair<uint32_t, std::string>> strings;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t textOffset = GetLe32(image.At(offset + 8 * uint64_t{i}));
    const uint32_t textLength = GetLe32(image.At(offset + 8 * uint64_t{i} + 4));
    // A zero offset or length is an empty string; a text that does not check refuses the whole
    // save.
    if (textOffset == 0 || textLength == 0) continue;
    std::optional<std::string> text = image.Text(textOffset, textLength);
    if (!text) return std::nullopt;
    strings.emplace_back(i, std::move(*text));
  }
  return strings;
}

// Sections that each name where the next one starts: the chain must go strictly
// forward, so that a damaged count cannot make the walk go round.
template <typename Section, typename Read, typename EndOf>
std::optional<std::vector<Section>> ReadChain(RecordReader& image, uint32_t first, uint32_t count, Read read,
                                              EndOf endOf) {
  std::vector<Section> sections;
  uint32_t at = first;
  for (uint32_t i = 0; i < count; ++i) {
    std::optional<Section> section = read(image, at);
    if (!section) return std::nullopt;
    const uint32_t end = endOf(*section);
    // For example, a section at 100 whose end is 100 or 80 refuses the save, as does an end past
    // the image. A count of 0 gives an empty list without reading at first.
    if (end <= at || end > image.Size()) return std::nullopt;
    sections.push_back(std::move(*section));
    at = end;
  }
  return sections;
}

// Every word names an operand, or stands right behind a command as its argument count
// with the arguments inside the code. A compiled script's code is left to the
// interpreter, which ends a frame at a word out of bounds: that ends one script. A
// save's code replaces every frame of the running game, so such a word refuses it.
bool CodeWordsInBounds(const ScriptFrame& script) {
  const uint64_t operandCount = static_cast<uint64_t>(script.operandCount);
  for (int32_t i = 0; i < script.codeCount; ++i) {
    const uint32_t word = script.code[i];
    // A word below the operand count names an operand; any other word must be a command's argument
    // count.
    if (word < operandCount) continue;
    const ScriptOperand* before = OperandAtCode(script, int64_t{i} - 1);
    const bool count = before != nullptr && before->kind == ScriptOperandKind::Command;
    // With codeCount 10 and a command at 3, a count word at 4 may be at most 5: 4 + 1 + 5 = 10.
    // The sum is taken in 64 bits, so a huge word cannot wrap.
    if (!count || int64_t{i} + 1 + word > script.codeCount) return false;
  }
  return true;
}

bool ReadStoredScript(RecordReader& image, SavedFrame& saved) {
  const ScriptFrameRecord& record = saved.record;
  const uint32_t codeCount = record.Get(kFrameCodeCount);
  const uint32_t operandCount = record.Get(kFrameOperandCount);
  const uint32_t dataSize = record.Get(kFrameDataSize);
  // Any zero count means no stored code: hasScript stays false and the restore loads the script
  // afresh by name.
  if (codeCount == 0 || operandCount == 0 || dataSize == 0) return true;
  // Counts whose arrays lie inside the image also fit the frame's i32 counts.
  if (dataSize > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  // Take gives null when the range does not lie inside the image; the sizes are computed in 64
  // bits.
  const uint8_t* code = image.Take(record.Get(kFrameCodeOffset), uint64_t{codeCount} * 4);
  const uint8_t* operands = image.Take(record.Get(kFrameOperandOffset), uint64_t{operandCount} * kOperandBytes);
  const uint8_t* data = image.Take(record.Get(kFrameDataOffset), dataSize);
  if (code == nullptr || operands == nullptr || data == nullptr) return false;
  ScriptFrame& script = saved.script;
  script.code = std::make_unique<uint32_t[]>(codeCount);
  for (uint32_t i = 0; i < codeCount; ++i) script.code[i] = GetLe32(code + 4 * uint64_t{i});
  script.codeCount = static_cast<int32_t>(codeCount);
  script.operands = std::make_unique<ScriptOperand[]>(operandCount);
  for (uint32_t i = 0; i < operandCount; ++i) {
    const uint8_t* row = operands + uint64_t{kOperandBytes} * i;
    ScriptOperand& operand = script.operands[i];
    operand.kind = static_cast<ScriptOperandKind>(GetLe32(row));
    operand.nameOffset = GetLe32(row + 4);
    operand.valueOffset = GetLe32(row + 8);
    // The cached command row belongs to the engine that saved.
    operand.extra = operand.kind == ScriptOperandKind::Command ? 0 : GetLe32(row + 12);
  }
  script.operandCount = static_cast<int32_t>(operandCount);
  script.data = std::make_unique<uint8_t[]>(dataSize);
  std::memcpy(script.data.get(), data, dataSize);
  script.dataSize = static_cast<int32_t>(dataSize);
  // The rebuilt script is checked against the count of values read before it; only after both
  // checks does the frame count as having its own code.
  if (!ScriptFrameVerify(script, static_cast<uint32_t>(saved.values.size())) || !CodeWordsInBounds(script)) {
    return false;
  }
  saved.hasScript = true;
  return true;
}

// Reads one stored value: kind 0 is an empty value, 1 an integer in word A, and 2 a text at offset
// A with length B; any other kind refuses the save. The caller's Take has already checked the
// whole value array.
std::optional<SavedValue> ReadValue(RecordReader& image, const uint8_t* stored) {
  SavedValueRecord record;
  for (uint32_t& word : record.words) {
    word = GetLe32(stored);
    stored += 4;
  }
  const uint32_t a = record.Get(kValueA);
  const uint32_t b = record.Get(kValueB);
  SavedValue value;
  switch (record.Get(kValueKind)) {
    case 0:
      return value;
    case 1:
      value.kind = ScriptValueKind::Integer;
      value.intValue = static_cast<int32_t>(a);
      return value;
    case 2: {
      std::optional<std::string> text = image.Text(a, b);
      if (!text) return std::nullopt;
      value.kind = ScriptValueKind::Text;
      value.text = std::move(*text);
      return value;
    }
    default:
      return std::nullopt;
  }
}

// Where the frame goes on: inside its stored code or at its end. Without stored code
// the script is loaded afresh and may have changed, so only a place no code has is
// known to be damaged.
bool PlacesInBounds(const SavedFrame& saved) {
  // An ip or next equal to the end is allowed: the frame goes on at the end of its code. Without
  // stored code only a negative place is refused.
  const int64_t end = saved.hasScript ? saved.script.codeCount : std::numeric_limits<int32_t>::max();
  for (const uint32_t field : {kFrameIp, kFrameNext}) {
    const int32_t place = saved.record.GetInt(field);
    if (place < 0 || place > end) return false;
  }
  return true;
}

// Reads one frame as a record, its name, its values, its stored code and its places. The values
// come before the code because ReadStoredScript checks the code against their count.
std::optional<SavedFrame> ReadFrameSection(RecordReader& image, uint32_t offset) {
  std::optional<ScriptFrameRecord> record = ReadRecord<kScriptFrameRecordSize>(image, offset);
  if (!record) return std::nullopt;
  SavedFrame saved;
  saved.record = *record;
  std::optional<std::string> name = image.Text(record->Get(kFrameNameOffset), record->Get(kFrameNameLength));
  if (!name) return std::nullopt;
  saved.fileName = std::move(*name);
  const uint32_t valueCount = record->Get(kFrameValueCount);
  const uint8_t* values = image.Take(record->Get(kFrameValueOffset), uint64_t{valueCount} * kSavedValueRecordSize);
  if (values == nullptr) return std::nullopt;
  for (uint32_t i = 0; i < valueCount; ++i) {
    std::optional<SavedValue> value = ReadValue(image, values + uint64_t{kSavedValueRecordSize} * i);
    if (!value) return std::nullopt;
    saved.values.push_back(std::move(*value));
  }
  if (!ReadStoredScript(image, saved) || !PlacesInBounds(saved)) return std::nullopt;
  return saved;
}

// A text of the record: (0, 0) is none; a cursor name must fit its setting.
bool ReadNamedText(RecordReader& image, const SaveStateRecord& record, uint32_t offsetField,
                   std::string& text, size_t limit = std::numeric_limits<size_t>::max()) {
  std::optional<std::string> stored = image.Text(record.Get(offsetField), record.Get(offsetField + 4));
  // With the limit at kSettingNameBytes, a cursor name plus its NUL is at most kSettingNameBytes
  // bytes when RestoreCursors copies it.
  if (!stored || stored->size() >= limit) return false;
  text = std::move(*stored);
  return true;
}

// Applying.

bool Listed(const std::vector<int32_t>& list, int32_t number) {
  return std::find(list.begin(), list.end(), number) != list.end();
}

void ApplyVariables(ScriptEngine& engine, const SavedState& state) {
  // Every string is reset first, so one missing from the save comes back empty.
  std::copy(state.flags.begin(), state.flags.end(), engine.Flag);
  for (ScriptText& text : engine.String) text.Reset();
  for (const auto& [index, text] : state.strings) engine.String[index].Set(text.c_str());
}

// What a layer keeps of itself where the settings say so.
struct KeptLayer {
  std::string image;
  std::string alpha;
  SurfaceKind kind = SurfaceEmpty;
  double transparency = 0;
  double fadeSpeed = 0;
  double fadeTarget = 0;
  int32_t alphaValue = 0;
};

KeptLayer KeepLayer(const classGraphicLayer& layer) {
  return {layer.Image.imageFileName, layer.Image.alphaFileName, layer.Image.kind, layer.Transparency,
          layer.FadeSpeed,           layer.FadeTarget,          layer.Alpha};
}

// Reloads the images the layer had before the load: none releases the image, an image without an
// alpha file loads alone, and one with an alpha file loads with it.
void PutBackFiles(classGraphicLayer& layer, const KeptLayer& kept) {
  if (kept.image.empty()) {
    layer.Image.Release();
  } else if (kept.alpha.empty()) {
    layer.LoadGraphic(kept.image.c_str());
  } else {
    layer.LoadGraphicWithAlpha(kept.image.c_str(), kept.alpha.c_str());
  }
  layer.Image.kind = kept.kind;
}

void PutBackTransparency(classGraphicLayer& layer, const KeptLayer& kept) {
  layer.Transparency = kept.transparency;
  layer.FadeSpeed = kept.fadeSpeed;
  layer.FadeTarget = kept.fadeTarget;
  layer.Alpha = kept.alphaValue;
}

void RestoreLayer(ScriptEngine& engine, const LayerSection& saved) {
  const SystemData& data = theSystemData;
  const int32_t number = saved.record.Number;
  classGraphicLayerList& list = *engine.layerList;
  classGraphicLayer* layer = list.FindLayer(number);
  // A layer that the save names but the list lacks is created, and one that cannot be created is
  // skipped.
  if (layer == nullptr) layer = list.CreateLayer(number);
  if (layer == nullptr) return;
  const KeptLayer kept = KeepLayer(*layer);
  layer->LoadState(saved);
  if (Listed(data.SaveDataWithoutGraphicFileList, number)) PutBackFiles(*layer, kept);
  if (Listed(data.SaveDataWithoutGraphicTransmittanceList, number)) PutBackTransparency(*layer, kept);
  // A restored layer marked as the key-wait icon turns the icon on.
  if (layer->KeyWaitIconMark() == 1) engine.keyWaitIconOn = 1;
}

void RestoreLayers(ScriptEngine& engine, const SavedState& state) {
  if (engine.layerList == nullptr) return;
  // Layers in this list are neither deleted nor restored: they keep whatever they show now.
  const std::vector<int32_t>& without = theSystemData.SaveDataWithoutGraphicLayerList;
  std::lock_guard lock(ScreenLock);
  // The pointer is cleared before any layer is deleted, and it is bound again by number at the
  // end.
  engine.textWindowLayer = nullptr;
  std::vector<int32_t> gone;
  for (const classGraphicLayer* layer = engine.layerList->First; layer != nullptr; layer = layer->Next) {
    const bool saved = std::any_of(state.layers.begin(), state.layers.end(),
                                   [&](const LayerSection& s) { return s.record.Number == layer->Number; });
    if (!saved && !Listed(without, layer->Number)) gone.push_back(layer->Number);
  }
  // Numbers are gathered during the walk and deleted after it, as the walk follows each layer's
  // Next.
  for (const int32_t number : gone) engine.layerList->DeleteLayer(number);
  for (const LayerSection& saved : state.layers) {
    if (!Listed(without, saved.record.Number)) RestoreLayer(engine, saved);
  }
  engine.nameWindowLayerNumber = state.record.GetInt(kStateNameWindowLayer);
  BindTextWindowLayer(engine, state.record.GetInt(kStateTextWindowLayer));
}

// The UI thread reads the restored top frame's marks as published.
void RestoreFrames(ScriptEngine& engine, SavedState& state) {
  for (SavedFrame& saved : state.frames) {
    // If a push fails, the remaining saved frames are dropped.
    ScriptFrame* frame = ScriptFramePush(engine);
    if (frame == nullptr) break;
    ScriptFrameRestore(*frame, saved);
  }
  PublishFrameTop(engine);
}

// Rebuilds the particle settings that WriteParticles stored.
ParticleSaveRecord ParticlesOf(const SavedState& state) {
  const SaveStateRecord& record = state.record;
  ParticleSaveRecord particles;
  particles.imageName = state.particleImage;
  particles.area = {record.GetInt(kStateParticleArea), record.GetInt(kStateParticleArea + 4),
                    record.GetInt(kStateParticleArea + 8), record.GetInt(kStateParticleArea + 12)};
  particles.mode = record.GetInt(kStateParticleMode);
  particles.interval = record.GetInt(kStateParticleInterval);
  particles.countdown = record.GetInt(kStateParticleCountdown);
  for (int i = 0; i < kEffectLayerTableSize; ++i) particles.layers[i] = record.GetInt(kStateEffectLayers + 4 * i);
  return particles;
}

void RestoreChoiceLooks(ScriptEngine& engine, const SaveStateRecord& record) {
  SystemData& data = theSystemData;
  engine.selectTransitionType = record.GetInt(kStateSelectTransitionType);
  engine.selectTransitionSteps = record.GetInt(kStateSelectTransitionSteps);
  data.SelectModeValues[0] = record.GetInt(kStateSelectColors);
  data.SelectModeValues[1] = record.GetInt(kStateSelectColors + 4);
  data.SelectModeValues[2] = record.GetInt(kStateSelectTakenColors);
  data.SelectModeValues[3] = record.GetInt(kStateSelectTakenColors + 4);
  data.SelectModeValues[4] = record.GetInt(kStateSelectLook);
  data.SelectModeValues[5] = record.GetInt(kStateSelectHighlight);
  data.SelectModeValues[6] = record.GetInt(kStateSelectHighlight + 4);
  for (int i = 0; i < 5; ++i) data.SelectPositionValues[i] = record.GetInt(kStateSelectPosition + 4 * i);
  engine.selectFunctionMask = record.Get(kStateSelectMask);
  engine.mouseSelectFunctionMask = record.Get(kStateMouseSelectMask);
  engine.keyWaitFunctionMask = record.Get(kStateKeyWaitMask);
}

// A stored name, when there is one, becomes the cursor's file and the cursors are
// loaded again.
void RestoreCursors(const SavedState& state) {
  // With both names empty, nothing is copied and no cursor is reloaded.
  if (state.normalCursor.empty() && state.selectCursor.empty()) return;
  {
    std::lock_guard lock(SystemDataLock);
    if (!state.normalCursor.empty()) {
      std::memcpy(theSystemData.NormalCursorFile, state.normalCursor.c_str(), state.normalCursor.size() + 1);
    }
    if (!state.selectCursor.empty()) {
      std::memcpy(theSystemData.SelectCursorFile, state.selectCursor.c_str(), state.selectCursor.size() + 1);
    }
  }
  LoadConfiguredCursors();
  // Only a restored normal cursor is shown at once.
  if (!state.normalCursor.empty()) ShowNormalCursorNow();
}

void RestoreSettings(ScriptEngine& engine, SavedState& state) {
  SystemData& data = theSystemData;
  const SaveStateRecord& record = state.record;
  data.SaveEnable = record.Get(kStateSaveEnable) != 0 ? 1 : 0;
  data.LoadEnable = record.Get(kStateLoadEnable) != 0 ? 1 : 0;
  RestoreParticleState(ParticlesOf(state));
  RestoreChoiceLooks(engine, record);
  std::array<uint32_t, kScriptTimerCount> timers{};
  for (int i = 0; i < kScriptTimerCount; ++i) timers[static_cast<size_t>(i)] = record.Get(kStateTimers + 4 * i);
  RestoreTimers(timers, platform::timeGetTime());
  TimedWaitCounter = record.Get(kStateTimedWaitCounter);
  RestoreLoadTransition(engine, record.Get(kStateDrawingFrozen) != 0);
  HistorySetPendingVoiceText(engine, std::move(state.pendingVoiceText));
  // Only the low byte is tested, and a stored 0 leaves the flag as it stands, which RestoreLayer
  // may already have turned on.
  if ((record.Get(kStateKeyWaitIconOn) & 0xFF) != 0) engine.keyWaitIconOn = 1;
  data.StateFlagA = static_cast<uint8_t>(record.Get(kStateReservedFlagA));
  data.StateFlagB = static_cast<uint8_t>(record.Get(kStateReservedFlagB));
  // The key-wait icon number and the cursors come back only when the matching setting is 1.
  if (data.SaveDataIntoKeyWaitIconNumber == 1) engine.keyWaitIconNumber = record.GetInt(kStateKeyWaitIconNumber);
  if (data.SaveDataIntoMouseCursor == 1) RestoreCursors(state);
}

void RestoreValues(ScriptFrame& frame, const std::vector<SavedValue>& values, bool fresh) {
  // The number of temporaries restored is the smaller of the frame's temporaries and the stored
  // values: a fresh script with 3 temporaries and 5 stored values takes 3.
  const int32_t count = std::min<int64_t>(std::max(frame.tempCount, 0), static_cast<int64_t>(values.size()));
  for (int32_t i = 0; i < count; ++i) {
    const SavedValue& saved = values[static_cast<size_t>(i)];
    ScriptValue& value = frame.temps[i];
    value.kind = saved.kind;
    value.intValue = saved.intValue;
    if (saved.kind == ScriptValueKind::Text) value.text.Set(saved.text.c_str());
  }
  if (!fresh) return;
  // A script loaded afresh has its temporaries as it was compiled: an operand of a
  // value that came back takes the kind the value gives it.
  for (int32_t i = 0; i < frame.operandCount; ++i) {
    ScriptOperand& operand = frame.operands[i];
    // Only empty temporaries whose value was restored above change their kind.
    if (operand.kind != ScriptOperandKind::EmptyTemporary || operand.valueOffset >= static_cast<uint32_t>(count)) {
      continue;
    }
    const ScriptValueKind kind = frame.temps[operand.valueOffset].kind;
    if (kind == ScriptValueKind::Integer) operand.kind = ScriptOperandKind::IntegerTemporary;
    if (kind == ScriptValueKind::Text) operand.kind = ScriptOperandKind::TextTemporary;
  }
}

}  // namespace

// Reserves the frame record, then writes the name, the code (unless SaveDataWithoutScriptData is
// 1), the values and the places. kFrameEnd is the position after all of them, which ReadChain
// takes as the next frame's start and requires to go forward. The result is the writer's failure
// state.
bool ScriptFrameSave(const ScriptFrame& frame, RecordWriter& out) {
  const uint32_t at = out.Position();
  ScriptFrameRecord record;
  record.Set(kFrameRecordSize, kScriptFrameRecordSize);
  out.Zeros(kScriptFrameRecordSize);
  if (const char* name = frame.fileName.Get(); name != nullptr) {
    const size_t length = std::strlen(name) + 1;
    record.Set(kFrameNameOffset, out.Bytes(name, length));
    record.Set(kFrameNameLength, static_cast<uint32_t>(length));
  }
  if (theSystemData.SaveDataWithoutScriptData != 1) WriteScript(frame, out, record);
  WriteValues(frame, out, record);
  record.SetInt(kFrameIp, frame.ip);
  record.SetInt(kFrameNext, frame.next);
  record.Set(kFramePendingTarget, frame.pendingTarget);
  record.Set(kFramePendingFlag, frame.pendingFlag);
  record.Set(kFrameSkipMode, frame.skipMode);
  record.Set(kFrameSubMenuEnabled, frame.subMenuEnabled != 0 ? 1 : 0);
  record.Set(kFrameSelectIdFlag, frame.selectIdFlag != 0 ? 1 : 0);
  record.SetInt(kFrameSelectId, frame.selectId);
  record.Set(kFrameEnd, out.Position());
  PatchRecord(out, at, record);
  return !out.Failed();
}

bool SaveStateWrite(ScriptEngine& engine, RecordWriter& out) {
  const uint32_t at = out.Position();
  SaveStateRecord record;
  // The record's size field goes first, since ReadRecord reads a stored record only as far as that
  // size says.
  record.Set(kStateRecordSize, kSaveStateRecordSize);
  out.Zeros(kSaveStateRecordSize);
  record.SetInt(kStateTextWindowLayer, engine.textWindowLayerNumber);
  record.SetInt(kStateCdTrack, engine.cdTrack);
  record.SetInt(kStateCdPlayMode, engine.cdPlayMode);
  WriteVariables(engine, out, record);
  uint32_t soundStart = 0;
  uint32_t soundCount = 0;
  // A sound, layer or frame failure returns false before the record is patched.
  if (!engine.soundManager.StateSave(out, soundStart, soundCount)) return false;
  record.Set(kStateSoundOffset, soundStart);
  record.Set(kStateSoundCount, soundCount);
  if (!WriteLayers(engine, out, record) || !WriteFrames(engine, out, record)) return false;
  WriteSettings(engine, out, record);
  PatchRecord(out, at, record);
  return !out.Failed();
}

// Reads the state block at offset and checks it whole: the record, flags, strings, sound, the
// layer and frame chains, and the named texts. Any part that does not check gives null.
std::optional<SavedState> ReadSaveState(RecordReader& image, uint32_t offset) {
  std::optional<SaveStateRecord> record = ReadRecord<kSaveStateRecordSize>(image, offset);
  if (!record) return std::nullopt;
  SavedState state;
  state.record = *record;
  std::optional<std::vector<int32_t>> flags = ReadFlags(image, *record);
  std::optional<std::vector<std::pair<uint32_t, std::string>>> strings = ReadStrings(image, *record);
  std::optional<SoundSection> sound = ReadSoundSection(image, record->Get(kStateSoundOffset), record->Get(kStateSoundCount));
  if (!flags || !strings || !sound) return std::nullopt;
  state.flags = std::move(*flags);
  state.strings = std::move(*strings);
  state.sound = std::move(*sound);
  std::optional<std::vector<LayerSection>> layers =
      ReadChain<LayerSection>(image, record->Get(kStateLayerOffset), record->Get(kStateLayerCount), ReadLayerSection,
                              [](const LayerSection& layer) { return layer.endOffset; });
  std::optional<std::vector<SavedFrame>> frames =
      ReadChain<SavedFrame>(image, record->Get(kStateFrameOffset), record->Get(kStateFrameCount), ReadFrameSection,
                            [](const SavedFrame& frame) { return frame.record.Get(kFrameEnd); });
  if (!layers || !frames) return std::nullopt;
  state.layers = std::move(*layers);
  state.frames = std::move(*frames);
  if (!ReadNamedText(image, *record, kStateParticleNameOffset, state.particleImage) ||
      !ReadNamedText(image, *record, kStateVoiceTextOffset, state.pendingVoiceText) ||
      !ReadNamedText(image, *record, kStateNormalCursorOffset, state.normalCursor, kSettingNameBytes) ||
      !ReadNamedText(image, *record, kStateSelectCursorOffset, state.selectCursor, kSettingNameBytes)) {
    return std::nullopt;
  }
  return state;
}

// Every check was made by ReadSaveState, so this returns true in every case. Sounds are faded out
// before the layers come back and the saved sounds start after them; frames follow the layers, and
// settings go last. The frames take their code out of state by move.
bool SaveStateRestore(ScriptEngine& engine, SavedState& state) {
  while (engine.frameTop != nullptr) ScriptFramePop(engine, engine.frameTop);
  ScriptEngineInit(engine);
  engine.saveState = state.record;
  engine.cdTrack = state.record.GetInt(kStateCdTrack);
  engine.cdPlayMode = state.record.GetInt(kStateCdPlayMode);
  ApplyVariables(engine, state);
  engine.soundManager.FadeOutDeleteAll(kLoadFadeMs);
  RestoreLayers(engine, state);
  engine.soundManager.StateRestore(state.sound);
  RestoreFrames(engine, state);
  RestoreSettings(engine, state);
  return true;
}

void ScriptFrameRestore(ScriptFrame& frame, SavedFrame& saved) {
  const ScriptFrameRecord& record = saved.record;
  frame.Clear();
  // A frame is loaded afresh when script data is not saved or when its save holds no code. In that
  // case the stored places are moved to an instruction start below.
  const bool fresh = theSystemData.SaveDataWithoutScriptData == 1 || !saved.hasScript;
  if (fresh) {
    if (!saved.fileName.empty()) ScriptFileLoad(frame, saved.fileName.c_str());
  } else {
    frame.code = std::move(saved.script.code);
    frame.codeCount = saved.script.codeCount;
    frame.operands = std::move(saved.script.operands);
    frame.operandCount = saved.script.operandCount;
    frame.data = std::move(saved.script.data);
    frame.dataSize = saved.script.dataSize;
    frame.tempCount = static_cast<int32_t>(saved.values.size());
    frame.temps = std::make_unique<ScriptValue[]>(saved.values.size());
    if (!saved.fileName.empty()) {
      frame.fileName.Set(saved.fileName.c_str());
      // The read marks are fetched for the script's name and its code count.
      frame.readMarks = theAlreadyData.GetBlock(saved.fileName.c_str(), static_cast<uint32_t>(frame.codeCount));
    }
  }
  RestoreValues(frame, saved.values, fresh);
  frame.pendingTarget = record.Get(kFramePendingTarget);
  frame.pendingFlag = record.Get(kFramePendingFlag) != 0 ? 1 : 0;
  frame.next = record.GetInt(kFrameNext);
  frame.skipMode = record.Get(kFrameSkipMode);
  frame.ip = record.GetInt(kFrameIp);
  frame.subMenuEnabled = record.Get(kFrameSubMenuEnabled) != 0 ? 1 : 0;
  frame.selectId = record.GetInt(kFrameSelectId);
  frame.selectIdFlag = record.Get(kFrameSelectIdFlag) != 0 ? 1 : 0;
  if (fresh) {
    frame.ip = InstructionStartAtOrAfter(frame, frame.ip);
    // ip moves to the first instruction start at or after the stored one, and next is capped at
    // the code's end, as the freshly loaded script may differ from the one saved.
    frame.next = std::min(frame.next, frame.codeCount);
  }
}

// Walks from word 0: a word that is not a command advances one, and a command skips itself, its
// count word and that many arguments. With a command at 0 whose count is 2, the next start is 4,
// so ip 2 gives 4. A negative ip, a walk that passes the end, or a command in the last word gives
// codeCount.
int32_t InstructionStartAtOrAfter(const ScriptFrame& frame, int32_t ip) {
  if (ip < 0) return frame.codeCount;
  int64_t at = 0;
  while (at < ip && at < frame.codeCount) {
    const ScriptOperand* operand = OperandAtCode(frame, at);
    if (operand == nullptr || operand->kind != ScriptOperandKind::Command) {
      ++at;
    } else if (at + 1 < frame.codeCount) {
      at += 2 + int64_t{frame.code[at + 1]};
    } else {
      break;
    }
  }
  return at < frame.codeCount && at >= ip ? static_cast<int32_t>(at) : frame.codeCount;
}
