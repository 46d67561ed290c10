#pragma once
// The byte stream behind the scripts' `file` and `blob` objects. Both classes
// offer one script interface (readn, writen, readblob, writeblob, seek, tell,
// len, eos, flush), written once over this.
#include <cstdint>

namespace sqstd {

class Stream {
 public:
  virtual ~Stream() = default;
  // Bytes actually read or written; fewer than asked at the end or on error.
  virtual int64_t read(void* buffer, int64_t size) = 0;
  virtual int64_t write(const void* buffer, int64_t size) = 0;
  // `origin` is 'b' (from the beginning), 'c' (from here) or 'e' (from the end).
  virtual bool seek(int64_t offset, char origin) = 0;
  virtual int64_t tell() = 0;
  virtual int64_t len() = 0;
  virtual bool eos() = 0;
  virtual bool flush() = 0;
};

// The byte width of a `readn`/`writen` type code, or 0 for an unknown code.
// 'l' is the original build's native word, 32 bits, so files stay portable.
int numberWidth(char type);

}  // namespace sqstd
