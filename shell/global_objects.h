#pragma once

// The program's long-lived objects. They are defined in one file in the order in
// which they must be built, and are destroyed in the reverse order after WinMain.

// theAlreadyData: the read marks and choice history kept in "Already.dat".
#include "shell/already_data.h"
extern AlreadyData theAlreadyData;

// theCDPlayer: the CD-audio player's state (declared beside its type).
#include "sound/cd_player.h"

// theGraphicFontSurface, theOriginalFontSurface: the graphic-font and original-font images.
// ParticleImage: the picture of the particle effect.
// theSystemSurface: the system picture "system.qng", loaded by the game thread.
#include "graphics/surface.h"
extern classSurface theGraphicFontSurface;
extern classSurface theOriginalFontSurface;
extern classSurface ParticleImage;
extern classSurface theSystemSurface;

// theFrameThread: ticks and draws the scene every 16 ms; its lock is ScreenLock.
#include "graphics/frame_thread.h"
extern classFrameThread theFrameThread;

// SoundLock, OggLock: the locks of the sound subsystem.
// theSoundThread: the mixer thread, started by WinMain; it steps the sound manager.
// theSoundEffectRing: the effect voices of the input areas.
// All are built before g_scriptEngine, so that they outlive its sound manager.
#include "sound/effect_ring.h"
#include "sound/sound_locks.h"
#include "sound/sound_thread.h"

// theSaveMenuWatcher: keeps the game window's save and load menus labelled.
#include "shell/save_menu_watcher.h"
extern classSaveMenuWatcher theSaveMenuWatcher;

// theMovie: plays the movies of the scenario in the game window.
#include "sound/movie.h"
extern classMovie theMovie;

// theMainWindow: the window in which the game is shown and played.
#include "shell/main_window.h"
extern classMainWindow theMainWindow;

// g_scriptEngine: the running scenario's frames, variables and settings.
#include "script/script_engine.h"
extern ScriptEngine g_scriptEngine;

// ArchiveSearchList: the ten archives, searched in order.
#include "shell/archive.h"
extern classArchive ArchiveSearchList[kArchiveSearchListSize];

// theSystemData: the program-wide settings and state, kept in "System.dat".
#include "shell/system_data.h"
extern SystemData theSystemData;

// SystemDataLock: held while System.dat is read or written and while a kept text changes.
#include "platform/core/sync.h"
extern platform::RecursiveLock SystemDataLock;

// theGameThread: the thread that runs the scenario (GameThreadProc).
#include "shell/worker_thread.h"
extern classThread theGameThread;
