/*
 * Writes a movie through FFmpeg. Muxer opens an output context for the spec's container, adds an
 * MPEG-4 picture encoder and, when audioRate is above 0, a 16-bit PCM sound encoder, then writes
 * the header. For each picture it draws pixels through the picture callback, converts them to YUV
 * 4:2:0 and encodes them, then encodes the sound samples up to that picture's end time. Both
 * encoders share one frame and one packet. At the end both encoders are flushed and the trailer
 * written.
 */
#include "demo/generator/movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cmath>

namespace media_writer {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct Yuv {
  uint8_t y, u, v;
};

// BT.601 studio range, as the encoder and the player's scaler take it.
Yuv YuvOf(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF;
  const double g = (rgb >> 8) & 0xFF;
  const double b = rgb & 0xFF;
  return {static_cast<uint8_t>(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b)),
          static_cast<uint8_t>(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b)),
          static_cast<uint8_t>(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b))};
}

// Chroma of each 2x2 block from its top-left pixel.
void FillYuv(AVFrame* frame, const std::vector<uint32_t>& pixels) {
  // Each plane is addressed through its own linesize, since rows may be padded; the u and v planes
  // are half size both ways, so only even rows and columns write them.
  for (int row = 0; row < frame->height; ++row) {
    for (int column = 0; column < frame->width; ++column) {
      const Yuv yuv = YuvOf(pixels[static_cast<size_t>(row) * frame->width + column]);
      frame->data[0][row * frame->linesize[0] + column] = yuv.y;
      if (row % 2 == 0 && column % 2 == 0) {
        frame->data[1][row / 2 * frame->linesize[1] + column / 2] = yuv.u;
        frame->data[2][row / 2 * frame->linesize[2] + column / 2] = yuv.v;
      }
    }
  }
}

struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&context); }
};

class Muxer {
 public:
  // The file is closed only if avio_open set pb. The frame and packet are freed even when Write
  // failed before allocating them.
  ~Muxer() {
    if (output_) {
      if (output_->pb) avio_closep(&output_->pb);
      avformat_free_context(output_);
    }
    av_frame_free(&frame_);
    av_packet_free(&packet_);
  }

  Muxer(const MoviePicture& picture, const MovieSound& sound) : picture_(picture), sound_(sound) {}

