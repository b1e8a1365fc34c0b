/*
 * Mirrors a surface's planes on the 3D device as kTextureSize squares laid in row-major order.
 * Each tile keeps texels for its block. The Upload methods rebuild those texels by surface kind
 * and mark the tile stale, and Prepare creates and uploads the device texture only when needed.
 * Dropped textures are queued with their device generation rather than deleted.
 * DrainReleasedTextures deletes the queued textures of the current generation, and
 * ReleaseSurfaceTextures drops every tile, drains the queue, then bumps the generation.
 */
#include "graphics/texture_tile.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "graphics/direct3d.h"
#include "graphics/surface.h"
#include "graphics/surface_list.h"

namespace {

using platform::kTextureSize;

constexpr size_t kTexelCount = kTextureSize * kTextureSize;
// Texels are 0xAARRGGBB: kColor selects the colour bytes and kOpaque sets full alpha.
constexpr uint32_t kColor = 0x00FFFFFF;
constexpr uint32_t kOpaque = 0xFF000000;

// Bumped when a device goes, so that textures of the old one are never deleted on the
// next (their numbers may be reused there).
std::atomic<uint64_t> deviceGeneration{1};

struct ReleasedTexture {
  uint64_t generation;
  platform::TextureId texture;
};

struct ReleaseQueue {
  std::mutex lock;
  std::vector<ReleasedTexture> textures;
};

// Never destroyed: surfaces that live until the program ends may still queue textures
// after the statics of this file would have gone.
ReleaseQueue& Queue() {
  static ReleaseQueue* const queue = new ReleaseQueue;
  return *queue;
}

// Calls texel(source index, texel) for every texel of the block that lies inside a
// width x height bottom-up picture.
template <typename Texel>
void ForEachInside(int32_t blockX, int32_t blockY, int32_t width, int32_t height, uint32_t* texels, Texel texel) {
  // A block that runs past the picture's right or bottom edge stops there. A block starting 40
  // pixels before the right edge, with kTextureSize above 40, visits 40 columns; a block wholly
  // outside visits none. Texels not visited keep what BeginContent left.
  const int32_t columns = std::clamp(width - blockX, 0, kTextureSize);
  const int32_t rows = std::clamp(height - blockY, 0, kTextureSize);
  for (int32_t ty = 0; ty < rows; ++ty) {
    // Texel rows run top-down within a block while the picture is bottom-up, so block row ty reads
    // the picture row (height - 1 - (blockY + ty)).
    const size_t row = static_cast<size_t>(height - 1 - (blockY + ty)) * static_cast<size_t>(width);
    for (int32_t tx = 0; tx < columns; ++tx) {
      texel(row + static_cast<size_t>(blockX + tx), texels[ty * kTextureSize + tx]);
    }
  }
}

// The default filters sample linearly only when the player's screen is scaled.
void ApplyFilter(platform::GraphicsDevice& device, int32_t filter) {
  switch (filter) {
    case kTileFilterDefault:
    case kTileFilterPoint:
      // The default and point filters choose Linear only when DeviceKeepResolution and
      // FullScreenRequest are both set. An unknown filter leaves the device's filter as it was.
      device.SetFilter(theD3DSettings.DeviceKeepResolution && theD3DSettings.FullScreenRequest
                           ? platform::TextureFilter::Linear
                           : platform::TextureFilter::Point);
      break;
    case kTileFilterLinear:
      device.SetFilter(platform::TextureFilter::Linear);
      break;
    case kTileFilterAnisotropic:
      device.SetFilter(platform::TextureFilter::Anisotropic);
      break;
    default:
      break;
  }
}

// The states of a run of tiles are set once: the device draws a run of quads at once
// unless a state changes in between.
class TileRun {
 public:
  // Sets the blend, filter and world transform once for the whole run. The destructor unbinds the
  // texture and resets blending to None, but leaves the world transform in place.
  TileRun(platform::GraphicsDevice& device, platform::BlendMode blend, int32_t filter, const platform::Matrix* world)
      : device_(device) {
    device.SetBlend(blend);
    ApplyFilter(device, filter);
    if (world != nullptr) device.SetTransform(platform::TransformKind::World, *world);
  }
  ~TileRun() {
    device_.SetTexture(0);
    device_.SetBlend(platform::BlendMode::None);
  }
  TileRun(const TileRun&) = delete;
  TileRun& operator=(const TileRun&) = delete;

