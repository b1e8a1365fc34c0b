// Feeds arbitrary bytes to the System.dat reader, then writes what it took and reads
// that back, which must give the same file again.
#include "shell/system_data.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "graphics/font_table.h"
#include "platform/core/clock.h"
#include "fuzz_support.h"

namespace {

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "System.dat reader", what); }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads System.dat of the current folder into fresh defaults and saves it again.
std::string LoadAndSave() {
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  data->FileWriteFalseContinue = 1;
  Check(data->Load(), "an existing file was not read");
  Check(data->Save(), "saving failed");
  return ReadAll("System.dat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The play time written must not depend on how long a run takes.
  static platform::ScopedVirtualClock clock;
  for (classFont& font : FontTable) font = classFont{};
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  {
    std::ofstream out("System.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string first = LoadAndSave();
  Check(LoadAndSave() == first, "a saved file does not read back the same");
  return 0;
}
