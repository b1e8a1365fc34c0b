// The bundled demo as shipped: its scripts compile without a box, its pictures decode
// with the cell groups the scripts rely on, its Ogg Vorbis sounds open, and the kept
// pictures, sounds, music and movie are what the generators make today.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "compiler_test_support.h"
#include "graphics/surface.h"
#include "platform/core/codepage.h"
#include "platform/media/pcm_format.h"
#include "sound/ogg_decoder.h"
#include "support/temp_dir.h"

namespace quon_test {
namespace {

namespace fs = std::filesystem;

// Every test below reads the demo from this one folder, and the generators' output is compared
// with the files of the same name kept here.
const fs::path kDemo = QUON_DEMO_FOLDER;

// Reads in binary mode so the bytes compare exactly; a file that cannot be opened gives an empty
// string, not a failure.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only the folder's own entries are looked at, not subfolders; the extension must match exactly,
// dot included, and the order is whatever the directory iteration yields.
std::vector<fs::path> DemoFilesEndingIn(const std::string& extension) {
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDemo)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) found.push_back(entry.path());
  }
  return found;
}

TEST(DemoContent, ScriptsAreShiftJisAndCompileWithoutABox) {
  const std::vector<fs::path> scripts = DemoFilesEndingIn(".qns");
  ASSERT_FALSE(scripts.empty());
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    const std::string source = ReadBytes(script);
    // The round trip through UTF-8 must return the very same bytes, so any sequence that is not
    // valid CP932 shows up as a difference.
    EXPECT_EQ(platform::Utf8ToShiftJis(platform::ShiftJisToUtf8(source)), source) << "not valid CP932";
    const CompileRun run = CompileWithBoxes(source);
    EXPECT_TRUE(run.compiled);
    // The streamed message is built only when the expectation fails, that is, when boxes is not
    // empty, so front() is never called on an empty list.
    EXPECT_TRUE(run.boxes.empty()) << run.boxes.front();
  }
}

struct GroupUse {
  std::string picture;
  int group = 0;
  std::string use;
};

// Blank lines and lines starting with '#' are skipped; each other line gives a picture name, a
// group number and one word of use, and a missing field keeps its default (group 0, empty use).
std::vector<GroupUse> ReadGroupTable() {
  std::vector<GroupUse> uses;
  std::istringstream lines(ReadBytes(kDemo / "cell_groups.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GroupUse use;
    fields >> use.picture >> use.group >> use.use;
    uses.push_back(use);
  }
  return uses;
}

TEST(DemoContent, PicturesDecodeWithTheListedCellGroups) {
  const std::vector<GroupUse> uses = ReadGroupTable();
  ASSERT_FALSE(uses.empty());
  for (const char* extension : {".png", ".qng"}) {
    for (const fs::path& picture : DemoFilesEndingIn(extension)) {
      SCOPED_TRACE(picture.filename().string());
      const std::string bytes = ReadBytes(picture);
      classSurface surface;
      ASSERT_TRUE(surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
      EXPECT_GT(surface.width, 0);
      for (const GroupUse& use : uses) {
        if (use.picture != picture.filename().string()) continue;
        // ASSERT ends this picture's checks before groupRecordCount is indexed with an
        // out-of-range group.
        ASSERT_LT(use.group, surface.cellTable.groupCount) << use.use;
        EXPECT_GT(surface.cellTable.groupRecordCount[use.group], 0) << use.use;
      }
    }
  }
  // The loops above visit only files that exist, so a table row naming a missing picture would
  // pass unseen without this check.
  for (const GroupUse& use : uses) EXPECT_TRUE(fs::exists(kDemo / use.picture)) << use.picture;
}

TEST(DemoContent, SoundsOpenAsOggVorbis) {
  const std::vector<fs::path> sounds = DemoFilesEndingIn(".ogg");
  ASSERT_FALSE(sounds.empty());
  for (const fs::path& sound : sounds) {
    SCOPED_TRACE(sound.filename().string());
    const std::string bytes = ReadBytes(sound);
    OggMemoryStream stream;
    // A failed open returns here, so OggMemoryClose runs only for a stream that opened.
    ASSERT_TRUE(OggMemoryOpen(stream, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    platform::PcmFormat format{};
    int64_t totalBytes = 0;
    EXPECT_TRUE(OggMemoryFormatGet(stream, format, &totalBytes));
    EXPECT_GT(totalBytes, 0);
    OggMemoryClose(stream);
  }
}

TEST(DemoContent, KeptAssetsMatchTheGenerators) {
  for (const char* generator : {QUON_DEMO_ART, QUON_DEMO_MEDIA}) {
    SCOPED_TRACE(generator);
    const TempDir out(false);
    const std::string command = std::string(generator) + " " + out.path().string();
    // Each generator is run with a fresh temporary folder as its argument; every file it writes
    // must equal byte for byte the kept demo file of that name, and demo files it does not write
    // are not checked.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(out.path())) {
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(kDemo / entry.path().filename()))
          << "run " << fs::path(generator).filename().string() << " " << kDemo << " and keep its output";
    }
  }
}

}  // namespace
}  // namespace quon_test
