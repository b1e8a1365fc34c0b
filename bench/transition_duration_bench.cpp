// How long each transition type takes at 640x480 on the real clock, in the 3D mode and
// in the software mode, against its nominal duration: the time the same run takes on a
// clock whose sleeps pass at once, where drawing costs nothing. The frame thread draws
// as in the game, the 3D frames on the driver this runs on.
//
// A run with a tiny minimum time (the brief run of CI, scripts/bench 0.01) plays each
// type once in each mode, time-based over kBriefMs, so that it checks in a few seconds
// that every type still ends near its time; the full run plays the types' defaults in
// quality priority with frame-based pacing, as the game's default settings do.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brief_run.h"
#include "graphics/direct3d.h"
#include "graphics/frame_thread.h"
#include "graphics/graphic_layer_list.h"
#include "graphics/render_mode.h"
#include "graphics/transition.h"
#include "graphics/window.h"
#include "platform/core/clock.h"
#include "platform/ui/event_injection.h"
#include "platform/ui/window.h"
#include "shell/system_data.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kBriefMs = 50;
// Each full repetition of the 64 runs takes minutes.
constexpr int kFullRepetitions = 3;
// A start takes a fraction of a second; the load of the machine varies more.
constexpr int kStartRepetitions = 9;
constexpr int32_t kNewSceneLayer = 1;
constexpr int32_t kWindowLayer = 2;

// The settings every run plays with: the brief run time-based over kBriefMs, the full
// run with each type's default.
struct Pacing {
  int32_t waitType;
  int32_t duration;
};
Pacing PacingOfRun() { return quon_bench::BriefRun() ? Pacing{2, kBriefMs} : Pacing{0, -1}; }

void UseSettings() {
  theSystemData.TransitionMode = 2;
  theSystemData.TransitionSkip = 0;
  theSystemData.TransitionWaitType = PacingOfRun().waitType;
}

// A picture with detail everywhere, so that no step draws the same pixels twice.
void PaintScene(classSurface& surface, uint32_t seed) {
  surface.Create(kWidth, kHeight, 32);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      surface.imagePixels[surface.IndexOf(x, y)] =
          static_cast<uint32_t>((x * 3 + seed) & 0xFF) << 16 | static_cast<uint32_t>((y * 5 + seed) & 0xFF) << 8 |
          static_cast<uint32_t>((x + y) & 0xFF);
    }
  }
}

