#pragma once

// The state block of a save: the Flag and String variables, the voices, the layers, the
// frame stack with each script's code and temporaries, and the engine and effect
// settings, behind the directory record (save_state_record.h).
//
// A load reads the whole block into a SavedState first, which fails on any damage
// (every offset, length and count is checked against the file image, every text needs
// its NUL, the sections chain strictly forward, what is copied out stays within the
// reader's budget, restored code passes ScriptFrameVerify and has every code word in
// bounds, each frame's ip and next lie inside its code or at its end), and only then
// applies it: a damaged save changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/layer_save.h"
#include "script/save_state_record.h"
#include "script/script_engine.h"
#include "shell/record_image.h"
#include "sound/sound_state.h"

// Appends the state block at the writer's position. False when a part could not be
// written: the save then fails whole.
bool SaveStateWrite(ScriptEngine& engine, RecordWriter& out);
// One frame section: the record, the file name, the code, operands and pool (unless
// SaveDataWithoutScriptData is 1), the texts of the text temporaries, the value records.
bool ScriptFrameSave(const ScriptFrame& frame, RecordWriter& out);

struct SavedValue {
  ScriptValueKind kind = ScriptValueKind::None;
  int32_t intValue = 0;
  std::string text;
};

// One frame section, read and checked.
struct SavedFrame {
  ScriptFrameRecord record;
  std::string fileName;
  // The stored code, operands (command rows reset) and pool, checked with the stored
  // value count as tempCount; empty when the section holds none.
  ScriptFrame script;
  bool hasScript = false;
  std::vector<SavedValue> values;
};

struct SavedState {
  SaveStateRecord record;
  std::vector<int32_t> flags;  // kScriptFlagCount
  // The stored String texts by index; the other variables are empty.
  std::vector<std::pair<uint32_t, std::string>> strings;
  SoundSection sound;
  std::vector<LayerSection> layers;
  std::vector<SavedFrame> frames;
  std::string particleImage;
  std::string pendingVoiceText;
  std::string normalCursor;
  std::string selectCursor;
};

// The block whose record starts at offset; nothing when any part is damaged.
std::optional<SavedState> ReadSaveState(RecordReader& image, uint32_t offset);

// Replaces the engine's state by the saved one: the frames, variables, layers (under
// ScreenLock), voices (under SoundLock, never with ScreenLock held) and settings. The
// layers of SaveDataWithoutGraphicLayer stay as they are, those of
// SaveDataWithoutGraphicFile keep their pictures, those of
// SaveDataWithoutGraphicTransmittance their transparency. True.
bool SaveStateRestore(ScriptEngine& engine, SavedState& state);

// Fills the frame from its section. Without stored code (or with
// SaveDataWithoutScriptData 1) the script is loaded afresh: as many temporaries as
// both it and the save have are restored, ip moves to the first instruction start at
// or after it (past the code the frame ends) and next to the end of the code when it
// lies past it, since the script may have changed.
void ScriptFrameRestore(ScriptFrame& frame, SavedFrame& saved);

// The first instruction start at or after ip, walking the code from 0 over each
// command's argument words; codeCount when there is none.
int32_t InstructionStartAtOrAfter(const ScriptFrame& frame, int32_t ip);
