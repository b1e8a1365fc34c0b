#include "graphics/font_render.h"

#include "graphics/font_slot_interface.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/sprite.h"
#include "shell/system_data.h"

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;
// A colour-table entry that does not exist draws in the default text colour.
constexpr uint32_t kMissingEntryColor = kWhite;
// A shadow or border colour that is none, with no default either.
constexpr uint32_t kNoEdgeColor = kBlack;
constexpr uint32_t kNoColor = 0xFFFFFFFF;

platform::FontRasteriser* installedRasteriser = nullptr;

enum class TextEffect { Plain, Smooth, Shadow, Border };

struct TextLook {
  TextEffect effect;
  uint32_t color;  // these three 0x00RRGGBB
  uint32_t shadowColor;
  uint32_t borderColor;
  int32_t shadowSize;
  int32_t borderSize;
};

// classSurface::Fill takes the colour with red in the low byte.
uint32_t RgbToColorref(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

uint32_t TextColorOf(uint32_t color) {
  if (color <= 0xFFFFFF) return color;
  const uint32_t entry = color & 0xFFFFFF;
  if (entry >= kGlobalFlagCount) return kMissingEntryColor;
  return static_cast<uint32_t>(theSystemData.GlobalFlag[entry]) & 0xFFFFFF;
}

uint32_t EdgeColorOf(uint32_t color, int32_t defaultColor) {
  if (color == kNoColor) {
    if (defaultColor < 0) return kNoEdgeColor;
    color = static_cast<uint32_t>(defaultColor);
  }
  return color & 0xFFFFFF;
}

TextEffect EffectOf(int32_t effect) {
  switch (effect <= 0 ? theSystemData.DefaultFontEffect : effect) {
    case 2:
      return TextEffect::Smooth;
    case 3:
      return TextEffect::Shadow;
    case 4:
      return TextEffect::Border;
    default:
      return TextEffect::Plain;
  }
}

TextLook LookOf(const classSprite& sprite) {
  return {EffectOf(sprite.FontEffect),
          TextColorOf(sprite.Color),
          EdgeColorOf(sprite.ShadowColor, theSystemData.DefaultTextShadowColor),
          EdgeColorOf(sprite.BorderColor, theSystemData.DefaultTextBorderColor),
          std::clamp(theSystemData.FontShadowThickSize, 0, kMaxTextEffectSize),
          std::clamp(theSystemData.FontBorderThickSize, 0, kMaxTextEffectSize)};
}

// Text pictures that no sprite shows any more, by size, for the next texts of that size:
// every page of text would otherwise allocate a picture and a mask for each character
// again, and the allocator slows down with the number of blocks it has handed out.
class TextPicturePool {
 public:
  // Null when none of that size waits.
  std::unique_ptr<classSurface> Take(int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    const auto found = idle_.find(SizeKey(width, height));
    if (found == idle_.end() || found->second.empty()) return nullptr;
    std::unique_ptr<classSurface> picture = std::move(found->second.back());
    found->second.pop_back();
    idlePixels_ -= PixelsOf(*picture);
    return picture;
  }

  // Only pictures made as text pictures are made wait, and only up to the bound; the
  // others are freed.
  void Give(std::unique_ptr<classSurface> picture) {
    if (!picture || picture->imagePixels == nullptr || picture->maskPixels == nullptr ||
        !picture->HasMemoryPlanes() || picture->bitsPerPixel != 32) {
      return;
    }
    picture->DropTextureTiles();
    picture->FreeCellTable();
    picture->ruleMode = 0;
    picture->imageFileName.clear();
    picture->alphaFileName.clear();
    std::lock_guard lock(mutex_);
    const size_t pixels = PixelsOf(*picture);
    if (idlePixels_ + pixels > kMaxIdlePixels) return;
    idlePixels_ += pixels;
    idle_[SizeKey(picture->width, picture->height)].push_back(std::move(picture));
  }

 private:
  // 8 MiB of planes: the pictures of a page of a thousand characters of 24 pixels.
  static constexpr size_t kMaxIdlePixels = size_t{1} << 20;

  static uint64_t SizeKey(int32_t width, int32_t height) {
    return uint64_t{static_cast<uint32_t>(width)} << 32 | static_cast<uint32_t>(height);
  }
  static size_t PixelsOf(const classSurface& picture) {
    return static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  }

  std::mutex mutex_;
  std::unordered_map<uint64_t, std::vector<std::unique_ptr<classSurface>>> idle_;
  size_t idlePixels_ = 0;
};

// Never destroyed: sprites still give their pictures back while the process exits.
TextPicturePool& ThePicturePool() {
  static auto* pool = new TextPicturePool;
  return *pool;
}

// A text picture with planes of that size whose pixels are left as they come, from the
// pool or new; null when it cannot be made.
std::unique_ptr<classSurface> TextPictureOfSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  auto picture = ThePicturePool().Take(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!picture) {
    picture = std::make_unique<classSurface>();
    if (!picture->CreateMemory(static_cast<int32_t>(width), static_cast<int32_t>(height), 32) ||
        !picture->CreateMaskPlane()) {
      return nullptr;
    }
  }
  picture->kind = SurfaceMasked;
  return picture;
}

