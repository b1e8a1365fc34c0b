#include "platform/media/movie_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/media/audio_buffer.h"
#include "platform/media/audio_device.h"

namespace platform {
namespace {

// Demuxer names as FFmpeg spells them; a demuxer is allowed when one of its names is here.
constexpr char kMovieContainers[] = "avi,mpeg,mpegts,asf,mov,mp4,matroska,ogg";
constexpr int kAvioBufferBytes = 32 * 1024;
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMs = 10'000;
constexpr uint32_t kBytesPerSecond = AudioDevice::kRate * AudioDevice::kChannels * 2;
constexpr uint32_t kFrameBytes = AudioDevice::kChannels * 2;
// Half a second of sound between the decoder and the device; the sound starts once a
// quarter of it is written, so that the decoder keeps ahead of the mix.
constexpr uint32_t kRingBytes = kBytesPerSecond / 2 / kFrameBytes * kFrameBytes;
constexpr uint32_t kRingStartBytes = kRingBytes / 4 / kFrameBytes * kFrameBytes;
constexpr size_t kQueuedPictures = 8;
// Longest look between two checks of a clock that nobody notifies.
constexpr uint32_t kClockPollMs = 5;
constexpr uint64_t kStallMs = 2000;
// Silence put before a sound stream that starts late, at most this much.
constexpr int64_t kMaxLeadSeconds = 10;
constexpr int64_t kDefaultFrameTicks = kTicksPerSecond / 25;
// Reads that fail one after another before the rest of the file counts as unreadable.
constexpr int kMaxReadFailures = 64;
// What a movie's sound can be; a damaged header may claim anything, and the resampler
// would be set up (and its memory taken) for whatever it claims.
constexpr int kMaxSoundChannels = 8;
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;

bool PlayableSound(int channels, int rate) {
  return channels >= 1 && channels <= kMaxSoundChannels && rate >= kMinSoundRate && rate <= kMaxSoundRate;
}

bool PlayableSound(const AVFrame* frame) {
  return PlayableSound(frame->ch_layout.nb_channels, frame->sample_rate) && frame->format >= 0 &&
         frame->format < AV_SAMPLE_FMT_NB;
}

// FFmpeg's own messages are not printed. An error on a thread that decodes a movie
// marks that movie damaged (the player reports it in one line); errors from elsewhere
// go to FFmpeg's usual output, everything below errors nowhere.
thread_local std::atomic<bool>* damageSeen = nullptr;

void TakeFfmpegMessage(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  if (damageSeen) {
    damageSeen->store(true);
    return;
  }
  av_log_default_callback(context, level, format, arguments);
}

// While it lives, FFmpeg's errors on this thread mark the movie damaged.
class DamageWatch {
 public:
  explicit DamageWatch(std::atomic<bool>& damaged) : previous_(std::exchange(damageSeen, &damaged)) {
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(TakeFfmpegMessage); });
  }
  ~DamageWatch() { damageSeen = previous_; }
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

