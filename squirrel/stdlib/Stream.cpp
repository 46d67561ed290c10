/*
 * Script methods shared by the file and blob classes, each a thin layer over one virtual Stream
 * call. Every binding first takes the Stream from stack slot 1 through self(), reads its arguments
 * from the stack and pushes at most one result. readn and writen turn type codes into fixed byte
 * widths through numberWidth and copy the bytes with memcpy. readblob copies what it reads into a
 * new BlobBuffer pushed as a blob instance. kStreamMethods carries each method's parameter mask
 * and is registered once by declareStreamClass.
 */
#include "squirrel/stdlib/Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "squirrel/stdlib/BlobBuffer.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/Numbers.h"

namespace sqstd {

// The widths match the fixed-size integer and float types that readn and writen use below; a code
// not listed here gives 0, which typeCode turns into "invalid format".
int numberWidth(char type) {
  switch (type) {
    case 'c': case 'b': return 1;
    case 's': case 'w': return 2;
    case 'i': case 'l': case 'f': return 4;
    case 'd': return 8;
    default: return 0;
  }
}

namespace {

// Null when slot 1 is not an instance carrying the stream tag; every binding below then returns
// SQ_ERROR at once.
Stream* self(HSQUIRRELVM v) { return streamAt(v, 1, kStreamTag); }

char typeCode(HSQUIRRELVM v, SQInteger idx) {
  SQInteger t = 0;
  sq_getinteger(v, idx, &t);
  // The script passes the code as an integer, normally a character literal such as 'i'; any code
  // numberWidth does not know becomes 0.
  return numberWidth(static_cast<char>(t)) ? static_cast<char>(t) : 0;
}

SQInteger readblob(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  SQInteger size;
  sq_getinteger(v, 2, &size);
  // A zero or negative size is refused before anything is allocated.
  if (size <= 0) return sq_throwerror(v, "invalid size");
  // Read in pieces, so that a huge request on a short stream allocates only
  // what the stream really holds.
  std::vector<uint8_t> bytes;
  int64_t got = 0;
  // Example: asking for 200000 bytes from a stream holding 70000 reads 65536, then asks for
  // another 65536 and gets 4464, so got is 70000 and the loop ends on the short read.
  while (got < size) {
    int64_t piece = std::min<int64_t>(size - got, 1 << 16);
    bytes.resize(static_cast<size_t>(got + piece));
    int64_t n = s->read(bytes.data() + got, piece);
    // A negative result adds nothing and, being below piece, also ends the loop.
    if (n > 0) got += n;
    if (n < piece) break;
  }
  if (got <= 0) return sq_throwerror(v, "no data left to read");
  auto* blob = new BlobBuffer;
  blob->write(bytes.data(), got);
  // Rewinds the new blob so that the script reads it from its first byte.
  blob->seek(0, 'b');
  if (SQ_FAILED(pushStreamInstance(v, kBlobClassKey, blob))) return SQ_ERROR;
  return 1;
}

SQInteger readn(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  char type = typeCode(v, 2);
  if (!type) return sq_throwerror(v, "invalid format");
  unsigned char b[8];
  int width = numberWidth(type);
  // A short read is an error here, unlike readblob, so the bytes in b are always complete before
  // they are used.
  if (s->read(b, width) != width) return sq_throwerror(v, "io error");
  // memcpy reads the bytes in host byte order and needs no alignment.
  auto get = [&](auto value) {
    std::memcpy(&value, b, sizeof value);
    return value;
  };
  switch (type) {
    case 'c': sq_pushinteger(v, get(int8_t())); break;
    case 'b': sq_pushinteger(v, get(uint8_t())); break;
    case 's': sq_pushinteger(v, get(int16_t())); break;
    case 'w': sq_pushinteger(v, get(uint16_t())); break;
    case 'i': case 'l': sq_pushinteger(v, get(int32_t())); break;
    case 'f': sq_pushfloat(v, get(float())); break;
    case 'd': sq_pushfloat(v, static_cast<SQFloat>(get(double()))); break;
  }
  return 1;
}

SQInteger writen(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  char type = typeCode(v, 3);
  if (!type) return sq_throwerror(v, "invalid format");
  double d = 0;
  numberAt(v, 2, d);
  SQInteger i = 0;
  // Integers keep their exact value; a float given for an integer code goes through
  // truncateToInt32.
  if (sq_gettype(v, 2) == OT_INTEGER) sq_getinteger(v, 2, &i);
  else i = truncateToInt32(d);
  unsigned char b[8];
  auto put = [&](auto value) { std::memcpy(b, &value, sizeof value); };
  switch (type) {
    // The casts keep only the low bytes; for example 300 written as 'b' stores 44.
    case 'c': put(static_cast<int8_t>(i)); break;
    case 'b': put(static_cast<uint8_t>(i)); break;
    case 's': put(static_cast<int16_t>(i)); break;
    case 'w': put(static_cast<uint16_t>(i)); break;
    case 'i': case 'l': put(static_cast<int32_t>(i)); break;
    // The float codes always take d, so an integer argument is written as its floating-point
    // value.
    case 'f': put(static_cast<float>(d)); break;
    case 'd': put(d); break;
  }
  // As on the original platform, a write that the stream refuses (a file
  // opened for reading, say) is no error: the bytes are simply not written.
  s->write(b, numberWidth(type));
  return 0;
}

SQInteger writeblob(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  auto* blob = static_cast<BlobBuffer*>(streamAt(v, 2, kBlobTag));
  if (!blob) return sq_throwerror(v, "the object is not a blob");
  if (blob->size() > 0) s->write(blob->data(), blob->size());
  return 0;
}

SQInteger seek(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  SQInteger offset;
  sq_getinteger(v, 2, &offset);
  SQInteger origin = 'b';
  // The origin is optional and defaults to 'b'.
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, &origin);
  if (origin != 'b' && origin != 'c' && origin != 'e') return sq_throwerror(v, "invalid origin");
  // A position outside the stream is refused quietly: the position stays.
  s->seek(offset, static_cast<char>(origin));
  return 0;
}

SQInteger tell(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  sq_pushinteger(v, static_cast<SQInteger>(s->tell()));
  return 1;
}

SQInteger len(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  sq_pushinteger(v, static_cast<SQInteger>(s->len()));
  return 1;
}

SQInteger eos(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  // Pushes 1 when at the end; otherwise returns nothing, so the script gets null.
  if (!s->eos()) return 0;
  sq_pushinteger(v, 1);
  return 1;
}

SQInteger flush(HSQUIRRELVM v) {
  Stream* s = self(v);
  if (!s) return SQ_ERROR;
  if (!s->flush()) return 0;
  sq_pushinteger(v, 1);
  return 1;
}

// Masks use 'x' for the instance, 'n' for a number and '.' for anything; a negative count such as
// -2 sets a minimum, so seek's origin may be left out.
const SQRegFunction kStreamMethods[] = {
    {"readblob", readblob, 2, "xn"},
    {"readn", readn, 2, "xn"},
    {"writeblob", writeblob, 2, "x."},
    {"writen", writen, 3, "xnn"},
    {"seek", seek, -2, "xnn"},
    {"tell", tell, 1, "x"},
    {"len", len, 1, "x"},
    {"eos", eos, 1, "x"},
    {"flush", flush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void declareStreamClass(HSQUIRRELVM v) { declareClass(v, kStreamClassKey, kStreamTag, kStreamMethods, false); }

}  // namespace sqstd
