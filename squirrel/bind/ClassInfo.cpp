#include "squirrel/bind/ClassInfo.h"

#include "squirrel/bind/Vm.h"

namespace Thornwick::bind {

int nextClassIndex() {
  static int next = 0;
  return next++;
}

void* instanceObject(HSQUIRRELVM v, SQInteger idx, const ClassInfo* want) {
  if (sq_gettype(v, idx) != OT_INSTANCE) return nullptr;
  // The tag check walks the instance's class chain: only classes bound for
  // `want` or for a type derived from it carry its tag, so the user memory is
  // a Box (other native classes, such as the standard library's, keep
  // something else there).
  SQUserPointer up = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, idx, &up, const_cast<ClassInfo*>(want))) || !up) return nullptr;
  const Box* box = static_cast<const Box*>(up);
  if (!box->object || !box->cls) return nullptr;
  if (!box->owned && !isLive(box->ticket)) return nullptr;
  void* p = box->object;
  for (const ClassInfo* c = box->cls; c; c = c->base) {
    if (c == want) return p;
    if (!c->toBase) break;
    p = c->toBase(p);
  }
  return nullptr;
}

SQRESULT pushInstance(HSQUIRRELVM v, const ClassInfo* cls, void* object, bool owned, Ticket ticket) {
  VmState& s = state(v);
  const bool bound = cls->index < static_cast<int>(s.classes.size()) &&
                     s.classes[static_cast<size_t>(cls->index)]._type == OT_CLASS;
  if (!bound) {
    if (owned && cls->destroy) cls->destroy(object);
    sq_pushnull(v);
    return sq_throwerror(v, "the class of the value is not bound");
  }
  sq_pushobject(v, s.classes[static_cast<size_t>(cls->index)]);
  sq_createinstance(v, -1);
  sq_remove(v, -2);
  SQUserPointer up = nullptr;
  sq_getinstanceup(v, -1, &up, nullptr);
  Box* box = static_cast<Box*>(up);
  box->object = object;
  box->cls = cls;
  box->owned = owned;
  box->ticket = owned ? Ticket{} : ticket;
  return SQ_OK;
}

}  // namespace Thornwick::bind
