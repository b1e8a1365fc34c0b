#pragma once

// Tests run once for each width of the wide kernels, skipped where the processor does
// not run it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/vector_kernel.h"

class VectorKernelTest : public ::testing::TestWithParam<VectorKernel> {
 protected:
  void SetUp() override {
    if (!VectorKernelRuns(GetParam())) GTEST_SKIP() << "this processor does not run the kernel";
  }
  int32_t StepPixels() const { return GetParam() == VectorKernel::Avx2 ? 8 : 4; }
};

inline auto AllVectorKernels() { return ::testing::Values(VectorKernel::Sse2, VectorKernel::Avx2); }

inline std::string VectorKernelName(const ::testing::TestParamInfo<VectorKernel>& info) {
  return info.param == VectorKernel::Avx2 ? "Avx2" : "Sse2";
}