// A picture in the colour with a clear mask; null when it cannot be made.
std::unique_ptr<classSurface> NewTextPicture(int64_t width, int64_t height, uint32_t color) {
  auto picture = TextPictureOfSize(width, height);
  if (!picture) return nullptr;
  picture->Fill(RgbToColorref(color));
  picture->ClearMaskPlane();
  return picture;
}

void ShrinkIntoMask(classSurface& picture, const classSurface& canvas) {
  picture.SwapPlanes();
  ShrinkQuarter(picture, canvas);
  picture.SwapPlanes();
}

// Makes every pixel within reach canvas pixels before a covered one, along rows and
// then down the stored rows, black; the text was drawn reach pixels right of the
// origin and its cy rows stand reach rows above stored row 0.
void GrowShape(classSurface& canvas, int32_t cx, int32_t cy, int32_t reach) {
  const auto covered = [](uint32_t pixel) { return (pixel & 0xFFFFFF) != kWhite; };
  const auto width = static_cast<size_t>(canvas.width);
  uint32_t* const pixels = canvas.imagePixels;
  for (int32_t row = 0; row < reach + cy; ++row) {
    uint32_t* const line = pixels + static_cast<size_t>(row) * width;
    for (int32_t column = 0; column < cx; ++column) {
      if (covered(line[column + reach])) std::fill_n(line + column, reach, kBlack);
    }
  }
  for (int32_t row = 0; row < cy; ++row) {
    for (int32_t column = 0; column < reach + cx; ++column) {
      if (!covered(pixels[static_cast<size_t>(row + reach) * width + column])) continue;
      for (int32_t k = 0; k < reach; ++k) pixels[static_cast<size_t>(row + k) * width + column] = kBlack;
    }
  }
}

// One rendering's drawing on the slot's canvas.
class CanvasPass {
 public:
  CanvasPass(classFont& slot, std::string_view text, int32_t scale)
      : slot_(slot), text_(text), font_(slot.RequestAt(scale)) {}

  platform::TextExtent Extent() { return CurrentFontRasteriser().Measure(font_, text_); }

  // The canvas is made anew at width x height when it is smaller (or, exact, of another
  // size); false when there is none of a usable size.
  bool Fit(int64_t width, int64_t height, bool exact) {
    const classSurface& canvas = *slot_.Canvas;
    const bool remake = exact ? canvas.width != width || canvas.height != height
                              : canvas.width < width || canvas.height < height;
    if (remake && (width > INT32_MAX || height > INT32_MAX ||
                   !slot_.CreateCanvas(static_cast<int32_t>(width), static_cast<int32_t>(height)))) {
      return false;
    }
    return slot_.Canvas->imagePixels != nullptr;
  }

  void Clear(uint32_t color) { slot_.Canvas->Fill(RgbToColorref(color)); }

  void Draw(int32_t x, int32_t y, uint32_t color, std::optional<uint32_t> background) {
    classSurface& canvas = *slot_.Canvas;
    CurrentFontRasteriser().Draw(font_, text_, {canvas.imagePixels, canvas.width, canvas.height}, x, y, color,
                                 background);
  }