 private:
  std::atomic<bool>* previous_;
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class FileSource final : public MovieSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  ~FileSource() override { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  int Read(uint8_t* buffer, int size) override {
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file_);
    if (got == 0 && std::ferror(file_)) return -1;
    return static_cast<int>(got);
  }
  bool Seek(int64_t offset) override { return fseeko(file_, offset, SEEK_SET) == 0; }
  int64_t Size() override {
    const off_t here = ftello(file_);
    if (fseeko(file_, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file_);
    fseeko(file_, here, SEEK_SET);
    return size;
  }

 private:
  std::FILE* file_;
};

class MemorySource final : public MovieSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int Read(uint8_t* buffer, int size) override {
    const size_t count = std::min(static_cast<size_t>(size), bytes_.size() - position_);
    if (count != 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<int>(count);
  }
  bool Seek(int64_t offset) override {
    if (offset < 0 || static_cast<uint64_t>(offset) > bytes_.size()) return false;
    position_ = static_cast<size_t>(offset);
    return true;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

// The AVIOContext's view of a source, which keeps the offset FFmpeg asks about.
// Reads end once the movie stops, so that a demuxer scanning endless junk ends too.
struct SourceCursor {
  std::unique_ptr<MovieSource> source;
  int64_t offset = 0;
  const std::atomic<bool>* stopping = nullptr;
};

int ReadSource(void* opaque, uint8_t* buffer, int size) {
  auto* cursor = static_cast<SourceCursor*>(opaque);
  if (cursor->stopping->load()) return AVERROR_EXIT;
  const int got = cursor->source->Read(buffer, size);
  if (got < 0) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  cursor->offset += got;
  return got;
}

int64_t SeekSource(void* opaque, int64_t offset, int whence) {
  auto* cursor = static_cast<SourceCursor*>(opaque);
  const int64_t size = cursor->source->Size();
  int64_t target = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = cursor->offset + offset;
      break;
    case SEEK_END:
      if (size < 0) return AVERROR(ENOSYS);
      target = size + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (!cursor->source->Seek(target)) return AVERROR(EINVAL);
  cursor->offset = target;
  return target;
}

// Playlists, segment lists and references to other files would open them through here.
int RefuseFurtherOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

// The scaler fills the unused byte of its 32-bit pixels with 0xFF.
void ClearPadding(uint32_t* pixels, int stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;
  }
}

struct QueuedPicture {
  AVFrame* frame;
  int64_t time;
};

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;

// Where the movie's clock takes its time from.
enum class ClockSource {
  // Stands where it is until the first sound plays.
  kAwaitingSound,
  // The sound the mix has played.
  kSound,
  // The time source: there is no sound to play, because the movie has none, its sound
  // ran out or never decoded, or the decoder has fallen behind the mix.
  kTimeSource,
};

}  // namespace

struct MoviePlayer::State {
  ~State();

  bool OpenInput(std::unique_ptr<MovieSource> source, std::string& error);
  CodecContext OpenDecoder(int stream, std::string& error);
  void CreateRing();

  void StartThreads();
  void DecodeLoop();
  void Decode(AVCodecContext* decoder, const AVPacket* packet, bool video);
  void QueuePicture(AVFrame* frame);
  void PlaySound(const AVFrame* frame);
  bool ResampleFor(const AVFrame* frame);
  void WriteSound(const uint8_t* bytes, size_t count);
  void WriteSilence(size_t count);
  void PlayOutSound();
  void PresentLoop();
  bool NextPicture(QueuedPicture& picture, bool& late);
  void Show(const AVFrame* frame);

  // Callers hold mutex.
  // The clock, which takes its time from the sound while the mix plays what was written
  // and from the time source while it has nothing to play, going on from where the other
  // left it.
  int64_t ClockLocked();
  ClockSource SourceNowLocked();
  int64_t ClockOnLocked(ClockSource source);
  // Milliseconds of the time source since Run, the pauses left out.
  uint64_t RunningMsLocked();
  bool CompleteLocked();
  void UpdateRingLocked();
  uint64_t ConsumedLocked();
  // The bytes of written sound the mix has played.
  uint64_t PlayedSoundLocked();

