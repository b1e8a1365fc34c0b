// Defined in construction order; destruction runs in reverse.
#include "shell/global_objects.h"

#include "script/game_thread.h"

// theAlreadyData
AlreadyData theAlreadyData;

// theCDPlayer
classCDPlayer theCDPlayer;

// theGraphicFontSurface
classSurface theGraphicFontSurface;

// theOriginalFontSurface
classSurface theOriginalFontSurface;

// theFrameThread
classFrameThread theFrameThread(&theMainWindow);
platform::RecursiveLock& ScreenLock = theFrameThread.lock;

// theSaveMenuWatcher
classSaveMenuWatcher theSaveMenuWatcher;

// theMovie
classMovie theMovie;

// ParticleImage
classSurface ParticleImage;

// theMainWindow
classMainWindow theMainWindow;

// SoundLock, OggLock
platform::RecursiveLock SoundLock;
platform::RecursiveLock OggLock;

// theSoundThread
classSoundThread theSoundThread;

// theSoundEffectRing
classSoundEffectRing theSoundEffectRing;

// theSystemSurface
classSurface theSystemSurface;

// g_scriptEngine
ScriptEngine g_scriptEngine;

// ArchiveSearchList
classArchive ArchiveSearchList[kArchiveSearchListSize];

// theSystemData
SystemData theSystemData;

// SystemDataLock
platform::RecursiveLock SystemDataLock;

// theGameThread
classThread theGameThread(GameThreadProc);