  bool Draw(TextureTile& tile, const TileQuad& quad) {
    // A tile without content, or whose texture cannot be made or uploaded, is skipped and not
    // drawn.
    if (!tile.Prepare(device_)) return false;
    device_.SetTexture(tile.Texture());
    device_.DrawQuad(quad.vertices);
    return true;
  }

 private:
  platform::GraphicsDevice& device_;
};

// The quad of the part of the tile inside the clip, or false when there is none.
bool ClippedQuad(const TextureTile& tile, float drawX, float drawY, int32_t clipLeft, int32_t clipTop,
                 int32_t clipRight, int32_t clipBottom, uint32_t diffuse, TileQuad& quad) {
  // Working in int64 keeps tile.x + kTextureSize from overflowing.
  const int64_t left = std::max<int64_t>(tile.x, clipLeft);
  const int64_t top = std::max<int64_t>(tile.y, clipTop);
  const int64_t right = std::min<int64_t>(int64_t{tile.x} + kTextureSize, clipRight);
  const int64_t bottom = std::min<int64_t>(int64_t{tile.y} + kTextureSize, clipBottom);
  if (left >= right || top >= bottom) return false;
  // Positions are relative to the clip's top-left, which lands at (drawX, drawY). For example, a
  // tile at x 0 clipped from 10 draws at drawX, with u starting at 10 / kTextureSize.
  quad.SetPosition(drawX + static_cast<float>(left - clipLeft), drawY + static_cast<float>(top - clipTop),
                   static_cast<float>(right - left), static_cast<float>(bottom - top), diffuse);
  const auto coordinate = [](int64_t offset) { return static_cast<float>(offset) / kTextureSize; };
  quad.SetUV(coordinate(left - tile.x), coordinate(top - tile.y), coordinate(right - tile.x),
             coordinate(bottom - tile.y));
  return true;
}

uint32_t DiffuseFor(float t) {
  // t 0 gives alpha 255, t 1000 gives 0, and t 500 gives 127 after truncation; the colour stays
  // white.
  const auto alpha = static_cast<uint32_t>(255.0 - static_cast<double>(ClampedTransparency(t)) * 0.255);
  return (alpha << 24) | kColor;
}

platform::BlendMode BlendFor(SurfaceKind kind) {
  switch (kind) {
    case SurfaceAdditive:
      return platform::BlendMode::Add;
    case SurfaceSubtractive:
      return platform::BlendMode::ReverseSubtract;
    default:
      return platform::BlendMode::Alpha;
  }
}

// Additive and subtractive pictures ignore the transparency, as in software drawing,
// until it hides them.
bool DiffuseOf(const classSurface& surface, float t, uint32_t& diffuse) {
  if (surface.kind == SurfaceAdditive || surface.kind == SurfaceSubtractive) {
    diffuse = 0xFFFFFFFF;
    // A fully transparent additive or subtractive picture is not drawn at all.
    return ClampedTransparency(t) < 1000;
  }
  diffuse = DiffuseFor(t);
  return true;
}

size_t BlocksAcross(int32_t side) {
  // This is ceiling division: a side of kTextureSize + 1 needs two blocks, and a side of 0 or less
  // needs none.
  return side <= 0 ? 0 : (static_cast<size_t>(side) + kTextureSize - 1) / kTextureSize;
}

struct Block {
  int32_t x, y;
};

// The picture block of tile i of a surface of that width, the tiles in row-major order.
Block BlockOf(int32_t width, size_t i) {
  const size_t columns = BlocksAcross(width);
  // Tile i sits at block column i % columns and block row i / columns.
  return {static_cast<int32_t>((i % columns) * kTextureSize), static_cast<int32_t>((i / columns) * kTextureSize)};
}

// The blocks [first, end) along one side of that length whose span of kTextureSize
// starts before `to` and ends after `from`.
struct BlockRange {
  size_t first, end;
};

BlockRange BlocksTouched(int64_t from, int64_t to, int32_t side) {
  // The span's end is cut to the side, and a span ending at or before 0 touches nothing. A start
  // past that end makes end equal first, so the range is empty. With from = kTextureSize + 5 and
  // to = 2 * kTextureSize + 1 on a longer side, blocks 1 and 2 are touched.
  const int64_t last = std::min<int64_t>(to, side);
  if (last <= 0) return {0, 0};
  const auto first = static_cast<size_t>(std::max<int64_t>(from, 0) / kTextureSize);
  return {first, std::max(first, BlocksAcross(static_cast<int32_t>(last)))};
}

// Calls visit(tile) for the tiles, in row-major order, whose block the rectangle
// touches, found from the rectangle rather than by looking at every tile. A row of
// blocks is passed over when rowWanted(top, bottom) is false for the picture rows
// top..bottom - 1 of it that lie in the rectangle.
template <typename RowWanted, typename Visit>
void ForEachTileTouched(std::vector<TextureTile>& tiles, int32_t width, int32_t height, const SurfaceRect& rect,
                        RowWanted rowWanted, Visit visit) {
  const BlockRange columns = BlocksTouched(rect.left, rect.right, width);
  const BlockRange rows = BlocksTouched(rect.top, rect.bottom, height);
  const size_t across = BlocksAcross(width);
  for (size_t row = rows.first; row < rows.end; ++row) {
    const int64_t blockTop = static_cast<int64_t>(row) * kTextureSize;
    // rowWanted sees only the part of the block row inside the rectangle, so a row whose visible
    // strip is not wanted is skipped before any of its tiles.
    if (!rowWanted(std::max<int64_t>(blockTop, rect.top), std::min<int64_t>(blockTop + kTextureSize, rect.bottom))) {
      continue;
    }
    // The index assumes tiles holds exactly BlocksAcross(width) x BlocksAcross(height) entries;
    // the callers check this first.
    for (size_t column = columns.first; column < columns.end; ++column) visit(tiles[row * across + column]);
  }
}

template <typename Visit>
void ForEachTileTouched(std::vector<TextureTile>& tiles, int32_t width, int32_t height, const SurfaceRect& rect,
                        Visit visit) {
  ForEachTileTouched(tiles, width, height, rect, [](int64_t, int64_t) { return true; }, visit);
}

}  // namespace

