/*
 * Wraps libsoxr in callback mode. Produce lends the input to the resampler for one call, and
 * libsoxr, from inside soxr_output, asks PullThunk for input frames; PullThunk forwards the
 * request to that input's Pull.
 */
#include "platform/media/resampler.h"

#include <soxr.h>

namespace platform {

Resampler::Resampler(uint32_t channels, uint32_t inputRate, uint32_t outputRate, size_t maxPull)
    : channels_(channels) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(inputRate, outputRate, channels, &error, &io, &quality, nullptr);
  // Any failure in creating the resampler or wiring its input leaves soxr_ null, which Valid
  // reports.
  if (error != nullptr || soxr_set_input_fn(soxr_, PullThunk, this, maxPull) != nullptr) {
    soxr_delete(soxr_);
    soxr_ = nullptr;
  }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

size_t Resampler::PullThunk(void* state, const void** data, size_t requested) {
  auto* self = static_cast<Resampler*>(state);
  const float* frames = nullptr;
  const size_t count = self->input_->Pull(&frames, requested);
  *data = frames;
  return count;
}

size_t Resampler::Produce(ResamplerInput& input, float* out, size_t frames) {
  input_ = &input;
  size_t made = 0;
  // The input never ends, so one call gives everything; the loop is for a libsoxr
  // that returns in parts.
  while (made < frames) {
    // Frames are interleaved, so the write position advances by channels_ floats for each frame
    // made.
    const size_t step = soxr_output(soxr_, out + made * channels_, frames - made);
    if (step == 0) break;
    made += step;
  }
  input_ = nullptr;
  return made;
}

double Resampler::Delay() const { return soxr_delay(soxr_); }

}  // namespace platform
