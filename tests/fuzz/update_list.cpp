// Feeds arbitrary bytes to the update list parser and checks what it keeps: whole
// refusals leave nothing, kept lines fit the record and hold no name that leaves its
// folder.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "updater/update_list.h"

namespace {

void Check(bool condition, const char* what) { quon_fuzz::Check(condition, "update list", what); }

updater::UpdateListRecord list;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const updater::ListResult result =
      updater::ParseUpdateList(std::string_view(reinterpret_cast<const char*>(data), size), list);
  Check(list.lineCount >= 0 && static_cast<size_t>(list.lineCount) <= updater::kMaxListLines, "line count out of range");
  Check((result.status == updater::ListStatus::Read) == (list.lineCount > 0), "status and count disagree");
  for (size_t i = 0; i < static_cast<size_t>(list.lineCount); ++i) {
    const std::string_view ops = "CRIPEN";
    Check(ops.find(static_cast<char>(list.lineOps[i])) != std::string_view::npos, "an unknown operation was kept");
    for (const std::string* name : {&list.lineNames[i], &list.lineSources[i]}) {
      Check(platform::CheckGameName(*name) == platform::ERROR_SUCCESS, "a name leaving its folder was kept");
      Check(name->size() <= updater::kMaxListLineBytes, "a name longer than its line");
    }
  }
  return 0;
}