float ClampedTransparency(double t) {
  // The negated test also sends NaN to 0, and values above 1000 become 1000.
  if (!(t >= 0)) return 0;
  return static_cast<float>(std::min(t, 1000.0));
}

void TileQuad::SetPosition(float x, float y, float w, float h, uint32_t diffuse) {
  // The corners go top-left, top-right, bottom-left, bottom-right, with the full texture mapped.
  // SetUV replaces those coordinates when only part of a tile is drawn.
  vertices[0] = {x, y, 0, diffuse, 0, 0};
  vertices[1] = {x + w, y, 0, diffuse, 1, 0};
  vertices[2] = {x, y + h, 0, diffuse, 0, 1};
  vertices[3] = {x + w, y + h, 0, diffuse, 1, 1};
}

void TileQuad::SetUV(float leftU, float topV, float rightU, float bottomV) {
  vertices[0].u = leftU;
  vertices[0].v = topV;
  vertices[1].u = rightU;
  vertices[1].v = topV;
  vertices[2].u = leftU;
  vertices[2].v = bottomV;
  vertices[3].u = rightU;
  vertices[3].v = bottomV;
}

TextureTile::~TextureTile() { ReleaseTexture(); }

TextureTile::TextureTile(TextureTile&& other) noexcept
    : x(other.x),
      y(other.y),
      texels(std::move(other.texels)),
      texture_(std::exchange(other.texture_, 0)),
      generation_(other.generation_),
      stale_(other.stale_) {}

