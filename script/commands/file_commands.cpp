// Files: copies of archive entries written out, tests for files on disk and in the
// archives, and documents or addresses opened with the desktop's opener. Names from
// scripts are game-folder names (platform::MapGamePath): nothing outside the game
// folder is written or opened. Only the save-file chooser's pick is the player's.

#include <strings.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/private_messages.h"
#include "graphics/window.h"
#include "platform/core/codepage.h"
#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/shell_open.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/save_file_dialog.h"
#include "script/commands/commands.h"
#include "shell/archive.h"
#include "shell/file_helpers.h"

namespace {

constexpr char kMissingEntryCaption[] = "ComponentFile Access Error";
// "ファイル出力先の選択"
constexpr char kChooserTitle[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x8f\x6f\x97\xcd\x90\xe6\x82\xcc\x91\x49\x91\xf0";
// The chooser's name buffer holds this many bytes and the zero byte.
constexpr size_t kMaxSuggestedPathBytes = 2048;
constexpr const char* kAddressSchemes[] = {"http://", "https://", "mailto:"};

// The whole entry; a name no archive holds shows the box.
bool ReadEntry(const char* name, std::vector<uint8_t>& data) {
  if (ArchiveReadFileToVector(name, data)) return true;
  const std::string text = std::string("filename:") + name + "\n";
  platform::MessageBox(nullptr, text.c_str(), kMissingEntryCaption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  return false;
}

// Written whole or not at all: a failure at any step leaves an old file as it was.
bool WriteWhole(const char* path, platform::PathRules rules, const std::vector<uint8_t>& data) {
  platform::ReplaceWriter writer;
  return writer.Open(path, rules) && writer.Write(data.data(), data.size()) && writer.Commit();
}

// The player's pick, after the chooser asked about replacing an existing file; nothing
// for a cancel.
std::optional<std::string> ChooseTarget(const char* suggested) {
  platform::SaveFileName request;
  request.owner = theGameWindow.hwnd;
  request.title = kChooserTitle;
  request.file = suggested;
  request.flags = platform::OFN_OVERWRITEPROMPT | platform::OFN_NOCHANGEDIR | platform::OFN_HIDEREADONLY;
  const auto call = reinterpret_cast<platform::WPARAM>(&request);
  if (platform::SendMessage(theGameWindow.hwnd, MsgSaveFileDialog, call, 0) == 0) return std::nullopt;
  return request.file;
}

// The one copy of an archive entry: to path, a game-folder name, or with the chooser
// to where the player picks, path being the name it suggests.
bool ArchiveFileExtract(const char* name, const char* path, bool choose) {
  if (choose && std::strlen(path) > kMaxSuggestedPathBytes) return false;
  std::vector<uint8_t> data;
  if (!ReadEntry(name, data)) return false;
  if (!choose) return WriteWhole(path, platform::PathRules::Game, data);
  const std::optional<std::string> picked = ChooseTarget(path);
  return picked && WriteWhole(picked->c_str(), platform::PathRules::Player, data);
}

// Name; name, path: the path must be a text when it is given.
CommandResult ExtractCommand(const CommandArguments& arguments, bool choose) {
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  const char* name = arguments.TextOrNull(0);
  const char* path = arguments.count == 2 ? arguments.TextOrNull(1) : name;
  if (name == nullptr || path == nullptr) return IntegerResult(0);
  return IntegerResult(ArchiveFileExtract(name, path, choose) ? 1 : 0);
}

bool IsAddress(const char* target) {
  for (const char* scheme : kAddressSchemes) {
    if (strncasecmp(target, scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

// The absolute path of an existing game-folder name, so that the opener can never take
// it for an option; nothing when it does not exist or is no game-folder name.
std::optional<std::string> AbsoluteGamePath(const char* name, bool folder) {
  std::string mapped;
  if (platform::MapGamePath(name, mapped) != platform::ERROR_SUCCESS) return std::nullopt;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(mapped, error);
  if (error || !std::filesystem::exists(status) || (folder && !std::filesystem::is_directory(status))) {
    return std::nullopt;
  }
  const std::filesystem::path absolute = std::filesystem::absolute(mapped, error);
  if (error) return std::nullopt;
  return absolute.lexically_normal().string();
}

}  // namespace

CommandResult CommandFileExtract(ScriptEngine&, const CommandArguments& arguments) {
  return ExtractCommand(arguments, false);
}

CommandResult CommandFileExtractDialog(ScriptEngine&, const CommandArguments& arguments) {
  return ExtractCommand(arguments, true);
}

CommandResult CommandFileExistCheck(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  const char* path = arguments.TextOrNull(0);
  return IntegerResult(path != nullptr && FileExists(path) ? 1 : 0);
}

CommandResult CommandFileExistCheckFromQNC(ScriptEngine&, const CommandArguments& arguments) {
  if (arguments.count != 1) return nullptr;
  const char* name = arguments.TextOrNull(0);
  return IntegerResult(name != nullptr && ArchiveReadFile(name, nullptr, nullptr) ? 1 : 0);
}

// File; file, folder. An http, https or mailto address goes to the opener as given;
// anything else must be a game-folder name. The working folder is the second
// argument, else the game folder.
CommandResult CommandExecute(ScriptEngine&, const CommandArguments& arguments) {
  if (!CountBetween(arguments, 1, 2)) return nullptr;
  const char* file = arguments.TextOrNull(0);
  if (file == nullptr) return IntegerResult(0);
  const std::optional<std::string> target =
      IsAddress(file) ? std::optional<std::string>(platform::ShiftJisToUtf8(file)) : AbsoluteGamePath(file, false);
  const char* folderName = arguments.TextOrNull(1);
  const std::optional<std::string> folder = AbsoluteGamePath(folderName != nullptr ? folderName : ".", true);
  if (!target || !folder) return IntegerResult(0);
  return IntegerResult(platform::ShellOpen(*target, *folder) ? 1 : 0);
}