// The old scene is a background, the new one another picture above it, and a
// half-transparent text window lies over both, as in a game's scene change.
std::unique_ptr<classGraphicLayerList> MakeScene() {
  auto list = std::make_unique<classGraphicLayerList>();
  PaintScene(list->CreateLayer(0)->Image, 0);
  list->FindLayer(0)->Visible = 1;
  PaintScene(list->CreateLayer(kNewSceneLayer)->Image, 97);
  classGraphicLayer* text = list->CreateLayer(kWindowLayer);
  text->Image.Create(kWidth, kHeight / 4, 32);
  text->Image.Fill(0x203040);
  text->Y = kHeight * 3 / 4;
  text->Transparency = 400;
  text->Visible = 1;
  return list;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The duration of every type on a clock whose sleeps pass at once, drawn in software on
// a window that shows nothing; before any device exists.
struct Nominal {
  uint64_t ms[kTransitionTypeCount + 1] = {};

  Nominal() {
    UseSettings();
    platform::VirtualClock clock(1000, 0, true);
    platform::SetTimeSource(&clock);
    classWindow window;
    window.width = kWidth;
    window.height = kHeight;
    window.currentScreen.Create(kWidth, kHeight);
    window.newScreen.Create(kWidth, kHeight);
    window.layers = MakeScene();
    for (int32_t type = 1; type <= kTransitionTypeCount; ++type) {
      const uint64_t start = clock.NowMs();
      RunTransition(window, type, PacingOfRun().duration, nullptr);
      ms[type] = clock.NowMs() - start;
    }
    window.layers.reset();
    platform::SetTimeSource(nullptr);
  }
};

const Nominal& NominalDurations() {
  static const Nominal nominal;
  return nominal;
}

// The game window with its frame thread and, when the driver allows, the 3D device;
// the software mode parks the device while it plays.
class Stage {
 public:
  Stage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    NominalDurations();
    window_.width = kWidth;
    window_.height = kHeight;
    window_.layers = MakeScene();
    list_ = static_cast<classGraphicLayerList*>(window_.layers.get());
    window_.Create();
    theFrameThread.window = &window_;
    GraphicDeviceInit(1);
    D3DCreateDevice(window_.hwnd, kWidth, kHeight, false, false, false);
    if (theDirect3D) std::fprintf(stderr, "GL renderer: %s\n", theDirect3D->Renderer().c_str());
  }
  ~Stage() {
    UseMode(true);
    GraphicSystemShutdown();
    window_.Destroy();
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  bool HasDevice() {
    std::lock_guard lock(ScreenLock);
    return theD3DDevice != nullptr || parked_ != nullptr;
  }

  void UseMode(bool threeD) {
    {
      std::lock_guard lock(ScreenLock);
      if (threeD == (theD3DDevice != nullptr)) return;
      theD3DDevice.swap(parked_);
      SetDirect3DDeviceExists(threeD);
      list_->InvalidateAll();
    }
    theFrameThread.WaitFrame();
  }

  // The old scene on screen and frozen as DrawStop leaves it, then the new scene built
  // behind the freeze; the duration of the transition to it, in ms of the real clock.
  double Play(int32_t type) {
    ShowScene(false);
    Freeze();
    SetNewSceneVisible(true);
    const auto start = std::chrono::steady_clock::now();
    RunTransition(window_, type, PacingOfRun().duration, nullptr);
    return MsSince(start);
  }

  // From the freeze on the old scene, as a click leads to it, to the first frame shown
  // that differs from the old one: the time the player waits for the transition to
  // start. The transition runs on a thread of its own, as on the game thread.
  double StartLag(int32_t type) {
    ShowScene(false);
    const std::vector<uint32_t> old = platform::PresentedPixels(window_.hwnd);
    const auto start = std::chrono::steady_clock::now();
    Freeze();
    SetNewSceneVisible(true);
    std::thread game([&] { RunTransition(window_, type, PacingOfRun().duration, nullptr); });
    // The new scene differs from the old, so the frame after the transition ends it.
    double lag = -1;
    for (uint64_t seen = platform::PresentedFrameCount(window_.hwnd); lag < 0;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const uint64_t count = platform::PresentedFrameCount(window_.hwnd);
      if (count == seen) continue;
      seen = count;
      if (platform::PresentedPixels(window_.hwnd) != old) lag = MsSince(start);
    }
    game.join();
    return lag;
  }

 private:
  void SetNewSceneVisible(bool on) {
    std::lock_guard lock(ScreenLock);
    list_->FindLayer(kNewSceneLayer)->Visible = on ? 1 : 0;
    list_->InvalidateAll();
  }

  void ShowScene(bool fresh) {
    window_.transitionRunning = 0;
    SetNewSceneVisible(fresh);
    // One frame to draw it, one to be sure it was drawn whole.
    theFrameThread.WaitFrame();
    theFrameThread.WaitFrame();
  }

  // As DrawStop does.
  void Freeze() {
    if (Direct3DMode()) {
      list_->CaptureRequest = 1;
      theFrameThread.wake.Set();
      while (list_->CaptureRequest) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    window_.UpdateScreenLocked();
    window_.transitionRunning = 1;
  }

  classWindow window_;
  classGraphicLayerList* list_ = nullptr;
  std::unique_ptr<platform::GraphicsDevice> parked_;
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// The stage in the mode asked for; null, with the benchmark skipped, when the machine
// has no 3D device.
Stage* StageIn(benchmark::State& state, bool threeD) {
  UseSettings();
  Stage& stage = TheStage();
  if (threeD && !stage.HasDevice()) {
    state.SkipWithError("no 3D device on this machine");
    return nullptr;
  }
  stage.UseMode(threeD);
  return &stage;
}

void BM_Transition(benchmark::State& state, int32_t type, bool threeD, bool nominal) {
  Stage* stage = StageIn(state, threeD);
  if (stage == nullptr) return;
  for (auto _ : state) {
    const double ms = nominal ? static_cast<double>(NominalDurations().ms[type]) : stage->Play(type);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["nominal_ms"] = static_cast<double>(NominalDurations().ms[type]);
}

// The time the player waits for a transition to start, in 3D (ours) against the
// software mode.
void BM_TransitionStart(benchmark::State& state, int32_t type, bool threeD) {
  Stage* stage = StageIn(state, threeD);
  if (stage == nullptr) return;
  for (auto _ : state) state.SetIterationTime(stage->StartLag(type) / 1000);
}

const bool registered = [] {
  const bool brief = quon_bench::BriefRun();
  // A crossfade, the tiles and the slide: each changes the picture from its first step
  // in both modes.
  for (const int32_t type : {2, 19, 21}) {
    for (const bool threeD : {true, false}) {
      const std::string name = "TransitionStart/" + std::to_string(type) + (threeD ? "/ours" : "/software");
      benchmark::RegisterBenchmark(name.c_str(), BM_TransitionStart, type, threeD)
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(brief ? 1 : kStartRepetitions)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (int32_t type = 1; type <= kTransitionTypeCount; ++type) {
    for (const bool threeD : {true, false}) {
      for (const bool nominal : {false, true}) {
        const std::string name = std::string("Transition/") + (threeD ? "3d/" : "software/") + std::to_string(type) +
                                 (nominal ? "/nominal" : "/ours");
        benchmark::internal::Benchmark* benchmark =
            benchmark::RegisterBenchmark(name.c_str(), BM_Transition, type, threeD, nominal);
        benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark->Repetitions(brief ? 1 : kFullRepetitions);
      }
    }
  }
  return true;
}();

}  // namespace
