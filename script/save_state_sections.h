#pragma once

// The layer and sound sections of the state block as the state block places them.

#include <cstdint>
#include <optional>

#include "shell/record_image.h"

class ScriptEngine;
class classGraphicLayer;

struct SavedLayer {
  int32_t number = 0;
  uint32_t end = 0;
  bool keyWaitIconMark = false;
};

struct SavedSound {};

bool WriteLayerSection(classGraphicLayer& layer, RecordWriter& out);
std::optional<SavedLayer> ReadLayerSection(const RecordReader& image, uint32_t offset);
void ApplyLayerSection(classGraphicLayer& layer, const SavedLayer& saved);
bool WriteSoundSection(ScriptEngine& engine, RecordWriter& out, uint32_t& start, uint32_t& count);
std::optional<SavedSound> ReadSoundSection(const RecordReader& image, uint32_t offset, uint32_t count);
void ApplySoundSection(ScriptEngine& engine, const SavedSound& saved);
