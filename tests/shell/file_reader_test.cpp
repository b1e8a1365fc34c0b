/*
 * Tests classFileReader, which opens a file and then serves reads, seeks and its size. A failed
 * open either returns false quietly with the last error set or, when its second argument is true,
 * shows a retry/cancel box naming the file and error; retry tries the open again. A size limit
 * rejects larger files with ERROR_OUTOFMEMORY, as OpenUnlimited does above 2 GiB less one.
 */
#include "shell/file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/ui/message_box.h"
#include "support/box_answers.h"
#include "support/temp_dir.h"

namespace {

using platform::SeekOrigin;
using quon_test::Answers;

class FileReader : public ::testing::Test {
 protected:
  quon_test::TempDir dir_;
  classFileReader reader_;
};

TEST_F(FileReader, LimitBelowTheSizeFailsWithRetryBoxes) {
  dir_.Write("big.bin", std::string(100, 'x'));
  reader_.SetLimit(99);
  platform::ScopedMessageBoxResponder responder(Answers({platform::IDRETRY, platform::IDCANCEL}));
  platform::MessageBoxRecorder recorder;

  // Retry meets the same 100-byte size again, so two boxes show before cancel ends the open.
  EXPECT_FALSE(reader_.Open("big.bin", true));
  EXPECT_FALSE(reader_.IsOpen());
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_OUTOFMEMORY);
  const std::vector<platform::RecordedMessageBox> boxes = recorder.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  const std::string text = std::string("filename:big.bin\nerrorcode:14\n\nerrorcomment:") +
                           platform::ErrorText(platform::ERROR_OUTOFMEMORY) + "\n";
  for (const platform::RecordedMessageBox& box : boxes) {
    EXPECT_EQ(box.request.owner, nullptr);
    EXPECT_EQ(box.request.caption, "ReadFile Access Error");
    EXPECT_EQ(box.request.text, text);
    EXPECT_EQ(box.request.flags, 0x35u);
  }

  reader_.SetLimit(100);
  // A limit equal to the size is accepted, and the successful open adds no box.
  EXPECT_TRUE(reader_.Open("big.bin", true));
  EXPECT_EQ(reader_.GetSize(), 100);
  EXPECT_EQ(recorder.Boxes().size(), 2u);
}

TEST_F(FileReader, RetryOpensAgain) {
  platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
    EXPECT_NE(box.text.find("errorcode:2\n"), std::string::npos);
    // The file appears while the box is up, so the retry that follows succeeds and no second box
    // is shown.
    dir_.Write("late.txt", "here");
    return platform::IDRETRY;
  });
  platform::MessageBoxRecorder recorder;
  EXPECT_TRUE(reader_.Open("late.txt", true));
  EXPECT_EQ(recorder.Boxes().size(), 1u);
  char bytes[8] = {};
  EXPECT_EQ(reader_.Read(bytes, sizeof bytes), 4u);
  EXPECT_STREQ(bytes, "here");
}

TEST_F(FileReader, FailsQuietlyWithoutTheBox) {
  platform::MessageBoxRecorder recorder;
  EXPECT_FALSE(reader_.Open("missing.txt", false));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_FILE_NOT_FOUND);
  std::filesystem::create_directory(dir_.path() / "folder");
  // A folder cannot be opened as a file either.
  EXPECT_FALSE(reader_.Open("folder", false));
  EXPECT_TRUE(recorder.Boxes().empty());
}

TEST_F(FileReader, OpenUnlimitedAcceptsUpTo2GiBLessOne) {
  const std::filesystem::path file = dir_.path() / "huge.bin";
  dir_.Write("huge.bin", "");
  std::filesystem::resize_file(file, 0x80000000);
  // 0x80000000 is one past the largest signed 32-bit size, so it is refused.
  EXPECT_FALSE(reader_.OpenUnlimited("huge.bin", false));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_OUTOFMEMORY);

  std::filesystem::resize_file(file, 0x7FFFFFFF);
  EXPECT_TRUE(reader_.OpenUnlimited("huge.bin", false));
  EXPECT_EQ(reader_.GetSize(), 0x7FFFFFFF);
}

TEST_F(FileReader, ReadSeekAndSize) {
  // A reader that was never opened reports size 0, reads nothing and cannot seek.
  EXPECT_EQ(reader_.GetSize(), 0);
  char byte = 0;
  EXPECT_EQ(reader_.Read(&byte, 1), 0u);
  EXPECT_FALSE(reader_.Seek(0, SeekOrigin::Begin));

  dir_.Write("abc.txt", "abcdef");
  ASSERT_TRUE(reader_.Open("abc.txt", false));
  // Opening a reader that is already open fails but leaves the first file open.
  EXPECT_FALSE(reader_.Open("abc.txt", false));
  EXPECT_TRUE(reader_.IsOpen());
  EXPECT_EQ(reader_.GetSize(), 6);

  // Judged by the call alone, whatever an earlier call left in the last error.
  platform::SetLastError(platform::ERROR_ACCESS_DENIED);
  // Two bytes before the end of six is offset 4, the e of abcdef.
  EXPECT_TRUE(reader_.Seek(-2, SeekOrigin::End));
  EXPECT_EQ(reader_.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'e');
  platform::SetLastError(platform::ERROR_SUCCESS);
  EXPECT_FALSE(reader_.Seek(-1, SeekOrigin::Begin));

  reader_.Close();
  EXPECT_FALSE(reader_.IsOpen());
  // Close resets the size to 0.
  EXPECT_EQ(reader_.GetSize(), 0);
}

}  // namespace
