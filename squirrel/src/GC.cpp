// Freeing objects: by reference count, by cycle collection, and at sq_close.
//
// An object dies in three steps, always in this order: finalize() runs its
// release hook, clearRefs() drops what it references (which may queue more
// dying objects), destroyMemory() frees it. Dying objects are queued and the
// queue is drained in a loop, so the native stack stays flat whatever the
// length of a chain of objects.
#include <vector>
#include "squirrel/src/Objects.h"

namespace sq {

SharedState::SharedState() {
  static const char *names[MM_COUNT] = {"_add", "_sub", "_mul", "_div", "_modulo", "_unm", "_typeof", "_get",
                                        "_set", "_newslot", "_delslot", "_cmp", "_call", "_cloned", "_nexti",
                                        "_tostring", "_inherited", "_newmember"};
  for (int i = 0; i < MM_COUNT; i++) metaNames[i] = str(names[i]);
  constructorName = str("constructor");
  emptyString = str("");
  outOfMemoryText = str("out of memory");
}

void SharedState::link(SQRefCounted *o) {
  o->next = objects;
  if (objects) objects->prev = o;
  objects = o;
}

void SharedState::unlink(SQRefCounted *o) {
  if (o->prev) o->prev->next = o->next;
  else objects = o->next;
  if (o->next) o->next->prev = o->prev;
  o->prev = o->next = nullptr;
}

static void killOne(SQRefCounted *o) {
  o->finalize();
  if (o->weak) {
    o->weak->target = nullptr;
    o->weak = nullptr;
  }
  o->clearRefs();
  o->destroyMemory();
}

void scheduleFree(SQRefCounted *o) {
  SharedState *ss = o->ss;
  if (ss->closing) return;  // sq_close frees everything itself
  ss->unlink(o);
  o->next = ss->dying;
  ss->dying = o;
  if (ss->draining) return;
  ss->draining = true;
  while (SQRefCounted *d = ss->dying) {
    ss->dying = d->next;
    d->next = nullptr;
    killOne(d);
  }
  ss->draining = false;
}

// Trial deletion: an object whose count is not explained by references from
// other collectable objects is held from outside (a VM stack, a C handle, the
// VM's own tables) and is a root. Everything not reachable from a root is
// garbage: it is kept alive while its references are dropped, then released.
static void decRef(SQRefCounted *o, void *) { o->gcRefs--; }
static void pushMark(SQRefCounted *o, void *ctx) {
  if (!o->gcMark) {
    o->gcMark = 1;
    static_cast<std::vector<SQRefCounted *> *>(ctx)->push_back(o);
  }
}

SQInteger SharedState::collectCycles() {
  for (SQRefCounted *o = objects; o; o = o->next) {
    o->gcRefs = (int32_t)o->refs;
    o->gcMark = 0;
  }
  for (SQRefCounted *o = objects; o; o = o->next)
    if (o->collectable) o->traverse(decRef, nullptr);
  std::vector<SQRefCounted *> work;
  for (SQRefCounted *o = objects; o; o = o->next)
    if (o->gcRefs > 0 && !o->gcMark) {
      o->gcMark = 1;
      work.push_back(o);
    }
  while (!work.empty()) {
    SQRefCounted *o = work.back();
    work.pop_back();
    if (o->collectable) o->traverse(pushMark, &work);
  }
  std::vector<SQRefCounted *> garbage;
  for (SQRefCounted *o = objects; o; o = o->next)
    if (!o->gcMark && o->collectable) garbage.push_back(o);
  for (SQRefCounted *o : garbage) addRef(o);
  for (SQRefCounted *o : garbage) o->clearRefs();
  for (SQRefCounted *o : garbage) releaseRef(o);
  return (SQInteger)garbage.size();
}

void SharedState::freeEverything() {
  // Hooks first, while every object still exists; then references; then
  // memory. The passes walk the list of objects itself: closing must work
  // when memory has run out, so it allocates nothing. While closing, a count
  // that reaches zero frees nothing and the list keeps its order; an object
  // a release hook makes joins the list at its head and is freed with the rest.
  closing = true;
  for (SQRefCounted *o = objects; o; o = o->next) addRef(o);
  for (SQRefCounted *o = objects; o; o = o->next) o->finalize();
  for (SQRefCounted *o = objects; o; o = o->next) {
    if (o->weak) {
      o->weak->target = nullptr;
      o->weak = nullptr;
    }
    o->clearRefs();
  }
  while (SQRefCounted *o = objects) {
    unlink(o);
    o->destroyMemory();
  }
  buckets.clear();
}

}  // namespace sq
