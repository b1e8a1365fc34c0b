#pragma once

// Shift-JIS file names with "\" or "/" separators, mapped to the UTF-8 paths of the
// disk. Each component is looked up in its folder: the exact spelling first, else the
// entry that equals it with the single-byte ASCII letters folded (the smallest such
// name in byte order when there are several). A missing last component keeps its
// given spelling, so that files can be created.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The longest game name, in Shift-JIS bytes, that the mappings accept.
constexpr size_t kMaxPathBytes = 259;
// The longest name the player may choose: the system's own limit on a path.
constexpr size_t kMaxPlayerPathBytes = 4095;

// Names from game data, relative to the current folder (the game folder). Refused
// with ERROR_ACCESS_DENIED before the disk is touched: ".." components, rooted names
// ("\x", "/x", "\\server\x") and drive forms ("C:x"). ERROR_FILENAME_EXCED_RANGE when
// the name is longer than kMaxPathBytes; ERROR_PATH_NOT_FOUND for a missing folder or a
// file where a folder is expected. The name ends at a zero byte. Returns ERROR_SUCCESS
// or the error, and sets the last error to the same value.
uint32_t MapGamePath(std::string_view sjisName, std::string& utf8Path);

// The Shift-JIS form of a disk path, with "\" separators, for showing it or handing it
// to code that keeps names in Shift-JIS. A character that has no CP932 form of its
// own keeps its UTF-8 bytes.
std::string ToShiftJisPath(std::string_view utf8Path);

// Names the player chose: the same mapping, but rooted names and ".." are the
// player's to use, and the name may be as long as kMaxPlayerPathBytes.
uint32_t MapPlayerPath(std::string_view sjisName, std::string& utf8Path);

// Whether MapGamePath would refuse the name for its form alone (".." components,
// rooted names, drive forms): ERROR_ACCESS_DENIED, else ERROR_SUCCESS. The disk is not
// touched and the last error is left alone.
uint32_t CheckGameName(std::string_view sjisName);

// folder and name with one separator between them: none is added when the folder is
// empty or already ends in one (a 0x5C trail byte is part of its character, not one).
std::string JoinShiftJisPath(std::string_view sjisFolder, std::string_view sjisName);

// A game name under a folder the player chose: the name is refused as MapGamePath
// refuses it, then the joined path is mapped as MapPlayerPath maps it.
uint32_t MapPathUnder(std::string_view sjisFolder, std::string_view sjisName, std::string& utf8Path);

// True when the game name (MapGamePath's rules) names an existing file, never a folder.
// Its last component may be a pattern in which "*" stands for any run of characters
// and "?" for one; the folder's entries are matched with the ASCII letters folded, and
// "*.*" also matches names without a dot.
bool GameFileMatches(std::string_view sjisName);

}  // namespace platform
