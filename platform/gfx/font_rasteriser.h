#pragma once

// Text drawn with installed fonts, asked for the way the engine's font slots describe
// them. Glyphs are monochrome at every size, so that callers that supersample get hard
// pixels to filter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FontRequest {
  std::string face;  // Shift-JIS; empty: the default Japanese face
  // Above 0 the cell height (the face's ascent plus descent), below 0 the em height;
  // 0 takes a default size.
  int32_t height = 0;
  int32_t width = 0;  // average character width; 0 natural
  int32_t weight = 0;  // 600 and up is bold, emboldened when the face has no bold
  bool italic = false;

  bool operator==(const FontRequest&) const = default;
};

struct TextExtent {
  int32_t cx = 0;  // the sum of the hinted advances
  int32_t cy = 0;  // the cell height
};

// 32-bit pixels, rows bottom-up with a stride of exactly the width.
struct PixelPlane {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

class FontRasteriser {
 public:
  virtual ~FontRasteriser() = default;
  // text is Shift-JIS; a byte that starts no character is one missing glyph.
  virtual TextExtent Measure(const FontRequest& font, std::string_view text) = 0;
  // Draws text with its cell's top-left at (x, y), y counted from the top, clipped to
  // the plane. Pixel values are written as given; with a background the extent's box is
  // filled with it first.
  virtual void Draw(const FontRequest& font, std::string_view text, const PixelPlane& plane, int32_t x, int32_t y,
                    uint32_t color, std::optional<uint32_t> background) = 0;
  // Whether a request and a text always measure and draw the same, so that what was
  // made from them may be kept and shown again instead of drawn anew.
  virtual bool Repeatable() const { return false; }
};

// The process's FreeType rasteriser; it starts on first use and needs no display.
FontRasteriser& SystemFontRasteriser();

// The family (UTF-8) that a Shift-JIS face name is drawn with.
std::string FontFamilyFor(std::string_view face);

// The installed families that cover Japanese, as Shift-JIS names, sorted, each once.
std::vector<std::string> JapaneseFontFamilies();

}  // namespace platform
