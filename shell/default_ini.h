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

// The cursor of a .cur or .ani file from the archives, else from the game folder, kept
// for the rest of the run under its name (loading the name again gives the same one);
// null when the file is found nowhere or holds no cursor. Any thread.
platform::HCURSOR LoadCursorFile(const char* name);

// The cursor a name loads; an empty loader puts back the files. Returns the one it
// replaces. Not for use while cursors load.
using CursorFileLoader = std::function<platform::HCURSOR(const char* name)>;
CursorFileLoader SetCursorFileLoaderForTest(CursorFileLoader loader);
