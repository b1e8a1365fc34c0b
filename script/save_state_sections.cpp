/*
 * Writes and reads the state block's layer and sound sections: a layer section is three u32 (its
 * size 12, its end, the layer number); sound writes nothing and reads back empty, and applying
 * either changes nothing.
 */
#include "script/save_state_sections.h"

#include "graphics/graphic_layer.h"

bool WriteLayerSection(classGraphicLayer& layer, RecordWriter& out) {
  const uint32_t at = out.Position();
  out.U32(12);
  // The end lets the reader find the next section: one written at 100 ends at 112.
  out.U32(at + 12);
  out.U32(static_cast<uint32_t>(layer.Number));
  return !out.Failed();
}

std::optional<SavedLayer> ReadLayerSection(const RecordReader& image, uint32_t offset) {
  uint8_t bytes[12];
  if (!image.Record(offset, bytes)) return std::nullopt;
  return SavedLayer{static_cast<int32_t>(GetLe32(bytes + 8)), GetLe32(bytes + 4), false};
}

void ApplyLayerSection(classGraphicLayer&, const SavedLayer&) {}

bool WriteSoundSection(ScriptEngine&, RecordWriter&, uint32_t& start, uint32_t& count) {
  start = 0;
  count = 0;
  return true;
}

std::optional<SavedSound> ReadSoundSection(const RecordReader&, uint32_t, uint32_t) { return SavedSound{}; }

void ApplySoundSection(ScriptEngine&, const SavedSound&) {}
