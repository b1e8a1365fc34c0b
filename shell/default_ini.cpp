/*
 * Applies the settings in default.ini to a SystemData. ReadDefaultIni takes the file from the
 * archives, or else from the game folder. ParseDefaultIni splits the text into lines at CR or LF,
 * and LineHead cuts each line to the whole characters within 1023 bytes. SplitLine then divides
 * the line into keys and values, and ApplyLine hands a line with exactly one key to the first rule
 * in kKeyRules whose name matches it exactly, letter case included. Lines with unknown keys change
 * nothing. The cursor rules load their files through a loader that tests can replace, and the
 * save-folder rule may offer to create the folder.
 */
#include "shell/default_ini.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/crt.h"
#include "platform/core/file.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "shell/file_helpers.h"
#include "shell/volume_type.h"

namespace {

constexpr char kIniName[] = "default.ini";
constexpr size_t kMaxLineBytes = 1023;
// SplitLine drops any values beyond this count on one line.
constexpr size_t kMaxValues = 16;
// The largest window side accepted; larger sizes, zero and negative ones are ignored.
constexpr int32_t kMaxWindowSide = 16384;
// Far more than 1024 frames of 256x256 pixels take; a larger file is no cursor.
constexpr int64_t kMaxCursorFileBytes = int64_t{64} << 20;
// The save folder's buffer holds this much with its trailing backslash.
constexpr size_t kMaxSaveFolderBytes = 260;

// "%sが存在しません。フォルダを作成しますか？"
constexpr char kCreateFolderQuestion[] =
    "\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xf0"
    "\x8d\xec\x90\xac\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
constexpr char kConfirmCaption[] = "\x8a\x6d\x94\x46";  // 確認

using Values = std::vector<std::string>;

struct Line {
  std::vector<std::string> keys;  // the tokens before the first "=", or all without one
  Values values;
};

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// line is zero-terminated; "//" ends it even inside a token.
Line SplitLine(const char* line) {
  Line out;
  std::vector<std::string>* tokens = &out.keys;
  bool sawEquals = false;
  std::string token;
  auto finishToken = [&] {
    if (!token.empty()) tokens->push_back(std::move(token));
    token.clear();
  };
  for (const char* p = line; *p != '\0';) {
    const char* next = platform::NextChar(p);
    // Only a single-byte character can be "//", "=" or a separator, so a trail byte with one of
    // those values stays inside its token.
    if (next - p == 1) {
      // Reading p[1] stays in bounds because *p is not zero here.
      if (*p == '/' && p[1] == '/') break;
      // Only the first "=" divides keys from values; a later one stays in its token. For example,
      // "a=b=c" gives keys {"a"} and values {"b=c"}, and "WindowSize = 800, 600" gives keys
      // {"WindowSize"} and values {"800", "600"}.
      if (IsSeparator(*p) || (*p == '=' && !sawEquals)) {
        finishToken();
        if (*p == '=') {
          sawEquals = true;
          tokens = &out.values;
        }
        p = next;
        continue;
      }
    }
    token.append(p, next);
    p = next;
  }
  finishToken();
  if (out.values.size() > kMaxValues) out.values.resize(kMaxValues);
  return out;
}

// Base 0, so "0x10" reads as 16 and "010" reads as 8.
int32_t Number(const std::string& token) { return platform::strtol(token.c_str(), nullptr, 0); }

void SetNumber(int32_t& field, const Values& values) {
  if (!values.empty()) field = Number(values[0]);
}

template <typename Flag>
void SetFlag(Flag& field, const Values& values) {
  if (!values.empty()) field = Number(values[0]) != 0;
}

// With no value this gives false. So for the rules using SetFlagEmptyClears, a line such as
// "SkipDrawSmooth" or "SkipDrawSmooth =" clears the flag, whereas SetFlag leaves its field
// unchanged.
bool FlagOrClear(const Values& values) { return !values.empty() && Number(values[0]) != 0; }

void SetFlagEmptyClears(uint8_t& field, const Values& values) { field = FlagOrClear(values); }

// Values are appended, so repeated lines add up; no list is cleared here.
void AppendNumbers(std::vector<int32_t>& list, const Values& values) {
  for (const std::string& value : values) list.push_back(Number(value));
}

bool ValidWindowSide(int32_t side) { return side >= 1 && side <= kMaxWindowSide; }

void SetWindowSize(SystemData& data, const Values& values) {
  if (values.size() < 2) return;
  const Size2 size{Number(values[0]), Number(values[1])};
  // Both sides must lie in 1..16384, or the old size stays. Fewer than two values also leaves it
  // unchanged.
  if (ValidWindowSide(size.width) && ValidWindowSide(size.height)) data.WindowSize = size;
}

void SetCursor(const Values& values, char* setting, char* file, std::atomic<platform::HCURSOR>& cursor) {
  // The name must fit in kSettingNameBytes together with its zero byte.
  if (values.empty() || values[0].size() >= kSettingNameBytes) return;
  const std::string& name = values[0];
  // setting records the name even when the load below fails; the cursor and file change only when
  // it succeeds.
  std::memcpy(setting, name.c_str(), name.size() + 1);
  const platform::HCURSOR loaded = LoadCursorFile(setting);
  if (loaded == nullptr) return;
  cursor = loaded;
  std::memcpy(file, name.c_str(), name.size() + 1);
}

// The last character, not just the last byte: a trail byte 0x5C is no separator.
bool EndsWithBackslash(const std::string& text) {
  const char* last = nullptr;
  for (const char* p = text.c_str(); *p != '\0'; p = platform::NextChar(p)) last = p;
  // The NextChar test makes sure the backslash is a one-byte character.
  return last != nullptr && *last == '\\' && platform::NextChar(last) == last + 1;
}

void OfferToCreate(const char* folder) {
  const std::string question = std::string(folder) + kCreateFolderQuestion;
  const int answer = platform::MessageBox(nullptr, question.c_str(), kConfirmCaption,
                                          platform::MB_OKCANCEL | platform::MB_ICONINFORMATION);
  // Nothing happens on Cancel. The error box appears only when the user chose OK and creation
  // failed.
  if (answer != platform::IDOK || CreateDirectoryPath(folder)) return;
  const std::string error = std::string("Directory Create Error [") + folder + "]";
  platform::MessageBox(nullptr, error.c_str(), "Error", platform::MB_OK | platform::MB_ICONHAND);
}

void SetSaveDataDirectory(SystemData& data, const Values& values) {
  if (values.empty()) return;
  std::string folder = values[0];
  // For example, "save" becomes "save\", 5 bytes.
  if (!EndsWithBackslash(folder)) folder += '\\';
  // A folder longer than 260 bytes, counting its backslash, is refused and the setting is cleared.
  if (folder.size() > kMaxSaveFolderBytes) {
    std::fprintf(stderr, "default.ini: SaveDataDirectory longer than %zu bytes refused\n", kMaxSaveFolderBytes);
    data.SaveDataDirectory.reset();
    return;
  }
  data.SaveDataDirectory = CopyText(folder.c_str());
  // The setting is kept whether or not the folder exists or gets created.
  if (!DirectoryExists(folder.c_str())) OfferToCreate(folder.c_str());
}

void SetSoundVolumeType(const Values& values) {
  // One value sets both voice and movie volumes; no value means not logarithmic.
  const bool logarithmic = FlagOrClear(values);
  SetVoiceVolumeLogarithmic(logarithmic);
  SetMovieVolumeLogarithmic(logarithmic);
}

struct KeyRule {
  const char* key;
  void (*apply)(SystemData& data, const Values& values);
};

// "DebugMode_SaveDataWithoutScriptData" is known but has no effect, as unknown keys.
const KeyRule kKeyRules[] = {
    {"WindowSize", SetWindowSize},
    {"NomalCursor",
     [](SystemData& d, const Values& v) { SetCursor(v, d.NormalCursorSetting, d.NormalCursorFile, d.NormalCursor); }},
    {"SelectCursor",
     [](SystemData& d, const Values& v) { SetCursor(v, d.SelectCursorSetting, d.SelectCursorFile, d.SelectCursor); }},
    {"SaveDataIndexCommentStartLength",
     [](SystemData& d, const Values& v) { SetNumber(d.SaveDataIndexCommentStartLength, v); }},
    {"TransitionWaitType", [](SystemData& d, const Values& v) { SetNumber(d.TransitionWaitType, v); }},
    {"SelectPointSaveDataEnable",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SelectPointSaveDataEnable, v); }},
    {"SaveDataIntoSelectPointData",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SelectPointSaveDataEnable, v); }},
    {"SaveDataIntoHistoryData",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SaveDataIntoHistoryData, v); }},
    {"SaveDataDirectory", SetSaveDataDirectory},
    {"FileWriteFalseContinue", [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.FileWriteFalseContinue, v); }},
    {"HistoryStringVisibleCompleteOnly",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.HistoryStringVisibleCompleteOnly, v); }},
    {"HistoryRowsMargin", [](SystemData& d, const Values& v) { SetNumber(d.HistoryRowsMargin, v); }},
    {"HistoryLineMargin", [](SystemData& d, const Values& v) { SetNumber(d.HistoryLineMargin, v); }},
    {"HistorySoundIconPositionType",
     [](SystemData& d, const Values& v) { SetNumber(d.HistorySoundIconPositionType, v); }},
    {"HistorySoundIconPositionSet",
     [](SystemData& d, const Values& v) {
       if (v.size() >= 2) d.HistorySoundIconPositionSet = {Number(v[0]), Number(v[1])};
     }},
    {"HistoryFontEffectSet", [](SystemData& d, const Values& v) { SetNumber(d.HistoryFontEffectSet, v); }},
    {"PopmenuDisableHistoryMode",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.PopmenuDisableHistoryMode, v); }},
    {"PopmenuDisableViewMode", [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.PopmenuDisableViewMode, v); }},
    {"SkipDrawSmooth", [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SkipDrawSmooth, v); }},
    {"SelectIDAutoSet", [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SelectIDAutoSet, v); }},
    {"SoundVolumeType", [](SystemData&, const Values& v) { SetSoundVolumeType(v); }},
    {"FontShadowThickSize", [](SystemData& d, const Values& v) { SetNumber(d.FontShadowThickSize, v); }},
    {"FontBorderThickSize", [](SystemData& d, const Values& v) { SetNumber(d.FontBorderThickSize, v); }},
    {"SaveDataIntoKeyWaitIconNumber",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SaveDataIntoKeyWaitIconNumber, v); }},
    {"SaveDataIntoMouseCursor",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SaveDataIntoMouseCursor, v); }},
    {"SaveDataWithoutScriptData",
     [](SystemData& d, const Values& v) { SetFlagEmptyClears(d.SaveDataWithoutScriptData, v); }},
    {"SaveDataWithoutGraphicTransmittance",
     [](SystemData& d, const Values& v) { AppendNumbers(d.SaveDataWithoutGraphicTransmittanceList, v); }},
    {"SaveDataWithoutGraphicLayer",
     [](SystemData& d, const Values& v) { AppendNumbers(d.SaveDataWithoutGraphicLayerList, v); }},
    {"SaveDataWithoutGraphicFile",
     [](SystemData& d, const Values& v) { AppendNumbers(d.SaveDataWithoutGraphicFileList, v); }},
    {"SpriteWithoutGraphicAttribute",
     [](SystemData& d, const Values& v) { AppendNumbers(d.SpriteWithoutGraphicAttributeList, v); }},
    {"SkipScrollSpeed",
     [](SystemData& d, const Values& v) {
       // Zero, negative or missing values leave the speed unchanged.
       if (!v.empty() && Number(v[0]) > 0) d.SkipScrollSpeed = Number(v[0]);
     }},
    {"LineHeadManageCharacter",
     [](SystemData& d, const Values& v) {
       if (!v.empty()) d.LineHeadManageCharacter = CopyText(v[0].c_str());
     }},
    {"ModeExclusive", [](SystemData& d, const Values& v) { SetFlag(d.ModeExclusive, v); }},
};

