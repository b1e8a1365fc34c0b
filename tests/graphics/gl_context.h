#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/graphics_device.h"

namespace quon_test {

// The real device on Mesa, headless. One context for the whole program.
inline platform::GraphicsContext* GlContext() {
  static std::unique_ptr<platform::GraphicsContext> context = [] {
    std::string failure;
    auto made = platform::CreateGlContext(&failure);
    if (made) {
      std::printf("GL renderer: %s\n", made->Renderer().c_str());
    } else {
      std::printf("no GL context: %s\n", failure.c_str());
    }
    return made;
  }();
  return context.get();
}

// Lends the program's context to theDirect3D for one test.
class BorrowedContext : public platform::GraphicsContext {
 public:
  explicit BorrowedContext(platform::GraphicsContext& context) : context_(context) {}
  bool MakeCurrent() override { return context_.MakeCurrent(); }
  void ReleaseCurrent() override { context_.ReleaseCurrent(); }
  std::unique_ptr<platform::GraphicsDevice> CreateDevice(int width, int height) override {
    return context_.CreateDevice(width, height);
  }
  std::string Renderer() const override { return context_.Renderer(); }

 private:
  platform::GraphicsContext& context_;
};

}  // namespace quon_test
