#pragma once
// Data: the typed key/value store through which behaviour scripts and
// gameplay code share per-object values (the player's "health", the
// robot's platform ids). Eight maps, one per value type, each with its own
// key space: one key may hold an s32 and an f32 at once. A key is never
// removed. A getter of an absent key answers the zero of its type (the
// zero quaternion for "quat", not the identity) and never fails.
//
// The store belongs to one object: a copied object starts with an empty
// store, and a "Data" node of an archetype contributes nothing.
#include <cstdint>
#include <map>
#include <string>

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/Component.h"
#include "squirrel/include/squirrel.h"

namespace Thornwick {

class Data : public Component {
 public:
  void attach() override {}
  void detach() override {}
  std::string getTypeName() const override { return "Data"; }
  int getTypeID() const override { return componentTypeId<Data>(); }
  void copyFrom(const Component&) override {}
  void serialize(DataNode&, bool) override {}

  static Component* create() { return new Data; }
  // The script class "Data" (no script constructor).
  static void bindScript(HSQUIRRELVM vm);

  // Whether the map named typeName ("s32", "f32", "bool", "text", "vec2",
  // "vec3", "vec4", "quat") holds key; false for any other type name.
  bool exists(const std::string& key, const std::string& typeName) const;

  int32_t gets32(const std::string& key) const { return get(s32s, key); }
  float getf32(const std::string& key) const { return get(f32s, key); }
  bool getbool(const std::string& key) const { return get(bools, key); }
  std::string gettext(const std::string& key) const { return get(texts, key); }
  Vec2 getvec2(const std::string& key) const { return get(vec2s, key); }
  Vec3 getvec3(const std::string& key) const { return get(vec3s, key); }
  Vec4 getvec4(const std::string& key) const { return get(vec4s, key); }
  Quaternion getquat(const std::string& key) const { return get(quats, key); }

  void sets32(const std::string& key, int32_t value) { s32s[key] = value; }
  void setf32(const std::string& key, float value) { f32s[key] = value; }
  void setbool(const std::string& key, bool value) { bools[key] = value; }
  void settext(const std::string& key, const std::string& value) { texts[key] = value; }
  void setvec2(const std::string& key, const Vec2& value) { vec2s[key] = value; }
  void setvec3(const std::string& key, const Vec3& value) { vec3s[key] = value; }
  void setvec4(const std::string& key, const Vec4& value) { vec4s[key] = value; }
  void setquat(const std::string& key, const Quaternion& value) { quats[key] = value; }

  static inline int typeId = 0;

  std::map<std::string, int32_t> s32s;
  std::map<std::string, float> f32s;
  std::map<std::string, bool> bools;
  std::map<std::string, std::string> texts;
  std::map<std::string, Vec2> vec2s;
  std::map<std::string, Vec3> vec3s;
  std::map<std::string, Vec4> vec4s;
  std::map<std::string, Quaternion> quats;

 private:
  template <class T>
  static T get(const std::map<std::string, T>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? T{} : it->second;
  }
};

}  // namespace Thornwick
