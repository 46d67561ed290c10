#pragma once
// What the binding library keeps per VM, and how it knows a VM is still open.
//
// Every VM the library works with gets one VmState, reached through the VM's
// foreign pointer (friend threads made afterwards share it). It holds the
// bound class objects by the small index each C++ type gets on first use, and
// a life token that every handle shares: closeVM clears the token's `open`
// flag before the VM goes, so a handle released later (a system deleted after
// the VM closed on the fatal-error path) only forgets its value and never
// touches freed memory, even when a new VM happens to reuse the address.
//
// Nothing here runs at static initialisation of its own: every table is a
// function-local static or lives in the VmState, so the library may be used
// from another translation unit's static initialiser (the core opens the
// script VM before main).
#include <memory>
#include <vector>

#include "squirrel/include/squirrel.h"

namespace Thornwick::bind {

struct VmLife {
  HSQUIRRELVM vm = nullptr;  // the main VM, never a thread
  bool open = true;
};

struct VmState {
  std::shared_ptr<VmLife> life;
  std::vector<HSQOBJECT> classes;     // by ClassInfo::index; null when not bound here
  std::vector<HSQOBJECT> properties;  // the property table of each class, or null
};

// sq_open plus the library's state. Use closeVM to close it again.
HSQUIRRELVM openVM(SQInteger initialStackSize);

// Marks every handle of this VM dead, drops the library's state, sq_close.
void closeVM(HSQUIRRELVM v);

// The state of a VM opened with openVM (or, made on first use, of a VM
// opened with sq_open; threads must then be made after that first use).
VmState& state(HSQUIRRELVM v);

// The VM that handles, tables and classes use when none is given.
HSQUIRRELVM defaultVM();
void setDefaultVM(HSQUIRRELVM v);

}  // namespace Thornwick::bind