  MovieOutput output;
  SourceCursor cursor;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  CodecContext video;
  CodecContext audio;
  int videoStream = -1;
  int audioStream = -1;
  int64_t startPts = 0;
  AVRational videoTimeBase{1, 1};
  int64_t frameTicks = kDefaultFrameTicks;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVChannelLayout resampledLayout{};
  int resampledRate = 0;
  int resampledFormat = -1;
  std::vector<uint8_t> resampled;
  std::unique_ptr<AudioBuffer> ring;

  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stopping{false};
  bool started = false;
  bool paused = false;
  bool visible = false;
  bool decodeEnded = false;
  bool picturesEnded = false;
  bool soundEnded = false;
  bool ringPlaying = false;
  bool soundStarted = false;
  std::deque<QueuedPicture> queue;
  uint64_t written = 0;
  ClockSource clockSource = ClockSource::kAwaitingSound;
  // The clock when its source last changed, with the sound played and the running time
  // then.
  int64_t clockBase = 0;
  uint64_t clockBaseBytes = 0;
  uint64_t clockBaseMs = 0;
  int64_t lastPictureTime = -1;
  uint64_t startMs = 0;
  uint64_t pausedAtMs = 0;
  uint64_t pausedMs = 0;
  // When a picture or a sound last came out.
  uint64_t lastOutputMs = 0;
  bool stalled = false;
  uint64_t shown = 0;
  // FFmpeg reported an error while the movie was opened or decoded.
  std::atomic<bool> damaged{false};

  std::mutex joinMutex;
  std::thread decoder;
  std::thread presenter;
};

std::unique_ptr<MovieSource> OpenMovieFile(const std::string& utf8Path, std::string& error) {
  std::FILE* file = std::fopen(utf8Path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileSource>(file);
}

std::unique_ptr<MovieSource> MovieFromMemory(std::vector<uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

MoviePlayer::State::~State() {
  if (damaged && started && !output.name.empty()) {
    std::fprintf(stderr, "%s: damaged frames skipped\n", output.name.c_str());
  }
  for (QueuedPicture& picture : queue) av_frame_free(&picture.frame);
  sws_freeContext(scaler);
  swr_free(&resampler);
  av_channel_layout_uninit(&resampledLayout);
  video.reset();
  audio.reset();
  avformat_close_input(&format);
  if (io) av_freep(&io->buffer);
  avio_context_free(&io);
}

bool MoviePlayer::State::OpenInput(std::unique_ptr<MovieSource> source, std::string& error) {
  cursor.source = std::move(source);
  cursor.stopping = &stopping;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
  if (!buffer) {
    error = "out of memory";
    return false;
  }
  io = avio_alloc_context(buffer, kAvioBufferBytes, 0, &cursor, ReadSource, nullptr, SeekSource);
  format = io ? avformat_alloc_context() : nullptr;
  if (!format) {
    if (!io) av_free(buffer);
    error = "out of memory";
    return false;
  }
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = RefuseFurtherOpen;
  format->format_whitelist = av_strdup(kMovieContainers);
  format->interrupt_callback.callback = [](void* opaque) {
    return static_cast<State*>(opaque)->stopping.load() ? 1 : 0;
  };
  format->interrupt_callback.opaque = this;
  int result = avformat_open_input(&format, "", nullptr, nullptr);
  if (result < 0) {
    error = AvError(result);
    return false;
  }
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) {
    error = AvError(result);
    return false;
  }
  return true;
}

CodecContext MoviePlayer::State::OpenDecoder(int stream, std::string& error) {
  const AVCodecParameters* parameters = format->streams[stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) {
    error = std::string("no decoder for ") + avcodec_get_name(parameters->codec_id);
    return nullptr;
  }
  CodecContext context(avcodec_alloc_context3(codec));
  if (!context) {
    error = "out of memory";
    return nullptr;
  }
  int result = avcodec_parameters_to_context(context.get(), parameters);
  if (result >= 0) result = avcodec_open2(context.get(), codec, nullptr);
  if (result < 0) {
    error = AvError(result);
    return nullptr;
  }
  return context;
}

void MoviePlayer::State::CreateRing() {
  if (!output.audio || audioStream < 0) return;
  PcmFormat pcm;
  pcm.formatTag = WAVE_FORMAT_PCM;
  pcm.channels = AudioDevice::kChannels;
  pcm.samplesPerSec = AudioDevice::kRate;
  pcm.bitsPerSample = 16;
  pcm.blockAlign = kFrameBytes;
  pcm.avgBytesPerSec = kBytesPerSecond;
  ring = output.audio->CreateBuffer(pcm, kRingBytes);
  // A ring the decoder does not refill in time plays silence, never its old sound again.
  if (ring) ring->SetSilenceBehind(true);
}

std::unique_ptr<MoviePlayer> MoviePlayer::Open(std::unique_ptr<MovieSource> source, MovieOutput output,
                                               std::string& error) {
  auto state = std::make_unique<State>();
  state->output = std::move(output);
  const DamageWatch watch(state->damaged);
  if (!source || !state->OpenInput(std::move(source), error)) return nullptr;
  AVFormatContext* format = state->format;
  state->videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (state->videoStream < 0) {
    error = "no video stream";
    return nullptr;
  }
  state->video = state->OpenDecoder(state->videoStream, error);
  if (!state->video) return nullptr;
  const AVStream* videoStream = format->streams[state->videoStream];
  state->videoTimeBase = videoStream->time_base;
  const AVRational rate = videoStream->avg_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    state->frameTicks = std::max<int64_t>(1, av_rescale(kTicksPerSecond, rate.den, rate.num));
  }
  state->startPts = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;

  // A sound stream without a decoder, or one that claims what no movie's sound can be,
  // leaves the movie silent.
  const int audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, state->videoStream, nullptr, 0);
  const AVCodecParameters* sound = audioStream >= 0 ? format->streams[audioStream]->codecpar : nullptr;
  if (sound && PlayableSound(sound->ch_layout.nb_channels, sound->sample_rate) && state->output.audio) {
    std::string ignored;
    state->audio = state->OpenDecoder(audioStream, ignored);
    if (state->audio) state->audioStream = audioStream;
  }
  state->CreateRing();
  if (!state->ring) {
    state->audio.reset();
    state->audioStream = -1;
  }
  state->soundEnded = !state->ring;
  state->clockSource = state->ring ? ClockSource::kAwaitingSound : ClockSource::kTimeSource;
  return std::unique_ptr<MoviePlayer>(new MoviePlayer(std::move(state)));
}

