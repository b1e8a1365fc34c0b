// Loads arbitrary bytes as a save slot. A save the check refuses changes nothing, in the
// engine or on disk; one it takes loads, and the state it gives writes a save that is
// taken again.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "graphics/graphic_layer_list.h"
#include "script/save_data.h"
#include "script/save_slots.h"
#include "script/script_engine.h"
#include "shell/system_data.h"

namespace {

// A save of many layers is larger than 1 MB.
constexpr size_t kMaxInput = 4 << 20;
constexpr char kSlotFile[] = "savedata.001";
constexpr int32_t kSentinel = 0x5A5A;

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "save state", what); }

size_t FileCount() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static ScriptEngine& engine = *new ScriptEngine;
  static classGraphicLayerList& layers = *new classGraphicLayerList;
  engine.layerList = &layers;
  theSystemData.SaveDataIntoHistoryData = 1;
  theSystemData.SelectPointSaveDataEnable = 1;
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(entry.path());
  std::ofstream(kSlotFile, std::ios::binary | std::ios::trunc)
      << std::string(reinterpret_cast<const char*>(data), size);

  while (engine.frameTop != nullptr) ScriptFramePop(engine, engine.frameTop);
  ScriptFramePush(engine);
  engine.Flag[0] = kSentinel;
  const bool loadable = SaveSlotLoadable(1);
  Check(SaveDataReadSlot(1, engine) == loadable, "the check and the load disagree");
  if (!loadable) {
    Check(engine.Flag[0] == kSentinel && engine.frameTop != nullptr && engine.frameTop == engine.frameBottom,
          "a refused save changed the engine");
    Check(FileCount() == 1, "a refused save wrote a file");
    return 0;
  }
  Check(SaveDataWriteSlot(2, engine), "a loaded state does not save");
  Check(SaveSlotLoadable(2), "the save of a loaded state is refused");
  return 0;
}
