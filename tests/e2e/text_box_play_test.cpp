// A play of the built program in which the player types a name into a text box through
// the input method's composition.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "demo_play.h"
#include "graphics/surface.h"

namespace fs = std::filesystem;

namespace text_box_play {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Shift-JIS: a red box over a picture, one wait, then the box's text kept in
// GlobalString[5].
constexpr char kNameScript[] =
    "GraphicLoad(0, \"bg_room.png\");\r\n"
    "TextBoxSet(100, 200, 300, 32, 255);\r\n"
    "KeyWait();\r\n"
    "GlobalString[5] = TextBoxStringGet();\r\n"
    "SystemDataWrite();\r\n"
    "KeyWait();\r\n";

struct Area {
  int left, top, right, bottom;
};
constexpr Area kBox{100, 200, 400, 232};

// A written frame, top row first, 0x00RRGGBB; empty when it is no game picture.
std::vector<uint32_t> TopDown(const fs::path& file) {
  const std::string bytes = e2e::ReadFile(file);
  classSurface surface;
  std::vector<uint32_t> pixels;
  if (!surface.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) || surface.width != kWidth ||
      surface.height != kHeight) {
    return pixels;
  }
  for (int y = kHeight - 1; y >= 0; --y) {
    pixels.insert(pixels.end(), surface.imagePixels + static_cast<size_t>(y) * kWidth,
                  surface.imagePixels + static_cast<size_t>(y + 1) * kWidth);
  }
  return pixels;
}

bool IsRed(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 160 && (rgb >> 8 & 0xFF) < 80 && (rgb & 0xFF) < 80; }

// The longest run of red pixels along one row of the area.
int LongestRedRow(const std::vector<uint32_t>& pixels, const Area& area) {
  int longest = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    int run = 0;
    for (int x = area.left; x < area.right; ++x) {
      run = IsRed(pixels[static_cast<size_t>(y) * kWidth + x]) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Area& area) {
  size_t count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      count += a[static_cast<size_t>(y) * kWidth + x] != b[static_cast<size_t>(y) * kWidth + x];
    }
  }
  return count;
}

// The frame written before the composition and the one after it: the composition is
// drawn at the box in red, underlined, on the picture, which shows through the rest
// of the box.
void ExpectCompositionOnTheScene(const fs::path& frames) {
  const std::vector<fs::path> files = e2e::FramesIn(frames);
  ASSERT_GE(files.size(), 2u);
  const std::vector<uint32_t> before = TopDown(files[0]);
  const std::vector<uint32_t> composing = TopDown(files[1]);
  ASSERT_FALSE(before.empty() || composing.empty());
  const Area text{kBox.left, kBox.top, kBox.left + 120, kBox.bottom};
  const Area rest{kBox.left + 160, kBox.top, kBox.right, kBox.bottom};
  EXPECT_GE(LongestRedRow(composing, text), 60) << "the composition's underline";
  EXPECT_LT(LongestRedRow(before, text), 10);
  EXPECT_EQ(Differing(before, composing, rest), 0u) << "no background behind the box";
  EXPECT_EQ(Differing(before, composing, {0, 0, kWidth, kBox.top}), 0u);
  EXPECT_GT(Differing(before, std::vector<uint32_t>(before.size(), 0), rest), 0u) << "the picture is under the box";
}

class TextBoxPlay : public e2e::DemoPlayTest {};

TEST_F(TextBoxPlay, ANameTypedThroughTheCompositionReadsBackAsShiftJis) {
  WriteStart(kNameScript);
  Play(1, "compose やまだ\ntype 山田\nclick 600 50\n");
  EXPECT_EQ(e2e::StoredGlobalString(game(), 5), std::optional<std::string>("\x8E\x52\x93\x63"));
  ExpectCompositionOnTheScene(frames(1));
}

}  // namespace
}  // namespace text_box_play