TextureTile& TextureTile::operator=(TextureTile&& other) noexcept {
  if (this != &other) {
    // The tile's own texture is queued before it takes the other tile's.
    ReleaseTexture();
    x = other.x;
    y = other.y;
    texels = std::move(other.texels);
    texture_ = std::exchange(other.texture_, 0);
    generation_ = other.generation_;
    stale_ = other.stale_;
  }
  return *this;
}

void TextureTile::ReleaseTexture() {
  if (texture_ == 0) return;
  ReleaseQueue& queue = Queue();
  std::lock_guard guard(queue.lock);
  // The id is queued with the generation it was made on instead of being deleted here;
  // DrainReleasedTextures decides whether the device deletes it.
  queue.textures.push_back({generation_, texture_});
  texture_ = 0;
}

void TextureTile::Clear() {
  ReleaseTexture();
  // Swapping with an empty vector frees the storage, which clear alone would keep.
  std::vector<uint32_t>().swap(texels);
  stale_ = true;
}

uint32_t* TextureTile::BeginContent(int32_t blockX, int32_t blockY) {
  x = blockX;
  y = blockY;
  // Every texel starts at 0, which is fully clear, so the part of an edge block outside the
  // picture draws nothing.
  texels.assign(kTexelCount, 0);
  stale_ = true;
  return texels.data();
}

bool TextureTile::UploadOpaque(int32_t blockX, int32_t blockY, const uint32_t* image, int32_t width, int32_t height) {
  if (image == nullptr) return false;
  ForEachInside(blockX, blockY, width, height, BeginContent(blockX, blockY),
                [image](size_t at, uint32_t& texel) { texel = kOpaque | (image[at] & kColor); });
  return true;
}

bool TextureTile::UploadMasked(int32_t blockX, int32_t blockY, const uint32_t* image, const uint32_t* mask,
                               int32_t width, int32_t height) {
  if (image == nullptr) return false;
  if (mask == nullptr) return UploadOpaque(blockX, blockY, image, width, height);
  ForEachInside(blockX, blockY, width, height, BeginContent(blockX, blockY), [image, mask](size_t at, uint32_t& texel) {
    // The mask holds inverted alpha, so its low byte is subtracted from 0xFF: mask 0 gives alpha
    // 0xFF, and mask 0x40 gives 0xBF.
    texel = ((0xFFu - (mask[at] & 0xFF)) << 24) | (image[at] & kColor);
  });
  return true;
}

bool TextureTile::UploadColorKey(int32_t blockX, int32_t blockY, const uint32_t* image, uint32_t key, int32_t width,
                                 int32_t height) {
  if (image == nullptr) return false;
  ForEachInside(blockX, blockY, width, height, BeginContent(blockX, blockY), [image, key](size_t at, uint32_t& texel) {
    const uint32_t color = image[at] & kColor;
    // The comparison ignores the top byte of both values; a matching pixel becomes the fully clear
    // texel 0.
    texel = color == (key & kColor) ? 0 : kOpaque | color;
  });
  return true;
}

