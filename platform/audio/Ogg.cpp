// Ogg Vorbis in and out of memory. A bank's load reads only the headers and
// the length (a file that is not Ogg Vorbis is refused there); decoding, whole
// or piece by piece, is left to whoever plays the media, off the main thread.
//
// libvorbisfile is given the bytes as a stream it cannot seek. Its seekable
// open looks for the last page by scanning back from the end, and every step
// back rereads everything up to the end again: a file with a long tail of
// anything but pages (a download padded with zeros) cost the square of that
// tail. Its seekable open also leaks what it had read of a damaged second
// link. So the length comes from one pass over the pages here instead, and a
// rewind opens the stream again. A media is the file's first link.
#include <ogg/ogg.h>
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
  size_t touched = 0;  // bytes handed to the library, for the tests
};

size_t readMemory(void* to, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  size_t wanted = size * count;
  size_t left = file->bytes->size() - file->at;
  size_t n = wanted < left ? wanted : left;
  std::memcpy(to, file->bytes->data() + file->at, n);
  file->at += n;
  file->touched += n;
  return size ? n / size : 0;
}

bool openStream(MemoryFile& file, OggVorbis_File& vf) {
  file.at = 0;
  ov_callbacks callbacks{&readMemory, nullptr, nullptr, nullptr};
  return ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) == 0;
}

bool isVorbisHeader(const ogg_page& page) {
  return page.body_len >= 7 && page.body[0] == 1 && std::memcmp(page.body + 1, "vorbis", 6) == 0;
}

// The frames of the file's first link (a chained file, Ogg files written
// one after the other, plays its first only: the channels and the rate are
// that link's): the granule position of its Vorbis stream's last page. One
// pass over the bytes, up to the stream's last page; what is not a whole
// page with its checksum right is skipped.
std::int64_t countFrames(const std::string& bytes, size_t* scanned = nullptr) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  std::int64_t last = -1;
  long vorbis = -1;       // the serial number of the link's Vorbis stream
  bool linkData = false;  // a page past the link's first pages was seen
  bool ended = false;
  constexpr size_t kChunk = 1 << 16;
  for (size_t at = 0; at < bytes.size() && !ended; at += kChunk) {
    const size_t n = std::min(kChunk, bytes.size() - at);
    if (scanned) *scanned += n;
    std::memcpy(ogg_sync_buffer(&sync, long(n)), bytes.data() + at, n);
    ogg_sync_wrote(&sync, long(n));
    ogg_page page;
    for (int got; !ended && (got = ogg_sync_pageout(&sync, &page)) != 0;) {
      if (got < 0) continue;  // bytes skipped before a page
      if (ogg_page_bos(&page)) {
        ended = linkData;  // the next link begins
        if (vorbis == -1 && isVorbisHeader(page)) vorbis = ogg_page_serialno(&page);
        continue;
      }
      linkData = true;
      if (ogg_page_serialno(&page) != vorbis) continue;
      if (ogg_page_granulepos(&page) >= 0) last = ogg_page_granulepos(&page);
      ended = ogg_page_eos(&page);
    }
  }
  ogg_sync_clear(&sync);
  return std::max<std::int64_t>(last, 0);
}

}  // namespace

double Media::seconds() const {
  if (channels <= 0 || rate <= 0) return 0.0;
  return double(frames) / rate;
}

bool probeOgg(const std::string& bytes, Media& out, std::string& error, size_t* bytesRead) {
  MemoryFile file{&bytes};
  OggVorbis_File vf;
  const bool opened = openStream(file, vf);
  if (bytesRead) *bytesRead = file.touched;
  if (!opened) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  vorbis_info* info = ov_info(&vf, -1);
  out.channels = info ? info->channels : 0;
  out.rate = info ? int(info->rate) : 0;
  ov_clear(&vf);
  if (out.channels < 1 || out.channels > 2 || out.rate <= 0 || out.rate > 192000) {
    error = "Ogg Vorbis media must have one or two channels";
    return false;
  }
  out.frames = countFrames(bytes, bytesRead);
  return true;
}

struct OggReader::State {
  MemoryFile file;
  OggVorbis_File vf;
  bool open = false;
  int channels = 0;
  // The first link's length, and how much of it was read since the start:
  // what follows it is another link's.
  std::int64_t length = 0, played = 0;

  void close() {
    if (open) ov_clear(&vf);
    open = false;
  }
  // The first link decides the channels; a stream that opens with other
  // ones later (a rewind) is not taken.
  bool reopen() {
    close();
    if (!openStream(file, vf)) return false;
    open = true;
    played = 0;
    vorbis_info* info = ov_info(&vf, -1);
    const int found = info ? info->channels : 0;
    if (found < 1 || (channels != 0 && found != channels)) {
      close();
      return false;
    }
    channels = found;
    return true;
  }
};

OggReader::OggReader(const std::string& bytes) : state(std::make_unique<State>()) {
  state->file.bytes = &bytes;
  if (state->reopen()) state->length = countFrames(bytes);
}

OggReader::~OggReader() { state->close(); }

bool OggReader::isOpen() const { return state->open; }

long OggReader::read(std::int16_t* out, long frames) {
  if (!state->open) return -1;
  const long frameBytes = 2L * state->channels;
  long wanted = long(std::min<std::int64_t>(frames, state->length - state->played)) * frameBytes, got = 0;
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
  state->played += got / frameBytes;
  return got / frameBytes;
}

bool OggReader::rewind() { return state->open && state->reopen(); }

bool decodeOgg(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& error) {
  OggReader reader(bytes);
  if (!reader.isOpen()) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  Media probe;
  if (!probeOgg(bytes, probe, error)) return false;
  // The length is what the last page says, which a damaged file can make
  // anything: the room made at first is what such bytes could plausibly
  // hold, and it grows with what really decodes.
  const std::int64_t guess = std::min<std::int64_t>(probe.frames, std::int64_t(bytes.size()) * 64);
  samples.assign(size_t(guess) * size_t(probe.channels), 0);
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
