#pragma once
// Component: the base of the parts an object is built from (Transform, Data,
// the drawables, Body, Speaker). An object holds at most one component of
// each class, keyed by the class's type id.
//
// Type ids: each class keeps one static id, 0 until first asked for. The
// first question (the class's getTypeID, or Object::getComponent<T>) takes
// the next value of Core::nextTypeId, and the id never changes afterwards.
// Both ask through componentTypeId<T>, which reads the class's own static, so
// they always agree. The values depend on the order of first use; nothing
// may rely on particular numbers.
#include <cstdint>
#include <string>

#include "core/IListener.h"
#include "squirrel/bind/Live.h"

namespace Thornwick {

class DataNode;
class Object;

// Tracked, as objects are: a script holding a deleted component gets a
// script error on use.
class Component : public IListener, public bind::Tracked {
 public:
  // Components take no messages, commands or requests.
  bool handleMessage(const std::string& name, const RawStore& args, uint8_t flags, float sendTime) override;

  // Joins the system that runs this kind of component; leaves it again.
  virtual void attach() = 0;
  virtual void detach() = 0;
  // The name the "addComponent" and "removeComponent" hooks receive.
  virtual std::string getTypeName() const = 0;
  virtual int getTypeID() const = 0;
  // Takes the state of a component of the same class (object copies).
  virtual void copyFrom(const Component& source) = 0;
  // reading: the fields from the component's own node of a data file;
  // otherwise a child named like the type, holding them, is appended to it.
  virtual void serialize(DataNode& node, bool reading) = 0;

  uint32_t id = 0;
  Object* owner = nullptr;
};

// Makes a new component of one class in its default state: not attached, no
// owner, id 0.
using ComponentCreator = Component* (*)();

// Assigns `slot` the next Core::nextTypeId when it is still 0; returns it.
int assignComponentTypeId(int& slot);

// The type id of component class T (T keeps it in `static int typeId`).
template <class T>
int componentTypeId() {
  return assignComponentTypeId(T::typeId);
}

}  // namespace Thornwick
