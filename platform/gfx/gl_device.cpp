#include "platform/gfx/gl_device.h"

#include <SDL2/SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/sanitizer.h"
#include "platform/gfx/shader_translator.h"

#if defined(QUON_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {
namespace {

// The extension's names; core only from GL 4.6.
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

// Mesa and SDL keep driver and per-thread state allocated until the process ends; it
// is not ours to free.
class DriverAllocations {
 public:
#if defined(QUON_ADDRESS_SANITIZER)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}
  ~DriverAllocations() {}
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

const char* const kVertexShader =
    "#version 330 core\n"
    "uniform mat4 transform;\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(location = 1) in vec4 vertexDiffuse;\n"
    "layout(location = 2) in vec2 vertexUv;\n"
    "layout(location = 3) in float vertexLayer;\n"
    "out vec2 uv;\n"
    "flat out vec4 diffuse;\n"
    "flat out float layer;\n"
    "void main() {\n"
    "  gl_Position = transform * vec4(position, 1.0);\n"
    "  uv = vertexUv;\n"
    "  diffuse = vertexDiffuse;\n"
    "  layer = vertexLayer;\n"
    "}\n";

GLuint CompileShader(GLenum kind, const std::string& text) {
  const GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const PixelProgram& pixelProgram) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, ToGlsl(pixelProgram));
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return program;
}

bool HasExtension(std::string_view name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && name == extension) {
      return true;
    }
  }
  return false;
}

class GlContext final : public GraphicsContext {
 public:
  GlContext(SDL_Window* window, SDL_GLContext context, std::string renderer)
      : window_(window), context_(context), renderer_(std::move(renderer)), creator_(std::this_thread::get_id()) {}

  ~GlContext() override {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool MakeCurrent() override {
    const DriverAllocations driver;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
      return false;
    }
    current_ = std::this_thread::get_id();
    return true;
  }

  void ReleaseCurrent() override {
    if (!IsCurrentHere()) {
      return;
    }
    SDL_GL_MakeCurrent(window_, nullptr);
    current_ = std::thread::id();
    // SDL keeps the current context in thread-local storage that a thread it did not
    // start must free itself.
    if (std::this_thread::get_id() != creator_) {
      SDL_TLSCleanup();
    }
  }

  std::unique_ptr<GraphicsDevice> CreateDevice(int width, int height) override;

  std::string Renderer() const override { return renderer_; }

  bool IsCurrentHere() const { return current_.load() == std::this_thread::get_id(); }

 private:
  SDL_Window* const window_;
  const SDL_GLContext context_;
  const std::string renderer_;
  const std::thread::id creator_;
  std::atomic<std::thread::id> current_{};
};

struct Target {
  GLuint framebuffer = 0;
  GLuint texture = 0;
};

struct Program {
  GLuint name;
  GLint transform;
};

// A vertex as the GL program reads it: the texture's layer added.
struct GlVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
  float layer;
};

// Whether every corner of the quad, taken through the program's transform, lies on the
// far side of one edge of the rectangle of a width x height target, with a pixel to
// spare: such a quad gives no pixel inside it. A corner at or behind the eye, or one
// that is not a number, decides nothing, so the quad is kept.
bool QuadMissesRect(const TileVertex (&quad)[4], const Matrix& toGl, const TargetRect& rect, int width, int height) {
  constexpr float kSpare = 1.0f;
  constexpr float kNearestW = 1e-6f;
  const float left = static_cast<float>(rect.x) - kSpare;
  const float top = static_cast<float>(rect.y) - kSpare;
  const float right = static_cast<float>(rect.x + rect.width) + kSpare;
  const float bottom = static_cast<float>(rect.y + rect.height) + kSpare;
  int beforeLeft = 0, afterRight = 0, beforeTop = 0, afterBottom = 0;
  for (const TileVertex& v : quad) {
    const auto column = [&](int c) {
      return v.x * toGl.m[0][c] + v.y * toGl.m[1][c] + v.z * toGl.m[2][c] + toGl.m[3][c];
    };
    const float w = column(3);
    if (!(w > kNearestW)) return false;
    const float x = (column(0) / w + 1.0f) * 0.5f * static_cast<float>(width);
    const float y = (column(1) / w + 1.0f) * 0.5f * static_cast<float>(height);
    beforeLeft += x < left;
    afterRight += x > right;
    beforeTop += y < top;
    afterBottom += y > bottom;
  }
  return beforeLeft == 4 || afterRight == 4 || beforeTop == 4 || afterBottom == 4;
}