bool TextureTile::UploadBlended(int32_t blockX, int32_t blockY, const uint32_t* image, const uint32_t* mask,
                                int32_t width, int32_t height, bool subtract) {
  if (image == nullptr) return false;
  const uint32_t invert = subtract ? kColor : 0;
  // Without a mask every pixel counts as partly transparent, so every one is blended.
  ForEachInside(blockX, blockY, width, height, BeginContent(blockX, blockY),
                [image, mask, invert](size_t at, uint32_t& texel) {
                  const bool clear = mask != nullptr && (mask[at] & kColor) == kColor;
                  // Subtractive pictures store their colour inverted by XOR, so 0x00102030 becomes
                  // 0x00EFDFCF. Only a mask whose colour bytes are all 0xFF clears a texel; any
                  // other texel is drawn opaque.
                  texel = clear ? 0 : kOpaque | ((image[at] ^ invert) & kColor);
                });
  return true;
}

bool TextureTile::UploadFromCapture(int32_t blockX, int32_t blockY, const classSurface* capture, int32_t width,
                                    int32_t height) {
  if (capture == nullptr) return false;
  x = blockX;
  y = blockY;
  // Nothing was captured: a tile kept from an earlier picture shows none of it.
  if (capture->imagePixels == nullptr) {
    Clear();
    return true;
  }
  uint32_t* out = BeginContent(blockX, blockY);
  // The block is bounded by both the surface's size and the capture's, and read through the
  // capture's own IndexOf. A capture of another size therefore fills only the overlap, and the
  // rest stays clear.
  const int32_t columns = std::clamp(std::min(width, capture->width) - blockX, 0, kTextureSize);
  const int32_t rows = std::clamp(std::min(height, capture->height) - blockY, 0, kTextureSize);
  for (int32_t ty = 0; ty < rows; ++ty) {
    const uint32_t* from = capture->imagePixels + capture->IndexOf(blockX, blockY + ty);
    for (int32_t tx = 0; tx < columns; ++tx) out[ty * kTextureSize + tx] = kOpaque | (from[tx] & kColor);
  }
  return true;
}

bool TextureTile::SetAlpha(int32_t blockX, int32_t blockY, const uint32_t* mask, int32_t width, int32_t height) {
  // Only tiles that already hold texels change; a null mask changes nothing and still returns
  // true.
  if (!HasContent() || mask == nullptr) return true;
  x = blockX;
  y = blockY;
  ForEachInside(blockX, blockY, width, height, texels.data(), [mask](size_t at, uint32_t& texel) {
    // The mask byte becomes the alpha as it is, without the inversion UploadMasked applies.
    texel = ((mask[at] & 0xFF) << 24) | (texel & kColor);
  });
  stale_ = true;
  return true;
}

bool TextureTile::Prepare(platform::GraphicsDevice& device) {
  if (!HasContent()) return false;
  const uint64_t generation = deviceGeneration.load();
  // A texture from an earlier device generation is forgotten rather than deleted, since its id may
  // name something else on the current device.
  if (texture_ != 0 && generation_ != generation) texture_ = 0;
  if (texture_ == 0) {
    texture_ = device.CreateTexture();
    if (texture_ == 0) return false;
    generation_ = generation;
    stale_ = true;
  }
  if (stale_) {
    // The whole texture is uploaded from texels. On failure stale_ stays set, so the next Prepare
    // tries again.
    if (!device.UploadTexture(texture_, 0, 0, kTextureSize, kTextureSize, texels.data(), kTextureSize)) return false;
    stale_ = false;
  }
  return true;
}

bool TextureTile::Draw(float drawX, float drawY, uint32_t diffuse, int32_t filter, const platform::Matrix* world) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  if (device == nullptr) return false;
  TileRun run(*device, platform::BlendMode::Alpha, filter, world);
  TileQuad quad;
  // The quad always spans a whole kTextureSize square at the tile's position in the picture.
  quad.SetPosition(drawX + static_cast<float>(x), drawY + static_cast<float>(y), kTextureSize, kTextureSize, diffuse);
  return run.Draw(*this, quad);
}

