// The blob library's bindings. A blob instance owns a BlobBuffer through its
// user pointer; cloning a blob copies the bytes, so two instances never share
// (and never both free) one buffer.
#include <cstring>
#include <string>

#include "squirrel/stdlib/BlobBuffer.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/Numbers.h"
#include "squirrel/stdlib/include/sqstdblob.h"

using namespace sqstd;

namespace {

// Returns the BlobBuffer held by the instance at stack index 1, or null when that value does not
// carry the blob tag; the methods that call it return SQ_ERROR on null.
BlobBuffer* self(HSQUIRRELVM v) { return static_cast<BlobBuffer*>(streamAt(v, 1, kBlobTag)); }

SQInteger constructor(HSQUIRRELVM v) {
  // The tag is checked before a buffer is allocated, so an instance of another class never
  // receives one.
  if (!instanceCarries(v, 1, kBlobTag)) return SQ_ERROR;
  SQInteger size = 0;
  // The size argument is optional; without it the blob starts empty.
  if (sq_gettop(v) > 1) sq_getinteger(v, 2, &size);
  if (size < 0) return sq_throwerror(v, "cannot create blob with negative size");
  adoptStream(v, 1, new BlobBuffer(size));
  return 0;
}

SQInteger resize(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  SQInteger size;
  sq_getinteger(v, 2, &size);
  // Checked here because BlobBuffer::resize would quietly treat a negative size as zero.
  if (size < 0) return sq_throwerror(v, "negative size");
  b->resize(size);
  return 0;
}

SQInteger swap2(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  b->swap2();
  return 0;
}

SQInteger swap4(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  b->swap4();
  return 0;
}

// A blob has only its methods and its bytes; any other key is missing, in
// the words the VM uses for a missing slot.
SQInteger missingIndex(HSQUIRRELVM v) {
  const SQChar* key;
  if (SQ_FAILED(sq_getstring(v, 2, &key))) return sq_throwerror(v, "the index does not exist");
  std::string message = std::string("the index '") + key + "' does not exist";
  return sq_throwerror(v, message.c_str());
}

// b[i]: one byte, 0 to 255.
SQInteger get(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  // Only integer keys address bytes; any other key is reported as a missing slot.
  if (sq_gettype(v, 2) != OT_INTEGER) return missingIndex(v);
  SQInteger i;
  sq_getinteger(v, 2, &i);
  if (i < 0 || i >= b->size()) return sq_throwerror(v, "index out of range");
  sq_pushinteger(v, b->data()[i]);
  return 1;
}

SQInteger set(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  if (sq_gettype(v, 2) != OT_INTEGER) return missingIndex(v);
  SQInteger i, value;
  sq_getinteger(v, 2, &i);
  sq_getinteger(v, 3, &value);
  if (i < 0 || i >= b->size()) return sq_throwerror(v, "index out of range");
  // Only the low byte is stored: 256 becomes 0 and -1 becomes 255.
  b->data()[i] = static_cast<uint8_t>(value);
  // The assignment yields the value as given, not the byte that was stored.
  sq_push(v, 3);
  return 1;
}

SQInteger cloned(HSQUIRRELVM v) {
  // Stack index 1 is the new instance, index 2 the blob being cloned.
  auto* original = static_cast<BlobBuffer*>(streamAt(v, 2, kBlobTag));
  if (!original) return SQ_ERROR;
  // The copy has the original's bytes and its position as well.
  auto* copy = new BlobBuffer(*original);
  // The clone arrives holding the original's pointer: replace it without freeing.
  sq_setinstanceup(v, 1, nullptr);
  adoptStream(v, 1, copy);
  return 0;
}

SQInteger typeName(HSQUIRRELVM v) {
  sq_pushstring(v, "blob", -1);
  return 1;
}

// foreach over a blob: its byte offsets, each value the byte there.
SQInteger nexti(HSQUIRRELVM v) {
  BlobBuffer* b = self(v);
  if (!b) return SQ_ERROR;
  SQInteger next = 0;
  if (sq_gettype(v, 2) == OT_INTEGER) {
    sq_getinteger(v, 2, &next);
    next++;
  } else if (sq_gettype(v, 2) != OT_NULL) {
    return sq_throwerror(v, "internal error (_nexti) wrong argument type");
  }
  // A null key starts at offset 0 and each integer key asks for the one after it; returning 0
  // without a push ends the loop. For a 3-byte blob the keys run null, 0, 1, 2, and key 2 gives 3,
  // which ends it; an empty blob yields nothing.
  if (next < 0 || next >= b->size()) return 0;
  sq_pushinteger(v, next);
  return 1;
}

const SQRegFunction kBlobMethods[] = {
    {"constructor", constructor, -1, "xn"},
    {"resize", resize, 2, "xn"},
    {"swap2", swap2, 1, "x"},
    {"swap4", swap4, 1, "x"},
    {"_get", get, 2, "x."},
    {"_set", set, 3, "x.n"},
    {"_cloned", cloned, 2, "xx"},
    {"_typeof", typeName, 1, "x"},
    {"_nexti", nexti, 2, "x."},
    {nullptr, nullptr, 0, nullptr},
};

// Reinterprets the float's bit pattern as an integer; no numeric conversion takes place.
SQInteger castf2i(HSQUIRRELVM v) {
  SQFloat f;
  sq_getfloat(v, 2, &f);
  SQInteger i;
  std::memcpy(&i, &f, sizeof i);
  sq_pushinteger(v, i);
  return 1;
}

// The inverse of castf2i: the integer's bits are read back as a float.
SQInteger casti2f(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  SQFloat f;
  std::memcpy(&f, &i, sizeof f);
  sq_pushfloat(v, f);
  return 1;
}

SQInteger swap2Global(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  auto s = static_cast<uint16_t>(i);
  // Swaps the two bytes of the low 16 bits and sign-extends the result: 0x1234 gives 0x3412, and
  // 0x00FF gives 0xFF00, which is returned as -256.
  sq_pushinteger(v, static_cast<int16_t>(static_cast<uint16_t>(s << 8 | s >> 8)));
  return 1;
}

SQInteger swap4Global(HSQUIRRELVM v) {
  SQInteger i;
  sq_getinteger(v, 2, &i);
  // Only the low 32 bits of the argument take part.
  sq_pushinteger(v, static_cast<SQInteger>(swapBytes32(static_cast<uint32_t>(i))));
  return 1;
}

SQInteger swapfloat(HSQUIRRELVM v) {
  SQFloat f;
  sq_getfloat(v, 2, &f);
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  // The float's 32-bit pattern is byte-swapped and read back as a float, not converted as a
  // number.
  u = swapBytes32(u);
  std::memcpy(&f, &u, sizeof f);
  sq_pushfloat(v, f);
  return 1;
}

const SQRegFunction kBlobGlobals[] = {
    {"castf2i", castf2i, 2, ".n"},
    {"casti2f", casti2f, 2, ".n"},
    {"swap2", swap2Global, 2, ".n"},
    {"swap4", swap4Global, 2, ".n"},
    {"swapfloat", swapfloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Declares the stream class before the blob class; sqstd_register_iolib relies on this call to
// declare both.
void sqstd::declareBlobClass(HSQUIRRELVM v) {
  declareStreamClass(v);
  declareClass(v, kBlobClassKey, kBlobTag, kBlobMethods, true);
}

extern "C" {

SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size) {
  // A negative size becomes an empty blob. The returned pointer addresses the blob's bytes and
  // stays valid only until the blob is resized, since resizing may move the vector's storage; it
  // is null when the instance could not be pushed.
  auto* blob = new BlobBuffer(size < 0 ? 0 : size);
  if (SQ_FAILED(pushStreamInstance(v, kBlobClassKey, blob))) return nullptr;
  return blob->data();
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr) {
  auto* blob = static_cast<BlobBuffer*>(streamAt(v, idx, kBlobTag));
  if (!blob) return SQ_ERROR;
  *ptr = blob->data();
  return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx) {
  auto* blob = static_cast<BlobBuffer*>(streamAt(v, idx, kBlobTag));
  // -1 marks a value that is not a blob, since a real size is never negative.
  return blob ? static_cast<SQInteger>(blob->size()) : -1;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v) {
  declareBlobClass(v);
  // The stream and blob classes become visible to scripts under these names, and the global
  // helpers are registered last.
  exposeClass(v, kStreamClassKey, "stream");
  exposeClass(v, kBlobClassKey, "blob");
  registerFunctions(v, kBlobGlobals);
  return SQ_OK;
}

}  // extern "C"
