// Ogg Vorbis in and out of memory. A bank's load reads only the headers and
// the length (a file that is not Ogg Vorbis is refused there); decoding, whole
// or piece by piece, is left to whoever plays the media, off the main thread.
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <algorithm>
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

OggVorbis_File* openMemory(MemoryFile& file, OggVorbis_File& vf) {
  ov_callbacks callbacks{&readMemory, &seekMemory, nullptr, &tellMemory};
  return ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) == 0 ? &vf : nullptr;
}

}  // namespace

double Media::seconds() const {
  if (channels <= 0 || rate <= 0) return 0.0;
  return double(frames) / rate;
}

bool probeOgg(const std::string& bytes, Media& out, std::string& error) {
  MemoryFile file{&bytes};
  OggVorbis_File vf;
  if (!openMemory(file, vf)) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  out.channels = info ? info->channels : 0;
  out.rate = info ? int(info->rate) : 0;
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  ov_clear(&vf);
  if (out.channels < 1 || out.channels > 2 || out.rate <= 0 || out.rate > 192000) {
    error = "Ogg Vorbis media must have one or two channels";
    return false;
  }
  if (total < 0) {
    error = "damaged Ogg Vorbis data (no length)";
    return false;
  }
  out.frames = total;
  return true;
}

struct OggReader::State {
  MemoryFile file;
  OggVorbis_File vf;
  bool open = false;
  int channels = 0;
};

OggReader::OggReader(const std::string& bytes) : state(std::make_unique<State>()) {
  state->file.bytes = &bytes;
  state->open = openMemory(state->file, state->vf) != nullptr;
  if (!state->open) return;
  vorbis_info* info = ov_info(&state->vf, -1);
  state->channels = info ? info->channels : 0;
  if (state->channels < 1) {
    ov_clear(&state->vf);
    state->open = false;
  }
}

OggReader::~OggReader() {
  if (state->open) ov_clear(&state->vf);
}

bool OggReader::isOpen() const { return state->open; }

long OggReader::read(std::int16_t* out, long frames) {
  if (!state->open) return -1;
  const long frameBytes = 2L * state->channels;
  long wanted = frames * frameBytes, got = 0;
  int section = 0;
  while (got < wanted) {
    long n = ov_read(&state->vf, reinterpret_cast<char*>(out) + got, int(std::min(wanted - got, 1L << 16)), 0, 2, 1,
                     &section);
    if (n == 0) break;
    if (n < 0) {
      if (n == OV_HOLE) continue;  // a gap in the pages: decoding goes on after it
      return got ? got / frameBytes : -1;
    }
    got += n;
  }
  return got / frameBytes;
}

bool OggReader::rewind() { return state->open && ov_pcm_seek(&state->vf, 0) == 0; }

bool decodeOgg(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& error) {
  OggReader reader(bytes);
  if (!reader.isOpen()) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  Media probe;
  if (!probeOgg(bytes, probe, error)) return false;
  samples.assign(size_t(probe.frames) * size_t(probe.channels), 0);
  size_t done = 0;  // frames
  for (;;) {
    if (done * probe.channels >= samples.size()) samples.resize(samples.size() + 4096 * size_t(probe.channels));
    long room = long(samples.size() / probe.channels - done);
    long n = reader.read(samples.data() + done * probe.channels, room);
    if (n == 0) break;
    if (n < 0) {
      error = "damaged Ogg Vorbis data";
      return false;
    }
    done += size_t(n);
  }
  samples.resize(done * probe.channels);
  return true;
}

std::string encodeToneOgg(double seconds, double hz, int rate, int channels) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.1f);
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
      for (long i = 0; i < n; ++i) {
        buffer[0][i] = float(0.5 * std::sin(2.0 * M_PI * hz * double(done + i) / rate));
        for (int c = 1; c < channels; ++c) buffer[c][i] = 0.0f;
      }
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
