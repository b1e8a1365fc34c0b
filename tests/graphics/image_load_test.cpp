/*
 * Tests how picture loads retry and report failures. RunPictureLoad is first driven by scripted
 * attempt results and message-box answers, then classSurface loads real files from a temporary
 * folder. A message-box responder plays the user: it records each request and answers it from a
 * script or by caption. The retry flags persist between loads and decide whether the box appears
 * at once, so the fixture resets them and the archive state before and after every test.
 */
#include "graphics/image_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "graphics/surface.h"
#include "platform/core/file.h"
#include "platform/ui/message_box.h"
#include "shell/archive.h"
#include "support/archive_builder.h"
#include "support/picture_writer.h"
#include "support/temp_dir.h"
#include "surface_helpers.h"

namespace {

using platform::IDABORT;
using platform::IDCANCEL;
using platform::IDIGNORE;
using platform::IDRETRY;

TEST(ImageLoad, RetryCourse) {
  using A = LoadAttempt;
  // One run: flagBefore is the retry flag passed in, attempts are returned one per load call,
  // answers are given one per box, and result and flagAfter are what must come out.
  struct Case {
    const char* what;
    bool flagBefore;
    std::vector<A> attempts;
    std::vector<int> answers;
    bool result;
    bool flagAfter;
  };
  // Traced from the table: with the flag clear a first failure is retried without a box, and a
  // second failure shows the box and leaves the flag set. With the flag set the first failure
  // shows the box at once. A success after a failure clears the flag, a first-try success leaves
  // it as it was, and Missing ends the run with false and no box of its own.
  const Case cases[] = {
      {"loads", false, {A::Loaded}, {}, true, false},
      {"a plain load leaves a set flag", true, {A::Loaded}, {}, true, true},
      {"fails once, then loads: no box", false, {A::Failed, A::Loaded}, {}, true, false},
      {"fails twice, Ignore", false, {A::Failed, A::Failed}, {IDIGNORE}, false, true},
      {"flag set: the box at once", true, {A::Failed}, {IDIGNORE}, false, true},
      {"Retry until it loads", false, {A::Failed, A::Failed, A::Failed, A::Loaded}, {IDRETRY, IDRETRY}, true, false},
      {"missing", false, {A::Missing}, {}, false, false},
      {"missing on the silent attempt", false, {A::Failed, A::Missing}, {}, false, true},
      {"missing after Retry asks again", true, {A::Failed, A::Missing}, {IDRETRY, IDIGNORE}, false, true},
  };
  for (const Case& c : cases) {
    // Copied into a deque so each box consumes the next scripted answer from the front.
    std::deque<int> answers(c.answers.begin(), c.answers.end());
    std::vector<std::string> texts;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& box) {
      texts.push_back(box.text);
      EXPECT_EQ(box.caption, "File Access Error");
      EXPECT_EQ(box.flags, platform::MB_ABORTRETRYIGNORE | platform::MB_ICONHAND);
      // Past the script every box answers Ignore, so a load that asks too often still ends, and
      // the count check below reports it.
      if (answers.empty()) return IDIGNORE;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    size_t next = 0;
    bool flag = c.flagBefore;
    const bool result = RunPictureLoad(flag, "pic.bmp", kPictureDecodeErrorCode, [&] {
      // Past the script every attempt fails without advancing next, so the check on next only
      // proves that all scripted attempts were made.
      return next < c.attempts.size() ? c.attempts[next++] : A::Failed;
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(flag, c.flagAfter) << c.what;
    EXPECT_EQ(next, c.attempts.size()) << c.what << ": attempts";
    EXPECT_EQ(texts.size(), c.answers.size()) << c.what << ": one box per answer";
    if (!texts.empty()) {
      // Only the first box's text is checked; it is built from the file name, the error code in
      // hex and a fixed comment.
      EXPECT_EQ(texts[0],
                "filename:pic.bmp\nerrorcode:3e9\n\nerrorcomment: graphic format decode error(data broken or file "
                "read error)")
          << c.what;
    }
  }
}

// Abort must end the process with EXIT_FAILURE. EXPECT_EXIT runs the body in a child process, and
// the flag starts set so the box comes on the first failure.
TEST(ImageLoad, AbortEndsTheProcess) {
  EXPECT_EXIT(
      {
        platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return IDABORT; });
        bool flag = true;
        RunPictureLoad(flag, "pic.bmp", kPictureDecodeErrorCode, [] { return LoadAttempt::Failed; });
      },
      testing::ExitedWithCode(EXIT_FAILURE), "");
}

class ImageLoadFiles : public testing::Test {
 protected:
  ImageLoadFiles() {
    ResetArchivesForTest();
    ResetPictureRetryFlagsForTest();
  }
  ~ImageLoadFiles() override {
    ResetArchivesForTest();
    ResetPictureRetryFlagsForTest();
  }