MoviePlayer::MoviePlayer(std::unique_ptr<State> state) : state_(std::move(state)) {}

MoviePlayer::~MoviePlayer() { Stop(); }

bool MoviePlayer::HasAudio() const { return state_->ring != nullptr; }

bool MoviePlayer::AwaitingSound() {
  std::lock_guard lock(state_->mutex);
  return state_->SourceNowLocked() == ClockSource::kAwaitingSound && !state_->stopping;
}

void MoviePlayer::Run() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (s.stopping) return;
  const uint64_t now = CurrentTimeSource().NowMs();
  if (!s.started) {
    s.started = true;
    s.startMs = now;
    s.lastOutputMs = now;
    s.StartThreads();
  } else if (s.paused) {
    s.pausedMs += now - s.pausedAtMs;
    s.lastOutputMs = now;
  }
  s.paused = false;
  s.UpdateRingLocked();
  s.changed.notify_all();
}

void MoviePlayer::Pause() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.paused) s.pausedAtMs = CurrentTimeSource().NowMs();
  s.paused = true;
  s.UpdateRingLocked();
  s.changed.notify_all();
}

void MoviePlayer::Stop() {
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
    s.changed.notify_all();
  }
  {
    std::lock_guard join(s.joinMutex);
    if (s.decoder.joinable()) s.decoder.join();
    if (s.presenter.joinable()) s.presenter.join();
  }
  std::lock_guard lock(s.mutex);
  s.UpdateRingLocked();
  s.changed.notify_all();
}

void MoviePlayer::SetVisible(bool visible) {
  std::lock_guard lock(state_->mutex);
  state_->visible = visible;
}

bool MoviePlayer::SetVolume(int32_t volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return false;
  return !state_->ring || state_->ring->SetVolume(volume);
}

int64_t MoviePlayer::Position() {
  std::lock_guard lock(state_->mutex);
  return state_->ClockLocked();
}

