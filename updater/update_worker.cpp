#include "updater/update_worker.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/ui/message_box.h"
#include "updater/archive.h"
#include "updater/install_folder.h"
#include "updater/setup_log.h"
#include "updater/update_list.h"

namespace updater {

UpdateThread theUpdateThread;
UpdateDialogLink* g_dialog = nullptr;
platform::HWND g_dialogWindow = nullptr;
std::atomic<uint8_t> g_updating{0};
platform::Event g_cancelEvent(true, false);

namespace {

// 更新ファイルリストが正常に取得出来ませんでした。更新処理を中止します。
constexpr char kListError[] =
    "\x8dX\x90V\x83t\x83@\x83" "C\x83\x8b\x83\x8a\x83X\x83g\x82\xaa\x90\xb3\x8f\xed\x82\xc9\x8e\xe6\x93\xbe\x8fo\x97\x88"
    "\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc"
    "\x82\xb7\x81" "B";
// 更新用ファイルが見つかりませんでした。更新処理を中止します。
constexpr char kSourceMissing[] =
    "\x8dX\x90V\x97p\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82"
    "\xb5\x82\xbd\x81" "B\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// 更新先ファイルが見つかりませんでした。更新処理を中止します。
constexpr char kDestinationMissing[] =
    "\x8dX\x90V\x90\xe6\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
    "\x82\xb5\x82\xbd\x81" "B\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// 更新先ファイルが壊れている可能性がありますので、更新処理を中止しました。
constexpr char kArchiveDamaged[] =
    "\x8dX\x90V\x90\xe6\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x89\xc2\x94\\\x90\xab\x82"
    "\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x82\xcc\x82\xc5\x81" "A\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82"
    "\xdc\x82\xb5\x82\xbd\x81" "B";
// ユーザーにより更新処理を中止しました。
constexpr char kCancelledByUser[] =
    "\x83\x86\x81[\x83U\x81[\x82\xc9\x82\xe6\x82\xe8\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81" "B";
// ファイルの更新が出来ませんでした。更新処理を中止します。
constexpr char kUpdateFailed[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x8dX\x90V\x82\xaa\x8fo\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
    "B\x8dX\x90V\x8f\x88\x97\x9d\x82\xf0\x92\x86\x8e~\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// アップデート中止
constexpr char kAbortCaption[] = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x92\x86\x8e~";
// アップデート終了
constexpr char kDoneCaption[] = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x8fI\x97\xb9";
// ファイル更新処理が終了しました
constexpr char kDoneUpdated[] =
    "\x83t\x83@\x83" "C\x83\x8b\x8dX\x90V\x8f\x88\x97\x9d\x82\xaa\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// 全データが最新でしたので更新処理は行いませんでした
constexpr char kDoneNothing[] =
    "\x91S\x83" "f\x81[\x83^\x82\xaa\x8d\xc5\x90V\x82\xc5\x82\xb5\x82\xbd\x82\xcc\x82\xc5\x8dX\x90V\x8f\x88\x97\x9d\x82\xcd"
    "\x8ds\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
// ファイルの更新中にエラーが発生しました
constexpr char kRetryLead[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x8dX\x90V\x92\x86\x82\xc9\x83G\x83\x89\x81[\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc"
    "\x82\xb5\x82\xbd";
constexpr char kCopyErrorCaption[] = "Copy File Access Error";
constexpr char kArchiveErrorCaption[] = "Update File Access Error";

// The text of the box that gives up on the update; none while it goes on.
using Abort = std::optional<std::string>;

std::string RetryText(const std::string& path, uint32_t code) {
  char number[16];
  std::snprintf(number, sizeof number, "%x", code);
  return std::string(kRetryLead) + "\n\nfilename:" + path + "\nerrorcode:" + number +
         "\nerrorcomment:" + platform::ErrorText(code);
}

// One run of the worker over UpdateList.
class UpdateRun {
 public:
  UpdateRun(UpdateThread& thread, UpdateDialogLink& dialog) : thread_(thread), dialog_(dialog), folder_(thread.installFolder) {}

  uint32_t Run() {
    Abort abort = ReadList();
    if (!abort) dialog_.SetProgress(0);
    if (!abort) abort = CheckSources();
    if (!abort) abort = CheckDestinations();
    if (!abort) abort = CheckArchives();
    if (!abort) abort = Apply();
    if (abort) return Finish(abort->c_str(), kAbortCaption, platform::MB_ICONEXCLAMATION, 0);
    dialog_.SetProgress(1000);
    g_patchArchive.reset();
    g_cancelEvent.Wait(platform::INFINITE);
    return Finish(g_updatedCount.load() != 0 ? kDoneUpdated : kDoneNothing, kDoneCaption, platform::MB_OK, 1);
  }

  // The path the line names, as the retry boxes and the log show it.
  std::string Installed(const std::string& name) const { return WithSlashes(platform::JoinShiftJisPath(folder_, name)); }

  uint32_t Finish(const char* text, const char* caption, uint32_t icon, uint32_t result) {
    g_updating = 0;
    platform::MessageBox(dialog_.Owner(), text, caption, platform::MB_OK | icon);
    dialog_.Close();
    return result;
  }

  static Abort ReadList() {
    const ListResult list = ReadUpdateList();
    if (list.status == ListStatus::Read) return std::nullopt;
    std::string text = kListError;
    if (list.status == ListStatus::Refused) text += "\n\n" + list.badLine;
    return text;
  }

  static std::string SourceOf(size_t i) {
    return UpdateList.lineOps[i] == 'I' ? UpdateList.lineSources[i] : UpdateList.lineNames[i];
  }

  static Abort CheckSources() {
    std::unique_ptr<classArchive> archive;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < static_cast<size_t>(UpdateList.lineCount); ++i) {
      const uint8_t op = UpdateList.lineOps[i];
      if (op == 'P') archive = std::make_unique<classArchive>(UpdateList.lineNames[i], platform::PathRules::Game);
      if (op != 'C' && op != 'R' && op != 'I') continue;
      const std::string source = SourceOf(i);
      if ((archive && archive->ReadFile(source.c_str(), bytes)) || FileExists(source)) continue;
      return kSourceMissing;
    }
    return std::nullopt;
  }

  // Calls check (line, whether the destination checks are on there) for each C, R and
  // I line, E and N lines switching the checks; ends at the first abort it gives.
  template <typename Check>
  static Abort EachDestination(Check check) {
    bool checks = true;
    for (size_t i = 0; i < static_cast<size_t>(UpdateList.lineCount); ++i) {
      const uint8_t op = UpdateList.lineOps[i];
      if (op == 'E' || op == 'N') checks = op == 'E';
      if (op != 'C' && op != 'R' && op != 'I') continue;
      if (Abort abort = check(i, checks)) return abort;
    }
    return std::nullopt;
  }

  Abort CheckDestinations() const {
    return EachDestination([this](size_t i, bool checks) -> Abort {
      const std::string& name = UpdateList.lineNames[i];
      // A path the system cannot take is refused before anything is written.
      if (!WithinSystemLimits(name)) return kDestinationMissing;
      if (checks && UpdateList.lineOps[i] != 'C' && !FileExists(Installed(name))) return kDestinationMissing;
      return std::nullopt;
    });
  }

  // A missing folder is left to the apply pass, whose retry box names it.
  bool WithinSystemLimits(const std::string& name) const {
    std::string mapped;
    const uint32_t code = platform::MapPathUnder(folder_, name, mapped);
    return (code == platform::ERROR_SUCCESS && mapped.size() < PATH_MAX) || code == platform::ERROR_PATH_NOT_FOUND;
  }

  Abort CheckArchives() const {
    return EachDestination([this](size_t i, bool checks) -> Abort {
      const bool damaged = UpdateList.lineOps[i] == 'I' && checks && !ArchiveLooksSound(Installed(UpdateList.lineNames[i]));
      return damaged ? Abort(kArchiveDamaged) : std::nullopt;
    });
  }

  static bool ArchiveLooksSound(const std::string& path) {
    char magic[kArchiveMagicBytes] = {};
    platform::File file = platform::File::OpenRead(path.c_str(), platform::ShareMode::Shared, platform::PathRules::Player);
    if (!file.IsOpen() || file.Read(magic, sizeof magic) != sizeof magic ||
        std::string_view(magic, sizeof magic) != kArchiveMagic) {
      return false;
    }
    classArchive archive(path, platform::PathRules::Player);
    archive.ReadIndex();
    return archive.Intact();
  }

  Abort Apply() {
    SweepAbandonedCopies();
    const size_t count = static_cast<size_t>(UpdateList.lineCount);
    for (size_t i = 0; i < count; ++i) {
      g_cancelEvent.Wait(platform::INFINITE);
      // The lines before stay applied: what they put into an archive is committed.
      if (thread_.stop.load() != 0) return CommitEntries() ? kCancelledByUser : kUpdateFailed;
      if (!ApplyLine(i)) {
        CommitEntries();
        return kUpdateFailed;
      }
      if (!ArchiveGroupGoesOn(i) && !CommitEntries()) return kUpdateFailed;
      dialog_.SetProgress(static_cast<int32_t>(1000.0 / static_cast<double>(count) * static_cast<double>(i)));
    }
    return std::nullopt;
  }

  // Whether line i and the next put entries into the same archive, which then takes
  // both with one index.
  bool ArchiveGroupGoesOn(size_t i) const {
    return i + 1 < static_cast<size_t>(UpdateList.lineCount) && UpdateList.lineOps[i] == 'I' &&
           UpdateList.lineOps[i + 1] == 'I' &&
           Installed(UpdateList.lineNames[i]) == Installed(UpdateList.lineNames[i + 1]);
  }

  // Makes the entries put in since the last commit part of their archive.
  bool CommitEntries() {
    if (archiveToCommit_.empty()) return true;
    const bool committed = Retrying(archiveToCommit_, kArchiveErrorCaption, [] { return SyncArchiveHeaders(); });
    archiveToCommit_.clear();
    return committed;
  }

  // A run killed while it wrote an installed file leaves the temporary it wrote into:
  // this run of the same list takes away those of the folders it writes into, and only
  // those whose writer no longer runs.
  void SweepAbandonedCopies() const {
    std::set<std::string> folders;
    for (size_t i = 0; i < static_cast<size_t>(UpdateList.lineCount); ++i) {
      const uint8_t op = UpdateList.lineOps[i];
      std::string mapped;
      if ((op != 'C' && op != 'R') ||
          platform::MapPathUnder(folder_, UpdateList.lineNames[i], mapped) != platform::ERROR_SUCCESS) {
        continue;
      }
      folders.insert(std::filesystem::path(mapped).parent_path().string());
    }
    for (const std::string& folder : folders) {
      platform::RemoveAbandonedReplaceFiles(platform::ToShiftJisPath(folder).c_str(), platform::PathRules::Player);
    }
  }

  // False when the player gave up on the line in its retry box.
  bool ApplyLine(size_t i) {
    switch (UpdateList.lineOps[i]) {
      case 'C':
      case 'R':
        return Retrying(Installed(UpdateList.lineNames[i]), kCopyErrorCaption, [&] { return CopyLine(i); });
      case 'I': {
        archiveToCommit_ = Installed(UpdateList.lineNames[i]);
        return Retrying(archiveToCommit_, kArchiveErrorCaption, [&] {
          return UpdateArchiveEntry(archiveToCommit_, UpdateList.lineSources[i], UpdateList.lineEntries[i]);
        });
      }
      case 'P':
        g_patchArchive = std::make_unique<classArchive>(UpdateList.lineNames[i], platform::PathRules::Game);
        return true;
      default:
        return true;
    }
  }

  template <typename Operation>
  static bool Retrying(const std::string& path, const char* caption, Operation operation) {
    for (;;) {
      platform::SetLastError(platform::ERROR_SUCCESS);
      if (operation()) return true;
      const uint32_t code = platform::GetLastError();
      const int answer = platform::MessageBox(nullptr, RetryText(path, code).c_str(), caption,
                                              platform::MB_ICONERROR | platform::MB_RETRYCANCEL);
      if (answer != platform::IDRETRY) return false;
    }
  }

  // C and R: the installed file gets the source's bytes, through a temporary that
  // replaces it only once complete, so that a failure keeps the file as it was.
  bool CopyLine(size_t i) {
    const bool replace = UpdateList.lineOps[i] == 'R';
    const std::string& name = UpdateList.lineNames[i];
    const std::string dest = Installed(name);
    std::vector<uint8_t> installed;
    const bool existed = ReadWholeFile(dest, platform::PathRules::Player, installed);
    if (replace && !existed) return false;
    std::vector<uint8_t> source;
    const bool fromArchive = g_patchArchive && g_patchArchive->ReadFile(name.c_str(), source);
    if (!fromArchive && !ReadWholeFile(name, platform::PathRules::Game, source)) return false;
    if (existed && installed == source) return true;
    platform::ReplaceWriter writer;
    if (!writer.Open(dest.c_str(), platform::PathRules::Player) || !writer.Write(source.data(), source.size())) {
      return false;
    }
    // Logged before the file appears, once however often the line is retried: a run
    // killed in between leaves a line for a file that is not there, which an
    // uninstaller passes over, never a file without its line.
    if (!existed && !replace && loggedLine_ != i) {
      AppendSetupLog(dest, folder_);
      loggedLine_ = i;
    }
    if (!writer.Commit()) return false;
    ++g_updatedCount;
    return true;
  }

  UpdateThread& thread_;
  UpdateDialogLink& dialog_;
  const std::string folder_;
  // The archive of the last I line while what it put in is not yet committed.
  std::string archiveToCommit_;
  // The C line whose new file has its line in the log.
  size_t loggedLine_ = SIZE_MAX;
};

}  // namespace

bool UpdateThread::Start() {
  stop = 0;
  const bool started = thread.Start([this] { exitCode = procedure(*this); });
  threadId = thread.Id();
  return started;
}

void UpdateThread::Wait() { thread.Join(platform::INFINITE); }

uint32_t UpdateThreadProc(UpdateThread& thread) {
  g_updating = 1;
  g_cancelEvent.Set();
  UpdateRun run(thread, *g_dialog);
  return run.Run();
}

void ResetUpdaterForTest() {
  theUpdateThread.stop = 0;
  theUpdateThread.procedure = nullptr;
  g_dialog = nullptr;
  g_dialogWindow = nullptr;
  g_updating = 0;
  g_cancelEvent.Reset();
  g_patchArchive.reset();
  g_updatedCount = 0;
  UpdateList = UpdateListRecord();
  ResetArchiveWriterForTest();
}

}  // namespace updater
