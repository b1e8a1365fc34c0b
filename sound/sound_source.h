#pragma once

// One entry of a voice's playlist: a sound file held whole in memory, recognised by its
// first bytes as RIFF WAVE or Ogg Vorbis (the name's extension does not count), giving
// 16-bit or 8-bit PCM whole or piece by piece. A source is held by pointer and never
// moves: vorbisfile keeps the address of its stream.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/pcm_format.h"
#include "sound/ogg_decoder.h"

class classSoundSource {
 public:
  explicit classSoundSource(const char* name);
  ~classSoundSource();
  classSoundSource(const classSoundSource&) = delete;
  classSoundSource& operator=(const classSoundSource&) = delete;

  // A new name forgets the file and everything read from it.
  bool NameSet(const char* name);
  // Reads the file whole, from the first archive that holds it, else from the game
  // folder. A file that is not found is not looked for again until the name changes.
  bool FileLoad();
  // The file has been looked for, found or not: nothing has been read for a source that
  // is not loaded.
  bool Loaded() const { return loadFailed_ || !fileBytes.empty(); }
  // Loads the file and recognises it: a WAV file is parsed whole, an Ogg file gets its
  // decoder. True for any content once loaded; content of neither kind has a zero
  // format.
  bool Open();
  // format, when given, points at the source's format.
  bool FormatGet(const platform::PcmFormat** format);
  // Back to the start of the PCM.
  bool Rewind();
  // The whole PCM: a WAV file's data, or the rest of an Ogg stream decoded, as long as
  // what decodes, whatever length the stream claims. False when there is none.
  bool DecodeAll(const uint8_t** data, uint32_t* size);
  // Up to count bytes of PCM from the read position on; 0 at the end, and 0 for
  // content that is neither WAV nor Ogg.
  int32_t Read(uint8_t* destination, int32_t count);

  std::string name;
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> fileBytes;
  uint32_t readPosition = 0;
  platform::PcmFormat format;
  classOggDecoder decoder;

 private:
  bool IsWave() const;
  bool IsOgg() const;
  void DecodeOgg();

  // The file was looked for and not found.
  bool loadFailed_ = false;
  // The loaded bytes have been recognised (or found to be of no kind), so a file that
  // does not parse is not parsed again at every read.
  bool recognised_ = false;
};