// Textures are layers of a few array textures, so that changing from one tile to the
// next changes no GL state and runs of quads go to the driver as one draw: a software
// renderer spends far more on a state change than on a 32x32 quad.
constexpr GLsizei kLayersPerArray = 256;

class GlDevice final : public GraphicsDevice {
 public:
  GlDevice(const GlContext& context, int width, int height) : context_(context), width_(width), height_(height) {}

  ~GlDevice() override {
    if (!context_.IsCurrentHere()) {
      return;
    }
    glDeleteTextures(static_cast<GLsizei>(arrays_.size()), arrays_.data());
    for (const auto& [id, program] : programs_) {
      glDeleteProgram(program.name);
    }
    glDeleteProgram(defaultProgram_.name);
    for (const Target& target : targets_) {
      glDeleteFramebuffers(1, &target.framebuffer);
      glDeleteTextures(1, &target.texture);
    }
    glDeleteSamplers(3, samplers_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
  }

  // False when some object could not be made.
  bool Build() {
    defaultProgram_ = MakeProgram(DefaultPixelProgram());
    if (defaultProgram_.name == 0 || !BuildTarget(targets_[0]) || !BuildTarget(targets_[1])) {
      return false;
    }
    BuildSamplers();
    BuildVertexInput();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    current_ = defaultProgram_;
    UpdateTransform();
    SetRenderTarget(RenderTarget::Frame);
    return glGetError() == GL_NO_ERROR;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  TextureId CreateTexture() override {
    if (!OnOwnerThread()) {
      return 0;
    }
    Flush();
    if (freeSlots_.empty() && !AddArray()) {
      return 0;
    }
    const TextureId texture = freeSlots_.back();
    freeSlots_.pop_back();
    const std::vector<uint32_t> clear(kTextureSize * kTextureSize, 0);
    WriteLayer(texture, 0, 0, kTextureSize, kTextureSize, clear.data());
    live_.insert(texture);
    return texture;
  }

  bool UploadTexture(TextureId texture, int x, int y, int w, int h, const uint32_t* texels, int stride) override {
    if (!OnOwnerThread() || !live_.contains(texture) || x < 0 || y < 0 || w <= 0 || h <= 0 ||
        x + w > kTextureSize || y + h > kTextureSize || stride < w) {
      return false;
    }
    Flush();
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    WriteLayer(texture, x, y, w, h, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return true;
  }

  void DeleteTexture(TextureId texture) override {
    if (!OnOwnerThread() || live_.erase(texture) == 0) {
      return;
    }
    freeSlots_.push_back(texture);
    if (texture_ == texture) {
      texture_ = 0;
    }
  }

  ShaderId CreatePixelShader(std::string_view source) override {
    if (!OnOwnerThread()) {
      return 0;
    }
    const std::optional<PixelProgram> assembled = AssemblePixelShader(source);
    if (!assembled) {
      return 0;
    }
    Flush();
    const Program program = MakeProgram(*assembled);
    if (program.name != 0) {
      programs_[program.name] = program;
    }
    glUseProgram(current_.name);
    return program.name;
  }

  void DeletePixelShader(ShaderId shader) override {
    if (!OnOwnerThread()) {
      return;
    }
    const auto found = programs_.find(shader);
    if (found == programs_.end()) {
      return;
    }
    if (current_.name == shader) {
      SetPixelShader(0);
    }
    Flush();
    glDeleteProgram(found->second.name);
    programs_.erase(found);
  }

  void SetPixelShader(ShaderId shader) override {
    if (!OnOwnerThread()) {
      return;
    }
    Flush();
    const auto found = programs_.find(shader);
    current_ = found == programs_.end() ? defaultProgram_ : found->second;
    UpdateTransform();
  }

  // The states below are only noted here and given to GL at the next quad that differs
  // in them, so that a state set and set back between two quads ends no run.
  void SetTransform(TransformKind kind, const Matrix& matrix) override {
    if (!OnOwnerThread()) {
      return;
    }
    Matrix& kept = transforms_[static_cast<int>(kind)];
    if (std::equal(&matrix.m[0][0], &matrix.m[0][0] + 16, &kept.m[0][0])) {
      return;
    }
    kept = matrix;
    transformChanged_ = true;
    glTransformKnown_ = false;
  }

  void SetBlend(BlendMode mode) override {
    if (OnOwnerThread()) {
      blend_ = mode;
    }
  }

  void SetFilter(TextureFilter filter) override {
    if (OnOwnerThread()) {
      filter_ = filter;
    }
  }

  void SetTexture(TextureId texture) override {
    if (OnOwnerThread()) {
      texture_ = live_.contains(texture) ? texture : 0;
    }
  }

  bool SetRenderTarget(RenderTarget target) override {
    if (!OnOwnerThread()) {
      return false;
    }
    Flush();
    glBindFramebuffer(GL_FRAMEBUFFER, targets_[static_cast<int>(target)].framebuffer);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    clip_.reset();
    return true;
  }

  // The targets hold the top row at GL's row 0, so the rectangle needs no flip.
  void SetClip(const TargetRect* rect) override {
    if (!OnOwnerThread()) {
      return;
    }
    Flush();
    clip_.reset();
    if (rect == nullptr) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    clip_ = *rect;
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect->x, rect->y, std::max(rect->width, 0), std::max(rect->height, 0));
  }

  void Clear(uint32_t argb) override {
    if (!OnOwnerThread()) {
      return;
    }
    Flush();
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    glClearColor(channel(16), channel(8), channel(0), channel(24));
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // A frame drawn again only within a small clip still goes through the quads of the
  // whole scene; those outside the clip are left out here, before the driver spends far
  // more on each.
  void DrawQuad(const TileVertex (&quad)[4]) override {
    if (!OnOwnerThread() || MissesClip(quad)) {
      return;
    }
    ApplyDrawStates();
    const float layer = texture_ == 0 ? 0.0f : static_cast<float>((texture_ - 1) % kLayersPerArray);
    // The strip's two triangles as a list, so that quads join into one draw.
    for (const int corner : {0, 1, 2, 2, 1, 3}) {
      const TileVertex& v = quad[corner];
      pending_.push_back({v.x, v.y, v.z, v.diffuse, v.u, v.v, layer});
    }
  }

  bool MissesClip(const TileVertex (&quad)[4]) override {
    return context_.IsCurrentHere() && clip_ && QuadMissesRect(quad, GlTransform(), *clip_, width_, height_);
  }

  using GraphicsDevice::ReadPixels;
  bool ReadPixels(RenderTarget target, const TargetRect& rect, uint32_t* pixels) override {
    if (!OnOwnerThread() || !FitsInTarget(rect, width_, height_)) {
      return false;
    }
    Flush();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets_[static_cast<int>(target)].framebuffer);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    return glGetError() == GL_NO_ERROR;
  }

  bool TakeFailure() override {
    bool failed = failed_.exchange(false);
    if (context_.IsCurrentHere() && std::exchange(driverAskable_, false)) {
      Flush();
      while (glGetError() != GL_NO_ERROR) {
        failed = true;
      }
    }
    return failed;
  }

 private:
  bool OnOwnerThread() {
    if (context_.IsCurrentHere()) {
      driverAskable_ = true;
      return true;
    }
    failed_ = true;
    return false;
  }

  // What the next quad is drawn with, given to GL where it changed; the quads gathered
  // before are drawn first, with the states they were gathered under.
  void ApplyDrawStates() {
    const GLuint array = texture_ == 0 ? 0 : arrays_[(texture_ - 1) / kLayersPerArray];
    const bool changed = transformChanged_ || blend_ != appliedBlend_ || filter_ != appliedFilter_ ||
                         array != boundArray_;
    if (!changed) {
      return;
    }
    Flush();
    if (transformChanged_) {
      UpdateTransform();
    }
    if (blend_ != appliedBlend_) {
      ApplyBlend(blend_);
    }
    if (filter_ != appliedFilter_) {
      glBindSampler(0, samplers_[static_cast<int>(filter_)]);
      appliedFilter_ = filter_;
    }
    if (array != boundArray_) {
      glBindTexture(GL_TEXTURE_2D_ARRAY, array);
      boundArray_ = array;
    }
  }

  void ApplyBlend(BlendMode mode) {
    appliedBlend_ = mode;
    if (mode == BlendMode::None) {
      glDisable(GL_BLEND);
      return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(mode == BlendMode::ReverseSubtract ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, mode == BlendMode::Alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
  }

  // Draws the quads gathered since the last state change.
  void Flush() {
    if (pending_.empty()) {
      return;
    }
    // The driver builds and keeps code for each new combination of states here.
    const DriverAllocations driver;
    // A new store each time, so the driver need not wait for draws still reading the
    // old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pending_.size() * sizeof(GlVertex)), pending_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(pending_.size()));
    pending_.clear();
  }

  bool AddArray() {
    GLuint array = 0;
    glGenTextures(1, &array);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, kLayersPerArray, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, boundArray_);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &array);
      return false;
    }
    arrays_.push_back(array);
    const TextureId first = static_cast<TextureId>((arrays_.size() - 1) * kLayersPerArray) + 1;
    // Handed out lowest first.
    for (TextureId id = first + kLayersPerArray; id-- > first;) {
      freeSlots_.push_back(id);
    }
    return true;
  }

  void WriteLayer(TextureId texture, int x, int y, int w, int h, const uint32_t* texels) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrays_[(texture - 1) / kLayersPerArray]);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, x, y, static_cast<GLint>((texture - 1) % kLayersPerArray), w, h, 1, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, texels);
    glBindTexture(GL_TEXTURE_2D_ARRAY, boundArray_);
  }

  static Program MakeProgram(const PixelProgram& pixelProgram) {
    const GLuint name = LinkProgram(pixelProgram);
    if (name == 0) {
      return {0, -1};
    }
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "tile"), 0);
    return {name, glGetUniformLocation(name, "transform")};
  }

  bool BuildTarget(Target& target) {
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  void BuildSamplers() {
    glGenSamplers(3, samplers_);
    const bool anisotropic =
        HasExtension("GL_ARB_texture_filter_anisotropic") || HasExtension("GL_EXT_texture_filter_anisotropic");
    const GLint filters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    for (int i = 0; i < 3; ++i) {
      glSamplerParameteri(samplers_[i], GL_TEXTURE_MIN_FILTER, filters[i]);
      glSamplerParameteri(samplers_[i], GL_TEXTURE_MAG_FILTER, filters[i]);
      glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glSamplerParameteri(samplers_[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (anisotropic) {
      GLfloat most = 1.0f;
      glGetFloatv(kMaxTextureMaxAnisotropy, &most);
      glSamplerParameterf(samplers_[static_cast<int>(TextureFilter::Anisotropic)], kTextureMaxAnisotropy, most);
    }
  }

  void BuildVertexInput() {
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const auto attribute = [](GLuint index, GLint size, GLenum type, GLboolean normalised, size_t offset) {
      glEnableVertexAttribArray(index);
      glVertexAttribPointer(index, size, type, normalised, sizeof(GlVertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(GlVertex, x));
    // The colour's bytes lie in memory as B, G, R, A.
    attribute(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GlVertex, diffuse));
    attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(GlVertex, u));
    attribute(3, 1, GL_FLOAT, GL_FALSE, offsetof(GlVertex, layer));
  }

  // World, view and projection, then the device's clip space to GL's.
  const Matrix& GlTransform() {
    if (!glTransformKnown_) {
      const Matrix worldView = Multiply(transforms_[0], transforms_[1]);
      const Matrix device = Multiply(worldView, transforms_[2]);
      glTransform_ = Multiply(device, DeviceClipToGl(width_, height_));
      glTransformKnown_ = true;
    }
    return glTransform_;
  }

  void UpdateTransform() {
    transformChanged_ = false;
    glUseProgram(current_.name);
    // The rows of a row-vector matrix are the columns GLSL reads.
    glUniformMatrix4fv(current_.transform, 1, GL_FALSE, &GlTransform().m[0][0]);
  }

  const GlContext& context_;
  const int width_;
  const int height_;
  std::atomic<bool> failed_{false};
  // GL records an error only in a call made on the context, so the driver is asked
  // again only after the device was used here: asking touches the driver's context,
  // which is all that an idle frame would otherwise do with it.
  bool driverAskable_ = true;
  Target targets_[2];
  GLuint samplers_[3] = {};
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  std::vector<GlVertex> pending_;
  Program defaultProgram_{0, -1};
  Program current_{0, -1};
  std::unordered_map<ShaderId, Program> programs_;
  // Texture n is layer (n - 1) % kLayersPerArray of array (n - 1) / kLayersPerArray.
  std::vector<GLuint> arrays_;
  std::vector<TextureId> freeSlots_;
  std::unordered_set<TextureId> live_;
  TextureId texture_ = 0;
  GLuint boundArray_ = 0;
  Matrix transforms_[3] = {Identity(), Identity(), Identity()};
  // The transforms changed since the program's was set.
  bool transformChanged_ = false;
  Matrix glTransform_ = Identity();
  bool glTransformKnown_ = false;
  // The scissor rectangle, while one is set.
  std::optional<TargetRect> clip_;
  BlendMode blend_ = BlendMode::None;
  TextureFilter filter_ = TextureFilter::Point;
  // Unknown at first: a device made before on the context may have left its own.
  std::optional<BlendMode> appliedBlend_;
  std::optional<TextureFilter> appliedFilter_;
};

std::unique_ptr<GraphicsDevice> GlContext::CreateDevice(int width, int height) {
  if (!IsCurrentHere() || width <= 0 || height <= 0) {
    return nullptr;
  }
  const DriverAllocations driver;
  auto device = std::make_unique<GlDevice>(*this, width, height);
  if (!device->Build()) {
    return nullptr;
  }
  return device;
}

// The attributes are process-wide: the ones asked for are put back afterwards, so that
// other users of SDL's GL get the defaults they expect.
class CoreProfileRequest {
 public:
  CoreProfileRequest() {
    for (int i = 0; i < 3; ++i) {
      SDL_GL_GetAttribute(kAttributes[i], &saved_[i]);
      SDL_GL_SetAttribute(kAttributes[i], kWanted[i]);
    }
  }
  ~CoreProfileRequest() {
    for (int i = 0; i < 3; ++i) {
      SDL_GL_SetAttribute(kAttributes[i], saved_[i]);
    }
  }
  CoreProfileRequest(const CoreProfileRequest&) = delete;
  CoreProfileRequest& operator=(const CoreProfileRequest&) = delete;

 private:
  static constexpr SDL_GLattr kAttributes[3] = {SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
                                                SDL_GL_CONTEXT_PROFILE_MASK};
  static constexpr int kWanted[3] = {3, 3, SDL_GL_CONTEXT_PROFILE_CORE};
  int saved_[3] = {};
};

// The driver's default context, made and dropped at once.
bool DefaultContextWorks(SDL_Window* window) {
  const SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    return false;
  }
  SDL_GL_DeleteContext(context);
  return true;
}

}  // namespace

std::unique_ptr<GraphicsContext> CreateGlContext(std::string* failure, bool* glWithoutCoreProfile) {
  const DriverAllocations driver;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *failure = SDL_GetError();
    return nullptr;
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  {
    const CoreProfileRequest request;
    window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window != nullptr) {
      context = SDL_GL_CreateContext(window);
    }
  }
  if (context == nullptr) {
    *failure = SDL_GetError();
    if (window != nullptr) {
      if (glWithoutCoreProfile != nullptr) {
        *glWithoutCoreProfile = DefaultContextWorks(window);
      }
      SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  auto result = std::make_unique<GlContext>(window, context, renderer != nullptr ? renderer : "");
  SDL_GL_MakeCurrent(window, nullptr);
  return result;
}

}  // namespace platform
