#pragma once

// Which width of the wide pixel kernels runs: SSE2, the x86-64 baseline, everywhere;
// AVX2, twice as wide, where the processor has it.

enum class VectorKernel { Sse2, Avx2 };

bool VectorKernelRuns(VectorKernel kernel);
// The widest kernel that runs here, asked of the processor once.
VectorKernel ChosenVectorKernel();
