/*
 * Helpers that run the built quongame for the end-to-end tests and read back what it left behind.
 * The start functions narrow down to StartProgramWith, which writes the steps next to the frames
 * folder and passes both paths to the child through environment variables; FinishGame then waits
 * under a time limit. The Stored* readers, ReadMarks and WriteSystemDatWithGraphicMode switch into
 * the game folder and use the engine's own SystemData and AlreadyData classes, so each call sees
 * only what is on disk at that moment. FramePicture decodes a written frame with the engine's
 * decoder.
 */
#include "game_run.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "graphics/surface.h"
#include "script/compiler/compile_script.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace e2e {
namespace fs = std::filesystem;

void CopyDemo(const fs::path& to) {
  fs::create_directories(to);
  // The generator folder is left out, so the copy holds only the demo's game files.
  for (const fs::directory_entry& entry : fs::directory_iterator(QUON_DEMO_FOLDER)) {
    if (entry.path().filename() == "generator") continue;
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
  }
}

GameChild StartGame(const fs::path& gameFolder, const std::string& steps, const fs::path& framesFolder,
                    const std::vector<std::string>& extraVariables) {
  return StartProgram(QUONGAME_BINARY, gameFolder, steps, framesFolder, extraVariables);
}

GameChild StartProgram(const fs::path& program, const fs::path& gameFolder, const std::string& steps,
                       const fs::path& framesFolder, const std::vector<std::string>& extraVariables) {
  return StartProgramWith(program, gameFolder, steps, framesFolder,
                          quon_test::HeadlessEnvironment({"QUONGAME_"}, extraVariables));
}

GameChild StartProgramWith(const fs::path& program, const fs::path& gameFolder, const std::string& steps,
                           const fs::path& framesFolder, std::vector<std::string> environment) {
  // The steps file and the log sit beside the frames folder, not inside it: for "frames/1" they
  // are "frames/1.steps" and "frames/1.log".
  const fs::path stepsFile = framesFolder.string() + ".steps";
  // The temporary stream is flushed and closed at the end of this statement, before the child
  // starts and reads it. Binary mode keeps the line ends as written.
  std::ofstream(stepsFile, std::ios::binary) << steps;
  environment.push_back("QUONGAME_TEST_INPUT=" + stepsFile.string());
  environment.push_back("QUONGAME_TEST_FRAMES=" + framesFolder.string());
  return quon_test::StartChild(program.string(), gameFolder, std::move(environment), framesFolder.string() + ".log");
}

GameRun FinishGame(const GameChild& child, std::chrono::seconds limit) { return quon_test::FinishChild(child, limit); }

GameRun RunGame(const fs::path& gameFolder, const std::string& steps, const fs::path& framesFolder,
                std::chrono::seconds limit, const std::vector<std::string>& extraVariables) {
  return FinishGame(StartGame(gameFolder, steps, framesFolder, extraVariables), limit);
}

bool HasSanitizerReport(const std::string& log) {
  for (const char* mark :
       {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer"}) {
    if (log.find(mark) != std::string::npos) return true;
  }
  return false;
}

std::vector<fs::path> FramesIn(const fs::path& folder) {
  std::vector<fs::path> frames;
  // With an error code, a missing folder gives an empty list instead of an exception.
  std::error_code missing;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, missing)) {
    if (entry.path().extension() == ".bmp") frames.push_back(entry.path());
  }
  // Directory order is unspecified, so the frames are sorted by path name.
  std::sort(frames.begin(), frames.end());
  return frames;
}

namespace {

std::unique_ptr<SystemData> LoadedSystemData(const fs::path& gameFolder) {
  // The engine reads and writes its files in the current folder.
  const quon_test::InFolder in(gameFolder);
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  // A failed Load gives null, which each Stored* reader turns into nullopt.
  if (!data->Load()) return nullptr;
  return data;
}

}  // namespace

std::optional<int32_t> PlayCounter(const fs::path& gameFolder) { return StoredGlobalFlag(gameFolder, 0); }

std::optional<int32_t> StoredGlobalFlag(const fs::path& gameFolder, int index) {
  const std::unique_ptr<SystemData> data = LoadedSystemData(gameFolder);
  if (!data) return std::nullopt;
  // The index is not range-checked here, so callers must pass one that is inside GlobalFlag.
  return data->GlobalFlag[index];
}