bool MoviePlayer::WaitForCompletion(uint32_t ms) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  return TimedWait(lock, s.changed, ms, [&] { return s.CompleteLocked(); });
}

uint64_t MoviePlayer::PicturesShown() {
  std::lock_guard lock(state_->mutex);
  return state_->shown;
}

uint64_t MoviePlayer::State::ConsumedLocked() { return ring ? ring->Position().consumed : 0; }

uint64_t MoviePlayer::State::PlayedSoundLocked() { return std::min(ConsumedLocked(), written); }

uint64_t MoviePlayer::State::RunningMsLocked() {
  if (!started) return 0;
  const uint64_t now = paused ? pausedAtMs : CurrentTimeSource().NowMs();
  return now - startMs - pausedMs;
}

ClockSource MoviePlayer::State::SourceNowLocked() {
  if (!ring) return ClockSource::kTimeSource;
  if (!soundStarted) return ClockSource::kAwaitingSound;
  return ConsumedLocked() < written ? ClockSource::kSound : ClockSource::kTimeSource;
}

int64_t MoviePlayer::State::ClockOnLocked(ClockSource source) {
  switch (source) {
    case ClockSource::kSound:
      return clockBase +
             static_cast<int64_t>((PlayedSoundLocked() - clockBaseBytes) * kTicksPerSecond / kBytesPerSecond);
    case ClockSource::kTimeSource:
      return clockBase + static_cast<int64_t>(RunningMsLocked() - clockBaseMs) * kTicksPerMs;
    case ClockSource::kAwaitingSound:
      break;
  }
  return clockBase;
}

// A change of source is seen when the clock is read: the sound that ran out leaves the
// clock where its last byte played.
int64_t MoviePlayer::State::ClockLocked() {
  const ClockSource source = SourceNowLocked();
  if (source != clockSource) {
    clockBase = ClockOnLocked(clockSource);
    clockBaseBytes = PlayedSoundLocked();
    clockBaseMs = RunningMsLocked();
    clockSource = source;
  }
  return ClockOnLocked(source);
}

// No picture and no sound for 2 s while running counts as the end: waiting on would
// only wait for a decoder that gives nothing, or for a picture stamped far ahead.
bool MoviePlayer::State::CompleteLocked() {
  if (stopping || stalled || (picturesEnded && soundEnded)) return true;
  if (!started || paused) return false;
  const uint64_t now = CurrentTimeSource().NowMs();
  if (ring && ConsumedLocked() < written) lastOutputMs = now;
  stalled = now - lastOutputMs >= kStallMs;
  return stalled;
}

// The ring plays while the movie runs, once enough is written to keep ahead of the mix,
// or once no more sound can come before a picture is shown: the decoder waits for room
// for its pictures, or has ended.
void MoviePlayer::State::UpdateRingLocked() {
  if (!ring) return;
  soundStarted = soundStarted || written >= kRingStartBytes || decodeEnded || queue.size() >= kQueuedPictures;
  const bool play = started && !paused && !stopping && !soundEnded && soundStarted;
  if (play == ringPlaying) return;
  ringPlaying = play;
  if (play) {
    ring->Play(true);
  } else {
    ring->Stop();
  }
}

void MoviePlayer::State::StartThreads() {
  decoder = std::thread([this] { DecodeLoop(); });
  presenter = std::thread([this] { PresentLoop(); });
}