  // Every box is kept; the decode-error box is answered Ignore, the reader's Cancel.
  std::vector<platform::MessageBoxRequest> boxes_;

  // Files written here are the ones the loads find by bare name.
  quon_test::TempDir folder_;
  const std::string red_ = quon_test::Bmp24(1, 1, {0xFF0000});
  const std::string blue_ = quon_test::Bmp24(1, 1, {0x0000FF});
  // Thirty bytes of a valid BMP: enough to be taken for one, too short to decode.
  const std::string broken_ = red_.substr(0, 30);

 private:
  // Declared after boxes_, so it is destroyed first and never pushes into a destroyed vector.
  platform::ScopedMessageBoxResponder responder_{[this](const platform::MessageBoxRequest& box) {
    boxes_.push_back(box);
    return box.caption == "File Access Error" ? IDIGNORE : IDCANCEL;
  }};
};

TEST_F(ImageLoadFiles, ArchivesComeFirst) {
  quon_test::ArchiveBuilder archive;
  archive.Add("Pic.BMP", red_);
  archive.AppendIndex();
  folder_.Write("data01.qnc", archive.Bytes());
  folder_.Write("pic.bmp", blue_);
  folder_.Write("loose.bmp", blue_);
  classSurface surface;
  ASSERT_TRUE(surface.LoadFile("pic.bmp"));
  EXPECT_EQ(quon_test::ColourAt(surface, 0, 0), 0xFF0000u);
  EXPECT_EQ(surface.imageFileName, "pic.bmp");
  ASSERT_TRUE(surface.LoadFile("loose.bmp"));
  EXPECT_EQ(quon_test::ColourAt(surface, 0, 0), 0x0000FFu);
  EXPECT_TRUE(boxes_.empty());
}

// Every failed attempt appends one line to error.log and keeps what was there. Each missing read
// shows the reader's box and never the decode-error box.
TEST_F(ImageLoadFiles, MissingPicturesAreLoggedOncePerAttempt) {
  folder_.Write("red.bmp", red_);
  folder_.Write("error.log", "earlier\n");
  classSurface surface;
  ASSERT_TRUE(surface.LoadFile("red.bmp"));
  EXPECT_FALSE(surface.LoadFile("none.bmp"));
  EXPECT_FALSE(surface.LoadFile("none.bmp"));
  EXPECT_FALSE(surface.LoadAlphaFile("mask.bmp"));
  EXPECT_EQ(folder_.Read("error.log"),
            "earlier\nGraphic Access Error[none.bmp]\nGraphic Access Error[none.bmp]\n"
            "AlphaGraphic Access Error[mask.bmp]\n");
  ASSERT_EQ(boxes_.size(), 3u) << "the reader's box only";
  EXPECT_EQ(boxes_[0].caption, "ReadFile Access Error");
  EXPECT_EQ(surface.kind, SurfaceEmpty) << "released by the failed load";
}

// Parent-relative and absolute names are logged like missing files and show no box at all.
TEST_F(ImageLoadFiles, NamesOutsideTheGameFolderCountAsMissing) {
  classSurface surface;
  EXPECT_FALSE(surface.LoadFile("..\\up.bmp"));
  EXPECT_FALSE(surface.LoadFile("/etc/hostname"));
  EXPECT_EQ(folder_.Read("error.log"), "Graphic Access Error[..\\up.bmp]\nGraphic Access Error[/etc/hostname]\n");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImageLoadFiles, BrokenPictureAfterIgnoreAsksAtOnce) {
  folder_.Write("bad.bmp", broken_);
  folder_.Write("worse.bmp", broken_);
  classSurface surface;
  // The first broken load retries silently, then shows one box and leaves the picture flag set.
  EXPECT_FALSE(surface.LoadFile("bad.bmp"));
  EXPECT_EQ(surface.imageFileName, "bad.bmp") << "the name is kept when decoding fails";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(PictureRetryFlag());
  // With the flag now set, the second broken file shows its box at once, without the silent retry.
  EXPECT_FALSE(surface.LoadFile("worse.bmp"));
  EXPECT_EQ(boxes_.size(), 2u);

  // Retry after mending the file: the load succeeds and clears the flag.
  platform::ScopedMessageBoxResponder mend([&](const platform::MessageBoxRequest& box) {
    boxes_.push_back(box);
    // The file is mended inside the box, so the Retry that follows reads the good bytes.
    folder_.Write("worse.bmp", red_);
    return IDRETRY;
  });
  EXPECT_TRUE(surface.LoadFile("worse.bmp"));
  EXPECT_FALSE(PictureRetryFlag());
}

TEST_F(ImageLoadFiles, AlphaPictures) {
  folder_.Write("image.bmp", quon_test::Bmp24(2, 1, {1, 2}));
  folder_.Write("alpha.bmp", quon_test::Bmp24(2, 1, {0x808080, 0xFFFFFF}));
  folder_.Write("alpha.gif", "GIF89a");
  folder_.Write("broken.bmp", broken_);
  folder_.Write("cells.qng", quon_test::WriteQng({0, 64, "", "", quon_test::CellRecord(1, 2, 3, 4)}));
  classSurface surface;
  // The mask plane takes the alpha picture's pixels, and both file names are stored.
  EXPECT_FALSE(surface.LoadFileWithAlpha("image.bmp", "alpha.bmp"));
  EXPECT_EQ(surface.kind, SurfaceMasked);
  EXPECT_EQ(quon_test::MaskAt(surface, 0, 0), 0x808080u);
  EXPECT_EQ(surface.imageFileName, "image.bmp");
  EXPECT_EQ(surface.alphaFileName, "alpha.bmp");

  EXPECT_FALSE(surface.LoadAlphaFile(""));
  // A .qng container is taken into the surface whole, cell table included, and the surface keeps
  // its mask.
  EXPECT_TRUE(surface.LoadAlphaFile("cells.qng"));
  EXPECT_EQ(surface.cellTable.recordCount, 1u) << "a container goes whole into the surface";
  EXPECT_EQ(surface.kind, SurfaceMasked) << "the surface is not released";

  EXPECT_FALSE(surface.LoadAlphaFile("alpha.gif"));
  // A broken alpha picture reports its own error code and sets only the alpha flag.
  EXPECT_FALSE(surface.LoadAlphaFile("broken.bmp"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].text.find("errorcode:3ea\n"), std::string::npos);
  EXPECT_EQ(surface.alphaFileName, "broken.bmp") << "a recognised kind stores the name";
  EXPECT_TRUE(AlphaRetryFlag());
  EXPECT_FALSE(PictureRetryFlag());

  classSurface empty;
  // A surface without an image plane cannot take an alpha file.
  EXPECT_FALSE(empty.LoadAlphaFile("alpha.bmp")) << "no image plane";
}

}  // namespace
