#pragma once

// Loading a script into a frame, from the archives or the disk: a compiled script
// (".qns", starting with "QNS") or a text script compiled as it is loaded.
//
// A compiled script starts with a header of little-endian u32 fields (the scramble flag
// is a u16); the code (u32 operand indices), the operand table (16 bytes a row: kind,
// name offset, value offset, extra) and the data pool lie wherever the header says.

#include <cstdint>

#include "script/script_engine.h"

constexpr char kScriptMagic[] = "QNS";
constexpr uint32_t kScriptMagicBytes = 3;

// Field offsets of the compiled header, which is read up to kScriptHeaderBytes; fields
// beyond the stated header size read as 0.
constexpr uint32_t kScriptScrambleFlagField = 6;  // u16; 1: every pool byte is scrambled
constexpr uint32_t kScriptHeaderSizeField = 8;
constexpr uint32_t kScriptCodeOffsetField = 16;
constexpr uint32_t kScriptCodeCountField = 20;
constexpr uint32_t kScriptOperandOffsetField = 24;
constexpr uint32_t kScriptOperandCountField = 28;
constexpr uint32_t kScriptDataOffsetField = 32;
constexpr uint32_t kScriptDataSizeField = 36;
constexpr uint32_t kScriptTempCountField = 40;
constexpr uint32_t kScriptHeaderBytes = 48;
constexpr uint32_t kScriptOperandBytes = 16;

// Scrambled pools hold every byte exclusive-or this key.
constexpr uint8_t kScriptScrambleKey = 0xA5;

// Fills an empty frame with the script of that name (Shift-JIS, as the script named
// it); the first archive that holds the name wins, else the disk file, with the
// Abort/Retry/Ignore "File Access Error" box while it cannot be read. True when the
// frame received a script: it then has the name and its read marks. On false the frame
// stays empty and unnamed: an empty file, Ignore, or a script that cannot be compiled
// or fails ScriptFrameVerify (both with the "Script Convert Error" box).
bool ScriptFileLoad(ScriptFrame& frame, const char* fileName);

// Pushes a frame and loads the script into it. A frame whose load failed stays on the
// stack, empty, and ends at once. False only when no frame could be pushed.
bool ScriptFramePushFile(ScriptEngine& engine, const char* fileName);

// Whether the frame's operands and pool, with tempCount temporaries, are laid out as a
// compiled script's: every operand kind known; every name, text constant and integer
// constant inside the pool; every temporary number below tempCount, which is at most the
// operand count. The code is not walked: the compiler emits commands without a count
// and commands turned into words, so instructions need not line up; the interpreter
// bounds every code word, argument count, index and jump as it runs.
bool ScriptFrameVerify(const ScriptFrame& frame, uint32_t tempCount);

// "Script Convert Error\n\nScripte[%s]" with the file name, caption "Script Convert
// Error", stop icon.
void ShowScriptConvertError(const char* fileName);
