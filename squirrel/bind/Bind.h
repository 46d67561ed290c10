#pragma once
// The binding library in one include: handles (Object, Table, RootTable,
// Function), compiled scripts (Script), classes (Class, DerivedClass) and the
// live-object tickets of engine-owned classes (Tracked).
#include "squirrel/bind/Class.h"
#include "squirrel/bind/Exception.h"
#include "squirrel/bind/Function.h"
#include "squirrel/bind/Live.h"
#include "squirrel/bind/Object.h"
#include "squirrel/bind/Script.h"
#include "squirrel/bind/Table.h"
#include "squirrel/bind/Vm.h"