  classSurface& Canvas() { return *slot_.Canvas; }

 private:
  classFont& slot_;
  std::string_view text_;
  platform::FontRequest font_;
};

std::unique_ptr<classSurface> RenderPlain(CanvasPass& pass, const TextLook& look) {
  const platform::TextExtent extent = pass.Extent();
  if (!pass.Fit(extent.cx, extent.cy, false)) return nullptr;
  pass.Clear(kWhite);
  pass.Draw(0, 0, kBlack, kWhite);
  auto picture = NewTextPicture(extent.cx, extent.cy, look.color);
  if (!picture) return nullptr;
  const classSurface& canvas = pass.Canvas();
  for (int32_t y = 0; y < extent.cy; ++y) {
    std::copy_n(canvas.imagePixels + canvas.IndexOf(0, y), extent.cx, picture->maskPixels + picture->IndexOf(0, y));
  }
  return picture;
}

std::unique_ptr<classSurface> RenderSmooth(CanvasPass& pass, const TextLook& look) {
  const platform::TextExtent extent = pass.Extent();
  const int64_t width = extent.cx / 4;
  const int64_t height = extent.cy / 4;
  if (!pass.Fit(width * 4, height * 4, true)) return nullptr;
  pass.Clear(kWhite);
  pass.Draw(0, 0, kBlack, kWhite);
  auto picture = NewTextPicture(width, height, look.color);
  if (picture) ShrinkIntoMask(*picture, pass.Canvas());
  return picture;
}

std::unique_ptr<classSurface> RenderShadow(CanvasPass& pass, const TextLook& look) {
  const platform::TextExtent extent = pass.Extent();
  const int32_t s = look.shadowSize;
  const int64_t width = extent.cx / 4 + s;
  const int64_t height = extent.cy / 4 + s;
  if (!pass.Fit(width * 4, height * 4, true)) return nullptr;
  auto picture = NewTextPicture(width, height, look.color);
  if (!picture) return nullptr;
  pass.Clear(look.shadowColor);
  pass.Draw(0, 0, look.color, look.shadowColor);
  ShrinkQuarter(*picture, pass.Canvas());
  pass.Clear(kWhite);
  pass.Draw(4 * s, 4 * s, kBlack, std::nullopt);
  pass.Draw(0, 0, kBlack, std::nullopt);
  ShrinkIntoMask(*picture, pass.Canvas());
  return picture;
}

std::unique_ptr<classSurface> RenderBorder(CanvasPass& pass, const TextLook& look) {
  const platform::TextExtent extent = pass.Extent();
  const int32_t n = look.borderSize;
  const int64_t cx = (int64_t{extent.cx} + 3) / 4 * 4;
  const int64_t cy = (int64_t{extent.cy} + 3) / 4 * 4;
  const int64_t width = cx / 4 + n;
  const int64_t height = cy / 4 + n;
  if (!pass.Fit(width * 4, height * 4, true)) return nullptr;
  auto picture = NewTextPicture(width, height, look.color);
  if (!picture) return nullptr;
  pass.Clear(look.borderColor);
  pass.Draw(2 * n, 2 * n, look.color, look.borderColor);
  ShrinkQuarter(*picture, pass.Canvas());
  pass.Clear(kWhite);
  pass.Draw(4 * n, 0, kBlack, kWhite);
  // The canvas fit, so these are within int32.
  GrowShape(pass.Canvas(), static_cast<int32_t>(cx), static_cast<int32_t>(cy), 4 * n);
  ShrinkIntoMask(*picture, pass.Canvas());
  return picture;
}

std::unique_ptr<classSurface> RenderByEffect(classFont& slot, std::string_view text, const TextLook& look) {
  CanvasPass pass(slot, text, slot.Scale);
  switch (look.effect) {
    case TextEffect::Plain:
      return RenderPlain(pass, look);
    case TextEffect::Smooth:
      return RenderSmooth(pass, look);
    case TextEffect::Shadow:
      return RenderShadow(pass, look);
    case TextEffect::Border:
      return RenderBorder(pass, look);
  }
  return nullptr;
}

// Characters are kept; longer texts are drawn each time.
constexpr size_t kMaxKeptTextBytes = 2;
// The key holds the bytes after the length byte.
static_assert(kMaxKeptTextBytes < sizeof(uint32_t));