void MoviePlayer::State::DecodeLoop() {
  const DamageWatch watch(damaged);
  AVPacket* packet = av_packet_alloc();
  int failures = 0;
  while (packet && !stopping && failures < kMaxReadFailures) {
    const int result = av_read_frame(format, packet);
    if (result == AVERROR_EOF || (result < 0 && avio_feof(format->pb))) break;
    // A damaged stretch of the file: the demuxer looks for the next packet after it.
    if (result < 0) {
      ++failures;
      continue;
    }
    failures = 0;
    if (packet->stream_index == videoStream) {
      Decode(video.get(), packet, true);
    } else if (packet->stream_index == audioStream) {
      Decode(audio.get(), packet, false);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (!stopping) {
    Decode(video.get(), nullptr, true);
    if (audio) Decode(audio.get(), nullptr, false);
  }
  {
    std::lock_guard lock(mutex);
    decodeEnded = true;
    UpdateRingLocked();
    changed.notify_all();
  }
  PlayOutSound();
}

// A packet the decoder refuses (a damaged one) is passed over.
void MoviePlayer::State::Decode(AVCodecContext* decoder, const AVPacket* packet, bool isVideo) {
  avcodec_send_packet(decoder, packet);
  AVFrame* frame = av_frame_alloc();
  while (frame && !stopping && avcodec_receive_frame(decoder, frame) >= 0) {
    if (isVideo) {
      QueuePicture(frame);
    } else {
      PlaySound(frame);
    }
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
}

void MoviePlayer::State::QueuePicture(AVFrame* frame) {
  AVFrame* kept = av_frame_alloc();
  if (!kept) return;
  av_frame_move_ref(kept, frame);
  std::unique_lock lock(mutex);
  const int64_t pts = kept->best_effort_timestamp;
  int64_t time = lastPictureTime < 0 ? 0 : lastPictureTime + frameTicks;
  if (pts != AV_NOPTS_VALUE) {
    const int64_t start = av_rescale_q(startPts, AV_TIME_BASE_Q, videoTimeBase);
    time = std::max<int64_t>(0, av_rescale_q(pts - start, videoTimeBase, {1, static_cast<int>(kTicksPerSecond)}));
  }
  lastPictureTime = time;
  changed.wait(lock, [&] { return stopping || queue.size() < kQueuedPictures; });
  if (stopping) {
    av_frame_free(&kept);
    return;
  }
  queue.push_back({kept, time});
  UpdateRingLocked();
  changed.notify_all();
}

bool MoviePlayer::State::ResampleFor(const AVFrame* frame) {
  if (!PlayableSound(frame)) return false;
  if (resampler && frame->sample_rate == resampledRate && frame->format == resampledFormat &&
      av_channel_layout_compare(&frame->ch_layout, &resampledLayout) == 0) {
    return true;
  }
  swr_free(&resampler);
  av_channel_layout_uninit(&resampledLayout);
  AVChannelLayout input{};
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&input, frame->ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&input, &frame->ch_layout) < 0) {
    return false;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const int result = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, AudioDevice::kRate, &input,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&input);
  if (result < 0 || swr_init(resampler) < 0) {
    swr_free(&resampler);
    return false;
  }
  av_channel_layout_copy(&resampledLayout, &frame->ch_layout);
  resampledRate = frame->sample_rate;
  resampledFormat = frame->format;
  return true;
}

void MoviePlayer::State::PlaySound(const AVFrame* frame) {
  if (!ResampleFor(frame)) return;
  bool first = false;
  {
    std::lock_guard lock(mutex);
    first = written == 0;
  }
  // A sound stream that starts after the pictures begins with silence, so that both
  // keep time from the same start.
  if (first && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
    const AVRational timeBase = format->streams[audioStream]->time_base;
    const int64_t start = av_rescale_q(startPts, AV_TIME_BASE_Q, timeBase);
    const int64_t lead = av_rescale_q(frame->best_effort_timestamp - start, timeBase, {1, AudioDevice::kRate});
    if (lead > 0) WriteSilence(static_cast<size_t>(std::min<int64_t>(lead, kMaxLeadSeconds * AudioDevice::kRate)) * kFrameBytes);
  }
  const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
  if (capacity <= 0) return;
  resampled.resize(static_cast<size_t>(capacity) * kFrameBytes);
  uint8_t* out = resampled.data();
  const int samples = swr_convert(resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
  if (samples > 0) WriteSound(resampled.data(), static_cast<size_t>(samples) * kFrameBytes);
}

// Paced, the writer waits for the mix to make room; unpaced it writes over what is left.
void MoviePlayer::State::WriteSound(const uint8_t* bytes, size_t count) {
  std::unique_lock lock(mutex);
  while (count > 0 && !stopping) {
    const uint64_t consumed = ConsumedLocked();
    // The mix ran past the sound and plays silence: go on from where it is.
    if (written < consumed) written = consumed;
    uint64_t room = kRingBytes - (written - consumed);
    if (!output.paced) room = kRingBytes;
    if (room < kFrameBytes) {
      TimedWait(lock, changed, kClockPollMs, [&] {
        return stopping.load() || ConsumedLocked() + kRingBytes - written >= kFrameBytes;
      });
      continue;
    }
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(count, room) / kFrameBytes * kFrameBytes);
    if (chunk == 0) break;
    ring->Write(static_cast<uint32_t>(written % kRingBytes), bytes, chunk);
    written += chunk;
    bytes += chunk;
    count -= chunk;
    UpdateRingLocked();
    changed.notify_all();
  }
}

void MoviePlayer::State::WriteSilence(size_t count) {
  const std::vector<uint8_t> silence(std::min<size_t>(count, kRingBytes), 0);
  while (count > 0 && !stopping) {
    const size_t chunk = std::min(count, silence.size());
    WriteSound(silence.data(), chunk);
    count -= chunk;
  }
}

// Once the last sound is written the ring plays on (silence behind it) until the mix has
// played it all, and then stops.
void MoviePlayer::State::PlayOutSound() {
  if (!ring) return;
  std::unique_lock lock(mutex);
  const uint64_t end = written;
  while (output.paced && !stopping && ConsumedLocked() < end) {
    TimedWait(lock, changed, kClockPollMs, [&] { return stopping.load() || ConsumedLocked() >= end; });
  }
  soundEnded = true;
  UpdateRingLocked();
  changed.notify_all();
}

// The next picture due, or false when there are no more. late: due more than a frame
// ago, so it is passed over (never the last one, with which the movie ends).
bool MoviePlayer::State::NextPicture(QueuedPicture& picture, bool& late) {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [&] { return stopping || (!queue.empty() && !paused) || (queue.empty() && decodeEnded); });
    if (stopping || queue.empty()) return false;
    const int64_t due = queue.front().time;
    if (!output.paced || ClockLocked() >= due) break;
    TimedWait(lock, changed, kClockPollMs, [&] { return stopping.load() || paused || ClockLocked() >= due; });
  }
  picture = queue.front();
  queue.pop_front();
  lastOutputMs = CurrentTimeSource().NowMs();
  const bool last = queue.empty() && decodeEnded;
  late = output.paced && !last && ClockLocked() - picture.time > frameTicks;
  changed.notify_all();
  return true;
}

void MoviePlayer::State::PresentLoop() {
  const DamageWatch watch(damaged);
  QueuedPicture picture{};
  bool late = false;
  while (NextPicture(picture, late)) {
    bool show = false;
    {
      std::lock_guard lock(mutex);
      show = visible && !late;
    }
    if (show) Show(picture.frame);
    av_frame_free(&picture.frame);
  }
  std::lock_guard lock(mutex);
  picturesEnded = true;
  changed.notify_all();
}

void MoviePlayer::State::Show(const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0 || output.width <= 0 || output.height <= 0) return;
  scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                output.width, output.height, AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
  if (!scaler || !output.picture) return;
  const bool drawn = output.picture([&](uint32_t* pixels, int stride) {
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    const int strides[4] = {stride * static_cast<int>(sizeof(uint32_t)), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    ClearPadding(pixels, stride, output.width, output.height);
  });
  if (!drawn) return;
  std::lock_guard lock(mutex);
  ++shown;
}

}  // namespace platform
