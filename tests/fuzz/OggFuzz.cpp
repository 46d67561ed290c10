// Ogg Vorbis media: any bytes are probed as a bank's load does, then decoded
// whole, as short media are, and piece by piece with a rewind, as streamed
// media are.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/audio/SoundEngine.h"

using namespace Thornwick::audio;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::beginProcess("ogg");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Media media;
  std::string error;
  if (!probeOgg(bytes, media, error)) {
    if (error.empty()) fuzzing::broken("a refusal without a reason");
    return 0;
  }
  if (media.channels < 1 || media.channels > 2 || media.rate <= 0 || media.frames < 0)
    fuzzing::broken("a probe that took impossible media");
  std::vector<std::int16_t> samples;
  decodeOgg(bytes, samples, error);
  OggReader reader(bytes);
  if (!reader.isOpen()) return 0;
  std::vector<std::int16_t> piece(4096 * 2);
  for (int pass = 0; pass < 2; ++pass) {
    for (int chunk = 0; chunk < 64; ++chunk)
      if (reader.read(piece.data(), 4096) <= 0) break;
    if (!reader.rewind()) break;
  }
  return 0;
}
