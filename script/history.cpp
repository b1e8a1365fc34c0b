/*
 * Keeps a ring of history entries, each holding the text pieces taken from text-window layers in
 * one store plus any voice text, and writes or reads that ring as a little-endian block.
 * HistoryStore, under ScreenLock, turns the sprites of layers not yet recorded into pieces and
 * appends them. It saves the ring's next and oldest first, so HistoryTakeBackLast can undo the
 * latest store. Oldest stays 0 until next first wraps and afterwards sits one past next, so at
 * most kHistoryRingSize - 1 entries are live.
 */
#include "script/history.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "graphics/frame_thread.h"
#include "graphics/graphic_layer.h"
#include "script/key_waits.h"
#include "script/script_engine.h"
#include "script/text_window.h"
#include "shell/record_image.h"
#include "shell/system_data.h"

namespace {

void PutPiece(RecordWriter& out, const HistoryPiece& piece) {
  out.U32(static_cast<uint32_t>(piece.layer));
  out.U32(static_cast<uint32_t>(piece.kind));
  out.U32(static_cast<uint32_t>(piece.x));
  out.U32(static_cast<uint32_t>(piece.y));
  // Four u32 fields, then these 4 bytes, then two more u32 fields give 28 bytes per piece, at the
  // offsets ReadPiece reads.
  const uint8_t bytes[4] = {piece.character[0], piece.character[1], piece.reserved[0], piece.reserved[1]};
  out.Bytes(bytes, sizeof bytes);
  out.U32(static_cast<uint32_t>(piece.slotOrNumber));
  out.U32(piece.color);
}

HistoryPiece ReadPiece(const uint8_t* at) {
  HistoryPiece piece;
  piece.layer = static_cast<int32_t>(GetLe32(at));
  piece.kind = static_cast<int32_t>(GetLe32(at + 4));
  piece.x = static_cast<int32_t>(GetLe32(at + 8));
  piece.y = static_cast<int32_t>(GetLe32(at + 12));
  std::memcpy(piece.character, at + 16, 2);
  std::memcpy(piece.reserved, at + 18, 2);
  piece.slotOrNumber = static_cast<int32_t>(GetLe32(at + 20));
  piece.color = GetLe32(at + 24);
  return piece;
}

// Reads through the block front to back; every read is bounded by what is left.
class BlockCursor {
 public:
  explicit BlockCursor(std::span<const uint8_t> block) : block_(block) {}

  bool AtEnd() const { return at_ == block_.size(); }
  size_t Left() const { return block_.size() - at_; }
  bool U32(uint32_t& value) {
    if (Left() < 4) return false;
    value = GetLe32(block_.data() + at_);
    at_ += 4;
    return true;
  }
  // The next size bytes, or null, reading nothing, when fewer are left.
  const uint8_t* Take(size_t size) {
    if (Left() < size) return nullptr;
    const uint8_t* bytes = block_.data() + at_;
    at_ += size;
    return bytes;
  }

