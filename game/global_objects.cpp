// The program's long-lived objects, each declared beside its type. They are defined in
// this one file because C++ builds the objects of one file in the order they are written
// and destroys them in the reverse order after WinMain, while between files the order is
// unknown. The order is the start-up order of the program: each object's constructor
// uses only objects above it, and each destructor runs while the objects it still
// touches stand. The sound locks, the mixer thread and the effect ring come before
// g_scriptEngine so that they outlive its sound manager.
//
// FontTable (graphics/font_table.cpp) and the list of surfaces (graphics/surface_list.cpp)
// come third and fourth; they are constant-initialised where they are kept, so they are
// ready before any object here is built, and so are the bindings below that point from a
// lower folder's declaration to an object of a higher one.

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

// System.dat keeps the settings of the font table's slots.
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
// The movie messages that every window carries out.
constinit const WindowMovieSystem theWindowMovieSystem{MovieSystemInit, MovieSystemRelease};

classSurface ParticleImage;

classMainWindow theMainWindow;
classWindow& theGameWindow = theMainWindow;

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
