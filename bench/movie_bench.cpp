// A 640 x 480, 10 s, 30 fps movie with sound, made in the run: the player unpaced,
// converting every picture into a presenter and writing its sound into a device nobody
// pulls, against FFmpeg demuxing and decoding the same file alone (both decoders, the
// same thread settings). Wall time, since the player works on two threads.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "movie_files.h"
#include "platform/media/audio_device.h"
#include "platform/media/movie_player.h"
#include "platform/ui/presenter.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The clip is made once, on the first call, in a folder that lasts for the process: 300 frames at
// 30 fps give 10 s. A failure leaves an empty path, which each benchmark checks before its loop.
const std::string& Clip() {
  static const quon_test::TempDir folder(false);
  static const std::string path = [] {
    quon_test::MovieSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fps = 30;
    spec.frames = 300;
    spec.audioRate = 44100;
    spec.audioChannels = 2;
    const std::string file = (folder.path() / "clip.avi").string();
    std::string error;
    return quon_test::WriteTestMovie(file, spec, error) ? file : std::string();
  }();
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Player(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("the clip could not be made");
    return;
  }
  // The silent device and the presenter last across iterations; only the player is opened anew in
  // each one.
  platform::NullAudioDevice device;
  platform::Presenter presenter(kWidth, kHeight, nullptr);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    platform::MovieOutput output;
    output.width = kWidth;
    output.height = kHeight;
    output.audio = &device;
    // Unpaced, so the pictures are converted as fast as the player can go instead of at 30 fps.
    output.paced = false;
    // Each picture is handed to the presenter's Draw, and its result is returned to the player.
    output.picture = [&](const platform::MoviePictureFill& fill) { return presenter.Draw(fill); };
    auto player = platform::MoviePlayer::Open(platform::OpenMovieFile(Clip(), error), std::move(output), error);
    if (!player) {
      state.SkipWithError(error.c_str());
      return;
    }
    player->SetVisible(true);
    player->Run();
    // Polls until the player reports completion.
    while (!player->WaitForCompletion(1000)) {
    }
    // Reported for comparison with the FFmpeg side's count of decoded pictures.
    state.counters["pictures"] = static_cast<double>(player->PicturesShown());
    // Released before the clock is read, so closing the player falls inside the measured time.
    player.reset();
    state.SetIterationTime(Seconds(start));
  }
}

// Sends one packet and then drains every frame that has become ready; a null packet puts the
// decoder into draining, which returns its buffered frames.
int DecodeAll(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame) {
  int frames = 0;
  avcodec_send_packet(decoder, packet);
  while (avcodec_receive_frame(decoder, frame) >= 0) ++frames;
  return frames;
}

// Copies the stream's codec parameters into a fresh context and opens it with default options.
AVCodecContext* OpenDecoder(AVFormatContext* format, int stream) {
  const AVCodecParameters* parameters = format->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(context, parameters);
  avcodec_open2(context, codec, nullptr);
  return context;
}

void BM_FfmpegDecode(benchmark::State& state) {
  if (Clip().empty()) {
    state.SkipWithError("the clip could not be made");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
      state.SkipWithError("FFmpeg cannot open the clip");
      return;
    }
    const int videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The audio stream is searched for as related to the video stream.
    const int audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
    AVCodecContext* video = OpenDecoder(format, videoStream);
    AVCodecContext* audio = OpenDecoder(format, audioStream);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = 0;
    // Each demuxed packet goes to the decoder of its stream and is unreferenced before the next
    // read reuses it.
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == videoStream) pictures += DecodeAll(video, packet, frame);
      if (packet->stream_index == audioStream) DecodeAll(audio, packet, frame);
      av_packet_unref(packet);
    }
    // Flushes both decoders once the file has ended, so that frames still held back are decoded
    // and counted.
    pictures += DecodeAll(video, nullptr, frame);
    DecodeAll(audio, nullptr, frame);
    state.counters["pictures"] = pictures;
    // Everything is freed inside the timed span, matching the player, whose teardown is timed too.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    state.SetIterationTime(Seconds(start));
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Movie640x480/ours", BM_Player)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Movie640x480/ffmpeg", BM_FfmpegDecode)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
