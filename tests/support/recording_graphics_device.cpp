/*
 * Stands in for a graphics device and context: every call appends its name and main argument to
 * calls, and the state setters keep texture, shader, blend, filter, target and three transforms so
 * that DrawQuad can copy them into each recorded quad. Textures are kTextureSize-square texel
 * arrays in a map, filled by UploadTexture. Flags set by the test make shader, texture, target,
 * context or device creation fail, and CreateDevice gives a device only after a successful
 * MakeCurrent.
 */
#include "support/recording_graphics_device.h"

#include <algorithm>

namespace platform::testing {

Matrix RecordingGraphicsDevice::Identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

TextureId RecordingGraphicsDevice::CreateTexture() {
  // The call is recorded even when it fails.
  calls.push_back("CreateTexture");
  if (failTextures) {
    return 0;
  }
  // Ids start at 1 and are never reused, so 0 stays the failure value.
  const TextureId texture = nextTexture_++;
  textures[texture].assign(kTextureSize * kTextureSize, 0);
  return texture;
}

bool RecordingGraphicsDevice::UploadTexture(TextureId texture, int x, int y, int w, int h, const uint32_t* texels,
                                            int stride) {
  calls.push_back("UploadTexture " + std::to_string(texture));
  const auto found = textures.find(texture);
  // Refuses an unknown texture, an empty or negative rectangle, any part past the texture's edge
  // or a stride shorter than the width; nothing is copied and uploads is unchanged.
  if (found == textures.end() || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > kTextureSize ||
      y + h > kTextureSize || stride < w) {
    return false;
  }
  for (int row = 0; row < h; ++row) {
    // stride counts texels; source row r goes to texture row y + r from column x.
    std::copy(texels + row * stride, texels + row * stride + w, found->second.begin() + (y + row) * kTextureSize + x);
  }
  ++uploads;
  return true;
}

void RecordingGraphicsDevice::DeleteTexture(TextureId texture) {
  calls.push_back("DeleteTexture " + std::to_string(texture));
  textures.erase(texture);
  // Deleting the bound texture unbinds it, so later quads record 0.
  if (texture_ == texture) {
    texture_ = 0;
  }
}

ShaderId RecordingGraphicsDevice::CreatePixelShader(std::string_view source) {
  // The index counts every request, so failShaderAt 1 fails the second; a failed source is still
  // kept in shaderSources and uses no id.
  const int index = static_cast<int>(shaderSources.size());
  shaderSources.emplace_back(source);
  calls.push_back("CreatePixelShader");
  return index == failShaderAt ? 0 : nextShader_++;
}

void RecordingGraphicsDevice::DeletePixelShader(ShaderId shader) {
  calls.push_back("DeletePixelShader " + std::to_string(shader));
  // Shaders have no live set here; deletion only unbinds the current one.
  if (shader_ == shader) {
    shader_ = 0;
  }
}

void RecordingGraphicsDevice::SetPixelShader(ShaderId shader) {
  calls.push_back("SetPixelShader " + std::to_string(shader));
  shader_ = shader;
}

void RecordingGraphicsDevice::SetTransform(TransformKind kind, const Matrix& matrix) {
  calls.push_back("SetTransform " + std::to_string(static_cast<int>(kind)));
  // transforms_ is indexed by the kind's value, and DrawQuad saves slots 0, 1 and 2 as world, view
  // and projection.
  transforms_[static_cast<int>(kind)] = matrix;
}

void RecordingGraphicsDevice::SetBlend(BlendMode mode) {
  calls.push_back("SetBlend " + std::to_string(static_cast<int>(mode)));
  blend_ = mode;
}

void RecordingGraphicsDevice::SetFilter(TextureFilter filter) {
  calls.push_back("SetFilter " + std::to_string(static_cast<int>(filter)));
  filter_ = filter;
}

void RecordingGraphicsDevice::SetTexture(TextureId texture) {
  calls.push_back("SetTexture " + std::to_string(texture));
  // An id not among the live textures, including a deleted one, binds 0.
  texture_ = textures.contains(texture) ? texture : 0;
}

bool RecordingGraphicsDevice::SetRenderTarget(RenderTarget target) {
  calls.push_back("SetRenderTarget " + std::to_string(static_cast<int>(target)));
  // On refusal the previous target stays in force.
  if (failTargets) {
    return false;
  }
  target_ = target;
  return true;
}

void RecordingGraphicsDevice::Clear(uint32_t argb) { calls.push_back("Clear " + std::to_string(argb)); }

void RecordingGraphicsDevice::DrawQuad(const TileVertex (&quad)[4]) {
  calls.push_back("DrawQuad");
  // The vertices and states are copied, so later state changes leave recorded quads as they were.
  DrawnQuad drawn{{quad[0], quad[1], quad[2], quad[3]}, texture_, shader_, blend_, filter_, target_,
                  transforms_[0], transforms_[1], transforms_[2]};
  quads.push_back(drawn);
}

namespace {

// "x y width height" after a call's name when the rectangle is not the whole target.
std::string PartNamed(const TargetRect& rect, int width, int height) {
  // Empty for the whole target, so such calls read just "SetClip" or "ReadPixels 0".
  if (rect.x == 0 && rect.y == 0 && rect.width == width && rect.height == height) return "";
  return " " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " + std::to_string(rect.width) + " " +
         std::to_string(rect.height);
}

}  // namespace

void RecordingGraphicsDevice::SetClip(const TargetRect* rect) {
  // A null rectangle is also recorded as a bare "SetClip".
  calls.push_back("SetClip" + (rect ? PartNamed(*rect, width_, height_) : std::string()));
}

bool RecordingGraphicsDevice::ReadPixels(RenderTarget target, const TargetRect& rect, uint32_t* pixels) {
  calls.push_back("ReadPixels " + std::to_string(static_cast<int>(target)) + PartNamed(rect, width_, height_));
  if (!FitsInTarget(rect, width_, height_)) {
    return false;
  }
  // pixels must hold width × height values, each set to readPixel.
  std::fill(pixels, pixels + static_cast<size_t>(rect.width) * rect.height, readPixel);
  return true;
}

bool RecordingGraphicsDevice::TakeFailure() {
  // A pending failure is reported once, then cleared.
  const bool failed = failurePending;
  failurePending = false;
  return failed;
}

bool RecordingGraphicsContext::MakeCurrent() {
  // A refused MakeCurrent also clears current left by an earlier success; currentOn changes only
  // on success.
  current = !failMakeCurrent;
  if (current) {
    currentOn = std::this_thread::get_id();
  }
  return current;
}

void RecordingGraphicsContext::ReleaseCurrent() { current = false; }

std::unique_ptr<GraphicsDevice> RecordingGraphicsContext::CreateDevice(int width, int height) {
  // createDeviceCalls counts refused attempts as well, devicesCreated only the devices made.
  ++createDeviceCalls;
  if (!current || failCreateDevice) {
    return nullptr;
  }
  ++devicesCreated;
  devicesMadeOn.push_back(std::this_thread::get_id());
  auto device = std::make_unique<RecordingGraphicsDevice>(width, height);
  device->failShaderAt = deviceFailShaderAt;
  // lastDevice does not own the device and is left pointing at it after the caller frees it.
  lastDevice = device.get();
  return device;
}

}  // namespace platform::testing
