/*
 * Keeps the library's native classes in the VM's registry table and ties their instances to a
 * heap-allocated Stream. declareClass builds each class once, from the stream class when that is
 * already declared, and exposeClass binds it into a script table. pushStreamInstance and
 * adoptStream give a Stream to an instance whose release hook deletes it when the instance goes.
 * streamAt and instanceCarries check the instance's type tag before its pointer is used as a
 * Stream.
 */
#include "squirrel/stdlib/LibSupport.h"

namespace sqstd {

namespace {
// Three bytes only so that each tag has its own address; the contents are never read.
const char kTags[3] = {};
}  // namespace

const SQUserPointer kStreamTag = const_cast<char*>(&kTags[0]);
const SQUserPointer kBlobTag = const_cast<char*>(&kTags[1]);
const SQUserPointer kFileTag = const_cast<char*>(&kTags[2]);

void registerFunctions(HSQUIRRELVM v, const SQRegFunction* functions) {
  for (const SQRegFunction* f = functions; f->name; ++f) {
    sq_pushstring(v, f->name, -1);
    sq_newclosure(v, f->f, 0);
    // An entry with a zero count and no mask gets no parameter check at all.
    if (f->nparamscheck != 0 || f->typemask) sq_setparamscheck(v, f->nparamscheck, f->typemask);
    sq_setnativeclosurename(v, -1, f->name);
    // The name and the closure sit above the target, so it is at -3; newslot pops both, leaving
    // the target at the same depth for the next entry.
    sq_newslot(v, -3, SQFalse);
  }
}

bool pushClass(HSQUIRRELVM v, const char* key) {
  SQInteger top = sq_gettop(v);
  sq_pushregistrytable(v);
  sq_pushstring(v, key, -1);
  // A missing key and a value that is not a class both put the stack back to its height on entry.
  if (SQ_FAILED(sq_rawget(v, -2)) || sq_gettype(v, -1) != OT_CLASS) {
    sq_settop(v, top);
    return false;
  }
  // Drops the registry table from under the class: one net push.
  sq_remove(v, -2);
  return true;
}

void declareClass(HSQUIRRELVM v, const char* key, SQUserPointer tag, const SQRegFunction* methods, bool stream) {
  if (pushClass(v, key)) {
    sq_pop(v, 1);
    return;
  }
  SQInteger top = sq_gettop(v);
  sq_pushregistrytable(v);
  sq_pushstring(v, key, -1);
  // Derivation needs the stream class to be declared first; without it the class is made with no
  // base. With a base, sq_newclass takes it off the stack.
  bool derived = stream && pushClass(v, kStreamClassKey);
  sq_newclass(v, derived ? SQTrue : SQFalse);
  sq_settypetag(v, -1, tag);
  registerFunctions(v, methods);
  // Stack here: registry at -3, key at -2, new class at -1.
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, top);
}

void exposeClass(HSQUIRRELVM v, const char* key, const char* name) {
  sq_pushstring(v, name, -1);
  if (!pushClass(v, key)) {
    sq_pop(v, 1);
    return;
  }
  // The target table is at -3, under the name and the class.
  sq_newslot(v, -3, SQFalse);
}

namespace {
SQInteger releaseStream(SQUserPointer p, SQInteger) {
  delete static_cast<Stream*>(p);
  return 1;
}
}  // namespace

void adoptStream(HSQUIRRELVM v, SQInteger idx, Stream* stream) {
  SQUserPointer old = nullptr;
  // A null tag accepts any instance, so whatever pointer it holds is deleted as a Stream.
  if (SQ_SUCCEEDED(sq_getinstanceup(v, idx, &old, nullptr))) delete static_cast<Stream*>(old);
  sq_setinstanceup(v, idx, stream);
  sq_setreleasehook(v, idx, releaseStream);
}

bool instanceCarries(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag) {
  SQUserPointer p;
  return SQ_SUCCEEDED(sq_getinstanceup(v, idx, &p, tag));
}

SQRESULT pushStreamInstance(HSQUIRRELVM v, const char* key, Stream* stream) {
  if (!pushClass(v, key)) {
    delete stream;
    return sq_throwerror(v, "the library is not registered");
  }
  // The stream is deleted on every failure path, so the caller never keeps ownership, whatever the
  // result.
  if (SQ_FAILED(sq_createinstance(v, -1))) {
    sq_pop(v, 1);
    delete stream;
    return SQ_ERROR;
  }
  // Removes the class, which is under the new instance.
  sq_remove(v, -2);
  sq_setinstanceup(v, -1, stream);
  sq_setreleasehook(v, -1, releaseStream);
  return SQ_OK;
}

Stream* streamAt(HSQUIRRELVM v, SQInteger idx, SQUserPointer tag) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &p, tag))) {
    sq_throwerror(v, "invalid type tag");
    return nullptr;
  }
  // The tag matched, but no stream has been set on the instance yet.
  if (!p) {
    sq_throwerror(v, "the stream is invalid");
    return nullptr;
  }
  return static_cast<Stream*>(p);
}

bool numberAt(HSQUIRRELVM v, SQInteger idx, double& out) {
  SQObjectType t = sq_gettype(v, idx);
  if (t == OT_INTEGER) {
    SQInteger i;
    sq_getinteger(v, idx, &i);
    out = i;
    return true;
  }
  if (t == OT_FLOAT) {
    SQFloat f;
    sq_getfloat(v, idx, &f);
    out = f;
    return true;
  }
  return false;
}

}  // namespace sqstd
