#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message_box.h"
#include "script/compiler/compile_script.h"
#include "script/script_engine.h"
#include "support/temp_dir.h"

namespace quon_test {

struct CompileRun {
  bool compiled = false;
  CompiledScript script;
  std::vector<std::string> boxes;  // texts in UTF-8
};

// Every Retry/Cancel box answered by `answer` and every other box by OK.
CompileRun CompileWithBoxes(std::string_view source, int answer = platform::IDRETRY);
// The six source checks alone; `compiled` says whether they passed.
CompileRun CheckWithBoxes(std::string_view source, int answer = platform::IDRETRY);

// The compiled script as the dump printer shows a loaded frame.
std::string DumpCompiled(const CompiledScript& script);

// The compiled file (".qns") that holds the script.
std::string QnsOf(const CompiledScript& script);
// Writes the script as a compiled file into the folder, the current one, and loads it
// as the engine does: the loaded frame as the dump printer shows it, or "(refused)".
std::string LoadAsCompiledFile(const CompiledScript& script, const TempDir& folder);

// A UTF-8 text in Shift-JIS, for sources and names.
std::string Sjis(std::string_view utf8);

}  // namespace quon_test
