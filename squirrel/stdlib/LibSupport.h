#pragma once
// What the libraries' bindings share: registering native functions, the
// classes kept in the registry table (the stream base class, blob, file) and
// reaching the Stream behind `this`.
#include <cstdint>
#include <span>
#include <vector>

#include "squirrel/include/squirrel.h"
#include "squirrel/stdlib/Stream.h"

namespace sqstd {

// Type tags: one address per class. A blob or file instance also carries the
// stream tag through its base class.
extern const SQUserPointer kStreamTag;
extern const SQUserPointer kBlobTag;
extern const SQUserPointer kFileTag;

// Registry keys of the classes.
constexpr const char* kStreamClassKey = "std_stream";
constexpr const char* kBlobClassKey = "std_blob";
constexpr const char* kFileClassKey = "std_file";

// Adds the functions of a list ended by a null name to the table or class on
// top of the stack, each named for the call stack.
void registerFunctions(HSQUIRRELVM v, const SQRegFunction* functions);

// Creates a class in the registry under `key` (once), derived from the stream
// class when `stream` is set, with `tag` and `methods`.
void declareClass(HSQUIRRELVM v, const char* key, SQUserPointer tag, const SQRegFunction* methods, bool stream);

// Pushes the registry's class `key`; false (nothing pushed) when it is absent.
bool pushClass(HSQUIRRELVM v, const char* key);

// Binds the registry's class `key` into the table on top of the stack as `name`.
void exposeClass(HSQUIRRELVM v, const char* key, const char* name);

// Pushes a new instance of the class `key` owning `stream` (deleted with it).
SQRESULT pushStreamInstance(HSQUIRRELVM v, const char* key, Stream* stream);

// Makes the instance at `idx` own `stream`, replacing and deleting any it had.
void adoptStream(HSQUIRRELVM v, SQInteger idx, Stream* stream);

// Whether the instance at `idx` is of a class that carries `tag`; when not,
// the last error says so. The constructor of a class whose instances own a
// native object (blob, file, regexp) runs on nothing else:
// blob.constructor.pcall(aFile, 4) would give a file a blob's buffer, which
// the file's methods would then take for a file, and the file's own would be
// deleted as a blob's.
bool instanceCarries(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag);

// The Stream of the instance at `idx` whose class carries `tag`; null (the
// last error set) when there is none.
Stream* streamAt(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag);

// The integer or float at `idx` as a double; false when it is not a number.
bool numberAt(HSQUIRRELVM v, SQInteger idx, double& out);

// Installs the stream methods into the registry; the blob and io libraries call it.
void declareStreamClass(HSQUIRRELVM v);
// Reads a whole compiled-script file held in memory and pushes its closure;
// on failure pushes nothing and sets the last error. What sqstd_loadfile does
// with a file that carries the compiled tag.
SQRESULT loadCompiledScript(HSQUIRRELVM v, std::span<const uint8_t> file);
// What sqstd_loadfile does with the bytes of a script file once it has read
// them (source or compiled); `filename` names the source in its errors.
SQRESULT loadScriptBytes(HSQUIRRELVM v, std::vector<uint8_t> bytes, const SQChar* filename, SQBool printerror);

// The blob class (in the registry only): `readblob` needs it even where only
// the io library is registered.
void declareBlobClass(HSQUIRRELVM v);

}  // namespace sqstd
