// Runs the update worker on the update folder it is started in, for the crash test: the
// install folder comes from UPDATE_CRASH_INSTALL; with UPDATE_CRASH_DIE_AT=k the process
// kills itself just before its k-th write, sync or commit. Prints how many it made.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/core/file.h"
#include "platform/ui/message_box.h"
#include "updater/update_worker.h"

namespace {

std::atomic<long> operations{0};
long dieAt = 0;

void CountOperation(const platform::FileOperation&) {
  if (++operations == dieAt) raise(SIGKILL);
}

class SilentDialog : public updater::UpdateDialogLink {
 public:
  platform::HWND Owner() override { return nullptr; }
  void SetProgress(int32_t) override {}
  void Close() override {}
};

}  // namespace

int main() {
  const char* install = std::getenv("UPDATE_CRASH_INSTALL");
  if (install == nullptr) return 2;
  if (const char* at = std::getenv("UPDATE_CRASH_DIE_AT")) dieAt = std::atol(at);
  const platform::ScopedMessageBoxResponder boxes([](const platform::MessageBoxRequest& request) {
    return (request.flags & 0xF) == platform::MB_OK ? platform::IDOK : platform::IDCANCEL;
  });
  platform::SetFileOperationObserver(CountOperation);
  SilentDialog dialog;
  updater::g_dialog = &dialog;
  updater::theUpdateThread.installFolder = install;
  const uint32_t result = updater::UpdateThreadProc(updater::theUpdateThread);
  std::printf("operations %ld\n", operations.load());
  return result == 1 ? 0 : 1;
}