void ApplyLine(SystemData& data, const std::string& text) {
  const Line line = SplitLine(text.c_str());
  // Lines with no key, such as blank or comment-only lines, and lines with several keys are
  // ignored.
  if (line.keys.size() != 1) return;
  for (const KeyRule& rule : kKeyRules) {
    // Comparing std::string with a const char* is exact and case-sensitive.
    if (line.keys[0] == rule.key) {
      rule.apply(data, line.values);
      return;
    }
  }
}

// The whole characters among the first kMaxLineBytes bytes of [start, end).
std::string LineHead(const char* start, const char* end) {
  const char* cut = start;
  while (cut < end) {
    const char* next = platform::NextChar(cut);
    // For example, take 1022 single-byte characters followed by a double-byte one. That character
    // would end at byte 1024, so the line is cut at 1022 and the rest is ignored.
    if (next - start > static_cast<ptrdiff_t>(kMaxLineBytes)) break;
    cut = next;
  }
  return std::string(start, cut);
}

// The whole file, up to maxBytes; false for a missing or larger one.
template <typename Buffer>
bool ReadDiskFile(const char* name, Buffer& bytes, int64_t maxBytes = UINT32_MAX) {
  platform::File file = platform::File::OpenRead(name, platform::ShareMode::Shared);
  if (!file.IsOpen()) return false;
  const int64_t size = file.Size();
  // The default cap matches the uint32_t size that Read takes.
  if (size < 0 || size > maxBytes) return false;
  bytes.resize(static_cast<size_t>(size));
  // A short read shrinks the buffer to the bytes read, and the function still returns true.
  bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(size)));
  return true;
}

