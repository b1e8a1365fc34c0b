// The two ways a finished 3D frame can reach the presenter's context: read back into
// memory and uploaded again (ours: what the engine does), against drawing it from a
// texture both contexts share once a fence says the frame is done, all in OpenGL.
// Both contexts take turns on the benchmark thread, so each iteration pays the same two
// context switches whatever the hand-off. The frame without a hand-off and the upload
// alone are measured beside them for scale.

#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl_reference.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

const char* const kVertexShader =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  uv = position * 0.5 + 0.5;\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
// A full-screen textured quad; vertex arrays are not shared, so each context has one.
struct QuadDrawer {
  GLuint program = 0;
  GLuint vertexArray = 0;
  GLuint vertices = 0;

  void Build() {
    program = LinkTextureProgram(kVertexShader);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
  }
  void Draw(GLuint texture) const {
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
};

GLuint MakeFrameTexture(const uint32_t* texels) { return MakeTexture(kWidth, kHeight, texels); }

// A target drawing into a texture of its own.
GLuint MakeTarget(GLuint texture) {
  GLuint target = 0;
  glGenFramebuffers(1, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  return target;
}

// The frame thread's context draws the frame into frameTexture; the presenter's context,
// sharing its objects, draws a texture into a target standing for the window.
struct HandOff {
  SDL_Window* window = nullptr;
  SDL_GLContext producer = nullptr;
  SDL_GLContext presenter = nullptr;
  QuadDrawer producerQuad;
  QuadDrawer presenterQuad;
  GLuint layerPicture = 0;
  GLuint frameTexture = 0;
  GLuint frameTarget = 0;
  GLuint uploadTexture = 0;
  GLuint windowTexture = 0;
  GLuint windowTarget = 0;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
  bool ready = false;

  // N full-screen layers, blended, as the frame; returns with the producer current.
  void DrawFrame(int64_t layers) {
    SDL_GL_MakeCurrent(window, producer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameTarget);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int64_t i = 0; i < layers; ++i) producerQuad.Draw(layerPicture);
  }
  // With the presenter current: one frame handed over through the shared texture
  // reaches the window as drawn.
  bool SharedFrameShows() {
    DrawFrame(1);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    SDL_GL_MakeCurrent(window, presenter);
    Present(frameTexture);
    std::vector<uint32_t> shown(pixels.size());
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, shown.data());
    return shown == pixels && glGetError() == GL_NO_ERROR;
  }
  // The presenter draws texture into the window and waits until that is done.
  void Present(GLuint texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, windowTarget);
    glViewport(0, 0, kWidth, kHeight);
    presenterQuad.Draw(texture);
    glFinish();
  }
};

HandOff* BenchHandOff() {
  static HandOff* handOff = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto made = new HandOff;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "no video: %s\n", SDL_GetError());
      return made;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    made->window = SDL_CreateWindow("", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (made->window != nullptr) made->producer = SDL_GL_CreateContext(made->window);
    if (made->producer == nullptr) {
      std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
      return made;
    }
    std::fprintf(stderr, "GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::vector<uint32_t> texels(kWidth * kHeight);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xC0000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    made->producerQuad.Build();
    made->layerPicture = MakeFrameTexture(texels.data());
    made->frameTexture = MakeFrameTexture(nullptr);
    made->frameTarget = MakeTarget(made->frameTexture);

    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    made->presenter = SDL_GL_CreateContext(made->window);
    if (made->presenter == nullptr) {
      std::fprintf(stderr, "no shared GL context: %s\n", SDL_GetError());
      return made;
    }
    made->presenterQuad.Build();
    made->uploadTexture = MakeFrameTexture(texels.data());
    made->windowTexture = MakeFrameTexture(nullptr);
    made->windowTarget = MakeTarget(made->windowTexture);
    made->ready = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && made->SharedFrameShows();
    return made;
  }();
  return handOff;
}

// The pair of contexts, or null with the benchmark marked skipped when there is none.
HandOff* ReadyHandOff(benchmark::State& state) {
  HandOff* handOff = BenchHandOff();
  if (handOff->ready) return handOff;
  state.SkipWithError("no pair of shared GL contexts");
  return nullptr;
}

// The frame and its presentation with nothing handed over: what the hand-offs add to.
void BM_FrameAndPresentWithoutHandOff(benchmark::State& state) {
  HandOff* handOff = ReadyHandOff(state);
  if (handOff == nullptr) return;
  for (auto _ : state) {
    handOff->DrawFrame(state.range(0));
    glFinish();
    SDL_GL_MakeCurrent(handOff->window, handOff->presenter);
    handOff->Present(handOff->uploadTexture);
  }
}

// The frame read back into memory, which waits for it, then uploaded by the presenter.
void BM_HandOffByReadBack(benchmark::State& state) {
  HandOff* handOff = ReadyHandOff(state);
  if (handOff == nullptr) return;
  for (auto _ : state) {
    handOff->DrawFrame(state.range(0));
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, handOff->pixels.data());
    SDL_GL_MakeCurrent(handOff->window, handOff->presenter);
    glBindTexture(GL_TEXTURE_2D, handOff->uploadTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    handOff->pixels.data());
    handOff->Present(handOff->uploadTexture);
  }
}

// The upload alone, the part of the read-back hand-off that the presenter also pays
// for every software frame.
void BM_UploadOfAFrame(benchmark::State& state) {
  HandOff* handOff = ReadyHandOff(state);
  if (handOff == nullptr) return;
  SDL_GL_MakeCurrent(handOff->window, handOff->presenter);
  glBindTexture(GL_TEXTURE_2D, handOff->uploadTexture);
  for (auto _ : state) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    handOff->pixels.data());
    glFinish();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// The frame's own texture, drawn by the presenter once its context has waited on a
// fence set after the frame.
void BM_HandOffBySharedTexture(benchmark::State& state) {
  HandOff* handOff = ReadyHandOff(state);
  if (handOff == nullptr) return;
  for (auto _ : state) {
    handOff->DrawFrame(state.range(0));
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    SDL_GL_MakeCurrent(handOff->window, handOff->presenter);
    glWaitSync(done, 0, GL_TIMEOUT_IGNORED);
    handOff->Present(handOff->frameTexture);
    glDeleteSync(done);
  }
}
// Wall time: the GL driver draws on threads of its own.
const bool registered = [] {
  for (auto* benchmark : {benchmark::RegisterBenchmark("FrameAndPresentWithoutHandOff", BM_FrameAndPresentWithoutHandOff),
                          benchmark::RegisterBenchmark("HandOff/ours", BM_HandOffByReadBack),
                          benchmark::RegisterBenchmark("HandOff/shared-texture", BM_HandOffBySharedTexture)}) {
    benchmark->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("UploadOfAFrame", BM_UploadOfAFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