// What decides a character's picture besides the slot's font: the text's bytes (its
// length in the low byte), the effect and the colours and sizes that the effect uses.
struct PictureKey {
  uint32_t text;
  TextEffect effect;
  uint32_t color;
  uint32_t edgeColor;
  int32_t edgeSize;
  bool operator==(const PictureKey&) const = default;
};

PictureKey KeyOf(std::string_view text, const TextLook& look) {
  uint32_t bytes = static_cast<uint32_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes |= uint32_t{static_cast<uint8_t>(text[i])} << (8 * (i + 1));
  switch (look.effect) {
    case TextEffect::Shadow:
      return {bytes, look.effect, look.color, look.shadowColor, look.shadowSize};
    case TextEffect::Border:
      return {bytes, look.effect, look.color, look.borderColor, look.borderSize};
    default:
      return {bytes, look.effect, look.color, 0, 0};
  }
}

struct PictureKeyHash {
  size_t operator()(const PictureKey& key) const {
    uint64_t hash = key.text;
    for (const uint64_t part : {uint64_t{static_cast<uint32_t>(key.effect)}, uint64_t{key.color},
                                uint64_t{key.edgeColor}, uint64_t{static_cast<uint32_t>(key.edgeSize)}}) {
      hash = (hash ^ part) * 0x9E3779B97F4A7C15u;
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
};

struct KeptPicture {
  int32_t width;
  int32_t height;
  std::vector<uint32_t> image;
  std::vector<uint32_t> mask;
};

}  // namespace

class TextPictureCache {
 public:
  // The picture kept for the key, null when there is none. Pictures drawn by another
  // rasteriser or with another font are dropped first.
  const KeptPicture* Find(const platform::FontRasteriser& rasteriser, const platform::FontRequest& font,
                          const PictureKey& key) {
    if (&rasteriser != rasteriser_ || !(font == font_)) {
      Clear();
      rasteriser_ = &rasteriser;
      font_ = font;
      return nullptr;
    }
    const auto found = kept_.find(key);
    return found != kept_.end() ? &found->second : nullptr;
  }

  // When the kept pictures would pass the bound they all go, and the characters shown
  // from then on are kept instead.
  void Keep(const PictureKey& key, const classSurface& picture) {
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    if (pixels > kMaxPixelsOfOne) return;
    if (keptPixels_ + pixels > kMaxKeptPixels) Clear();
    keptPixels_ += pixels;
    kept_[key] = {picture.width, picture.height, {picture.imagePixels, picture.imagePixels + pixels},
                  {picture.maskPixels, picture.maskPixels + pixels}};
  }

 private:
  // 4 MiB of pixels and masks for each slot in use; characters of 128 x 128 pixels at most.
  static constexpr size_t kMaxKeptPixels = size_t{1} << 19;
  static constexpr size_t kMaxPixelsOfOne = size_t{1} << 14;

  void Clear() {
    kept_.clear();
    keptPixels_ = 0;
  }

