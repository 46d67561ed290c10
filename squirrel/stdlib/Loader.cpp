// Loading script files: source (with or without a UTF-8 byte-order mark) or
// compiled (the 0xFAFA frame around the VM's serialised closure). A compiled
// file is checked whole before the VM reads it, and the VM reads it through
// a reader that cannot run past its end, so a truncated or damaged file is an
// error and never a crash.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/Files.h"
#include "squirrel/stdlib/CompiledFile.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/include/sqstdio.h"

using namespace sqstd;

namespace {

SQInteger readBounded(SQUserPointer reader, SQUserPointer buffer, SQInteger size) {
  return static_cast<SQInteger>(static_cast<BoundedReader*>(reader)->read(buffer, size));
}

SQInteger writeToVector(SQUserPointer out, SQUserPointer buffer, SQInteger size) {
  if (size <= 0) return 0;
  auto* bytes = static_cast<std::vector<uint8_t>*>(out);
  auto* p = static_cast<const uint8_t*>(buffer);
  bytes->insert(bytes->end(), p, p + size);
  return size;
}

}  // namespace

SQRESULT sqstd::loadCompiledScript(HSQUIRRELVM v, std::span<const uint8_t> file) {
  if (file.size() > kCompiledMaxSize) return sq_throwerror(v, "the compiled script is too large");
  std::span<const uint8_t> payload;
  std::string error;
  if (!unframeCompiledScript(file, payload, error)) return sq_throwerror(v, error.c_str());
  BoundedReader reader(payload);
  SQInteger top = sq_gettop(v);
  if (SQ_FAILED(sq_readclosure(v, readBounded, &reader))) {
    sq_settop(v, top);
    return SQ_ERROR;
  }
  if (sq_gettop(v) != top + 1 || sq_gettype(v, -1) != OT_CLOSURE) {
    sq_settop(v, top);
    return sq_throwerror(v, "the compiled script is malformed");
  }
  if (reader.remaining() != 0) {
    sq_settop(v, top);
    return sq_throwerror(v, "the compiled script has trailing bytes");
  }
  return SQ_OK;
}

SQRESULT sqstd::loadScriptBytes(HSQUIRRELVM v, std::vector<uint8_t> bytes, const SQChar* filename, SQBool printerror) {
  if (hasCompiledTag(bytes)) return loadCompiledScript(v, bytes);
  size_t skip = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) skip = 3;
  else if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    return sq_throwerror(v, "UTF-16 source files are not supported");
  SQInteger length = static_cast<SQInteger>(bytes.size() - skip);
  bytes.push_back(0);  // not part of the source; a terminator for readers that want one
  const char* text = reinterpret_cast<const char*>(bytes.data()) + skip;
  return sq_compilebuffer(v, text, length, filename, printerror);
}

extern "C" {

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror) {
  std::vector<uint8_t> bytes;
  if (!Thornwick::os::readWholeFile(filename, bytes, Thornwick::os::limits::kScript).empty())
    return sq_throwerror(v, "cannot open the file");
  return loadScriptBytes(v, std::move(bytes), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror) {
  if (SQ_FAILED(sqstd_loadfile(v, filename, printerror))) return SQ_ERROR;
  sq_push(v, -2);  // `this`
  if (SQ_FAILED(sq_call(v, 1, retval, SQTrue))) {
    sq_pop(v, 1);  // the closure
    return SQ_ERROR;
  }
  sq_remove(v, retval ? -2 : -1);  // the closure, under the result if there is one
  return SQ_OK;
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename) {
  // Serialised to memory first: a closure that cannot be written leaves no
  // half-written file behind.
  std::vector<uint8_t> payload;
  if (SQ_FAILED(sq_writeclosure(v, writeToVector, &payload))) return SQ_ERROR;
  std::vector<uint8_t> file = frameCompiledScript(payload);
  FILE* f = static_cast<FILE*>(sqstd_fopen(filename, "wb"));
  if (!f) return sq_throwerror(v, "cannot open the file");
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return sq_throwerror(v, "cannot write the file");
  return SQ_OK;
}

}  // extern "C"
