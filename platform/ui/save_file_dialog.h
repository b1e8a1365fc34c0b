#pragma once

// The chooser in which the player picks where a file is saved.
//
// Who answers, first that applies: the in-process responder (tests); the next entry of
// the QUONGAME_SAVE_FILE_ANSWERS list (UTF-8 paths or "cancel", separated by "|", used
// in order across the run); else the chooser, a panel over the owner window run by
// RunModal on the UI thread: a folder list that starts at the suggested name's folder
// (else the current folder), a name field holding the suggested name, and, with
// OFN_OVERWRITEPROMPT, the question whether to replace a file that exists. With no
// owner on screen, or off the UI thread, the request is cancelled. A responder stands
// for the whole chooser, its overwrite question included: the path it gives is the
// player's final choice. Every request and its answer is written to standard error.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/scripted_answers.h"
#include "platform/ui/window_handle.h"

namespace platform {

// Flags of the request, with their Windows values. Choosing an existing file asks
// whether to replace it; the current folder is left as it was; no read-only choice.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
constexpr uint32_t OFN_HIDEREADONLY = 0x00000004;
constexpr uint32_t OFN_NOCHANGEDIR = 0x00000008;

// Texts are Shift-JIS.
struct SaveFileName {
  HWND owner = nullptr;
  std::string title;
  // In: the suggested name; out: the chosen path.
  std::string file;
  uint32_t flags = 0;
};

// True with file set to the chosen path; false when the player cancelled, file as given.
bool GetSaveFileName(SaveFileName& request);

// The chosen path (Shift-JIS), or nothing for a cancel.
using SaveFileResponder = std::function<std::optional<std::string>(const SaveFileName& request)>;

// Installs a responder (an empty one removes it) and returns the one it replaces.
SaveFileResponder SetSaveFileResponder(SaveFileResponder responder);

using ScopedSaveFileResponder = ScopedResponder<SaveFileResponder, SetSaveFileResponder>;

// Forgets the QUONGAME_SAVE_FILE_ANSWERS list read so far; the next request reads the
// variable again.
void ResetSaveFileAnswersForTest();

}  // namespace platform
