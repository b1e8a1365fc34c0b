#pragma once

// Runs of the built program on a copy of the demo, headless, driven by a steps file and
// ended by force when they outlast their limit.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace e2e {

// How long a run of the built program may take before it is ended by force as a fault: a
// play of a few scenes under the sanitizers on a loaded two-core machine takes a minute or
// two, the 3D mode on a software rasteriser the longest.
inline constexpr std::chrono::seconds kRunLimit{240};

// The demo's files without its generator.
void CopyDemo(const std::filesystem::path& to);

using GameRun = quon_test::ChildRun;
using GameChild = quon_test::ChildProcess;  // a started quongame

// quongame started in gameFolder with the steps (one a line) and frames written into
// framesFolder, and the extra variables ("NAME=value").
GameChild StartGame(const std::filesystem::path& gameFolder, const std::string& steps,
                    const std::filesystem::path& framesFolder, const std::vector<std::string>& extraVariables = {});
// Waits for the child to end; killed once limit has passed from now.
GameRun FinishGame(const GameChild& child, std::chrono::seconds limit);
// StartGame, then FinishGame.
GameRun RunGame(const std::filesystem::path& gameFolder, const std::string& steps,
                const std::filesystem::path& framesFolder, std::chrono::seconds limit,
                const std::vector<std::string>& extraVariables = {});

// Whether the log holds a report of AddressSanitizer, LeakSanitizer or UBSan.
bool HasSanitizerReport(const std::string& log);

// The numbered frames of the folder in order.
std::vector<std::filesystem::path> FramesIn(const std::filesystem::path& folder);

// GlobalFlag[0] as the engine reads System.dat of the folder; nothing when it cannot.
std::optional<int32_t> PlayCounter(const std::filesystem::path& gameFolder);
// GlobalString[index] (Shift-JIS) as the engine reads System.dat of the folder; nothing
// when it cannot.
std::optional<std::string> StoredGlobalString(const std::filesystem::path& gameFolder, uint32_t index);
// GlobalFlag[index] likewise.
std::optional<int32_t> StoredGlobalFlag(const std::filesystem::path& gameFolder, int index);
// The text speed as the engine reads System.dat of the folder; nothing when it cannot.
std::optional<int32_t> StoredTextSpeed(const std::filesystem::path& gameFolder);

// The read marks, one a code word, that Already.dat of the folder holds for the text
// script of that name there, as the engine's compiler and store see them; nothing when
// the script does not compile.
std::optional<std::vector<uint8_t>> ReadMarks(const std::filesystem::path& gameFolder, const std::string& script);

// The code indices of the "{" words of the text script of that name there, in order;
// nothing when it does not compile.
std::optional<std::vector<uint32_t>> BraceIndices(const std::filesystem::path& gameFolder, const std::string& script);

// A System.dat in the folder, written by the engine from its defaults with the graphic
// mode changed.
bool WriteSystemDatWithGraphicMode(const std::filesystem::path& gameFolder, int32_t mode);

using quon_test::ReadFile;

// A frame written by a run, decoded as the engine decodes pictures; a file that is not a
// picture of the game size is a test failure and reads as all 0xFF000000.
class FramePicture {
 public:
  FramePicture(const std::filesystem::path& file, int32_t width, int32_t height);

  uint32_t At(int32_t x, int32_t y) const;
  // Pixels of exactly this colour in the rectangle, right and bottom exclusive.
  size_t CountOf(uint32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom) const;

 private:
  int32_t width_;
  int32_t height_;
  std::vector<uint32_t> pixels_;  // bottom-up
};

}  // namespace e2e
