// The string table: one interned SQString per distinct byte sequence.
//
// Buckets chain strings through SQString::chain; the table doubles when it
// holds as many strings as buckets. A string leaves the table when it dies, so
// every string reachable from a value is in it exactly once.
#include "squirrel/src/Objects.h"
#include <new>

namespace sq {

// 2.2.4's string hash, which places string keys in tables and so decides the
// order foreach visits them in: from the length, each byte in turn folded in
// by h ^ ((h << 5) + (h >> 2) + byte). Every byte of a short string counts; a
// long one is sampled at about 32 evenly spaced bytes, so concatenating long
// strings does not pay a full pass for the hash. Strings that share the
// samples only share a bucket: the lookup compares the bytes.
static SQHash hashBytes(const char *s, SQInteger len) {
  uint32_t h = (uint32_t)len;
  SQInteger step = (len >> 5) + 1;
  for (SQInteger i = 0; i < len; i += step) h ^= (h << 5) + (h >> 2) + (unsigned char)s[i];
  return h;
}

SQString *SharedState::intern(const char *s, SQInteger len) {
  if (len < 0) len = (SQInteger)strlen(s);
  SQHash h = hashBytes(s, len);
  if (buckets.empty()) buckets.assign(256, nullptr);
  uint32_t b = h & (uint32_t)(buckets.size() - 1);
  for (SQString *p = buckets[b]; p; p = p->chain)
    if (p->hash == h && p->len == len && memcmp(p->data, s, (size_t)len) == 0) return p;
  // The table grows before the string exists, so running out of memory in
  // either step leaves nothing half made.
  if (nstrings >= buckets.size()) {
    std::vector<SQString *> nb(buckets.size() * 2, nullptr);
    for (SQString *head : buckets)
      while (head) {
        SQString *nx = head->chain;
        uint32_t j = head->hash & (uint32_t)(nb.size() - 1);
        head->chain = nb[j];
        nb[j] = head;
        head = nx;
      }
    buckets.swap(nb);
    b = h & (uint32_t)(buckets.size() - 1);
  }
  SQString *str = SQString::create(this, s, len);
  str->hash = h;
  str->chain = buckets[b];
  buckets[b] = str;
  nstrings++;
  return str;
}

void SharedState::unintern(SQString *s) {
  if (buckets.empty()) return;
  SQString **pp = &buckets[s->hash & (uint32_t)(buckets.size() - 1)];
  while (*pp) {
    if (*pp == s) {
      *pp = s->chain;
      nstrings--;
      return;
    }
    pp = &(*pp)->chain;
  }
}

}  // namespace sq

SQString *SQString::create(sq::SharedState *ss, const char *s, SQInteger len) {
  void *mem = ::operator new(sizeof(SQString) + (size_t)len);
  SQString *str = new (mem) SQString(ss);
  str->len = len;
  if (len) memcpy(str->data, s, (size_t)len);
  str->data[len] = 0;
  return str;
}

void SQString::destroyMemory() {
  if (!ss->closing) ss->unintern(this);
  this->~SQString();
  ::operator delete(this);
}
