#pragma once

// Sample-rate conversion to the device rate as a stage of its own between a buffer and
// the mix: interleaved float frames in, the same channels out, libsoxr at high quality.
// The resampler pulls its input as it needs it, so that every call gives exactly the
// frames asked for. It never learns that the input ended: a caller that wants its tail
// keeps feeding it silence for Delay() more frames.

#include <cstddef>
#include <cstdint>

struct soxr;

namespace platform {

class ResamplerInput {
 public:
  virtual ~ResamplerInput() = default;
  // Points *frames at between 1 and maxFrames input frames and returns how many.
  virtual size_t Pull(const float** frames, size_t maxFrames) = 0;
};

class Resampler {
 public:
  // maxPull: the most frames one Pull is asked for.
  Resampler(uint32_t channels, uint32_t inputRate, uint32_t outputRate, size_t maxPull);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // False when libsoxr refused the rates.
  bool Valid() const { return soxr_ != nullptr; }
  // Fills out with up to frames output frames and returns how many; fewer only when
  // libsoxr fails.
  size_t Produce(ResamplerInput& input, float* out, size_t frames);
  // Output frames that the input given so far still owes.
  double Delay() const;

 private:
  static size_t PullThunk(void* state, const void** data, size_t requested);

  uint32_t channels_;
  soxr* soxr_ = nullptr;
  ResamplerInput* input_ = nullptr;
};

}  // namespace platform
