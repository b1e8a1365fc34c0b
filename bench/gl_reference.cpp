/*
 * Drives OpenGL directly: it builds a program that samples one texture, makes nearest-filtered
 * BGRA textures, and, through GlReference, owns a context, an offscreen target and a streamed
 * vertex buffer. Build must succeed first. Each frame is then Begin, which binds and clears the
 * target and sets blending and the program, then DrawQuads, then ReadBack of the target into
 * memory. The layout fixed in Build, four floats per corner, is the one that DrawQuads fills.
 */
#include "gl_reference.h"

#include <string>

#include "platform/gfx/gl_device.h"

namespace {

// Corners in pixels from the top left of a target of the given size.
const char* const kVertexShader =
    "#version 330 core\n"
    "layout(location = 0) in vec2 corner;\n"
    "layout(location = 1) in vec2 texel;\n"
    "uniform vec2 size;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  uv = texel;\n"
    "  vec2 at = corner / size;\n"
    "  gl_Position = vec4(at.x * 2.0 - 1.0, 1.0 - at.y * 2.0, 0.0, 1.0);\n"
    "}\n";
const char* const kFragmentShader =
    "#version 330 core\n"
    "uniform sampler2D picture;\n"
    "in vec2 uv;\n"
    "out vec4 colour;\n"
    "void main() { colour = texture(picture, uv); }\n";

// Compile status is not read here; a shader that fails shows up in the program's link status,
// which Build reads.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

GLuint LinkTextureProgram(const char* vertexShader) {
  const GLuint program = glCreateProgram();
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexShader);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting after the link only marks the shaders; they live on while attached to the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return program;
}

GLuint MakeTexture(int width, int height, const uint32_t* texels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Null texels give storage with no contents, as the render targets use; BGRA with 8_8_8_8_REV
  // reads each uint32 as 0xAARRGGBB.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
  return texture;
}

bool GlReference::Build(int width, int height) {
  std::string failure;
  context_ = platform::CreateGlContext(&failure);
  // Returns false before any GL call when no context could be made current.
  if (!MakeCurrent()) return false;
  width_ = width;
  height_ = height;
  program_ = LinkTextureProgram(kVertexShader);
  GLint linked = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  // The "size" uniform maps pixel corners to clip space: in 640x480, corner (320, 240) lands at
  // (0, 0).
  size_ = glGetUniformLocation(program_, "size");

  glGenVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  glGenBuffers(1, &vertices_);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  // Stride of four floats: x and y first, then u and v two floats in.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);

  targetTexture_ = MakeTexture(width, height, nullptr);
  glGenFramebuffers(1, &target_);
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_, 0);
  // The vertex buffer holds no data yet; DrawQuads fills it.
  return linked == GL_TRUE && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GLuint GlReference::Tile(const uint32_t* texels) { return MakeTexture(32, 32, texels); }

void GlReference::Begin() {
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  glViewport(0, 0, width_, height_);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  // Begin binds no vertex buffer; DrawQuads binds it before uploading.
  glUniform2f(size_, static_cast<float>(width_), static_cast<float>(height_));
  glBindVertexArray(vertexArray_);
}

void GlReference::DrawQuads(const std::vector<Quad>& quads) {
  corners_.clear();
  for (const Quad& q : quads) {
    // Sixteen floats per quad, corners in strip order: top left, top right, bottom left, bottom
    // right.
    corners_.insert(corners_.end(), {q.x, q.y, 0, 0, q.x + q.w, q.y, 1, 0, q.x, q.y + q.h, 0, 1, q.x + q.w, q.y + q.h, 1, 1});
  }
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners_.size() * sizeof(float)), corners_.data(),
               GL_STREAM_DRAW);
  for (size_t i = 0; i < quads.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, quads[i].texture);
    // One draw per quad, since each may bind its own texture; quad i starts at vertex 4i.
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(4 * i), 4);
  }
}

void GlReference::ReadBack(uint32_t* pixels) {
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  // glReadPixels starts at the bottom row and waits for the drawing; the shader puts pixel y 0 at
  // the top, so memory begins with the picture's bottom row.
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
}