std::optional<std::string> StoredGlobalString(const fs::path& gameFolder, uint32_t index) {
  const std::unique_ptr<SystemData> data = LoadedSystemData(gameFolder);
  if (!data) return std::nullopt;
  const char* text = data->GlobalString(index);
  // A null string from the engine reads as an empty string.
  return std::string(text ? text : "");
}

std::optional<int32_t> StoredTextSpeed(const fs::path& gameFolder) {
  const std::unique_ptr<SystemData> data = LoadedSystemData(gameFolder);
  if (!data) return std::nullopt;
  // TextSpeed is read with load(), so it is an atomic value.
  return data->TextSpeed.load();
}

namespace {

std::optional<CompiledScript> Compiled(const fs::path& gameFolder, const std::string& script) {
  const std::string source = ReadFile(gameFolder / script);
  CompiledScript compiled;
  if (!CompileScript(reinterpret_cast<const uint8_t*>(source.data()), source.size(), compiled)) return std::nullopt;
  return compiled;
}

}  // namespace

std::optional<std::vector<uint32_t>> BraceIndices(const fs::path& gameFolder, const std::string& script) {
  const std::optional<CompiledScript> compiled = Compiled(gameFolder, script);
  if (!compiled) return std::nullopt;
  std::vector<uint32_t> braces;
  for (uint32_t i = 0; i < compiled->code.size(); ++i) {
    // Code words that are not operand indices are skipped.
    if (compiled->code[i] >= compiled->operands.size()) continue;
    const ScriptOperand& operand = compiled->operands[compiled->code[i]];
    const size_t name = operand.nameOffset;
    // Only a Word operand whose stored name is exactly "{" matches: for example, data holding '{'
    // then 0 at nameOffset 8 records code index i.
    if (operand.kind == ScriptOperandKind::Word && name + 1 < compiled->data.size() && compiled->data[name] == '{' &&
        compiled->data[name + 1] == 0) {
      braces.push_back(i);
    }
  }
  return braces;
}

std::optional<std::vector<uint8_t>> ReadMarks(const fs::path& gameFolder, const std::string& script) {
  const std::optional<CompiledScript> compiled = Compiled(gameFolder, script);
  if (!compiled) return std::nullopt;
  const quon_test::InFolder in(gameFolder);
  AlreadyData store;
  // The store reads Already.dat from the current folder, which is why the InFolder above is
  // needed. One mark byte is copied for each code word of the compiled script.
  store.SetQuiet(true);
  store.Load();
  const auto size = static_cast<uint32_t>(compiled->code.size());
  const uint8_t* marks = store.GetBlock(script.c_str(), size);
  return std::vector<uint8_t>(marks, marks + size);
}

bool WriteSystemDatWithGraphicMode(const fs::path& gameFolder, int32_t mode) {
  const quon_test::InFolder in(gameFolder);
  auto data = std::make_unique<SystemData>();
  data->SetDefaults(nullptr);
  // Nothing is written before a Load, which finds no file here.
  data->Load();
  data->GraphicMode = mode;
  // True only when Save reports success and the file really exists afterwards.
  return data->Save() && fs::is_regular_file(gameFolder / "System.dat");
}

FramePicture::FramePicture(const fs::path& file, int32_t width, int32_t height) : width_(width), height_(height) {
  const std::string bytes = ReadFile(file);
  classSurface surface;
  if (!surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) || surface.width != width ||
      surface.height != height) {
    ADD_FAILURE() << file << " does not decode as a " << width << " x " << height << " picture";
    return;
  }
  // A 640 x 480 frame copies 307200 pixels, stored bottom row first.
  pixels_.assign(surface.imagePixels, surface.imagePixels + static_cast<size_t>(width) * height);
}

uint32_t FramePicture::At(int32_t x, int32_t y) const {
  // Rows are stored bottom-up, so y counts from the top: with height 480, y = 0 reads row 479, at
  // index 479 * width + x. When decoding failed, every point reads as opaque black.
  return pixels_.empty() ? 0xFF000000u : pixels_[static_cast<size_t>(height_ - 1 - y) * width_ + x];
}

size_t FramePicture::CountOf(uint32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
  size_t count = 0;
  // The right and bottom edges are exclusive: left 20 and right 620 scan 600 columns.
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) count += At(x, y) == colour ? 1 : 0;
  }
  return count;
}

}  // namespace e2e
