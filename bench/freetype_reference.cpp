/*
 * Finds a file for the family through fontconfig, opens it once as a FreeType face, and renders
 * strings into a grey canvas one glyph at a time at an advancing pen. ReadyReferenceFace sets the
 * pixel size on every call, so it must come before DrawWithFreeType; a null face means the
 * benchmark was already skipped.
 */
#include "freetype_reference.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/ui/fontconfig_start.h"

namespace {

constexpr char kFamily[] = "IPAGothic";

// Opened once.
FT_Face ReferenceFace() {
  // The lambda runs only once, so a failed match or library start leaves the face null for every
  // later call as well.
  static FT_Face face = [] {
    FT_Library library = nullptr;
    FT_Face made = nullptr;
    platform::StartFontconfig();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FT_Init_FreeType(&library) == 0) {
      FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &made);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return made;
  }();
  return face;
}

}  // namespace

FT_Face ReadyReferenceFace(benchmark::State& state) {
  FT_Face face = ReferenceFace();
  // The size is set again on each call because a benchmark may leave the shared face at another
  // size.
  if (face == nullptr || FT_Set_Pixel_Sizes(face, 0, kReferencePixels) != 0) {
    state.SkipWithError("no FreeType face for the default font");
    return nullptr;
  }
  return face;
}

void DrawWithFreeType(FT_Face face, const std::u32string& text, std::vector<uint8_t>& canvas, int width) {
  std::fill(canvas.begin(), canvas.end(), 0);
  int pen = 0;
  for (const char32_t character : text) {
    // A character that fails to load ends the whole string, keeping the glyphs drawn so far.
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) return;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Rows past kReferencePixels are dropped and columns stop at width, so no glyph writes outside
    // the canvas.
    const int rows = std::min<int>(static_cast<int>(bitmap.rows), kReferencePixels);
    for (int y = 0; y < rows; ++y) {
      for (unsigned x = 0; x < bitmap.width && pen + static_cast<int>(x) < width; ++x) {
        uint8_t& to = canvas[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(pen) + x];
        // Where glyph bitmaps overlap, the brighter coverage wins.
        to = std::max(to, bitmap.buffer[y * bitmap.pitch + static_cast<int>(x)]);
      }
    }
    // advance.x is 26.6 fixed point; shifting by 6 drops the fraction, e.g. 1536 becomes a
    // 24-pixel step.
    pen += static_cast<int>(face->glyph->advance.x >> 6);
  }
}
