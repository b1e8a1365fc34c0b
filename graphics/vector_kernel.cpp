#include "graphics/vector_kernel.h"

namespace {

bool ProcessorHasAvx2() {
  static const bool has = [] {
    // Also when asked while globals are still being built.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

}  // namespace

bool VectorKernelRuns(VectorKernel kernel) { return kernel == VectorKernel::Sse2 || ProcessorHasAvx2(); }

VectorKernel ChosenVectorKernel() {
  static const VectorKernel chosen = VectorKernelRuns(VectorKernel::Avx2) ? VectorKernel::Avx2 : VectorKernel::Sse2;
  return chosen;
}
