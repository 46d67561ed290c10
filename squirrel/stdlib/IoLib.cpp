// The io library's bindings: `file` objects over C streams, the standard
// streams, and the script-facing loaders. Every path goes through the
// engine's opener, so "assets\\script\\x.nut" opens as on the original
// platform.
#include <cstdio>

#include "platform/os/Files.h"
#include "squirrel/stdlib/LibSupport.h"
#include "squirrel/stdlib/include/sqstdio.h"

using namespace sqstd;

namespace {

class FileStream : public Stream {
 public:
  // own decides whether the destructor closes the FILE; the standard streams are wrapped with it
  // false, so they are never closed.
  FileStream(FILE* file, bool own) : file_(file), own_(own) {}
  ~FileStream() override {
    if (own_ && file_) std::fclose(file_);
  }
  int64_t read(void* buffer, int64_t size) override {
    // A size of zero or less reads nothing and never reaches fread.
    return size > 0 ? static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(size), file_)) : 0;
  }
  int64_t write(const void* buffer, int64_t size) override {
    return size > 0 ? static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), file_)) : 0;
  }
  bool seek(int64_t offset, char origin) override {
    // Any origin other than 'c' or 'e' seeks from the beginning, so an unknown origin is not
    // refused.
    int whence = origin == 'c' ? SEEK_CUR : origin == 'e' ? SEEK_END : SEEK_SET;
    return std::fseek(file_, static_cast<long>(offset), whence) == 0;
  }
  // Returns -1 when ftell fails.
  int64_t tell() override { return std::ftell(file_); }
  int64_t len() override {
    long at = std::ftell(file_);
    // Measures by seeking to the end and then back to the saved position; a stream that cannot
    // report or change its position gives -1.
    if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file_);
    std::fseek(file_, at, SEEK_SET);
    return end;
  }
  // At the end once the position reaches the length, before a read fails
  // there; a stream without a length (a pipe) ends when a read has hit its end.
  bool eos() override {
    long at = std::ftell(file_);
    int64_t end = at >= 0 ? len() : -1;
    return end >= 0 ? at >= end : std::feof(file_) != 0;
  }
  bool flush() override { return std::fflush(file_) == 0; }
  FILE* file() const { return file_; }

 private:
  FILE* file_;
  bool own_;
};

SQInteger constructor(HSQUIRRELVM v) {
  if (!instanceCarries(v, 1, kFileTag)) return SQ_ERROR;  // before the file is opened, and perhaps emptied
  const SQChar* path;
  const SQChar* mode;
  sq_getstring(v, 2, &path);
  sq_getstring(v, 3, &mode);
  // sqstd_fopen maps the script's path to the platform's form before opening.
  FILE* f = static_cast<FILE*>(sqstd_fopen(path, mode));
  if (!f) return sq_throwerror(v, "cannot open file");
  // The FileStream owns the new FILE and closes it in its destructor.
  adoptStream(v, 1, new FileStream(f, true));
  return 0;
}

SQInteger cloned(HSQUIRRELVM v) {
  // Two objects over one FILE would close it twice: the clone gets none.
  sq_setinstanceup(v, 1, nullptr);
  // Throwing makes the clone fail, and by then the clone holds no stream.
  return sq_throwerror(v, "this object cannot be cloned");
}

SQInteger typeName(HSQUIRRELVM v) {
  sq_pushstring(v, "file", -1);
  return 1;
}

