#pragma once

// Pixel shaders in the ps.1.0 assembly text, limited to what the engine's shaders use:
// def, tex, mov, add, sub, mul, dp3, cnd; write masks .rgb and .a; the source swizzle .a;
// registers c0-c7, t0, v0, r0, r1. Values are not clamped between instructions; the
// output r0 is saturated to 0..1. Any other text fails to assemble.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// r, g, b, a.
using Colour = std::array<float, 4>;

struct PixelInstruction {
  enum class Op { Mov, Add, Sub, Mul, Dp3, Cnd };
  enum class Mask { Rgba, Rgb, Alpha };
  struct Source {
    int reg;  // an index into the program's register file, see PixelProgram
    bool alphaReplicate;
  };
  Op op;
  int destination;
  Mask mask;
  std::vector<Source> sources;
};

struct PixelProgram {
  // The register file: c0-c7, then t0, v0, r0, r1.
  static constexpr int kConstant = 0;
  static constexpr int kTexture = 8;
  static constexpr int kDiffuse = 9;
  static constexpr int kR0 = 10;
  static constexpr int kR1 = 11;
  static constexpr int kRegisterCount = 12;

  std::array<Colour, 8> constants{};
  bool samplesTexture = false;
  std::vector<PixelInstruction> instructions;
};

// Nothing when the text is not a shader of the kind above.
std::optional<PixelProgram> AssemblePixelShader(std::string_view source);

// What draws when no shader is set: texture colour, texture alpha times vertex alpha.
const PixelProgram& DefaultPixelProgram();

// A GLSL 330 fragment shader running the program. It reads the texture from layer
// "layer" of the array sampler "tile" at the input "uv", the vertex colour from the
// input "diffuse", and writes "colour".
std::string ToGlsl(const PixelProgram& program);

// The program evaluated on the CPU in single precision, as the GPU does.
Colour EvaluatePixelProgram(const PixelProgram& program, const Colour& t0, const Colour& v0);

}  // namespace platform
