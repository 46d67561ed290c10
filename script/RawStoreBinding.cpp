// The class "RawStore" for scripts: each method calls the store's operation
// of the same name on the instance and answers its result.
//
// The typed presence tests keep the store's own sense: hasB ... hasV4 and
// hasQ answer true when the key has NO entry of that type, hasT whether the
// key has an entry at all. A getter whose key is missing or holds another
// type throws the store's Exception: the script function that called it ends
// there, and the exception reaches the engine code that called the script.
#include "core/RawStore.h"
#include "core/math/Quaternion.h"
#include "script/ScriptBindings.h"
#include "script/ScriptVec.h"
#include "squirrel/bind/Bind.h"

namespace Thornwick {

namespace {

using Key = const std::string&;

bool setB(RawStore* s, Key key, bool value) { return s->setB(key, value); }
bool setI(RawStore* s, Key key, int32_t value) { return s->setI(key, value); }
bool setF(RawStore* s, Key key, float value) { return s->setF(key, value); }
bool setT(RawStore* s, Key key, Key text) { return s->setT(key, text); }
bool setV2(RawStore* s, Key key, const ScriptVec2& value) { return s->setV2(key, value); }
bool setV3(RawStore* s, Key key, const ScriptVec3& value) { return s->setV3(key, value); }
bool setV4(RawStore* s, Key key, const ScriptVec4& value) { return s->setV4(key, value); }
bool setQ(RawStore* s, Key key, const Quaternion& value) { return s->setQ(key, value); }

bool getB(RawStore* s, Key key) { return s->getB(key); }
int32_t getI(RawStore* s, Key key) { return s->getI(key); }
float getF(RawStore* s, Key key) { return s->getF(key); }
std::string getT(RawStore* s, Key key) { return s->getT(key); }
ScriptVec2 getV2(RawStore* s, Key key) { return s->getV2<ScriptVec2>(key); }
ScriptVec3 getV3(RawStore* s, Key key) { return s->getV3<ScriptVec3>(key); }
ScriptVec4 getV4(RawStore* s, Key key) { return s->getV4<ScriptVec4>(key); }
Quaternion getQ(RawStore* s, Key key) { return s->getQ<Quaternion>(key); }

bool hasB(RawStore* s, Key key) { return s->hasB(key); }
bool hasI(RawStore* s, Key key) { return s->hasI(key); }
bool hasF(RawStore* s, Key key) { return s->hasF(key); }
bool hasT(RawStore* s, Key key) { return s->hasT(key); }
bool hasV2(RawStore* s, Key key) { return s->hasV2(key); }
bool hasV3(RawStore* s, Key key) { return s->hasV3(key); }
bool hasV4(RawStore* s, Key key) { return s->hasV4(key); }
bool hasQ(RawStore* s, Key key) { return s->hasQ(key); }
bool hasData(RawStore* s) { return s->hasData(); }

}  // namespace

void bindRawStoreClass(HSQUIRRELVM v) {
  bind::Class<RawStore, bind::NoConstructor>(v, "RawStore")
      .GlobalFunc("setB", &setB)
      .GlobalFunc("setI", &setI)
      .GlobalFunc("setF", &setF)
      .GlobalFunc("setT", &setT)
      .GlobalFunc("setV2", &setV2)
      .GlobalFunc("setV3", &setV3)
      .GlobalFunc("setV4", &setV4)
      .GlobalFunc("setQ", &setQ)
      .GlobalFunc("getB", &getB)
      .GlobalFunc("getI", &getI)
      .GlobalFunc("getF", &getF)
      .GlobalFunc("getT", &getT)
      .GlobalFunc("getV2", &getV2)
      .GlobalFunc("getV3", &getV3)
      .GlobalFunc("getV4", &getV4)
      .GlobalFunc("getQ", &getQ)
      .GlobalFunc("hasB", &hasB)
      .GlobalFunc("hasI", &hasI)
      .GlobalFunc("hasF", &hasF)
      .GlobalFunc("hasT", &hasT)
      .GlobalFunc("hasV2", &hasV2)
      .GlobalFunc("hasV3", &hasV3)
      .GlobalFunc("hasV4", &hasV4)
      .GlobalFunc("hasQ", &hasQ)
      .GlobalFunc("hasData", &hasData);
}

}  // namespace Thornwick