  bool Write(const std::string& path, const MovieSpec& spec, std::string& error) {
    int result = avformat_alloc_output_context2(&output_, nullptr, spec.container, path.c_str());
    if (result < 0) return Fail(result, error);
    // Streams must exist before the header is written; the sound stream is added only when
    // audioRate is above 0.
    if (!AddVideo(spec, error) || (spec.audioRate > 0 && !AddAudio(spec, error))) return false;
    result = avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result >= 0) result = avformat_write_header(output_, nullptr);
    if (result < 0) return Fail(result, error);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    int64_t samplesWritten = 0;
    for (int index = 0; index < spec.frames; ++index) {
      if (!EncodePicture(spec, index, error)) return false;
      if (spec.audioRate <= 0) continue;
      // Sound runs up to each picture's end time, taken from the running total so rounding does
      // not build up: at 11025 Hz and 10 fps the first picture gets 1102 samples and the second
      // 1103.
      const int64_t until = int64_t{index + 1} * spec.audioRate / spec.fps;
      if (!EncodeSound(spec, samplesWritten, static_cast<int>(until - samplesWritten), error)) return false;
      samplesWritten = until;
    }
    // A null frame puts each encoder into flush mode, so its held-back packets reach the file
    // before the trailer; audio_ has no context when there is no sound stream.
    if (!Drain(video_, nullptr, error) || (audio_.context && !Drain(audio_, nullptr, error))) return false;
    result = av_write_trailer(output_);
    return result >= 0 || Fail(result, error);
  }

 private:
  static bool Fail(int result, std::string& error) {
    error = AvError(result);
    return false;
  }

  bool Open(Encoder& encoder, const AVCodec* codec, std::string& error) {
    // The flag must be set before avcodec_open2, so the encoder puts its setup data where the
    // container's header can take it.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(encoder.context, codec, nullptr);
    encoder.stream = result >= 0 ? avformat_new_stream(output_, nullptr) : nullptr;
    if (result >= 0 && !encoder.stream) result = AVERROR(ENOMEM);
    // The stream's time base may still be changed by avformat_write_header, which is why Drain
    // rescales every packet.
    if (result >= 0) result = avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context);
    if (result < 0) return Fail(result, error);
    encoder.stream->time_base = encoder.context->time_base;
    return true;
  }

  bool AddVideo(const MovieSpec& spec, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    video_.context = avcodec_alloc_context3(codec);
    AVCodecContext* c = video_.context;
    c->width = spec.width;
    c->height = spec.height;
    c->time_base = {1, spec.fps};
    c->framerate = {spec.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One key frame a second, no B-frames, and a fixed quantiser through QSCALE, with
    // global_quality in lambda units.
    c->gop_size = spec.fps;
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * spec.quantiser;
    return Open(video_, codec, error);
  }

  bool AddAudio(const MovieSpec& spec, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    audio_.context = avcodec_alloc_context3(codec);
    AVCodecContext* c = audio_.context;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = spec.audioRate;
    av_channel_layout_default(&c->ch_layout, spec.audioChannels);
    c->time_base = {1, spec.audioRate};
    return Open(audio_, codec, error);
  }

  bool EncodePicture(const MovieSpec& spec, int index, std::string& error) {
    // frame_ is shared by pictures and sound, so it is unreferenced and given fresh buffers each
    // time rather than overwritten.
    av_frame_unref(frame_);
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = spec.width;
    frame_->height = spec.height;
    int result = av_frame_get_buffer(frame_, 0);
    if (result < 0) return Fail(result, error);
    pixels_.assign(static_cast<size_t>(spec.width) * spec.height, 0);
    picture_(index, pixels_);
    FillYuv(frame_, pixels_);
    // Time stamps count frames in the 1/fps time base; only the last picture may take lastPts
    // instead of its index.
    frame_->pts = index == spec.frames - 1 && spec.lastPts >= 0 ? spec.lastPts : index;
    return Drain(video_, frame_, error);
  }

  bool EncodeSound(const MovieSpec& spec, int64_t first, int count, std::string& error) {
    av_frame_unref(frame_);
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->sample_rate = spec.audioRate;
    frame_->nb_samples = count;
    av_channel_layout_default(&frame_->ch_layout, spec.audioChannels);
    int result = av_frame_get_buffer(frame_, 0);
    if (result < 0) return Fail(result, error);
    // S16 is packed, so channels alternate in data[0]: sample i of channel c is at i*channels+c,
    // and -1..1 becomes -32767..32767.
    auto* samples = reinterpret_cast<int16_t*>(frame_->data[0]);
    for (int i = 0; i < count; ++i) {
      for (int channel = 0; channel < spec.audioChannels; ++channel) {
        const double value = std::clamp(sound_(first + i, channel), -1.0, 1.0);
        samples[i * spec.audioChannels + channel] = static_cast<int16_t>(std::lround(value * 32767));
      }
    }
    frame_->pts = first;
    return Drain(audio_, frame_, error);
  }

  bool Drain(Encoder& encoder, const AVFrame* frame, std::string& error) {
    int result = avcodec_send_frame(encoder.context, frame);
    if (result < 0) return Fail(result, error);
    while ((result = avcodec_receive_packet(encoder.context, packet_)) >= 0) {
      av_packet_rescale_ts(packet_, encoder.context->time_base, encoder.stream->time_base);
      packet_->stream_index = encoder.stream->index;
      result = av_interleaved_write_frame(output_, packet_);
      if (result < 0) return Fail(result, error);
    }
    // EAGAIN (more input wanted) and EOF (fully flushed) end the loop normally; any other code is
    // a failure.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF || Fail(result, error);
  }

  const MoviePicture& picture_;
  const MovieSound& sound_;
  std::vector<uint32_t> pixels_;
  AVFormatContext* output_ = nullptr;
  Encoder video_;
  Encoder audio_;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace

bool WriteMovie(const std::string& utf8Path, const MovieSpec& spec, const MoviePicture& picture,
                const MovieSound& sound, std::string& error) {
  Muxer muxer(picture, sound);
  return muxer.Write(utf8Path, spec, error);
}

}  // namespace media_writer

