#include "squirrel/bind/Live.h"

#include <vector>

namespace Thornwick::bind {
namespace {

struct Registry {
  std::vector<uint32_t> generations;  // by slot; the generation of the slot's current holder
  std::vector<uint32_t> freeSlots;
};

// Never destroyed: tracked objects may be static and go after every
// function-local static of this file.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

Ticket trackObject() {
  Registry& r = registry();
  Ticket t;
  if (!r.freeSlots.empty()) {
    t.slot = r.freeSlots.back();
    r.freeSlots.pop_back();
  } else {
    t.slot = static_cast<uint32_t>(r.generations.size());
    r.generations.push_back(1);
  }
  t.generation = r.generations[t.slot];
  return t;
}

void untrackObject(Ticket ticket) {
  if (ticket.generation == 0) return;
  Registry& r = registry();
  uint32_t& g = r.generations[ticket.slot];
  if (g != ticket.generation) return;
  // Generation 0 means "untracked", so the count skips it when it wraps.
  if (++g == 0) g = 1;
  r.freeSlots.push_back(ticket.slot);
}

bool isLive(Ticket ticket) {
  if (ticket.generation == 0) return true;
  const Registry& r = registry();
  return ticket.slot < r.generations.size() && r.generations[ticket.slot] == ticket.generation;
}

}  // namespace Thornwick::bind
