// Loads arbitrary bytes as a script file and runs it for a bounded number of
// instructions on a scene as the game thread starts it, with the demo's pictures in the
// game folder, so that code, operands and a pool that the running script rewrites are
// never read outside their arrays, and the layers, sprites, areas, waits and text
// windows the commands make can be animated and drawn. Every wait ends at once.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "game/main_window.h"
#include "graphics/font_table.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "script/interpreter.h"
#include "script/script_loader.h"
#include "script/text_window.h"
#include "script_file_input.h"
#include "shell/already_data.h"
#include "shell/system_data.h"

namespace {

constexpr int kInstructionLimit = 2000;
// Every so many instructions the scene moves on a frame and is drawn.
constexpr int kFrameEvery = 100;
constexpr uint32_t kFrameMs = 16;

// The demo's pictures, which its scripts and the corpus load, beside the script.
void CopyPictures() {
  static const bool copied = [] {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(QUON_DEMO_FOLDER)) {
      const fs::path extension = entry.path().extension();
      if (extension == ".png" || extension == ".qng" || extension == ".bmp") {
        fs::copy_file(entry.path(), quon_fuzz::ScratchFolder() / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
    return true;
  }();
  (void)copied;
}

// Settings and fonts as at start-up, so that no input depends on the ones before it.
void StartAfresh(ScriptEngine& engine) {
  theSystemData.SetDefaults(nullptr);
  theSystemData.FileWriteFalseContinue = 1;
  for (classFont& font : FontTable) font = classFont{};
  SystemSurfaceLoad();
  engine.layerList = StartSceneOn(theMainWindow);
  BindTextWindowLayer(engine, kTextWindowLayerNumber);
  JoinTextWindowGroup(theSystemData.DefaultTextWindowGroup, kTextWindowLayerNumber);
}

// AppClosing alone: every wait ends at once and ScriptRun comes back after every
// instruction.
void OnlyClosing() {
  theSystemData.AppClosing = 1;
  theSystemData.QuitRequested = 0;
  theSystemData.LoadRequested = 0;
  theSystemData.TitleRequested = 0;
}

// What the frame thread does with the scene each tick.
void DrawFrame(classGraphicLayerList& list, classSurface& screen) {
  list.TickLayers(kFrameMs);
  list.ComposeAll(screen, kWholeScreen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const quon_fuzz::ScriptFileInput input(data, size);
  CopyPictures();
  auto engine = std::make_unique<ScriptEngine>();
  StartAfresh(*engine);
  classSurface screen;
  screen.Create(theSystemData.WindowSize.width, theSystemData.WindowSize.height, 32);
  ScriptFramePushFile(*engine, quon_fuzz::kScriptFileName);
  for (int step = 0; step < kInstructionLimit && engine->frameTop != nullptr; ++step) {
    OnlyClosing();
    ScriptRun(*engine);
    ScriptFrame* top = engine->frameTop;
    if (top->ip >= top->codeCount || top->ip < 0) ScriptFramePop(*engine, top);
    if (step % kFrameEvery == kFrameEvery - 1) DrawFrame(*engine->layerList, screen);
  }
  DrawFrame(*engine->layerList, screen);
  engine.reset();
  theAlreadyData.Clear();
  return 0;
}
