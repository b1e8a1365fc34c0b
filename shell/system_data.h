#pragma once

// The program-wide settings and state, and System.dat, which keeps the global script
// variables, the font slots and the player's settings between runs.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/sync.h"
#include "platform/ui/cursor_handle.h"
#include "platform/ui/window_handle.h"
#include "shell/font_setting.h"
#include "shell/key_code_list.h"

constexpr uint32_t kGlobalFlagCount = 10000;
constexpr uint32_t kGlobalStringCount = 10000;
// The setting names hold 259 bytes and the terminating zero.
constexpr size_t kSettingNameBytes = 260;

// The named string variable that stands for the hero name.
inline constexpr char kHeroNameVariable[] = "\x8e\xe5\x90\x6c\x8c\xf6";  // 主人公

using HeapText = std::unique_ptr<char[]>;
HeapText CopyText(const char* text);

struct TextWindowGroup {
  int32_t count;
  int32_t layers[16];
};

struct HistorySoundSetting {
  int32_t on;
  int32_t value;
};

struct Size2 {
  int32_t width;
  int32_t height;
};

struct Point2 {
  int32_t x;
  int32_t y;
};

class SystemData {
 public:
  SystemData() = default;
  ~SystemData() { Release(); }
  SystemData(const SystemData&) = delete;
  SystemData& operator=(const SystemData&) = delete;

  bool SetDefaults(void* instance);
  // A load, a return to the title, the program's closing or a quit was asked for: the
  // game thread leaves what it waits for.
  bool RequestPending() const {
    return QuitRequested == 1 || LoadRequested == 1 || TitleRequested == 1 || AppClosing == 1;
  }
  // True only when System.dat was read.
  bool Load();
  // True on success, and while nothing has been loaded yet (then nothing is written).
  bool Save();
  void Release();

  // The path of System.dat: in the save folder when there is one.
  std::string SystemDatPath() const;

  // The seconds played: those before PlayTimeStart and those since, the milliseconds of
  // the wrapping clock taken without sign.
  uint32_t PlayTimeNow() const;
  // The count starts again from 0 now.
  void ResetPlayTime();

  // Null and empty are different values. Changed only under SystemDataLock, so that a
  // Save on another thread never reads a freed text; index must be below
  // kGlobalStringCount.
  const char* GlobalString(uint32_t index) const { return globalStrings_[index].get(); }
  void SetGlobalString(uint32_t index, const char* text);
  const char* HeroName() const { return heroName_.get(); }
  void SetHeroName(const char* text);