const SQRegFunction kFileMethods[] = {
    {"constructor", constructor, 3, "xss"},
    {"_cloned", cloned, 2, "xx"},
    {"_typeof", typeName, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

SQInteger loadfile(HSQUIRRELVM v) {
  const SQChar* path;
  sq_getstring(v, 2, &path);
  SQBool raise = SQFalse;
  // Optional; when it is absent, errors are not printed by sqstd_loadfile.
  if (sq_gettop(v) > 2) sq_tobool(v, 3, &raise);
  if (SQ_FAILED(sqstd_loadfile(v, path, raise))) return SQ_ERROR;
  // sqstd_loadfile leaves the compiled closure on the stack, and returning 1 hands it to the
  // caller without running it.
  return 1;
}

SQInteger dofile(HSQUIRRELVM v) {
  const SQChar* path;
  sq_getstring(v, 2, &path);
  SQBool raise = SQFalse;
  if (sq_gettop(v) > 2) sq_tobool(v, 3, &raise);
  sq_push(v, 1);  // the script runs with the caller's `this`
  // SQTrue keeps the script's return value, which becomes this function's result.
  if (SQ_FAILED(sqstd_dofile(v, path, SQTrue, raise))) return SQ_ERROR;
  return 1;
}

SQInteger writeclosuretofile(HSQUIRRELVM v) {
  const SQChar* path;
  sq_getstring(v, 2, &path);
  // sqstd_writeclosuretofile writes the closure at the top of the stack, so argument 3 is copied
  // there and popped afterwards.
  sq_push(v, 3);
  SQRESULT r = sqstd_writeclosuretofile(v, path);
  sq_pop(v, 1);
  return SQ_FAILED(r) ? SQ_ERROR : 0;
}

const SQRegFunction kIoGlobals[] = {
    {"loadfile", loadfile, -2, ".sb"},
    {"dofile", dofile, -2, ".sb"},
    {"writeclosuretofile", writeclosuretofile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

void exposeStandardStream(HSQUIRRELVM v, const char* name, FILE* f) {
  sq_pushstring(v, name, -1);
  // Expects the receiving table at the top of the stack on entry; after the key and the new
  // instance are pushed, it sits at -3. If the instance cannot be made, the key is popped and
  // nothing is added.
  if (SQ_FAILED(sqstd_createfile(v, f, SQFalse))) {
    sq_pop(v, 1);
    return;
  }
  sq_newslot(v, -3, SQFalse);
}

}  // namespace

extern "C" {

SQFILE sqstd_fopen(const SQChar* path, const SQChar* mode) {
  return std::fopen(Thornwick::os::nativePath(path).c_str(), mode);
}
SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
  return static_cast<SQInteger>(std::fread(buffer, size, count, static_cast<FILE*>(file)));
}
SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file) {
  return static_cast<SQInteger>(std::fwrite(buffer, size, count, static_cast<FILE*>(file)));
}
SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin) {
  // Origins other than SQ_SEEK_CUR and SQ_SEEK_END seek from the start.
  int whence = origin == SQ_SEEK_CUR ? SEEK_CUR : origin == SQ_SEEK_END ? SEEK_END : SEEK_SET;
  return std::fseek(static_cast<FILE*>(file), offset, whence);
}
SQInteger sqstd_ftell(SQFILE file) { return static_cast<SQInteger>(std::ftell(static_cast<FILE*>(file))); }
SQInteger sqstd_fflush(SQFILE file) { return std::fflush(static_cast<FILE*>(file)); }
SQInteger sqstd_fclose(SQFILE file) { return std::fclose(static_cast<FILE*>(file)); }
SQInteger sqstd_feof(SQFILE file) { return std::feof(static_cast<FILE*>(file)); }

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own) {
  // With own false, the FILE stays open when the object goes away.
  return pushStreamInstance(v, kFileClassKey, new FileStream(static_cast<FILE*>(file), own != 0));
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file) {
  auto* f = static_cast<FileStream*>(streamAt(v, idx, kFileTag));
  if (!f) return SQ_ERROR;
  *file = f->file();
  return SQ_OK;
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
  // declareBlobClass declares the stream class as well as the blob class.
  declareBlobClass(v);
  declareClass(v, kFileClassKey, kFileTag, kFileMethods, true);
  exposeClass(v, kStreamClassKey, "stream");
  exposeClass(v, kFileClassKey, "file");
  registerFunctions(v, kIoGlobals);
  // Made after the file class is declared, since each of the three is an instance of it; none of
  // them is ever closed by its object.
  exposeStandardStream(v, "stdout", stdout);
  exposeStandardStream(v, "stdin", stdin);
  exposeStandardStream(v, "stderr", stderr);
  return SQ_OK;
}

}  // extern "C"
