#pragma once

// A graphics device and context that draw nothing: they record what is asked of them,
// keep texture contents in memory and fail where a test tells them to.

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/graphics_device.h"

namespace platform::testing {

class RecordingGraphicsDevice : public GraphicsDevice {
 public:
  // A quad as drawn, with the states in force.
  struct DrawnQuad {
    TileVertex vertices[4];
    TextureId texture;
    ShaderId shader;
    BlendMode blend;
    TextureFilter filter;
    RenderTarget target;
    Matrix world;
    Matrix view;
    Matrix projection;
  };

  RecordingGraphicsDevice(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  TextureId CreateTexture() override;
  bool UploadTexture(TextureId texture, int x, int y, int w, int h, const uint32_t* texels, int stride) override;
  void DeleteTexture(TextureId texture) override;
  ShaderId CreatePixelShader(std::string_view source) override;
  void DeletePixelShader(ShaderId shader) override;
  void SetPixelShader(ShaderId shader) override;
  void SetTransform(TransformKind kind, const Matrix& matrix) override;
  void SetBlend(BlendMode mode) override;
  void SetFilter(TextureFilter filter) override;
  void SetTexture(TextureId texture) override;
  bool SetRenderTarget(RenderTarget target) override;
  void Clear(uint32_t argb) override;
  void DrawQuad(const TileVertex (&quad)[4]) override;
  void SetClip(const TargetRect* rect) override;
  using GraphicsDevice::ReadPixels;
  bool ReadPixels(RenderTarget target, const TargetRect& rect, uint32_t* pixels) override;
  bool TakeFailure() override;

  // The transform in force now.
  const Matrix& Transform(TransformKind kind) const { return transforms_[static_cast<int>(kind)]; }

  // Every call by name, with its main argument where it has one ("SetBlend 1"); a clip
  // or read of less than the whole target names its rectangle ("SetClip 3 1 4 4").
  std::vector<std::string> calls;
  std::vector<DrawnQuad> quads;
  // The 32x32 texels of every live texture, top row first.
  std::map<TextureId, std::vector<uint32_t>> textures;
  std::vector<std::string> shaderSources;
  int uploads = 0;

  // Failure injection: the n-th shader creation (0-based) gives 0; texture creation
  // gives 0; render targets refuse; TakeFailure reports once.
  int failShaderAt = -1;
  bool failTextures = false;
  bool failTargets = false;
  bool failurePending = false;
  // What ReadPixels fills the pixels with.
  uint32_t readPixel = 0xFF000000;

 private:
  const int width_;
  const int height_;
  TextureId nextTexture_ = 1;
  ShaderId nextShader_ = 1;
  TextureId texture_ = 0;
  ShaderId shader_ = 0;
  BlendMode blend_ = BlendMode::None;
  TextureFilter filter_ = TextureFilter::Point;
  RenderTarget target_ = RenderTarget::Frame;
  Matrix transforms_[3] = {Identity(), Identity(), Identity()};

  static Matrix Identity();
};

class RecordingGraphicsContext : public GraphicsContext {
 public:
  bool MakeCurrent() override;
  void ReleaseCurrent() override;
  // The device made is kept in lastDevice (owned by the caller).
  std::unique_ptr<GraphicsDevice> CreateDevice(int width, int height) override;
  std::string Renderer() const override { return "recording"; }

  bool failMakeCurrent = false;
  bool failCreateDevice = false;
  // Given to every device made, as its failShaderAt.
  int deviceFailShaderAt = -1;
  int createDeviceCalls = 0;
  int devicesCreated = 0;
  bool current = false;
  RecordingGraphicsDevice* lastDevice = nullptr;
  // The thread that made the context current last, and the one each device was made on.
  std::thread::id currentOn;
  std::vector<std::thread::id> devicesMadeOn;
};

}  // namespace platform::testing
