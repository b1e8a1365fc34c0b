// Loads arbitrary bytes as a script file and runs it for a bounded number of
// instructions on a scene as the game thread starts it, with the demo's pictures in the
// game folder, so that code, operands and a pool that the running script rewrites are
// never read outside their arrays, and the layers, sprites, areas, waits and text
// windows the commands make can be animated and drawn. Every wait ends at once, and so
// does every sleep (text speeds and the like), which moves the clock on instead.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "game/main_window.h"
#include "graphics/font_table.h"
#include "graphics/global_surfaces.h"
#include "graphics/graphic_layer_list.h"
#include "platform/core/clock.h"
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

// The real clock, except that on the thread running the inputs a sleep or a timed wait
// returns at once and puts the clock ahead to where it would have ended. The other
// threads wait as on the real clock.
class SleeplessClock final : public platform::TimeSource {
 public:
  SleeplessClock() : runner_(std::this_thread::get_id()) { platform::SetTimeSource(this); }
  uint64_t NowMs() override { return real_.NowMs() + skippedMs_; }
  void SleepMs(uint32_t ms) override {
    if (std::this_thread::get_id() == runner_) {
      skippedMs_ += ms;
    } else {
      real_.SleepMs(ms);
    }
  }
  int64_t WallTimeMs() override { return real_.WallTimeMs() + static_cast<int64_t>(skippedMs_.load()); }
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineMs,
                 const std::function<bool()>& ready) override {
    if (std::this_thread::get_id() == runner_) {
      if (ready()) return true;
      const uint64_t now = NowMs();
      if (deadlineMs > now) skippedMs_ += deadlineMs - now;
      return ready();
    }
    const uint64_t skipped = skippedMs_;
    return real_.WaitUntil(lock, cv, deadlineMs > skipped ? deadlineMs - skipped : 0, ready);
  }

 private:
  const std::thread::id runner_;
  platform::RealTimeSource real_;
  std::atomic<uint64_t> skippedMs_{0};
};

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
  static SleeplessClock& clock = *new SleeplessClock;
  (void)clock;
  const quon_fuzz::ScriptFileInput input(data, size);
  CopyPictures();
  auto engine = std::make_unique<ScriptEngine>();
  StartAfresh(*engine);
  // Made once: every frame composes the whole of it.
  static classSurface& screen = *[] {
    auto* made = new classSurface;
    made->Create(theSystemData.WindowSize.width, theSystemData.WindowSize.height, 32);
    return made;
  }();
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
