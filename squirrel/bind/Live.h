#pragma once
// Engine objects that scripts may keep after the engine deleted them.
//
// A script instance of an engine-owned class does not own its object; the
// engine deletes it when it will (an object destroyed, a component removed).
// A class whose objects can go while scripts hold them derives from Tracked:
// each such object holds a ticket (slot, generation) in one process-wide
// table, and its destructor bumps the slot's generation. The script instance
// stores the ticket beside the pointer, so using a stale instance costs one
// array read and a compare, and is answered with "the object is not a class
// instance" instead of following a dangling pointer.
//
// An object that is not Tracked can be lent to scripts for a while with a
// Lease (an argument store handed to a handler for one call): scripts that
// keep it find it stale once the lease ends. Other objects (the systems,
// which live until the script VM has closed) are trusted as they are.
#include <cstdint>

namespace Thornwick::bind {

struct Ticket {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: not tracked, always taken as live
};

Ticket trackObject();
void untrackObject(Ticket ticket);
bool isLive(Ticket ticket);

class Tracked {
public:
  Tracked() : ticket_(trackObject()) {}
  // A copy is another object with a ticket of its own.
  Tracked(const Tracked&) : ticket_(trackObject()) {}
  Tracked& operator=(const Tracked&) { return *this; }
  ~Tracked() { untrackObject(ticket_); }

  Ticket liveTicket() const { return ticket_; }

private:
  Ticket ticket_;
};

template <class T>
class Lease {
public:
  explicit Lease(T* object) : object_(object), ticket_(trackObject()) {}
  ~Lease() { untrackObject(ticket_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  T* get() const { return object_; }
  Ticket liveTicket() const { return ticket_; }

private:
  T* object_;
  Ticket ticket_;
};

}  // namespace Thornwick::bind
