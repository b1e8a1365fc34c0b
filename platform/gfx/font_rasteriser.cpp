/*
 * Draws and measures Shift-JIS text with FreeType faces found through fontconfig, through one
 * process-wide instance whose public calls are serialised on one mutex. A face name is mapped
 * through a small alias table and matched with Japanese preferred, and the result is cached per
 * name, bold and italic. SetSize then scales the face so that the request's height and width land
 * on its metrics. Each character takes the primary face's glyph or, failing that, a fallback face
 * cached per character. Glyphs are hinted for monochrome, slanted or emboldened when the face
 * lacks the style, and plotted bit by bit into a bottom-up plane.
 */
#include "platform/gfx/font_rasteriser.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/ui/fontconfig_start.h"

namespace platform {
namespace {

constexpr int32_t kDefaultCellHeight = 16;
// Larger requests are drawn at this size, so that a bitmap stays allocatable.
constexpr int64_t kMaxPixelSize = 2048;
constexpr int32_t kBoldWeight = 600;
// The slant of synthesised italics, about 0.2 in 16.16.
constexpr FT_Fixed kObliqueShear = 0x3333;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultFamily[] = "IPAGothic";

struct FaceAlias {
  const char* name;
  const char* family;
};

// Names are compared after conversion to UTF-8, ignoring ASCII case, and the first match wins.
constexpr FaceAlias kFaceAliases[] = {
    {"", "IPAGothic"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAGothic"},  // ＭＳ ゴシック
    {"MS Gothic", "IPAGothic"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
     "IPAPGothic"},  // ＭＳ Ｐゴシック
    {"MS PGothic", "IPAPGothic"},
    {"MS UI Gothic", "IPAPGothic"},
    {"\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xAA", "IPAPGothic"},  // メイリオ
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "IPAMincho"},   // ＭＳ 明朝
    {"MS Mincho", "IPAMincho"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "IPAPMincho"},  // ＭＳ Ｐ明朝
    {"MS PMincho", "IPAPMincho"},
};

// Folds only A to Z, so the bytes of multi-byte UTF-8 characters must match exactly, and strings
// of different lengths never match.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// A face name ends at its first NUL, as the fixed-size fields it comes from do.
std::string_view UpToNul(std::string_view name) { return name.substr(0, std::min(name.find('\0'), name.size())); }

// Takes the name up to its NUL and converts it to UTF-8. It is swapped for an alias's family when
// it matches one; any other name goes to fontconfig as it is.
std::string FamilyAsked(std::string_view sjisFace) {
  const std::string name = ShiftJisToUtf8(UpToNul(sjisFace));
  for (const FaceAlias& alias : kFaceAliases) {
    if (EqualsIgnoringAsciiCase(name, alias.name)) return alias.family;
  }
  return name;
}

// The input comes from the code-page conversion and is valid UTF-8.
std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The length comes from the lead byte alone and the payload from its low bits. For C3 A9, lead
    // C3 gives length 2 and value 3, then (3 << 6) | 0x29 = 0xE9.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // A sequence cut short at the end of the string keeps the bits read so far instead of reading
    // past the end.
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      value = (value << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

// Rounds 26.6 fixed point to the nearest whole pixel: 96 (1.5 px) gives (96 + 32) >> 6 = 2.
FT_Pos Round26(FT_Pos value) { return (value + 32) >> 6; }

void AskForJapanese(FcPattern* pattern) {
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
}

// The installed scalable face that best fits the pattern, Japanese preferred, after the
// configuration's substitutions; null when there is none. The caller destroys both.
FcPattern* MatchInstalled(FcPattern* pattern) {
  // Language and scalability are added before substitution, because the configuration's
  // substitutions and defaults must fill the pattern before FcFontMatch ranks installed fonts
  // against it.
  AskForJapanese(pattern);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return FcFontMatch(nullptr, pattern, &result);
}

class FreeTypeRasteriser final : public FontRasteriser {
 public:
  TextExtent Measure(const FontRequest& font, std::string_view text) override;
  void Draw(const FontRequest& font, std::string_view text, const PixelPlane& plane, int32_t x, int32_t y,
            uint32_t color, std::optional<uint32_t> background) override;
  // Faces, their matches and fallbacks are found once and kept.
  bool Repeatable() const override { return true; }
  std::string FamilyFor(std::string_view face);
  std::vector<std::string> JapaneseFamilies();

 private:
  // The matched face, the family fontconfig reported for it, and whether bold or italic must be
  // synthesised because the face itself lacks that style.
  struct Resolved {
    FT_Face face = nullptr;
    std::string family;
    bool embolden = false;
    bool slant = false;
  };
  // A face set to a request's size.
  struct Sized {
    // Points into resolved_, whose std::map nodes never move, so the pointer stays valid while
    // later requests add entries.
    const Resolved* resolved = nullptr;
    // 26.6 em sizes passed to FT_Set_Char_Size at 72 dpi, so one point is one pixel.
    FT_F26Dot6 emHeight = 0;
    FT_F26Dot6 emWidth = 0;
    int32_t ascent = 0;
    int32_t cell = 0;
    FT_Pos emboldenStrength = 0;
  };
  struct Glyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
  };

  bool Start();
  FT_Face OpenFace(const std::string& file, int index);
  FT_Face OpenMatched(FcPattern* match);
  const Resolved& Resolve(const std::string& face, bool bold, bool italic);
  Resolved Match(const std::string& family, bool bold, bool italic);
  FT_Face FallbackFor(char32_t character);
  bool SetSize(const FontRequest& font, Sized& sized);
  Glyph GlyphFor(const Sized& sized, char32_t character);
  // Loads the glyph, styled, into the slot of its face; advance is the hinted advance
  // in pixels.
  bool LoadGlyph(const Sized& sized, const Glyph& glyph, int32_t& advance);
  TextExtent Extent(const Sized& sized, const std::u32string& characters);

  // Guards every member below. Each public entry point holds it for the whole call, because
  // FreeType faces and all three caches are shared.
  std::mutex mutex_;
  // Set on the first attempt, so a failed FreeType start is not retried and Start keeps returning
  // false.
  bool started_ = false;
  FT_Library library_ = nullptr;
  // Keyed by file and face index. A file that failed to open, or is not scalable, is cached as
  // null so that it is not tried again.
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  std::map<std::tuple<std::string, bool, bool>, Resolved> resolved_;
  // Per character, including null when no installed face covers it.
  std::map<char32_t, FT_Face> fallbacks_;
};

bool FreeTypeRasteriser::Start() {
  if (!started_) {
    started_ = true;
    StartFontconfig();
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  return library_ != nullptr;
}

FT_Face FreeTypeRasteriser::OpenFace(const std::string& file, int index) {
  const auto key = std::make_pair(file, index);
  if (const auto found = faces_.find(key); found != faces_.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library_, file.c_str(), index, &face) != 0) face = nullptr;
  // Bitmap-only faces are dropped, since every glyph here is scaled and drawn from its outline.
  if (face != nullptr && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  faces_[key] = face;
  return face;
}

FT_Face FreeTypeRasteriser::OpenMatched(FcPattern* match) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  int index = 0;
  // A match without an index opens face 0 of its file.
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  return OpenFace(reinterpret_cast<const char*>(file), index);
}

FreeTypeRasteriser::Resolved FreeTypeRasteriser::Match(const std::string& family, bool bold, bool italic) {
  Resolved resolved;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (FcPattern* match = MatchInstalled(pattern)) {
    resolved.face = OpenMatched(match);
    FcChar8* matchedFamily = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch) {
      resolved.family = reinterpret_cast<const char*>(matchedFamily);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (resolved.face != nullptr) {
    // Synthesis is asked for only when the request wants the style and the chosen face's flags
    // lack it, as with bold asked of a regular-only family.
    resolved.embolden = bold && (resolved.face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    resolved.slant = italic && (resolved.face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
  }
  return resolved;
}

const FreeTypeRasteriser::Resolved& FreeTypeRasteriser::Resolve(const std::string& face, bool bold, bool italic) {
  const auto key = std::make_tuple(face, bold, italic);
  if (const auto found = resolved_.find(key); found != resolved_.end()) return found->second;
  // A family with no installed scalable face falls back to the default family. When both fail, the
  // null face is cached too, and SetSize refuses the request.
  Resolved resolved = Match(FamilyAsked(face), bold, italic);
  if (resolved.face == nullptr) resolved = Match(kDefaultFamily, bold, italic);
  return resolved_[key] = std::move(resolved);
}

FT_Face FreeTypeRasteriser::FallbackFor(char32_t character) {
  if (const auto found = fallbacks_.find(character); found != fallbacks_.end()) return found->second;
  FT_Face face = nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, character);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  if (FcPattern* match = MatchInstalled(pattern)) {
    FcCharSet* covered = nullptr;
    // FcFontMatch returns its best candidate even when none covers the character, so the match's
    // own charset is checked before its face is used.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch && FcCharSetHasChar(covered, character)) {
      face = OpenMatched(match);
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return fallbacks_[character] = face;
}

bool FreeTypeRasteriser::SetSize(const FontRequest& font, Sized& sized) {
  if (!Start()) return false;
  const std::string face(UpToNul(font.face));
  // A weight of 600 or more asks for bold.
  sized.resolved = &Resolve(face, font.weight >= kBoldWeight, font.italic);
  const FT_Face primary = sized.resolved->face;
  if (primary == nullptr) return false;

  // Guards the divisions below against a face that reports zero units per em.
  const int64_t units = std::max<int64_t>(primary->units_per_EM, 1);
  int64_t ascent = primary->ascender;
  int64_t descent = -primary->descender;
  int64_t averageWidth = units / 2;
  // The OS/2 table's Windows ascent and descent replace the face's own when their sum is nonzero.
  // Its average width replaces the half-em guess when it is positive.
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(primary, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) averageWidth = os2->xAvgCharWidth;
  }
  const int64_t cellUnits = std::max<int64_t>(ascent + descent, 1);
  // A positive height asks for the cell and a negative one for the em; both are clamped to 2048
  // pixels either way.
  const int64_t height = std::clamp<int64_t>(font.height == 0 ? kDefaultCellHeight : font.height, -kMaxPixelSize,
                                             kMaxPixelSize);
  // A cell height is scaled by units per em over the cell's units. 16 px with 1000 units and a
  // 1200-unit cell gives 16 * 64 * 1000 / 1200 = 853, about 13.3 px of em, while -16 gives 1024,
  // exactly 16 px.
  const int64_t emHeight = height > 0 ? height * 64 * units / cellUnits : -height * 64;
  sized.emHeight = static_cast<FT_F26Dot6>(std::max<int64_t>(emHeight, 64));
  const int64_t width = std::min<int64_t>(std::abs(int64_t{font.width}), kMaxPixelSize);
  // A width scales the em so that the face's average width comes out at that many pixels. Width 8
  // with 1000 units and an average of 500 gives 1024, a 16 px em width; 0 keeps the em square.
  sized.emWidth = width == 0 ? sized.emHeight : static_cast<FT_F26Dot6>(std::max<int64_t>(width * 64 * units / averageWidth, 64));
  if (FT_Set_Char_Size(primary, sized.emWidth, sized.emHeight, 72, 72) != 0) return false;

  // y_scale maps font units to 26.6 pixels at the size just set.
  const FT_Fixed scale = primary->size->metrics.y_scale;
  sized.ascent = static_cast<int32_t>(Round26(FT_MulFix(ascent, scale)));
  // An asked cell height is kept exactly; otherwise the scaled ascent plus descent is rounded.
  sized.cell = height > 0 ? static_cast<int32_t>(height) : static_cast<int32_t>(Round26(FT_MulFix(cellUnits, scale)));
  // One pixel per 24 of em, in whole pixels so that advances stay whole.
  sized.emboldenStrength = sized.resolved->embolden ? std::max<FT_Pos>(64, (sized.emHeight / 24 + 32) & ~63) : 0;
  return true;
}

FreeTypeRasteriser::Glyph FreeTypeRasteriser::GlyphFor(const Sized& sized, char32_t character) {
  const FT_Face primary = sized.resolved->face;
  // The replacement character from the conversion is drawn as glyph 0, the face's missing glyph,
  // so that an unconvertible byte shows as one missing glyph.
  if (character == kReplacementCharacter) return {primary, 0};
  if (const FT_UInt index = FT_Get_Char_Index(primary, character); index != 0) return {primary, index};
  // A fallback is looked for only when the primary face lacks the character.
  if (const FT_Face fallback = FallbackFor(character)) {
    if (const FT_UInt index = FT_Get_Char_Index(fallback, character); index != 0) return {fallback, index};
  }
  return {primary, 0};
}

bool FreeTypeRasteriser::LoadGlyph(const Sized& sized, const Glyph& glyph, int32_t& advance) {
  advance = 0;
  // Fallback faces are shared across requests, so each is set to this request's em before loading;
  // the primary was already sized in SetSize.
  if (glyph.face != sized.resolved->face && FT_Set_Char_Size(glyph.face, sized.emWidth, sized.emHeight, 72, 72) != 0) {
    return false;
  }
  // Hinted for monochrome rendering, with embedded bitmaps refused so that the outline can be
  // slanted and emboldened.
  if (FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) return false;
  FT_GlyphSlot slot = glyph.face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (sized.resolved->slant) {
      // x gains 0x3333 / 0x10000 of y, so points lean right as they rise, by about 0.2 px for each
      // pixel of height.
      const FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    // Emboldening widens only horizontally, so the line height is unchanged; the advance below
    // grows by the same strength.
    if (sized.emboldenStrength != 0) FT_Outline_EmboldenXY(&slot->outline, sized.emboldenStrength, 0);
  }
  advance = static_cast<int32_t>(Round26(slot->advance.x + sized.emboldenStrength));
  return true;
}

TextExtent FreeTypeRasteriser::Extent(const Sized& sized, const std::u32string& characters) {
  int64_t width = 0;
  for (const char32_t character : characters) {
    int32_t advance = 0;
    LoadGlyph(sized, GlyphFor(sized, character), advance);
    // A glyph that fails to load adds nothing to the width.
    width += advance;
  }
  // Clamped so that a very long run cannot overflow the 32-bit width.
  return {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), sized.cell};
}

TextExtent FreeTypeRasteriser::Measure(const FontRequest& font, std::string_view text) {
  std::lock_guard lock(mutex_);
  Sized sized;
  // A request with no usable face measures as 0 by 0.
  if (!SetSize(font, sized)) return {};
  return Extent(sized, DecodeUtf8(ShiftJisToUtf8(text)));
}

void FreeTypeRasteriser::Draw(const FontRequest& font, std::string_view text, const PixelPlane& plane, int32_t x,
                              int32_t y, uint32_t color, std::optional<uint32_t> background) {
  std::lock_guard lock(mutex_);
  Sized sized;
  if (plane.pixels == nullptr || !SetSize(font, sized)) return;
  const std::u32string characters = DecodeUtf8(ShiftJisToUtf8(text));
  const auto plot = [&](int64_t px, int64_t py, uint32_t value) {
    if (px < 0 || py < 0 || px >= plane.width || py >= plane.height) return;
    // Rows are stored bottom-up, so a row counted from the top maps to row height - 1 - py.
    plane.pixels[static_cast<size_t>(plane.height - 1 - py) * static_cast<size_t>(plane.width) +
                 static_cast<size_t>(px)] = value;
  };
  if (background) {
    // Filled before any glyph is drawn, across the same advances the glyphs will use, and clipped
    // to the plane.
    const TextExtent extent = Extent(sized, characters);
    const int64_t right = std::min<int64_t>(int64_t{x} + extent.cx, plane.width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + extent.cy, plane.height);
    for (int64_t py = std::max(y, 0); py < bottom; ++py) {
      for (int64_t px = std::max(x, 0); px < right; ++px) plot(px, py, *background);
    }
  }
  int64_t pen = x;
  for (const char32_t character : characters) {
    const Glyph glyph = GlyphFor(sized, character);
    int32_t advance = 0;
    // The slot stays the same for the face; LoadGlyph fills it with this character's glyph before
    // it is rendered.
    FT_GlyphSlot slot = glyph.face->glyph;
    if (LoadGlyph(sized, glyph, advance) && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bitmap = slot->bitmap;
      const int64_t left = pen + slot->bitmap_left;
      // The cell's top plus the ascent is the baseline, and bitmap_top counts upwards from it.
      const int64_t top = int64_t{y} + sized.ascent - slot->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          // Mono bitmaps pack eight pixels per byte, the leftmost in the top bit: column 10 is
          // byte 1, mask 0x20.
          if ((bits[column >> 3] & (0x80 >> (column & 7))) != 0) plot(left + column, top + row, color);
        }
      }
    }
    // The pen moves by the loaded advance even when rendering fails, matching the widths that
    // Extent adds up for Measure.
    pen += advance;
  }
}

std::string FreeTypeRasteriser::FamilyFor(std::string_view face) {
  std::lock_guard lock(mutex_);
  if (!Start()) return {};
  // Reports the family that a regular, upright request would use, the default family included.
  return Resolve(std::string(UpToNul(face)), false, false).family;
}

std::vector<std::string> FreeTypeRasteriser::JapaneseFamilies() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> families;
  if (!Start()) return families;
  FcPattern* pattern = FcPatternCreate();
  AskForJapanese(pattern);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      // Families with no Shift-JIS form are left out.
      if (auto sjis = Utf8ToShiftJis(reinterpret_cast<const char*>(family))) families.push_back(std::move(*sjis));
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

// Never destroyed: other threads may still draw text while the process exits.
FreeTypeRasteriser& TheRasteriser() {
  static auto* rasteriser = new FreeTypeRasteriser;
  return *rasteriser;
}

}  // namespace

FontRasteriser& SystemFontRasteriser() { return TheRasteriser(); }

std::string FontFamilyFor(std::string_view face) { return TheRasteriser().FamilyFor(face); }

std::vector<std::string> JapaneseFontFamilies() { return TheRasteriser().JapaneseFamilies(); }

}  // namespace platform
