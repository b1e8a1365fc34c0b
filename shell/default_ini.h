#pragma once

// "default.ini": the settings that a game's authors fix for their game, read once at
// start-up into the system data.

#include <functional>
#include <string_view>

#include "shell/system_data.h"

// From the archives, else from the current folder. True when a settings file was found,
// also when it holds no known key; false leaves every field as it was.
bool ReadDefaultIni(SystemData& data);

// Applies the settings text; it ends at its first zero byte.
void ParseDefaultIni(SystemData& data, std::string_view text);

// Stand-in until the cursor-file reader exists: it loads nothing and gives null, unless
// a test put in a loader of its own.
platform::HCURSOR LoadCursorFile(const char* name);

// The cursor a name loads; an empty loader puts back the stand-in. Returns the one it
// replaces. Not for use while cursors load.
using CursorFileLoader = std::function<platform::HCURSOR(const char* name)>;
CursorFileLoader SetCursorFileLoaderForTest(CursorFileLoader loader);