CursorFileLoader cursorFileLoader;

// From the archives, else from the game folder, decoded in memory.
platform::HCURSOR LoadCursorFromGame(const char* name) {
  // A non-null result from platform::FindCursor is returned without reading any file.
  if (const platform::HCURSOR known = platform::FindCursor(name)) return known;
  std::vector<uint8_t> bytes;
  // The archive copy wins. The disk file is read only when no archive has the name, and only if it
  // is at most 64 MiB.
  if (!ArchiveReadFileToVector(name, bytes) && !ReadDiskFile(name, bytes, kMaxCursorFileBytes)) return nullptr;
  return platform::CreateCursorFromFile(name, bytes.data(), bytes.size());
}

}  // namespace

platform::HCURSOR LoadCursorFile(const char* name) {
  // An empty loader selects the default path.
  return cursorFileLoader ? cursorFileLoader(name) : LoadCursorFromGame(name);
}

CursorFileLoader SetCursorFileLoaderForTest(CursorFileLoader loader) {
  // Returns the previous loader so that a test can restore it.
  return std::exchange(cursorFileLoader, std::move(loader));
}

void ParseDefaultIni(SystemData& data, std::string_view text) {
  // Text after the first zero byte is never parsed.
  const std::string owned(text.substr(0, text.find('\0')));
  const char* p = owned.c_str();
  while (*p != '\0') {
    const char* start = p;
    // A CR or LF that is the second byte of a double-byte character does not end it.
    while (*p != '\0' && *p != '\r' && *p != '\n') p = platform::NextChar(p);
    ApplyLine(data, LineHead(start, p));
    // A CR LF pair ends one line and then leaves an empty one, which ApplyLine ignores.
    if (*p != '\0') ++p;
  }
}

bool ReadDefaultIni(SystemData& data) {
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t size = 0;
  // ArchiveReadFile puts a zero byte after the data; the view is limited to size, so that byte is
  // not parsed.
  if (ArchiveReadFile(kIniName, &buffer, &size)) {
    ParseDefaultIni(data, std::string_view(reinterpret_cast<const char*>(buffer.get()), size));
    return true;
  }
  std::string text;
  // The result is false only when neither the archives nor the game folder supply the file.
  if (!ReadDiskFile(kIniName, text)) return false;
  ParseDefaultIni(data, text);
  return true;
}