 private:
  std::span<const uint8_t> block_;
  size_t at_ = 0;
};

// One entry of the block; false, with cursor's position unspecified, when it is damaged.
bool ReadEntry(BlockCursor& cursor, HistoryEntry& entry) {
  uint32_t count = 0;
  // The count is checked against what is left before allocating, so a damaged count cannot
  // allocate past the block, and every Take in the loop below is non-null.
  if (!cursor.U32(count) || count > cursor.Left() / kHistoryPieceBytes) return false;
  auto pieces = std::make_unique<HistoryPiece[]>(count);
  for (uint32_t i = 0; i < count; ++i) pieces[i] = ReadPiece(cursor.Take(kHistoryPieceBytes));
  uint32_t voiceLength = 0;
  if (!cursor.U32(voiceLength)) return false;
  const auto* voice = reinterpret_cast<const char*>(cursor.Take(voiceLength));
  // A non-empty voice text must end with its NUL inside its length; length 0 means no voice text.
  if (voice == nullptr || (voiceLength > 0 && voice[voiceLength - 1] != '\0')) return false;
  entry.pieces = std::move(pieces);
  entry.count = static_cast<int32_t>(count);
  entry.voiceText = voiceLength > 0 ? std::string(voice) : std::string();
  return true;
}

bool IsRecordedKind(int32_t kind) {
  return kind == kHistoryTextKind || kind == kHistoryOriginalFontKind || kind == kHistoryGraphicFontKind ||
         kind == kHistoryLineBreakKind;
}

// The piece a sprite gives, or none: hidden characters and empty text give nothing,
// a line break (visible or not) a line-break piece. Every piece has its place in the
// text rectangle; only what follows it depends on the kind.
bool PieceOf(const classGraphicLayer& layer, const classSprite& sprite, HistoryPiece& piece) {
  piece = HistoryPiece{};
  piece.layer = layer.Number;
  piece.kind = sprite.Kind;
  // The subtraction is done in 64 bits before narrowing; a sprite at X 120 in a text rectangle
  // starting at 100 gives x 20.
  piece.x = static_cast<int32_t>(int64_t{sprite.X} - layer.TextRect.left);
  piece.y = static_cast<int32_t>(int64_t{sprite.Y} - layer.TextRect.top);
  // Line breaks return before the visibility check, so hidden ones are kept too.
  if (sprite.Kind == kHistoryLineBreakKind) return true;
  if (sprite.Visible == 0 || !IsRecordedKind(sprite.Kind)) return false;
  if (sprite.Kind == kHistoryTextKind && sprite.Char[0] == 0) return false;
  if (sprite.Kind == kHistoryTextKind) std::memcpy(piece.character, sprite.Char, 2);
  piece.slotOrNumber = sprite.FontSlot;
  piece.color = sprite.Color;
  return true;
}

std::vector<classGraphicLayer*> UnrecordedLayers(const ScriptEngine& engine, std::span<const int32_t> numbers) {
  std::vector<classGraphicLayer*> layers;
  for (const int32_t number : numbers) {
    classGraphicLayer* layer = EngineLayer(engine, number);
    // Layers already recorded are skipped and each layer is listed once, so a repeated number does
    // not duplicate its pieces.
    if (layer == nullptr || layer->HistoryRecorded != 0) continue;
    if (std::find(layers.begin(), layers.end(), layer) == layers.end()) layers.push_back(layer);
  }
  return layers;
}

size_t RecordedSpriteCount(const std::vector<classGraphicLayer*>& layers) {
  size_t count = 0;
  for (const classGraphicLayer* layer : layers) {
    for (int32_t i = 0; i < layer->SpriteCount; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      // This is an upper bound: PieceOf later drops hidden characters and empty text, so the
      // filled count never exceeds it.
      if (sprite != nullptr && IsRecordedKind(sprite->Kind)) ++count;
    }
  }
  return count;
}

}  // namespace

bool HistoryStore(ScriptEngine& engine, std::span<const int32_t> numbers) {
  std::lock_guard lock(ScreenLock);
  const std::vector<classGraphicLayer*> layers = UnrecordedLayers(engine, numbers);
  const size_t candidates = RecordedSpriteCount(layers);
  // Returns before any layer is marked, so a later store can still record these layers.
  if (candidates == 0) return false;
  auto pieces = std::make_unique<HistoryPiece[]>(candidates);
  size_t count = 0;
  bool anyCharacter = false;
  for (classGraphicLayer* layer : layers) {
    for (int32_t i = 0; i < layer->SpriteCount; ++i) {
      const classSprite* sprite = layer->Sprites[i];
      HistoryPiece piece;
      if (sprite == nullptr || !PieceOf(*layer, *sprite, piece)) continue;
      anyCharacter = anyCharacter || piece.kind != kHistoryLineBreakKind;
      pieces[count++] = piece;
    }
    // The layer is marked even when none of its sprites gave a piece.
    layer->HistoryRecorded = 1;
  }
  // A store of only line breaks appends nothing, yet its layers stay marked recorded.
  if (!anyCharacter) return false;
  HistoryState& history = engine.history;
  history.nextBeforeStore = history.ring.next;
  history.oldestBeforeStore = history.ring.oldest;
  HistoryAppend(history.ring, std::move(pieces), static_cast<int32_t>(count), std::move(history.pendingVoiceText));
  // Cleared explicitly because a moved-from string has an unspecified value.
  history.pendingVoiceText.clear();
  return true;
}

