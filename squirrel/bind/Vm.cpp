#include "squirrel/bind/Vm.h"

namespace Thornwick::bind {
namespace {

constinit HSQUIRRELVM theDefaultVM = nullptr;

VmState* attach(HSQUIRRELVM v) {
  auto* s = new VmState;
  s->life = std::make_shared<VmLife>();
  s->life->vm = v;
  sq_setforeignptr(v, s);
  return s;
}

}  // namespace

HSQUIRRELVM openVM(SQInteger initialStackSize) {
  HSQUIRRELVM v = sq_open(initialStackSize);
  attach(v);
  return v;
}

void closeVM(HSQUIRRELVM v) {
  if (!v) return;
  if (auto* s = static_cast<VmState*>(sq_getforeignptr(v))) {
    s->life->open = false;
    // The class objects die with the VM; their references are not released
    // one by one.
    delete s;
    sq_setforeignptr(v, nullptr);
  }
  if (theDefaultVM == v) theDefaultVM = nullptr;
  sq_close(v);
}

VmState& state(HSQUIRRELVM v) {
  auto* s = static_cast<VmState*>(sq_getforeignptr(v));
  return s ? *s : *attach(v);
}

HSQUIRRELVM defaultVM() { return theDefaultVM; }
void setDefaultVM(HSQUIRRELVM v) { theDefaultVM = v; }

}  // namespace Thornwick::bind
