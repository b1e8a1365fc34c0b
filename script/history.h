#pragma once

// The backlog's ring of recorded text pages, the voice text that waits for the next
// page, and the block that carries the ring in a save file. Game thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ScriptEngine;

// Sprite kinds a page is recorded from.
constexpr int32_t kHistoryTextKind = 3;
constexpr int32_t kHistoryOriginalFontKind = 4;
constexpr int32_t kHistoryGraphicFontKind = 5;
constexpr int32_t kHistoryLineBreakKind = 7;

// One recorded item of a page: 28 bytes in a save file, in this order.
struct HistoryPiece {
  int32_t layer = 0;
  int32_t kind = 0;
  // Relative to the layer's text rectangle.
  int32_t x = 0;
  int32_t y = 0;
  // Kind 3: the Shift-JIS bytes, the second 0 for a single-byte character.
  uint8_t character[2] = {};
  uint8_t reserved[2] = {};
  // Kind 3: the font slot; kinds 4 and 5: the character number.
  int32_t slotOrNumber = 0;
  // Kinds 3, 4, 5: 0x00RRGGBB or a colour-table value.
  uint32_t color = 0;
};

constexpr size_t kHistoryPieceBytes = 28;
constexpr int32_t kHistoryRingSize = 1000;
constexpr int32_t kHistoryRecordLayers = 16;
constexpr int32_t kHistoryVoiceGroups = 32;

// One page: its pieces and the TAB-separated voice file names played with it.
struct HistoryEntry {
  std::unique_ptr<HistoryPiece[]> pieces;
  int32_t count = 0;
  std::string voiceText;

  void Clear();
};

// The ring: next is where the next page goes; oldest is 0 until the ring wraps, then
// the first live entry. Once wrapped, 999 entries are live, never 1000.
struct HistoryRing {
  std::array<HistoryEntry, kHistoryRingSize> entries;
  int32_t next = 0;
  int32_t oldest = 0;
};

// What the backlog keeps in the engine besides the ring: the settings of the history
// commands.
struct HistoryState {
  HistoryRing ring;
  // next and oldest before the last HistoryStore that stored a page.
  int32_t nextBeforeStore = 0;
  int32_t oldestBeforeStore = 0;
  // Names appended by the sound commands since the last recorded page.
  std::string pendingVoiceText;
  uint8_t colorsEnabled = 0;
  // -1: the colour recorded in the piece.
  int32_t firstColor = -1;
  int32_t secondColor = -1;
  uint8_t windowOn = 0;
  int32_t windowLayer = 0;
  std::vector<int32_t> voiceGroups;
  uint8_t iconOn = 0;
  int32_t iconLayer = 0;
  int32_t iconNormalGroup = 0;
  int32_t iconSelectedGroup = 0;
};

// Empties every entry, the indices, the pending voice text and the voice-cut flag
// (keyWaitPassed).
void HistoryClear(ScriptEngine& engine);

// The live entries, oldest first, as ring indices.
std::vector<int32_t> HistoryLiveEntries(const HistoryRing& ring);

// Puts a page at next with the recording wrap rule: the entry there is emptied first.
void HistoryAppend(HistoryRing& ring, std::unique_ptr<HistoryPiece[]> pieces, int32_t count,
                   std::string voiceText);

// Records one page from the text sprites of the layers (in their order) that exist and
// are not recorded yet, with the pending voice text, under ScreenLock; each layer looked
// at is marked recorded. True when a page was stored: line breaks and hidden characters
// alone make none, and the pending voice text then waits for the next page.
bool HistoryStore(ScriptEngine& engine, std::span<const int32_t> layers);
// HistoryStore of the layers of the default text window group.
bool HistoryStoreTextWindows(ScriptEngine& engine);
// Takes the page that the last HistoryStore stored back out: its voice text is pending
// again and next and oldest are as they were before it. Nothing may be stored between.
void HistoryTakeBackLast(ScriptEngine& engine);

const std::string& HistoryPendingVoiceText(const ScriptEngine& engine);
void HistorySetPendingVoiceText(ScriptEngine& engine, std::string text);

// Appends the live entries, oldest first, in the save file's history layout: for each,
// u32 piece count, the 28-byte pieces, u32 voice-text length with its NUL (0 when
// there is none), the text with its NUL.
void HistoryBlockWrite(const ScriptEngine& engine, std::vector<uint8_t>& out);

// Empties the ring, then appends the entries of the block with the recording wrap rule;
// the pending voice text and the voice-cut flag stay (a load restores them from the
// state block). False when the block is damaged (a count or length past its end, a
// voice text without its NUL): the entries read whole before the damage are kept,
// nothing beyond the block is read.
bool HistoryBlockRestore(ScriptEngine& engine, std::span<const uint8_t> block);
// The same into a ring of its own, so that a load can check the block before it
// changes the engine.
bool HistoryBlockRead(std::span<const uint8_t> block, HistoryRing& ring);
