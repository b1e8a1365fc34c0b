/*
 * Loads a sound file whole, from an archive or else from disk, recognises it by its first bytes,
 * and hands out its PCM either whole or piece by piece. NameSet throws away everything when the
 * name changes. FileLoad fetches the bytes once and remembers a miss. Open then parses a WAV into
 * pcm, or opens the Ogg decoder, and does this once. FormatGet, Rewind, DecodeAll and Read all go
 * through Open first, so they need no call before them. Ogg reads come straight from the decoder,
 * while WAV reads copy from pcm at readPosition.
 */
#include "sound/sound_source.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/media/audio_buffer.h"
#include "shell/archive.h"
#include "shell/file_reader.h"
#include "sound/wave_parse.h"

namespace {

// No buffer holds more than this.
constexpr size_t kMaxDecodedBytes = platform::DSBSIZE_MAX;
// The most DecodeOgg asks the decoder for at once: the buffer grows by this much and is then cut
// back to what came.
constexpr uint32_t kDecodePieceBytes = 65536;

// False for a file shorter than the magic, so an empty or tiny file is of neither kind.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic) {
  const size_t length = std::strlen(magic);
  return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

bool ReadDiskFile(const char* name, std::vector<uint8_t>& bytes) {
  classFileReader reader;
  reader.SetLimit(classFileReader::kUnlimitedMaxSize);
  if (!reader.Open(name, false)) return false;
  const int64_t size = reader.GetSize();
  // A file that is empty or whose size is unknown counts as not found.
  if (size <= 0) return false;
  bytes.resize(static_cast<size_t>(size));
  // A short read keeps only the bytes that arrived.
  bytes.resize(reader.Read(bytes.data(), static_cast<uint32_t>(size)));
  return !bytes.empty();
}

}  // namespace

classSoundSource::classSoundSource(const char* name) { NameSet(name); }

classSoundSource::~classSoundSource() = default;

bool classSoundSource::NameSet(const char* newName) {
  // A null name counts as the empty name. Giving the same name again keeps the loaded bytes, the
  // decoder and the read position.
  const char* given = newName != nullptr ? newName : "";
  if (name != given) {
    decoder.Close();
    fileBytes.clear();
    pcm.clear();
    readPosition = 0;
    format = {};
    loadFailed_ = false;
    recognised_ = false;
  }
  name = given;
  return true;
}

bool classSoundSource::FileLoad() {
  if (name.empty() || loadFailed_) return false;
  if (!fileBytes.empty()) return true;
  // The disk is tried only when the archive gives nothing. The clear drops anything a failed
  // attempt left in the vector.
  if (ArchiveReadFileToVector(name.c_str(), fileBytes) == 0 && !ReadDiskFile(name.c_str(), fileBytes)) {
    fileBytes.clear();
  }
  loadFailed_ = fileBytes.empty();
  return !loadFailed_;
}

bool classSoundSource::IsWave() const { return StartsWith(fileBytes, "RIFF"); }
bool classSoundSource::IsOgg() const { return StartsWith(fileBytes, "Ogg"); }

bool classSoundSource::Open() {
  if (!FileLoad()) return false;
  if (recognised_) return true;
  // Set before parsing, so that content that fails to parse is not parsed again. Open still
  // returns true for it.
  recognised_ = true;
  if (IsWave()) {
    SoundWaveParse(fileBytes, format, pcm);
  } else if (IsOgg() && decoder.Open(fileBytes.data(), static_cast<uint32_t>(fileBytes.size()))) {
    decoder.FormatGet(format, nullptr);
  }
  return true;
}

bool classSoundSource::FormatGet(const platform::PcmFormat** out) {
  if (!Open()) return false;
  if (out != nullptr) *out = &format;
  return true;
}

bool classSoundSource::Rewind() {
  if (!Open()) return false;
  // Content of neither kind keeps its read position.
  if (IsWave() || IsOgg()) readPosition = 0;
  if (IsOgg()) decoder.Rewind();
  return true;
}

// As long as what decodes: the length the stream claims (its last page's granule) is
// not trusted, since a damaged or edited one may claim minutes it does not hold.
void classSoundSource::DecodeOgg() {
  std::vector<uint8_t> decoded;
  while (decoded.size() < kMaxDecodedBytes) {
    const size_t before = decoded.size();
    // With 100000 bytes left under the limit the piece is 65536; with 1000 left it is 1000.
    const auto piece = static_cast<uint32_t>(std::min<size_t>(kMaxDecodedBytes - before, kDecodePieceBytes));
    decoded.resize(before + piece);
    const int32_t n = decoder.Read(decoded.data() + before, static_cast<int32_t>(piece));
    decoded.resize(before + static_cast<size_t>(std::max(n, 0)));
    // A negative result adds no bytes and ends the decode, just as 0 does.
    if (n <= 0) break;
  }
  // Frees the room left over from the last piece that was not filled.
  decoded.shrink_to_fit();
  pcm = std::move(decoded);
}

bool classSoundSource::DecodeAll(const uint8_t** data, uint32_t* size) {
  if (!Open()) return false;
  // Decodes from wherever the decoder stands, so after some Reads only the rest lands in pcm. An
  // Ogg stream that gave nothing stays empty and is tried again at the next call.
  if (pcm.empty() && IsOgg() && decoder.isOpen) DecodeOgg();
  if (pcm.empty()) return false;
  if (data != nullptr) *data = pcm.data();
  if (size != nullptr) *size = static_cast<uint32_t>(pcm.size());
  return true;
}

int32_t classSoundSource::Read(uint8_t* destination, int32_t count) {
  if (!Open() || count <= 0) return 0;
  // Ogg reads ignore pcm even when DecodeAll has filled it; readPosition only counts the bytes.
  if (IsOgg()) {
    const int32_t n = std::max(decoder.Read(destination, count), 0);
    readPosition += static_cast<uint32_t>(n);
    return n;
  }
  if (!IsWave() || !DecodeAll(nullptr, nullptr) || destination == nullptr) return 0;
  // With 1000 bytes of pcm, position 900 and count 256, 100 bytes are copied, and the next Read
  // returns 0.
  const auto n = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(count), pcm.size() - readPosition));
  std::memcpy(destination, pcm.data() + readPosition, n);
  readPosition += n;
  return static_cast<int32_t>(n);
}