bool TextureTile::DrawKeepStages(float drawX, float drawY, uint32_t diffuse, int32_t filter,
                                 const platform::Matrix* world) {
  return Draw(drawX, drawY, diffuse, filter, world);
}

bool TextureTile::DrawClipped(float drawX, float drawY, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                              int32_t clipBottom, uint32_t diffuse, const platform::Matrix* world, int32_t filter) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  TileQuad quad;
  // The clip is tested before TileRun is built, so a tile outside the clip changes no device
  // state.
  if (device == nullptr || !ClippedQuad(*this, drawX, drawY, clipLeft, clipTop, clipRight, clipBottom, diffuse, quad)) {
    return false;
  }
  TileRun run(*device, platform::BlendMode::Alpha, filter, world);
  return run.Draw(*this, quad);
}

void TextureTileRangeRelease(TextureTile* first, TextureTile* last) {
  for (TextureTile* tile = first; tile != last; ++tile) tile->Clear();
}

void DrainReleasedTextures(platform::GraphicsDevice& device) {
  std::vector<ReleasedTexture> released;
  {
    ReleaseQueue& queue = Queue();
    std::lock_guard guard(queue.lock);
    // The queue is emptied under its lock, and the device calls run after the lock is released.
    released.swap(queue.textures);
  }
  const uint64_t generation = deviceGeneration.load();
  for (const ReleasedTexture& entry : released) {
    // Entries of an earlier generation are dropped without a device call, because those ids are
    // not this device's.
    if (entry.generation == generation) device.DeleteTexture(entry.texture);
  }
}

void ReleaseSurfaceTextures(platform::GraphicsDevice& device) {
  // The order matters. Dropping the tiles queues their textures under the current generation,
  // draining then deletes them on the device that made them, and only after that does the
  // generation move on. The queue's lock is taken while the list's lock is held.
  SurfaceListForEach([](classSurface& surface) { surface.DropTextureTiles(); });
  DrainReleasedTextures(device);
  ++deviceGeneration;
}

size_t PendingReleasedTextures() {
  ReleaseQueue& queue = Queue();
  std::lock_guard guard(queue.lock);
  const uint64_t generation = deviceGeneration.load();
  // Only the textures the next drain would delete are counted.
  return static_cast<size_t>(std::count_if(queue.textures.begin(), queue.textures.end(),
                                           [generation](const ReleasedTexture& entry) {
                                             return entry.generation == generation;
                                           }));
}

// A side of 0 or less gives 0 tiles.
size_t classSurface::TileCount() const { return BlocksAcross(width) * BlocksAcross(height); }

bool classSurface::EnsureTextureTiles() {
  // Without a plane there is nothing to show, and the recorded size need not be real.
  if (tiles.empty() && imagePixels != nullptr && TileCount() != 0) {
    // resize makes empty tiles, and FillTextureTiles gives them texels by surface kind. For kinds
    // with no tile content the tiles stay empty, yet this still returns true.
    tiles.resize(TileCount());
    FillTextureTiles();
  }
  return !tiles.empty();
}

bool classSurface::FillTextureTiles() {
  if (tiles.size() != TileCount()) return false;
  RefreshTextureTiles({0, 0, width, height});
  return true;
}

void classSurface::RefreshTextureTiles(const SurfaceRect& rect) {
  if (tiles.empty() || tiles.size() != TileCount()) return;
  ForEachTileTouched(tiles, width, height, rect, [&](TextureTile& tile) {
    // The tile's index, taken from its address in tiles, gives its block.
    const auto [blockX, blockY] = BlockOf(width, static_cast<size_t>(&tile - tiles.data()));
    switch (kind) {
      case SurfaceOpaque:
        tile.UploadOpaque(blockX, blockY, imagePixels, width, height);
        break;
      case SurfaceMasked:
        tile.UploadMasked(blockX, blockY, imagePixels, maskPixels, width, height);
        break;
      case SurfaceColorKey:
        // The key is element 0, which is the bottom-left pixel because rows are stored bottom-up.
        if (imagePixels != nullptr) tile.UploadColorKey(blockX, blockY, imagePixels, imagePixels[0], width, height);
        break;
      case SurfaceAdditive:
      case SurfaceSubtractive:
        tile.UploadBlended(blockX, blockY, imagePixels, maskPixels, width, height, kind == SurfaceSubtractive);
        break;
      default:
        break;
    }
  });
}

