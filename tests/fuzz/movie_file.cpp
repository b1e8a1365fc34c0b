// Opens arbitrary bytes as a movie held in memory and plays it unpaced to its end:
// pictures converted into a buffer of 32 x 24, the sound into a device nobody pulls.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/audio_device.h"
#include "platform/media/movie_player.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;
constexpr int kWidth = 32;
constexpr int kHeight = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  static platform::NullAudioDevice device;
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
  platform::MovieOutput output;
  output.width = kWidth;
  output.height = kHeight;
  output.audio = &device;
  output.paced = false;
  output.picture = [&](const platform::MoviePictureFill& fill) {
    fill(picture.data(), kWidth);
    return true;
  };
  std::string error;
  auto player = platform::MoviePlayer::Open(platform::MovieFromMemory({data, data + size}), std::move(output), error);
  if (!player) return 0;
  player->SetVisible(true);
  player->Run();
  while (!player->WaitForCompletion(1000)) {
  }
  return 0;
}
