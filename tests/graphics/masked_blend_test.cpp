/*
 * Checks that every vector blend kernel gives exactly the pixels of the per-pixel masked blend
 * rule. BlendByKernel lets BlendMaskedSteps blend the whole steps it can, then finishes from the
 * index it returns with BlendMaskedPixel, splitting the work the way the blitter does. BlendByRule
 * applies BlendMaskedPixel to every pixel. The parameterised tests compare the two on random runs
 * and on runs whose source and destination are one buffer, and check how many pixels the kernel
 * takes. A last test checks which kernel is chosen.
 */
#include "graphics/masked_blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/pixel_blend.h"
#include "vector_kernel_param.h"

namespace {

// Mask pixels as pictures have them and worse: clear and opaque runs, grey levels, each
// channel its own weight, and any top byte.
uint32_t RandomMask(std::mt19937& random) {
  // Every case keeps this random top byte, so the kernels are compared on masks with any value
  // there.
  const uint32_t top = random() & 0xFF000000u;
  switch (random() % 5) {
    case 0:
      return top;
    case 1:
      return top | kColorBytes;
    case 2:
      // A byte times 0x010101 is copied into the three low bytes, so 0x40 gives 0x404040.
      return top | (random() & 0xFF) * 0x010101u;
    case 3:
      // One low byte is full and the other two are clear, or the reverse, so the channels get
      // different weights.
      return top | (random() % 2 == 0 ? 0x0000FFu : 0xFFFF00u);
    default:
      return static_cast<uint32_t>(random());
  }
}

uint32_t RandomT(std::mt19937& random) {
  // 0 and 255 each come a quarter of the time, so the end values of t are tried often.
  const uint32_t pick = random() % 4;
  return pick == 0 ? 0 : pick == 1 ? 255 : random() % 256;
}

// The kernel's steps, then the rule for what they leave, as the blitter does.
void BlendByKernel(VectorKernel kernel, uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n,
                   uint32_t t) {
  // The loop starts where the kernel stopped, so each pixel is blended once.
  for (int32_t i = BlendMaskedSteps(kernel, d, s, m, n, t); i < n; ++i) BlendMaskedPixel(s[i], m[i], d[i], t, d[i]);
}

void BlendByRule(uint32_t* d, const uint32_t* s, const uint32_t* m, int32_t n, uint32_t t) {
  for (int32_t i = 0; i < n; ++i) BlendMaskedPixel(s[i], m[i], d[i], t, d[i]);
}

using MaskedBlendKernels = VectorKernelTest;

TEST_P(MaskedBlendKernels, EqualTheRuleOnRandomRuns) {
  std::mt19937 random(23);
  for (int run = 0; run < 2000; ++run) {
    // Runs have 0 to 69 pixels, so empty runs, runs shorter than a step and runs with a tail all
    // occur.
    const auto n = static_cast<int32_t>(random() % 70);
    const uint32_t t = RandomT(random);
    std::vector<uint32_t> s(n), m(n), d(n);
    for (int32_t i = 0; i < n; ++i) {
      s[i] = static_cast<uint32_t>(random());
      d[i] = static_cast<uint32_t>(random());
      m[i] = RandomMask(random);
    }
    // The copy is taken before either blend, so both start from the same destination pixels.
    std::vector<uint32_t> byRule = d;
    BlendByRule(byRule.data(), s.data(), m.data(), n, t);
    BlendByKernel(GetParam(), d.data(), s.data(), m.data(), n, t);
    ASSERT_EQ(d, byRule) << "run " << run << ", " << n << " pixels, t " << t;
  }
}

// A picture drawn onto itself at its own place reads and writes the same pixels.
TEST_P(MaskedBlendKernels, EqualTheRuleInPlace) {
  std::mt19937 random(5);
  for (int run = 0; run < 200; ++run) {
    const auto n = static_cast<int32_t>(random() % 70);
    const uint32_t t = RandomT(random);
    std::vector<uint32_t> pixels(n), m(n);
    for (int32_t i = 0; i < n; ++i) {
      pixels[i] = static_cast<uint32_t>(random());
      m[i] = RandomMask(random);
    }
    std::vector<uint32_t> byRule = pixels;
    BlendByRule(byRule.data(), byRule.data(), m.data(), n, t);
    BlendByKernel(GetParam(), pixels.data(), pixels.data(), m.data(), n, t);
    ASSERT_EQ(pixels, byRule) << "run " << run;
  }
}

TEST_P(MaskedBlendKernels, LeaveOnlyAShortTail) {
  const int32_t step = StepPixels();
  std::vector<uint32_t> s(40), m(40), d(40);
  for (int32_t n = 0; n < 40; ++n) {
    // The kernel takes only whole steps: with a step of 8, n = 19 gives 16 and leaves 3 for the
    // rule.
    EXPECT_EQ(BlendMaskedSteps(GetParam(), d.data(), s.data(), m.data(), n, 0), n / step * step) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(, MaskedBlendKernels, AllVectorKernels(), VectorKernelName);

TEST(VectorKernel, TheWidestThatRunsIsChosen) {
  const VectorKernel chosen = ChosenVectorKernel();
  EXPECT_TRUE(VectorKernelRuns(chosen));
  // Avx2 must be the choice only when it runs; otherwise any kernel that runs passes.
  if (VectorKernelRuns(VectorKernel::Avx2)) {
    EXPECT_EQ(chosen, VectorKernel::Avx2);
  }
}

}  // namespace
