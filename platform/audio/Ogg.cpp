// Ogg Vorbis in and out of memory. Decoding reads the whole file at load: the
// game's sounds are short, and a bank that names broken media is refused at
// load rather than failing mid-game.
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

#include "platform/audio/SoundEngine.h"

namespace Thornwick::audio {
namespace {

struct MemoryFile {
  const std::string* bytes;
  size_t at = 0;
};

size_t readMemory(void* to, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  size_t wanted = size * count;
  size_t left = file->bytes->size() - file->at;
  size_t n = wanted < left ? wanted : left;
  std::memcpy(to, file->bytes->data() + file->at, n);
  file->at += n;
  return size ? n / size : 0;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(file->at) : ogg_int64_t(file->bytes->size());
  ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(file->bytes->size())) return -1;
  file->at = size_t(to);
  return 0;
}

long tellMemory(void* source) { return long(static_cast<MemoryFile*>(source)->at); }

}  // namespace

double Media::seconds() const {
  if (channels <= 0 || rate <= 0) return 0.0;
  return double(samples.size()) / channels / rate;
}

bool decodeOgg(const std::string& bytes, Media& out, std::string& error) {
  MemoryFile file{&bytes};
  ov_callbacks callbacks{&readMemory, &seekMemory, nullptr, &tellMemory};
  OggVorbis_File vf;
  if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  out.channels = info ? info->channels : 0;
  out.rate = info ? int(info->rate) : 0;
  out.samples.clear();
  char buffer[4096];
  int section = 0;
  for (;;) {
    long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      ov_clear(&vf);
      error = "damaged Ogg Vorbis data";
      return false;
    }
    size_t old = out.samples.size();
    out.samples.resize(old + size_t(n) / 2);
    std::memcpy(out.samples.data() + old, buffer, size_t(n) / 2 * 2);
  }
  ov_clear(&vf);
  if (out.channels <= 0 || out.rate <= 0) {
    error = "Ogg Vorbis file without channels";
    return false;
  }
  return true;
}

std::string encodeToneOgg(double seconds, double hz, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, 1, rate, 0.1f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);

  std::string out;
  auto append = [&out](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) append(page);

  const long total = long(seconds * rate);
  long done = 0;
  bool ended = false;
  while (!ended) {
    long n = total - done < 1024 ? total - done : 1024;
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (long i = 0; i < n; ++i)
        buffer[0][i] = float(0.5 * std::sin(2.0 * M_PI * hz * double(done + i) / rate));
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          append(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (n <= 0 && !ended) {
      while (ogg_stream_flush(&os, &page)) append(page);
      ended = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace Thornwick::audio
