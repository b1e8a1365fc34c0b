/*
 * Checks the pixel shader translator. AssemblePixelShader turns ps.1.0 text into a PixelProgram or
 * into nothing, and EvaluatePixelProgram runs a program on a texel colour t and a vertex colour v.
 * Each shader text is compared with a reference lambda over a grid of colours. Further tests cover
 * the threshold edge, the soft rule's unclamped middle step, the no-shader default and texts that
 * must be refused.
 */
#include "platform/gfx/shader_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "shader_texts.h"

namespace platform {
namespace {

using namespace platform::testing;

// Maps 8-bit levels onto 0..1, so 255 becomes 1 and 128 becomes about 0.502.
Colour Level(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Uses the same weights that the monochrome and sepia texts load into c0.
float Grey(const Colour& t) { return 0.299f * t[0] + 0.587f * t[1] + 0.114f * t[2]; }

void ExpectColour(const Colour& got, const Colour& want, const std::string& what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " channel " << i;
  }
}

TEST(ShaderTranslator, TextLengthsAreThoseTheEngineGives) {
  // Pins each text to its exact length, so any change to a shader string, even to its spacing,
  // fails here.
  EXPECT_EQ(std::strlen(kMonochrome), 85u);
  EXPECT_EQ(std::strlen(kSepia), 141u);
  EXPECT_EQ(std::strlen(kNegative), 94u);
  EXPECT_EQ(std::strlen(kRuleThreshold), 179u);
  EXPECT_EQ(std::strlen(kRuleSoft), 72u);
}

TEST(ShaderTranslator, EachShaderEvaluatesAsItsEffect) {
  const struct {
    const char* name;
    const char* text;
    std::function<Colour(const Colour& t, const Colour& v)> effect;
  } shaders[] = {
      {"monochrome", kMonochrome, [](const Colour& t, const Colour&) { return Colour{Grey(t), Grey(t), Grey(t), t[3]}; }},
      {"sepia", kSepia,
       [](const Colour& t, const Colour&) {
         return Colour{0.941f * Grey(t), 0.784f * Grey(t), 0.569f * Grey(t), t[3]};
       }},
      {"negative", kNegative, [](const Colour& t, const Colour&) { return Colour{1 - t[0], 1 - t[1], 1 - t[2], t[3]}; }},
      {"threshold", kRuleThreshold,
       [](const Colour& t, const Colour& v) { return Colour{t[0], t[1], t[2], 0.5f - v[3] + t[3] > 0.5f ? 0.0f : 1.0f}; }},
      {"soft", kRuleSoft,
       [](const Colour& t, const Colour& v) { return Colour{t[0], t[1], t[2], Saturate(2 * v[3] - t[3])}; }},
  };
  // Five texels by four vertices give twenty cases per shader, including all-zero, all-one and
  // near-half alpha levels.
  const Colour texels[] = {Level(0, 0, 0, 0), Level(255, 255, 255, 255), Level(255, 0, 0, 128), Level(10, 20, 30, 64),
                           Level(200, 100, 50, 250)};
  const Colour vertices[] = {Level(255, 255, 255, 255), Level(255, 255, 255, 127), Level(0, 0, 0, 0),
                             Level(12, 34, 56, 200)};
  for (const auto& shader : shaders) {
    const std::optional<PixelProgram> program = AssemblePixelShader(shader.text);
    ASSERT_TRUE(program) << shader.name;
    for (const Colour& t : texels) {
      for (const Colour& v : vertices) {
        ExpectColour(EvaluatePixelProgram(*program, t, v), shader.effect(t, v), shader.name);
      }
    }
  }
}

TEST(ShaderTranslator, ThresholdIsOpaqueUpToTheVertexAlphaAndClearOneLevelAbove) {
  const PixelProgram program = *AssemblePixelShader(kRuleThreshold);
  // Equal alphas give 0.5 - v + t = 0.5, which cnd does not count as above 0.5, so it picks c2 and
  // the pixel stays opaque. One level more (1/255) passes 0.5 and picks c1, which clears it.
  // Stopping at 254 keeps level + 1 within 255.
  for (int level = 0; level < 255; ++level) {
    const Colour vertex = Level(255, 255, 255, level);
    EXPECT_EQ(EvaluatePixelProgram(program, Level(9, 9, 9, level), vertex)[3], 1.0f) << level;
    EXPECT_EQ(EvaluatePixelProgram(program, Level(9, 9, 9, level + 1), vertex)[3], 0.0f) << level;
  }
}

TEST(ShaderTranslator, SoftRuleKeepsTheDoubledAlphaUnclampedUntilTheOutput) {
  const PixelProgram program = *AssemblePixelShader(kRuleSoft);
  const struct {
    float vertexAlpha, texelAlpha, want;
  } cases[] = {
      {0.9f, 0.9f, 0.9f},  // 1.8 - 0.9: clamping 1.8 to 1 would give 0.1
      {0.9f, 0.2f, 1.0f},  // 1.6 saturates at the output
      {0.2f, 0.9f, 0.0f},
      {0.25f, 0.3f, 0.2f},
  };
  // Alpha is 2 × vertex - texel, clamped only at the output: 2 × 0.2 - 0.9 = -0.5 gives 0, and 2 ×
  // 0.25 - 0.3 = 0.2.
  for (const auto& c : cases) {
    const Colour out = EvaluatePixelProgram(program, {0.1f, 0.2f, 0.3f, c.texelAlpha}, {1, 1, 1, c.vertexAlpha});
    EXPECT_NEAR(out[3], c.want, 1e-6f) << c.vertexAlpha << " " << c.texelAlpha;
  }
}

TEST(ShaderTranslator, NoShaderGivesTextureColourAndModulatedAlpha) {
  // The default program keeps the texel rgb and multiplies the two alphas, 0.5 × 0.5 = 0.25; the
  // vertex rgb of 0.1 does not tint the colour.
  const Colour out = EvaluatePixelProgram(DefaultPixelProgram(), {0.2f, 0.4f, 0.6f, 0.5f}, {0.1f, 0.1f, 0.1f, 0.5f});
  ExpectColour(out, {0.2f, 0.4f, 0.6f, 0.25f}, "default");
}

TEST(ShaderTranslator, TextsOutsideTheSubsetFailToAssemble) {
  const char* const texts[] = {
      "",
      "tex t0\nmov r0, t0\n",                    // no version
      "ps.1.1\ntex t0\nmov r0, t0\n",            // another version
      "ps.1.0\ntex t0\nlrp r0, v0, t0, r1\n",    // unknown instruction
      "ps.1.0\ntex t0\nmov r2, t0\n",            // no such register
      "ps.1.0\ntex t1\nmov r0, t1\n",            // second texture
      "ps.1.0\ntex t0\nmov r0.xy, t0\n",         // other mask
      "ps.1.0\ntex t0\nmov r0, t0.g\n",          // other swizzle
      "ps.1.0\ntex t0\nmov c0, t0\n",            // constant written
      "ps.1.0\ntex t0\nadd r0, t0\n",            // operand missing
      "ps.1.0\ntex t0\nadd r0, t0, v0,\n",       // trailing comma
      "ps.1.0\ntex t0\ncnd r0, r1.a, t0, v0\n",  // condition not r0.a
      "ps.1.0\ndef c0, 1.0f, x, 0.0f, 0.0f\n",   // bad number
      "ps.1.0\ndef c0, 1.0f, 1.0f, 0.0f\n",      // three numbers
      "ps.1.0\ntex t0\nmov r0, -t0\n",           // source modifier
  };
  for (const char* text : texts) {
    EXPECT_FALSE(AssemblePixelShader(text)) << text;
  }
}

}  // namespace
}  // namespace platform
