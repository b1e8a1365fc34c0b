#pragma once

// Save files (SaveDataFile): numbered slots "savedata.NNN" and named files
// ("savedata.---") in the save folder. A save is a 72-byte header of (offset, length)
// pairs followed by its blocks: comment, Index text, window title, a 24-bit BMP
// thumbnail, the state block, the backlog and the embedded slot 000. Every writer
// builds the whole file in memory and replaces the old one through
// platform::ReplaceWriter, so a failure at any point keeps the old file byte for byte;
// every writer returns false on any failure.
//
// The writers read the engine, the scene and the backlog: on the game thread, or on the
// UI thread while the game thread is parked (game_thread_parking.h).
//
// The readers (the menus' watcher, the slot display, the load check and the load) hold
// nothing against other handles while they read (platform::ShareMode::Yielding): a
// script's save, copy or delete of a slot never fails because the engine reads it, and
// as a save is only ever replaced whole, a read sees one version of the file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/file_helpers.h"

class ScriptEngine;

constexpr uint32_t kSaveHeaderSize = 72;
// "Quon", two blanks and two NULs.
constexpr char kSaveMagic[8] = {'Q', 'u', 'o', 'n', ' ', ' ', '\0', '\0'};
// The writers cut the comment and the window title to this many bytes (NUL not
// counted), on a character boundary; the readers for the menus cut every text, the
// Index text too, the same way. A load restores the Index text whole.
constexpr uint32_t kSaveTextBytes = 255;
// The readers take no thumbnail with a larger side.
constexpr int32_t kMaxThumbnailSide = 4096;
// The select-point save (SelectPointSave), written at every choice.
constexpr int32_t kSelectPointSlot = 0;
// The snapshot taken before a sub-menu or area script runs (MenuSnapshotSave).
constexpr char kSnapshotName[] = "savedata.---";

// Offsets of the pairs in the header.
enum SaveHeaderPair : uint32_t {
  kSaveComment = 16,
  kSaveIndexText = 24,
  kSaveState = 32,
  kSaveHistory = 40,
  kSaveThumbnail = 48,
  kSaveSelectPoint = 56,
  kSaveTitle = 64,
};

// The header of a save file (SaveDataFile) as the readers take it: the first
// min(stored header size, kSaveHeaderSize) bytes of the file, the rest zero, so that the
// pairs past a shorter header read as (0, 0).
struct SaveDataHeader {
  static constexpr uint32_t kBytes = kSaveHeaderSize;
  static constexpr uint32_t kHeaderSizeAt = 8;
  uint8_t bytes[kBytes] = {};

  // start holds the file's first min(fileSize, kBytes) bytes. Null for a file of kBytes
  // bytes or less.
  static std::optional<SaveDataHeader> From(const uint8_t* start, uint64_t fileSize);
  uint32_t Offset(SaveHeaderPair pair) const;
  uint32_t Length(SaveHeaderPair pair) const;
};

// "savedata.%03.3d" in the save folder (SaveDataDirectory ends with its separator):
// slot 7 is "savedata.007", 1000 "savedata.1000", -5 "savedata.-005".
std::string SaveSlotFileName(int32_t slot);
// A name of the save folder.
std::string SaveDirFileName(const char* name);

bool SaveDataWrite(const char* fileName, ScriptEngine& engine, const char* comment);
// The select-point save: no comment.
bool SaveDataWriteSlot(int32_t slot, ScriptEngine& engine);
bool SaveDataWriteSlotComment(int32_t slot, ScriptEngine& engine, const char* comment);
bool SaveDataWriteNamed(const char* name, ScriptEngine& engine, const char* comment);

// Game thread. Loads the save. The whole file is checked before anything changes: a
// missing, short or damaged file still turns auto mode and already-read skip off, hides
// the mode icons and refreshes the screen, and changes nothing else, on disk neither.
// A file that passed SaveFileLoadable and has not changed since is not read again. True
// when the state was restored.
bool SaveDataRead(const char* fileName, ScriptEngine& engine);
bool SaveDataReadSlot(int32_t slot, ScriptEngine& engine);
// Any thread. The whole check of SaveDataRead, without a change; the save read is kept
// for the load that follows (the last one checked), and a check of the same unchanged
// file again takes that.
bool SaveFileLoadable(const char* fileName);

// What the menus and the slot display read of a save. Texts are at most kSaveTextBytes.
struct SaveFileInfo {
  std::string comment;
  // The Index text, or the window title when there is none.
  std::string text;
  FileTimeLocal lastWrite;
  // A BMP file image that the decoder takes, of at most kMaxThumbnailSide a side;
  // empty otherwise.
  std::vector<uint8_t> thumbnail;
};

// False when the file cannot be opened. A file of 72 bytes or less, and every pair
// that does not lie inside the file or a text without its NUL inside its length, give
// empty texts and no thumbnail.
bool ReadSaveFileInfo(const char* fileName, SaveFileInfo& out);
// The slot's texts and thumbnail in one read, for the menus and the slot display.
bool ReadSaveSlotInfo(int32_t slot, SaveFileInfo& out);
// The comment as ReadSaveFileInfo gives it, read without the rest of the file.
std::string ReadSaveSlotComment(int32_t slot);

// The file exists (not a folder) and its times can be read.
bool SaveFileExists(const char* fileName);
bool SaveSlotExists(int32_t slot);

// Append the comment (cut as the writer cuts it) or the picture file scaled to the
// thumbnail size at the end of the file and point the header at it; the old block stays
// unreferenced. False, with the file as it was, for a file without the magic and a
// whole header, a picture that does not load, or a failed write.
// A file held by another handle is tried again for about 10 seconds.
bool AppendSaveComment(const char* fileName, const char* comment);
bool AppendSaveSlotComment(int32_t slot, const char* comment);
bool ReplaceSaveThumbnail(const char* fileName, const char* imageName);

// Copies overwriting the target, which stays as it was on failure.
bool CopySaveSlot(int32_t from, int32_t to);
// The save at the path copied to the slot with its comment replaced, in one write: a
// failure leaves the slot as it was.
bool CopySaveWithComment(const char* fromPath, int32_t slot, const char* comment);
bool DeleteSaveSlot(int32_t slot);
bool DeleteSaveDirFile(const char* name);

// A save the player asked for (the menu, SaveDataSave): a failure offers the
// Retry/Cancel "File Access Error" box (none with FileWriteFalseContinue). True once
// saved.
bool PlayerSave(int32_t slot, bool (*save)(int32_t slot, ScriptEngine& engine, const char* comment),
                ScriptEngine& engine, const char* comment);

// The save the player asks for where the state to keep is not the running one, inside a
// choice or a sub-menu or area script: the menu takes the select-point save (slot 000),
// SaveDataSave the snapshot.
bool SaveCopyOfSelectPoint(int32_t slot, ScriptEngine& engine, const char* comment);
bool SaveCopyOfSnapshot(int32_t slot, ScriptEngine& engine, const char* comment);
