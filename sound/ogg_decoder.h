#pragma once

// Ogg Vorbis held in memory, decoded by vorbisfile through four callbacks over the
// bytes. Every call into vorbisfile runs under OggLock.

#include <cstddef>
#include <cstdint>

#include "platform/media/pcm_format.h"

struct OggVorbis_File;
struct vorbis_info;

// The datasource vorbisfile reads from. The bytes belong to the caller and must stay
// where they are while the stream is open; so must the stream itself.
struct OggMemoryStream {
  const uint8_t* data = nullptr;
  uint32_t position = 0;
  uint32_t size = 0;
  OggVorbis_File* file = nullptr;
  vorbis_info* info = nullptr;
};

// False, with nothing left open, when the bytes are not an Ogg Vorbis stream.
bool OggMemoryOpen(OggMemoryStream& stream, const uint8_t* data, uint32_t size);
bool OggMemoryClose(OggMemoryStream& stream);
// PCM of 16 bits with the stream's channels and rate. totalBytes, when given, is the
// decoded length in bytes, or -1 when the stream cannot tell it.
bool OggMemoryFormatGet(OggMemoryStream& stream, platform::PcmFormat& format, int64_t* totalBytes);
// Up to count bytes of 16-bit little-endian PCM from the current position. A decoding
// error ends the read with what was decoded before it, or gives its negative code when
// nothing was.
int32_t OggMemoryPcmRead(OggMemoryStream& stream, uint8_t* destination, int32_t count);
bool OggMemoryRewind(OggMemoryStream& stream);

// The callbacks over an OggMemoryStream. Reads stay inside the bytes; a seek outside
// them gives -1 and does not move.
size_t OggMemoryRead(void* buffer, size_t size, size_t count, void* stream);
int OggMemorySeek(void* stream, int64_t offset, int whence);
long OggMemoryTell(void* stream);

class classOggDecoder {
 public:
  classOggDecoder() = default;
  ~classOggDecoder();
  classOggDecoder(const classOggDecoder&) = delete;
  classOggDecoder& operator=(const classOggDecoder&) = delete;

  // Closes what was open first.
  bool Open(const uint8_t* bytes, uint32_t size);
  bool FormatGet(platform::PcmFormat& format, int64_t* totalBytes);
  // 0 when not open.
  int32_t Read(uint8_t* destination, int32_t count);
  bool Rewind();
  void Close();

  uint8_t isOpen = 0;
  OggMemoryStream stream;
};
