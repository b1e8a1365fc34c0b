/*
 * Checks each vector dissolve kernel, one instance per kernel from AllVectorKernels, against the
 * per-pixel RulePixel and BlendPixel on random rows. RuleSteps and BlendSteps handle whole steps
 * of StepPixels pixels and return how many they did; the rest of a row is left to the pixel rule.
 * The rule tests cover hard and soft steps, including steps outside the transition's range, and
 * one test runs RuleSteps with its output as its old picture.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/transition_dissolve.h"
#include "vector_kernel_param.h"

namespace {

// Pixels with any top byte, and the channels' ends among them.
std::vector<uint32_t> RandomPixels(std::mt19937& random, size_t count) {
  std::vector<uint32_t> pixels(count);
  for (uint32_t& pixel : pixels) {
    // A quarter of the pixels have the three low bytes all ones, a quarter only a top byte, the
    // rest random, so channel ends come up often.
    const uint32_t pick = random() % 4;
    pixel = pick == 0 ? random() | 0x00FFFFFFu : pick == 1 ? random() & 0xFF000000u : static_cast<uint32_t>(random());
  }
  return pixels;
}

// Levels of every value, the ends more often.
std::vector<uint8_t> RandomLevels(std::mt19937& random, size_t count) {
  std::vector<uint8_t> levels(count);
  for (uint8_t& level : levels) {
    // A quarter 0, a quarter 255, the rest any value.
    const uint32_t pick = random() % 4;
    level = static_cast<uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : random());
  }
  return levels;
}

using DissolveKernels = VectorKernelTest;

// Every step a rule transition takes, hard and soft, and steps beyond them either way.
TEST_P(DissolveKernels, RuleStepsEqualThePixelRule) {
  std::mt19937 random(31);
  const int32_t steps[] = {-600, -2, -1, 0, 1, 2, 127, 128, 129, 254, 255, 256, 257, 300, 509, 510, 511, 512, 900};
  for (int run = 0; run < 400; ++run) {
    // 0 to 69 pixels, so empty rows and rows shorter than one step are covered.
    const auto count = static_cast<int32_t>(random() % 70);
    const std::vector<uint32_t> oldRow = RandomPixels(random, count);
    const std::vector<uint32_t> newRow = RandomPixels(random, count);
    const std::vector<uint8_t> levels = RandomLevels(random, count);
    const bool soft = run % 2 == 1;
    // The first 200 runs walk the listed steps; the rest take a random step from 0 to 519.
    const int32_t k = run < 200 ? steps[run % std::size(steps)] : static_cast<int32_t>(random() % 520);
    std::vector<uint32_t> byRule(count);
    for (int32_t i = 0; i < count; ++i) byRule[i] = RulePixel(oldRow[i], newRow[i], levels[i], k, soft);
    std::vector<uint32_t> out(count);
    const int32_t done = RuleSteps(GetParam(), out.data(), oldRow.data(), newRow.data(), levels.data(), count, k, soft);
    // The kernel does whole steps only, e.g. 10 pixels with 4-pixel steps give 8.
    ASSERT_EQ(done, count / StepPixels() * StepPixels());
    // The tail is finished by the rule, so the whole row is compared.
    for (int32_t i = done; i < count; ++i) out[i] = RulePixel(oldRow[i], newRow[i], levels[i], k, soft);
    ASSERT_EQ(out, byRule) << "run " << run << ", " << count << " pixels, k " << k << (soft ? " soft" : " hard");
  }
}

// Every scale of the crossfade at its ends, next to them and between.
TEST_P(DissolveKernels, BlendStepsEqualThePixelRule) {
  std::mt19937 random(37);
  for (int run = 0; run < 400; ++run) {
    const auto count = static_cast<int32_t>(random() % 70);
    const std::vector<uint32_t> oldRow = RandomPixels(random, count);
    const std::vector<uint32_t> newRow = RandomPixels(random, count);
    // n from 1 to 8, so the scale is 2 to 256.
    const uint32_t n = 1 + random() % 8;
    const uint32_t scale = 1u << n;
    // Weights 0, 1, scale-1, scale, and one at random from 0 to scale.
    const uint32_t weights[] = {0, 1, scale - 1, scale, static_cast<uint32_t>(random() % (scale + 1))};
    const uint32_t w = weights[run % std::size(weights)];
    std::vector<uint32_t> out(count);
    const int32_t done = BlendSteps(GetParam(), out.data(), oldRow.data(), newRow.data(), count, w, n);
    ASSERT_EQ(done, count / StepPixels() * StepPixels());
    // Only the kernel's pixels are compared; the tail is left unwritten.
    for (int32_t i = 0; i < done; ++i) {
      ASSERT_EQ(out[i], BlendPixel(oldRow[i], newRow[i], w, n)) << "run " << run << " pixel " << i << " w " << w << " n " << n;
    }
  }
}

// The kernels write the screen they read the old picture from.
TEST_P(DissolveKernels, RuleStepsWorkInPlace) {
  std::mt19937 random(41);
  for (const bool soft : {false, true}) {
    std::vector<uint32_t> screen = RandomPixels(random, 64);
    const std::vector<uint32_t> newRow = RandomPixels(random, 64);
    const std::vector<uint8_t> levels = RandomLevels(random, 64);
    std::vector<uint32_t> byRule(screen.size());
    for (size_t i = 0; i < screen.size(); ++i) byRule[i] = RulePixel(screen[i], newRow[i], levels[i], 200, soft);
    // Output and old picture are the same buffer.
    RuleSteps(GetParam(), screen.data(), screen.data(), newRow.data(), levels.data(), 64, 200, soft);
    EXPECT_EQ(screen, byRule) << (soft ? "soft" : "hard");
  }
}

// No prefix; each instance is named by VectorKernelName.
INSTANTIATE_TEST_SUITE_P(, DissolveKernels, AllVectorKernels(), VectorKernelName);

}  // namespace