bool classSurface::SetTilesAlpha(const uint32_t* mask) {
  if (tiles.size() != TileCount()) return false;
  // Each tile reuses its stored block position, and only tiles that already hold texels take the
  // mask.
  for (TextureTile& tile : tiles) tile.SetAlpha(tile.x, tile.y, mask, width, height);
  return true;
}

void classSurface::PrepareTextureTiles(platform::GraphicsDevice& device) {
  if (tiles.size() != TileCount()) return;
  // The results are ignored; a tile that fails here tries again at its next Prepare.
  for (TextureTile& tile : tiles) tile.Prepare(device);
}

bool classSurface::DrawTiles(float x, float y, float t, int32_t filter, const platform::Matrix* world) {
  // Draws the whole picture with its top-left at (x, y).
  return DrawTilesClipped(x, y, 0, 0, width, height, t, world, filter);
}

bool classSurface::DrawTilesClipped(float x, float y, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                                    int32_t clipBottom, float t, const platform::Matrix* world, int32_t filter) {
  platform::GraphicsDevice* device = theD3DDevice.get();
  uint32_t diffuse = 0;
  if (device == nullptr || tiles.empty() || tiles.size() != TileCount() || !DiffuseOf(*this, t, diffuse)) return false;
  TileRun run(*device, BlendFor(kind), filter, world);
  // Only the right and bottom of the clip are cut to the picture. The left and top stay as given
  // and remain the origin from which quads are placed.
  const int32_t right = std::min(clipRight, width);
  const int32_t bottom = std::min(clipBottom, height);
  // A frame drawn again only within a small clip reaches few rows of a large picture;
  // the others are passed over whole, their tiles untouched.
  const auto rowShows = [&](int64_t top, int64_t rowBottom) {
    TileQuad strip;
    strip.SetPosition(x, y + static_cast<float>(top - clipTop), static_cast<float>(int64_t{right} - clipLeft),
                      static_cast<float>(rowBottom - top), diffuse);
    // The strip covers this block row across the clip's width at its screen position; the row is
    // skipped when MissesClip reports true for it.
    return !device->MissesClip(strip.vertices);
  };
  ForEachTileTouched(tiles, width, height, {clipLeft, clipTop, right, bottom}, rowShows, [&](TextureTile& tile) {
    TileQuad quad;
    // Tiles without content or outside the clip draw nothing, and the method still returns true.
    if (ClippedQuad(tile, x, y, clipLeft, clipTop, right, bottom, diffuse, quad)) run.Draw(tile, quad);
  });
  return true;
}

void classSurface::LoadTilesFromCapture() {
  // Under ScreenLock, so the device cannot go meanwhile. Without a plane the recorded
  // size need not be real.
  if (theD3DDevice == nullptr || imagePixels == nullptr) return;
  if (tiles.size() != TileCount()) {
    // Tiles of the wrong count are dropped, which queues their textures, before new ones are made.
    DropTextureTiles();
    tiles.resize(TileCount());
  }
  for (size_t i = 0; i < tiles.size(); ++i) {
    const auto [blockX, blockY] = BlockOf(width, i);
    // Every tile is rebuilt from the capture, even when the count already matched.
    tiles[i].UploadFromCapture(blockX, blockY, theCaptureSurface.get(), width, height);
  }
}

void classSurface::DropTextureTiles() {
  // An untouched empty list is only read, as other threads may look at it too.
  if (!tiles.empty()) tiles.clear();
}
