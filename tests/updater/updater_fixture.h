#pragma once

// What the updater's tests share: an update folder (the current folder) and an install
// folder, snapshots of what they hold, a dialog that records what the worker does with
// it, and boxes answered from a list.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/ui/message_box.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "updater/update_worker.h"

namespace quon_test {

// Every file below the folder with its bytes, by relative UTF-8 path.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[std::filesystem::relative(entry.path(), folder).string()] = ReadFile(entry.path());
  }
  return files;
}

class RecordingDialog : public updater::UpdateDialogLink {
 public:
  platform::HWND Owner() override { return nullptr; }
  void SetProgress(int32_t position) override { progress.push_back(position); }
  void Close() override { ++closes; }

  std::vector<int32_t> progress;
  int closes = 0;
};

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterTest()
      : installFolder(platform::ToShiftJisPath(install.path().string()) + "\\"),
        boxes([this](const platform::MessageBoxRequest& request) {
          asked.push_back(request);
          if (answers.empty()) return (request.flags & 0xF) == platform::MB_OK ? platform::IDOK : platform::IDCANCEL;
          const int answer = answers.front();
          answers.pop_front();
          return answer;
        }) {
    updater::ResetUpdaterForTest();
  }
  ~UpdaterTest() override {
    platform::ClearFileFaults();
    updater::ResetUpdaterForTest();
  }

  void WriteList(const std::string& text) const { update.Write("UpDate.lst", text); }

  // Runs the worker on this thread as the run button would start it.
  uint32_t RunWorker() {
    updater::theUpdateThread.installFolder = installFolder;
    updater::theUpdateThread.stop = 0;
    updater::g_dialog = &dialog;
    return updater::UpdateThreadProc(updater::theUpdateThread);
  }

  // The caption and text of the last box.
  std::string LastCaption() const { return asked.empty() ? "" : asked.back().caption; }
  std::string LastText() const { return asked.empty() ? "" : asked.back().text; }

  TempDir update{true};
  TempDir install{false};
  // As the edit box may hold it: Shift-JIS with backslashes.
  std::string installFolder;
  // As the boxes and the log show it.
  const std::string shownFolder = install.path().string() + "/";
  RecordingDialog dialog;
  std::deque<int> answers;
  std::vector<platform::MessageBoxRequest> asked;
  platform::ScopedMessageBoxResponder boxes;
};

// アップデート中止 and the texts the worker ends with, in Shift-JIS.
inline const std::string kAbortCaption = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x92\x86\x8e~";
inline const std::string kDoneCaption = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x8fI\x97\xb9";
// 更新ファイルリストが
inline const std::string kListErrorLead = "\x8dX\x90V\x83t\x83@\x83" "C\x83\x8b\x83\x8a\x83X\x83g";
// 更新用ファイルが
inline const std::string kSourceMissingLead = "\x8dX\x90V\x97p\x83t\x83@\x83" "C\x83\x8b";
// 更新先ファイルが見つかりません
inline const std::string kDestinationMissingLead = "\x8dX\x90V\x90\xe6\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x8c\xa9";
// 更新先ファイルが壊れて
inline const std::string kArchiveDamagedLead = "\x8dX\x90V\x90\xe6\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x89\xf3";
// ユーザーにより
inline const std::string kCancelledLead = "\x83\x86\x81[\x83U\x81[\x82\xc9\x82\xe6\x82\xe8";
// ファイルの更新が出来ません
inline const std::string kUpdateFailedLead = "\x83t\x83@\x83" "C\x83\x8b\x82\xcc\x8dX\x90V\x82\xaa\x8fo";
// ファイル更新処理が終了しました
inline const std::string kDoneUpdated =
    "\x83t\x83@\x83" "C\x83\x8b\x8dX\x90V\x8f\x88\x97\x9d\x82\xaa\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
// 全データが最新でしたので更新処理は行いませんでした
inline const std::string kDoneNothing =
    "\x91S\x83" "f\x81[\x83^\x82\xaa\x8d\xc5\x90V\x82\xc5\x82\xb5\x82\xbd\x82\xcc\x82\xc5\x8dX\x90V\x8f\x88\x97\x9d\x82\xcd"
    "\x8ds\x82\xa2\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";

// An archive of the given entries, each added as the installer writes them.
inline std::string ArchiveOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  ArchiveBuilder builder;
  for (const auto& [name, data] : entries) builder.Add(name, data);
  builder.AppendIndex();
  return builder.Bytes();
}

}  // namespace quon_test
