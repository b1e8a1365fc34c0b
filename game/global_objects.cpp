// The program's long-lived objects, each declared beside its type. They are defined here,
// in one file, because only within one file does C++ build objects in the order they are
// written: this is the order in which they must be built, and they are destroyed in the
// reverse order after WinMain. Each may use in its constructor only what stands above it,
// and the threads and windows that outlive a later object are stopped by WinMain before
// the destructors run.
//
// FontTable (graphics/font_table.cpp) and the list of surfaces (graphics/surface_list.cpp)
// come third and fourth in that order; they are constant-initialised where they are kept,
// so they are ready before any object here is built, and so is the binding of System.dat
// to the font slots.

#include "game/game_thread.h"
#include "game/main_window.h"
#include "game/save_menu_watcher.h"
#include "graphics/font_table.h"
#include "graphics/frame_thread.h"
#include "graphics/global_surfaces.h"
#include "graphics/particles.h"
#include "graphics/window.h"
#include "script/script_engine.h"
#include "shell/already_data.h"
#include "shell/archive.h"
#include "shell/system_data.h"
#include "sound/cd_player.h"
#include "sound/effect_ring.h"
#include "sound/movie.h"
#include "sound/sound_locks.h"
#include "sound/sound_thread.h"

AlreadyData theAlreadyData;

classCDPlayer theCDPlayer;

constinit const std::array<FontSetting*, kFontSlotCount> SystemDataFontSlots = [] {
  std::array<FontSetting*, kFontSlotCount> slots{};
  for (size_t slot = 0; slot < kFontSlotCount; ++slot) slots[slot] = &FontTable[slot];
  return slots;
}();

classSurface theGraphicFontSurface;

classSurface theOriginalFontSurface;

// Drives theMainWindow, which is built later: it only keeps the address until its thread
// starts in WinMain.
classFrameThread theFrameThread(&theMainWindow);
platform::RecursiveLock& ScreenLock = theFrameThread.lock;

classSaveMenuWatcher theSaveMenuWatcher;

classMovie theMovie;
constinit const WindowMovieSystem theWindowMovieSystem{MovieSystemInit, MovieSystemRelease};

classSurface ParticleImage;

classMainWindow theMainWindow;
classWindow& theGameWindow = theMainWindow;

// Built before the mixer thread and g_scriptEngine, so that they outlive its sound manager.
platform::RecursiveLock SoundLock;
platform::RecursiveLock OggLock;

classSoundThread theSoundThread;

classSoundEffectRing theSoundEffectRing;

classSurface theSystemSurface;

ScriptEngine g_scriptEngine;

classArchive ArchiveSearchList[kArchiveSearchListSize];

SystemData theSystemData;

platform::RecursiveLock SystemDataLock;

classThread theGameThread(GameThreadProc);
