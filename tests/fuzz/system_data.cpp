// Feeds arbitrary bytes to the System.dat reader, which must take no wait longer than
// the longest default, no font larger than the screen and no more text than the file
// holds; then writes what it took and reads that back, which must give the same file
// again.
#include "shell/system_data.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "graphics/font_table.h"
#include "platform/core/clock.h"

namespace {

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "System.dat reader", what); }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The smooth effects draw a character at four times its size.
constexpr int32_t kCanvasFactor = 4;

void CheckBounds(const SystemData& data, const SystemData& defaults, size_t fileSize) {
  // The auto wait's 1000 ms is the longest default wait. A negative speed is kept, as
  // TextSpeedSet keeps one: text output takes it as no wait.
  Check(data.TextSpeed <= defaults.AutoSpeed, "a text speed beyond the longest wait");
  Check(data.TransitionMode >= -1 && data.TransitionMode <= 2, "an effect quality out of range");
  Check(data.GraphicMode == 0 || data.GraphicMode == 1, "a graphic mode out of range");
  const Size2 screen = defaults.WindowSize;
  for (const classFont& font : FontTable) {
    const platform::FontRequest canvas = font.RequestAt(kCanvasFactor);
    Check(std::abs(canvas.height) <= screen.height, "a font taller than the screen");
    Check(std::abs(canvas.width) * 2 <= screen.width, "a font wider than the screen");
    Check(std::abs(font.CharWidth) <= screen.width && std::abs(font.LineHeight) <= screen.height,
          "an advance beyond the screen");
  }
  size_t textBytes = std::strlen(data.HeroName()) + 1;
  for (uint32_t i = 0; i < kGlobalStringCount; ++i) {
    if (data.GlobalString(i) != nullptr) textBytes += std::strlen(data.GlobalString(i)) + 1;
  }
  Check(textBytes <= fileSize + 1, "more text than the file holds");
}

// Loads System.dat of the current folder into fresh defaults, checks what it took
// against the file's size and saves it again.
std::string LoadAndSave(size_t fileSize) {
  auto defaults = std::make_unique<SystemData>();
  defaults->SetDefaults(nullptr);
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  data->FileWriteFalseContinue = 1;
  Check(data->Load(), "an existing file was not read");
  CheckBounds(*data, *defaults, fileSize);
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
  const std::string first = LoadAndSave(size);
  Check(LoadAndSave(first.size()) == first, "a saved file does not read back the same");
  return 0;
}
