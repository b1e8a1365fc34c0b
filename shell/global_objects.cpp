// Defined in construction order; destruction runs in reverse.
#include "shell/global_objects.h"

// theAlreadyData
AlreadyData theAlreadyData;

// g_scriptEngine
ScriptEngine g_scriptEngine;

// ArchiveSearchList
classArchive ArchiveSearchList[kArchiveSearchListSize];

// theSystemData
SystemData theSystemData;

// SystemDataLock
platform::RecursiveLock SystemDataLock;
