#pragma once

// Small file-system helpers on Shift-JIS game paths.

#include <cstdint>

// A file time in the local time zone, broken down as the save-slot dates show it. All
// zero when there is no time.
struct FileTimeLocal {
  int32_t year = 0;
  int32_t month = 0;  // 1..12
  int32_t day = 0;    // 1..31
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
};

// Each out-pointer is optional and zeroed first. False when the file cannot be opened
// for reading. The look holds nothing against other handles: the save-menu watcher takes
// the saves' times while a script saves, copies and deletes them.
bool GetFileTimes(const char* path, FileTimeLocal* creation, FileTimeLocal* access, FileTimeLocal* write);
// True when the path names an existing file that is not a folder; its last component
// may hold the wildcards "*" and "?" (platform::GameFileMatches).
bool FileExists(const char* path);
// True for an existing folder; one trailing backslash is ignored.
bool DirectoryExists(const char* path);
// The first occurrence of the byte, stepping over the trail byte of every double-byte
// character; null when it does not occur.
const char* StrChrDbcs(const char* text, char byte);
// Creates the folder and every missing folder above it, outermost first. True when it
// exists afterwards.
bool CreateDirectoryPath(const char* path);
