#pragma once

// "default.ini": the settings that a game's authors fix for their game, read once at
// start-up into the system data.

#include <string_view>

#include "shell/system_data.h"

// From the archives, else from the current folder. True when a settings file was found,
// also when it holds no known key; false leaves every field as it was.
bool ReadDefaultIni(SystemData& data);

// Applies the settings text; it ends at its first zero byte.
void ParseDefaultIni(SystemData& data, std::string_view text);

// Stand-in until the cursor code exists: it loads nothing and always gives null.
platform::HCURSOR LoadCursorFile(const char* name);