bool HistoryStoreTextWindows(ScriptEngine& engine) {
  return HistoryStore(engine, GroupLayerNumbers(theSystemData.DefaultTextWindowGroup));
}

void HistoryTakeBackLast(ScriptEngine& engine) {
  HistoryState& history = engine.history;
  HistoryRing& ring = history.ring;
  HistoryEntry& entry = ring.entries[history.nextBeforeStore];
  // The voice text goes back to pending, so the next store picks it up again.
  if (!entry.voiceText.empty()) history.pendingVoiceText = std::move(entry.voiceText);
  entry.Clear();
  ring.next = history.nextBeforeStore;
  ring.oldest = history.oldestBeforeStore;
}

void HistoryEntry::Clear() {
  pieces.reset();
  count = 0;
  voiceText.clear();
}

void HistoryClear(ScriptEngine& engine) {
  HistoryRing& ring = engine.history.ring;
  for (HistoryEntry& entry : ring.entries) entry.Clear();
  ring.next = 0;
  ring.oldest = 0;
  engine.history.pendingVoiceText.clear();
  engine.keyWaitPassed = 0;
}

std::vector<int32_t> HistoryLiveEntries(const HistoryRing& ring) {
  std::vector<int32_t> live;
  // With oldest 0 and next 3 this gives 0, 1, 2; when they are equal, none.
  for (int32_t i = ring.oldest; i != ring.next; i = (i + 1) % kHistoryRingSize) live.push_back(i);
  return live;
}

void HistoryAppend(HistoryRing& ring, std::unique_ptr<HistoryPiece[]> pieces, int32_t count,
                   std::string voiceText) {
  HistoryEntry& entry = ring.entries[ring.next];
  entry.pieces = std::move(pieces);
  entry.count = count;
  entry.voiceText = std::move(voiceText);
  ring.next += 1;
  if (ring.next == kHistoryRingSize) {
    ring.next = 0;
    // The first wrap starts moving oldest; until then it stays 0.
    ring.oldest = 1;
  }
  // Oldest sits one past next, so the slot at next, which the next append overwrites, is never
  // live.
  if (ring.oldest != 0) ring.oldest = (ring.next + 1) % kHistoryRingSize;
}

const std::string& HistoryPendingVoiceText(const ScriptEngine& engine) { return engine.history.pendingVoiceText; }

void HistorySetPendingVoiceText(ScriptEngine& engine, std::string text) {
  engine.history.pendingVoiceText = std::move(text);
}

void HistoryBlockWrite(const ScriptEngine& engine, std::vector<uint8_t>& block) {
  RecordWriter out(block);
  const HistoryRing& ring = engine.history.ring;
  for (const int32_t index : HistoryLiveEntries(ring)) {
    const HistoryEntry& entry = ring.entries[index];
    out.U32(static_cast<uint32_t>(entry.count));
    for (int32_t i = 0; i < entry.count; ++i) PutPiece(out, entry.pieces[i]);
    if (entry.voiceText.empty()) {
      out.U32(0);
      continue;
    }
    // The length includes the NUL that ReadEntry expects as the last byte.
    out.U32(static_cast<uint32_t>(entry.voiceText.size() + 1));
    out.Text(entry.voiceText);
  }
}

bool HistoryBlockRestore(ScriptEngine& engine, std::span<const uint8_t> block) {
  return HistoryBlockRead(block, engine.history.ring);
}

bool HistoryBlockRead(std::span<const uint8_t> block, HistoryRing& ring) {
  // The ring is cleared first, so on false it holds only the entries read before the damaged one.
  for (HistoryEntry& entry : ring.entries) entry.Clear();
  ring.next = 0;
  ring.oldest = 0;
  BlockCursor cursor(block);
  while (!cursor.AtEnd()) {
    HistoryEntry entry;
    if (!ReadEntry(cursor, entry)) return false;
    // Entries are replayed through HistoryAppend, so a block with more entries than the ring holds
    // keeps only the newest.
    HistoryAppend(ring, std::move(entry.pieces), entry.count, std::move(entry.voiceText));
  }
  return true;
}