  const platform::FontRasteriser* rasteriser_ = nullptr;
  platform::FontRequest font_;
  std::unordered_map<PictureKey, KeptPicture, PictureKeyHash> kept_;
  size_t keptPixels_ = 0;
};

void TextPictureCacheDeleter::operator()(TextPictureCache* cache) const { delete cache; }

namespace {

std::unique_ptr<classSurface> CopyOfKept(const KeptPicture& kept) {
  auto picture = TextPictureOfSize(kept.width, kept.height);
  if (!picture) return nullptr;
  std::copy(kept.image.begin(), kept.image.end(), picture->imagePixels);
  std::copy(kept.mask.begin(), kept.mask.end(), picture->maskPixels);
  return picture;
}

// A character rendered before through the slot with the same font, rasteriser and look
// is copied from what was kept then; anything else is drawn.
std::unique_ptr<classSurface> RenderOrCopy(classFont& slot, std::string_view text, const TextLook& look) {
  const platform::FontRasteriser& rasteriser = CurrentFontRasteriser();
  if (!rasteriser.Repeatable() || text.size() > kMaxKeptTextBytes) return RenderByEffect(slot, text, look);
  if (!slot.Pictures) slot.Pictures.reset(new TextPictureCache);
  const PictureKey key = KeyOf(text, look);
  if (const KeptPicture* kept = slot.Pictures->Find(rasteriser, slot.RequestAt(1), key)) {
    return CopyOfKept(*kept);
  }
  auto picture = RenderByEffect(slot, text, look);
  if (picture) slot.Pictures->Keep(key, *picture);
  return picture;
}

}  // namespace

void SetFontRasteriser(platform::FontRasteriser* rasteriser) { installedRasteriser = rasteriser; }

platform::FontRasteriser& CurrentFontRasteriser() {
  return installedRasteriser != nullptr ? *installedRasteriser : platform::SystemFontRasteriser();
}

void ShrinkQuarter(classSurface& destination, const classSurface& canvas) {
  if (destination.imagePixels == nullptr || canvas.imagePixels == nullptr) return;
  const int32_t rows = std::min(destination.height, canvas.height / 4);
  const int32_t columns = std::min(destination.width, canvas.width / 4);
  const auto canvasWidth = static_cast<size_t>(canvas.width);
  for (int32_t k = 0; k < rows; ++k) {
    uint32_t* const out = destination.imagePixels + static_cast<size_t>(k) * static_cast<size_t>(destination.width);
    const uint32_t* const block = canvas.imagePixels + static_cast<size_t>(4 * k) * canvasWidth;
    for (int32_t j = 0; j < columns; ++j) {
      uint32_t sums[4] = {};
      for (size_t dy = 0; dy < 4; ++dy) {
        const uint32_t* const in = block + dy * canvasWidth + static_cast<size_t>(4 * j);
        for (size_t dx = 0; dx < 4; ++dx) {
          for (size_t b = 0; b < 4; ++b) sums[b] += (in[dx] >> (8 * b)) & 0xFF;
        }
      }
      out[j] = sums[0] / 16 | (sums[1] / 16) << 8 | (sums[2] / 16) << 16 | (sums[3] / 16) << 24;
    }
  }
}

bool classFont::RenderText(classSprite& sprite, const char* text) {
  std::lock_guard lock(FontTableLock);
  if (!Canvas) Recreate();
  if (text == nullptr || text[0] == '\0') return true;
  const TextLook look = LookOf(sprite);
  sprite.FreeOwnedSource();
  sprite.Source = nullptr;
  Scale = look.effect == TextEffect::Plain ? 1 : 4;
  std::unique_ptr<classSurface> picture = RenderOrCopy(*this, text, look);
  sprite.Width = picture ? picture->width : 0;
  sprite.Height = picture ? picture->height : 0;
  sprite.SourceRect = {0, 0, sprite.Width, sprite.Height};
  sprite.Source = picture.release();
  return true;
}

bool classFont::RenderChar(classSprite& sprite) {
  const char text[3] = {static_cast<char>(sprite.Char[0]), static_cast<char>(sprite.Char[1]), '\0'};
  return RenderText(sprite, text);
}

bool classFont::RenderString(classSprite& sprite) { return RenderText(sprite, sprite.Text ? sprite.Text.get() : ""); }

void ReleaseTextPicture(std::unique_ptr<classSurface> picture) { ThePicturePool().Give(std::move(picture)); }

bool RenderCharWithFont(int32_t slot, classSprite& sprite) {
  std::lock_guard lock(FontTableLock);
  FontSlotAt(slot).RenderChar(sprite);
  return true;
}

bool RenderStringWithFont(int32_t slot, classSprite& sprite) {
  std::lock_guard lock(FontTableLock);
  FontSlotAt(slot).RenderString(sprite);
  return true;
}

namespace {

class FontTableRenderer final : public FontSlotRenderer {
 public:
  void RenderCharWithFont(classSprite& sprite) override { ::RenderCharWithFont(sprite.FontSlot, sprite); }
  void RenderStringWithFont(classSprite& sprite) override { ::RenderStringWithFont(sprite.FontSlot, sprite); }
};

}  // namespace

FontSlotRenderer& FontTableSlotRenderer() {
  static FontTableRenderer renderer;
  return renderer;
}