  void* InstanceHandle = nullptr;  // nothing on this platform reads it
  platform::HWND ApplicationWindow = nullptr;
  void* InstanceMutex = nullptr;  // owned by the start-up code
  std::atomic<uint8_t> FullScreen{0};
  std::atomic<uint8_t> SaveEnable{0};
  std::atomic<uint8_t> LoadEnable{0};
  std::atomic<uint8_t> QuitRequested{0};
  int32_t GlobalFlag[kGlobalFlagCount] = {};
  KeyCodeList KeyInSkip;
  KeyCodeList SkipKeys;
  KeyCodeList DecideKeys;
  KeyCodeList WindowEraseKeys;
  KeyCodeList HistoryModeKeys;
  uint32_t HistoryScrollKeys[4] = {};
  KeyCodeList SelectPrevKeys;
  KeyCodeList SelectNextKeys;
  std::atomic<int32_t> TextSpeed{0};
  int32_t AutoSpeed = 0;
  std::atomic<uint8_t> SkipMode{0};
  std::atomic<uint8_t> AlreadySkipMode{0};
  int32_t DesktopBitsPerPixel = 0;
  int32_t DesktopHeight = 0;
  int32_t DesktopWidth = 0;
  // -1 (no transitions), 0, 1 or 2.
  std::atomic<int32_t> TransitionMode{0};
  std::atomic<uint8_t> TransitionSkip{0};
  std::atomic<uint8_t> LoadRequested{0};
  std::atomic<int32_t> LoadRequestSlot{0};
  std::atomic<uint8_t> TitleRequested{0};
  std::atomic<uint8_t> AppClosing{0};
  int32_t SavedValueA = 0;
  int32_t SavedValueB = 0;
  uint8_t SelectOption1 = 0;
  uint8_t SelectOption2 = 0;
  std::atomic<uint8_t> AutoMode{0};
  int32_t DefaultFontEffect = 0;
  int32_t DefaultTextShadowColor = 0;
  int32_t DefaultTextBorderColor = 0;
  TextWindowGroup DefaultTextWindowGroup = {};
  HistorySoundSetting HistorySoundNumber = {};
  uint32_t Timers[16] = {};
  int32_t SelectModeValues[7] = {};
  int32_t SelectPositionValues[5] = {};
  Size2 WindowSize = {};
  // Stored inverted: 0 means a key press stops the playing voice.
  std::atomic<uint8_t> DefaultKeyinSoundStop{0};
  int32_t RubyFont = 0;
  // Null stands for the system arrow.
  std::atomic<platform::HCURSOR> NormalCursor{nullptr};
  std::atomic<platform::HCURSOR> SelectCursor{nullptr};
  // Written and read under SystemDataLock, so that a save on another thread takes a
  // name whole.
  char NormalCursorFile[kSettingNameBytes] = {};
  char SelectCursorFile[kSettingNameBytes] = {};
  char NormalCursorSetting[kSettingNameBytes] = {};
  char SelectCursorSetting[kSettingNameBytes] = {};
  int32_t TransitionWaitType = 0;
  int32_t SaveDataIndexCommentStartLength = 0;
  uint8_t SelectPointSaveDataEnable = 0;
  uint8_t SaveDataIntoHistoryData = 0;
  uint8_t HistoryStringVisibleCompleteOnly = 0;
  // With its trailing backslash; null: files lie in the current folder.
  HeapText SaveDataDirectory;
  uint8_t FileWriteFalseContinue = 0;
  int32_t HistoryRowsMargin = 0;
  int32_t HistoryLineMargin = 0;
  int32_t HistorySoundIconPositionType = 0;
  Point2 HistorySoundIconPositionSet = {};
  uint8_t PopmenuDisableViewMode = 0;
  uint8_t PopmenuDisableHistoryMode = 0;
  uint8_t SkipDrawSmooth = 0;
  uint8_t SelectIDAutoSet = 0;
  int32_t FontShadowThickSize = 0;
  int32_t FontBorderThickSize = 0;
  uint8_t SaveDataIntoKeyWaitIconNumber = 0;
  uint8_t SaveDataIntoMouseCursor = 0;
  uint8_t SaveDataWithoutScriptData = 0;
  uint8_t HistoryExitToNext = 0;
  std::vector<int32_t> SaveDataWithoutGraphicTransmittanceList;
  std::vector<int32_t> SaveDataWithoutGraphicLayerList;
  std::vector<int32_t> SaveDataWithoutGraphicFileList;
  std::vector<int32_t> SpriteWithoutGraphicAttributeList;
  // The pair changes and is read under SystemDataLock (ResetPlayTime, PlayTimeNow).
  uint32_t PlayTimeSeconds = 0;
  uint32_t PlayTimeStart = 0;
  // Milliseconds; read by the game window on the UI thread.
  std::atomic<int32_t> CursorAutoHide{0};
  std::atomic<uint8_t> AutoModeCancelLKey{0};
  std::atomic<uint8_t> AlreadySkipModeCancelLKey{0};
  std::atomic<uint8_t> SkipModeCancelLKey{0};
  int32_t TextAlreadyColor = 0;
  int32_t GraphicModeInUse = 0;
  int32_t GraphicMode = 0;
  uint8_t KeepResolution = 0;
  uint8_t VSync = 0;
  uint8_t StateFlagA = 0;
  uint8_t StateFlagB = 0;
  HeapText LineHeadManageCharacter;
  int32_t AutoModeCharactorWait = 0;
  int32_t AutoModeCharacterCount = 0;
  int32_t SkipScrollSpeed = 0;
  int32_t HistoryFontEffectSet = 0;
  std::atomic<uint8_t> ModeExclusive{0};

  // System.dat has been read or found missing; until then Save writes nothing.
  bool SystemDataLoaded = false;

 private:
  void GiveUpLoad();
  void ReadSystemDat(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> BuildSystemDat() const;
  bool CopyOldFile(const std::string& path, const std::string& backup) const;

  HeapText globalStrings_[kGlobalStringCount];
  HeapText heroName_;
  // A System.dat that could not be read is kept as its ".bak" copy for the rest of the
  // run: copied once before the first overwrite and never deleted.
  bool keepOldFile_ = false;
  bool oldFileOverwritten_ = false;
};

// The program-wide settings and state, kept in "System.dat".
extern SystemData theSystemData;
// Held while System.dat is read or written and while a kept text changes.
extern platform::RecursiveLock SystemDataLock;

// The font slots whose settings System.dat reads and writes: the font table's
// (graphics/font_table.h), bound to it where the program's globals are defined.
extern const std::array<FontSetting*, kFontSlotCount> SystemDataFontSlots;
