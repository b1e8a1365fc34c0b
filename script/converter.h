#pragma once

// The optional converter library "Text2qns.so" in the game folder, which may rewrite a
// text script before it is compiled. The game thread opens it when it starts and frees
// it when it ends.
//
// Its export, called for each text script that is loaded:
//   extern "C" int ScriptPreConvert(const char* fileName, const uint8_t* source,
//                                   uint32_t size, uint32_t zero, void** result);
// fileName is the script's name as the scenario gave it, source and size its bytes
// (with a zero byte behind them; not to be changed), zero is 0 and *result is null on
// entry. To replace the source the converter returns non-zero with *result set to a
// block from malloc that holds a u32 little-endian byte count and then the bytes. Any
// other outcome, or a count larger than the block, keeps the source. A non-null
// *result is freed with free in every case.

#include <cstdint>
#include <memory>

// Opens the library unless it is open; without one, text scripts are compiled as read.
void ConverterLoad();
void ConverterFree();

// Lets the converter rewrite the source; the new source has a zero byte behind it too.
void ConverterPreConvert(const char* fileName, std::unique_ptr<uint8_t[]>* source, uint32_t* size);

// The new source in a converter's result block (from malloc), with a zero byte behind
// it; false, and source and size as they were, when the block cannot hold its count.
bool TakeConvertedSource(const void* block, std::unique_ptr<uint8_t[]>* source, uint32_t* size);
