// Feeds arbitrary bytes to the settings parser as the text of default.ini and checks
// that every setting it takes stays within its bounds.
#include "shell/default_ini.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"

namespace {

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "default.ini parser", what); }

bool Terminated(const char* field) { return std::memchr(field, '\0', kSettingNameBytes) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A missing save folder is never created.
  static platform::ScopedMessageBoxResponder refuse{
      [](const platform::MessageBoxRequest&) { return platform::IDCANCEL; }};
  // Cursor files and the save folder are looked up in an empty folder, whatever the
  // folder the run started in holds.
  const quon_fuzz::InFolder in(quon_fuzz::ScratchFolder());
  auto settings = std::make_unique<SystemData>();
  settings->SetDefaults(nullptr);
  ParseDefaultIni(*settings, std::string_view(reinterpret_cast<const char*>(data), size));

  const Size2 window = settings->WindowSize;
  Check(window.width >= 1 && window.width <= 16384 && window.height >= 1 && window.height <= 16384,
        "window size out of range");
  for (const char* name : {settings->NormalCursorSetting, settings->SelectCursorSetting, settings->NormalCursorFile,
                           settings->SelectCursorFile}) {
    Check(Terminated(name), "cursor name without its zero");
  }
  if (const char* folder = settings->SaveDataDirectory.get()) {
    const size_t length = std::strlen(folder);
    Check(length >= 1 && length <= 260, "save folder length");
    Check(folder[length - 1] == '\\', "save folder without its backslash");
  }
  Check(settings->SkipScrollSpeed > 0, "skip scroll speed not positive");
  Check(settings->SaveDataWithoutGraphicLayerList.size() <= size, "more list values than input bytes");
  return 0;
}
