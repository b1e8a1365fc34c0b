#pragma once

// OpenGL used directly, on a context of its own: textured quads given in pixels, each
// its own draw with its own texture (the device batches them into texture arrays),
// blended into a target of the frame's size, and its read-back. The reference the 3D
// device's benchmarks compare with; a benchmark makes its own context current first.

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/graphics_device.h"

// A program of the vertex shader, which gives uv, and a fragment shader that draws the
// bound texture there; on the current context.
GLuint LinkTextureProgram(const char* vertexShader);
// A texture of BGRA texels (null: left undefined) with nearest filtering.
GLuint MakeTexture(int width, int height, const uint32_t* texels);

class GlReference {
 public:
  // Makes the context and leaves it current; false when it, the program or the target
  // cannot be made.
  bool Build(int width, int height);
  bool MakeCurrent() { return context_ && context_->MakeCurrent(); }
  // A 32x32 texture of BGRA texels.
  GLuint Tile(const uint32_t* texels);
  // Binds the target and clears it to opaque black.
  void Begin();
  struct Quad {
    GLuint texture;
    float x;
    float y;
    float w;
    float h;
  };
  // In order, their corners uploaded in one buffer, one draw per quad.
  void DrawQuads(const std::vector<Quad>& quads);
  // Waits for the drawing, as any read-back does.
  void ReadBack(uint32_t* pixels);

 private:
  std::unique_ptr<platform::GraphicsContext> context_;
  int width_ = 0;
  int height_ = 0;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint vertices_ = 0;
  GLuint target_ = 0;
  GLuint targetTexture_ = 0;
  GLint size_ = -1;
  std::vector<float> corners_;
};
