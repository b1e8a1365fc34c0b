/*
 * Encodes samples into an Ogg Vorbis stream held in a string. The encoder is set up for an average
 * bitrate when one is given, or for VBR quality 0.4 otherwise. The three header packets go out
 * first on pages of their own. Samples are then fed in pieces of 1024 frames, and every finished
 * block is analysed and turned into packets and pages. Once all frames are in, the end is
 * signalled and the remaining pages are flushed, and then every libvorbis and libogg state is
 * cleared.
 */
#include "demo/generator/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace media_writer {
namespace {

void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeOgg(uint16_t channels, uint32_t rate, uint32_t frames,
                      const std::function<float(uint32_t, uint16_t)>& sample, long bitrate) {
  vorbis_info info;
  vorbis_info_init(&info);
  const int setup = bitrate > 0 ? vorbis_encode_init(&info, channels, rate, -1, bitrate, -1)
                                : vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
  if (setup != 0) throw std::runtime_error("vorbis_encode_init failed");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  constexpr uint32_t kPiece = 1024;
  for (uint32_t done = 0;;) {
    // done never exceeds frames, so this cannot underflow; count is 0 once every frame is in, at
    // once when frames is 0.
    const uint32_t count = std::min(kPiece, frames - done);
    if (count == 0) {
      // Writing zero samples tells the encoder the input has ended, so it emits the final packets
      // marked end-of-stream.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (uint32_t i = 0; i < count; ++i) {
        // The analysis buffers are one float array per channel.
        for (uint16_t c = 0; c < channels; ++c) buffers[c][i] = sample(done + i, c);
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      done += count;
    }
    bool ended = false;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          ended = ended || ogg_page_eos(&page) != 0;
        }
      }
    }
    if (count == 0) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      break;
    }
    if (ended) break;
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace media_writer
