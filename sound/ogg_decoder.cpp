/*
 * Decodes Ogg Vorbis held in memory: vorbisfile gets an OggMemoryStream as its datasource and
 * reaches the bytes only through the read, seek and tell callbacks here, while close does nothing
 * since the bytes belong to the caller. OggMemoryOpen allocates the decoder state that
 * OggMemoryClose frees; format, read and rewind need an open stream. classOggDecoder wraps these
 * with an isOpen flag and takes OggLock around the calls into vorbisfile.
 */
#include "sound/ogg_decoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "sound/sound_locks.h"

namespace {

OggMemoryStream& StreamOf(void* stream) { return *static_cast<OggMemoryStream*>(stream); }

// Nothing to free here: the bytes are the caller's and the decoder state is freed by
// OggMemoryClose.
int OggMemoryCloseCallback(void*) { return 0; }

const ov_callbacks kOggMemoryCallbacks = {OggMemoryRead, OggMemorySeek, OggMemoryCloseCallback, OggMemoryTell};

}  // namespace

size_t OggMemoryRead(void* buffer, size_t size, size_t count, void* stream) {
  OggMemoryStream& memory = StreamOf(stream);
  const size_t left = memory.size - memory.position;
  // Bounds the request without multiplying size by count when that would exceed what is left: size
  // 1, count 4096 with 100 bytes left asks 100. A size of 0 asks nothing.
  const size_t wanted = size != 0 && count > left / size ? left : size * count;
  const size_t n = std::min(wanted, left);
  if (n == 0) return 0;
  std::memcpy(buffer, memory.data + memory.position, n);
  // The result is in bytes, not items.
  memory.position += static_cast<uint32_t>(n);
  return n;
}

int OggMemorySeek(void* stream, int64_t offset, int whence) {
  OggMemoryStream& memory = StreamOf(stream);
  int64_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = memory.position;
      break;
    case SEEK_END:
      base = memory.size;
      break;
    default:
      return -1;
  }
  // Example: size 100, SEEK_END with -10 moves to 90; with 1 it gives -1 and stays put.
  if (offset < -base || offset > static_cast<int64_t>(memory.size) - base) return -1;
  memory.position = static_cast<uint32_t>(base + offset);
  return 0;
}

long OggMemoryTell(void* stream) { return StreamOf(stream).position; }

bool OggMemoryOpen(OggMemoryStream& stream, const uint8_t* data, uint32_t size) {
  // The stream's own address is the datasource, so it must not move while open.
  stream = {data, 0, size, new OggVorbis_File, nullptr};
  if (ov_open_callbacks(&stream, stream.file, nullptr, 0, kOggMemoryCallbacks) < 0) {
    // A failed open has cleared the decoder state itself.
    delete stream.file;
    stream.file = nullptr;
    return false;
  }
  // -1 asks for the info of the current bitstream.
  stream.info = ov_info(stream.file, -1);
  if (stream.info != nullptr) return true;
  OggMemoryClose(stream);
  return false;
}

bool OggMemoryClose(OggMemoryStream& stream) {
  if (stream.file == nullptr) return true;
  ov_clear(stream.file);
  delete stream.file;
  stream.file = nullptr;
  stream.info = nullptr;
  return true;
}

bool OggMemoryFormatGet(OggMemoryStream& stream, platform::PcmFormat& format, int64_t* totalBytes) {
  const auto channels = static_cast<uint16_t>(stream.info->channels);
  const auto rate = static_cast<uint32_t>(stream.info->rate);
  // Example: stereo at 44100 Hz gives 176400 bytes a second and a block of 4.
  format = {platform::WAVE_FORMAT_PCM, channels, rate, rate * channels * 2, static_cast<uint16_t>(channels * 2), 16};
  // A negative total time stands for a length the stream cannot tell, and then the total is -1.
  if (totalBytes != nullptr) {
    // The sample count, not the time: a product in double can fall a byte short.
    const ogg_int64_t samples = ov_time_total(stream.file, -1) < 0 ? -1 : ov_pcm_total(stream.file, -1);
    *totalBytes = samples < 0 ? -1 : samples * channels * 2;
  }
  return true;
}

int32_t OggMemoryPcmRead(OggMemoryStream& stream, uint8_t* destination, int32_t count) {
  int32_t done = 0;
  while (done < count) {
    int section = 0;
    // Little-endian, 2-byte words, signed. ov_read may return fewer bytes than asked, hence the
    // loop.
    const long n = ov_read(stream.file, reinterpret_cast<char*>(destination + done), count - done, 0, 2, 1, &section);
    if (n < 0) return done > 0 ? done : static_cast<int32_t>(n);
    // 0 is the end of the stream: the read stops short of count.
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

bool OggMemoryRewind(OggMemoryStream& stream) {
  ov_raw_seek(stream.file, 0);
  return true;
}

classOggDecoder::~classOggDecoder() { Close(); }

bool classOggDecoder::Open(const uint8_t* bytes, uint32_t size) {
  std::lock_guard lock(OggLock);
  // Closing first frees earlier decoder state before stream is overwritten.
  Close();
  if (!OggMemoryOpen(stream, bytes, size)) return false;
  isOpen = 1;
  return true;
}

bool classOggDecoder::FormatGet(platform::PcmFormat& format, int64_t* totalBytes) {
  if (!isOpen) return false;
  std::lock_guard lock(OggLock);
  return OggMemoryFormatGet(stream, format, totalBytes);
}

int32_t classOggDecoder::Read(uint8_t* destination, int32_t count) {
  // A null destination also gives 0.
  if (!isOpen || destination == nullptr) return 0;
  std::lock_guard lock(OggLock);
  return OggMemoryPcmRead(stream, destination, count);
}

bool classOggDecoder::Rewind() {
  if (!isOpen) return false;
  std::lock_guard lock(OggLock);
  return OggMemoryRewind(stream);
}

void classOggDecoder::Close() {
  if (!isOpen) return;
  std::lock_guard lock(OggLock);
  OggMemoryClose(stream);
  isOpen = 0;
}
