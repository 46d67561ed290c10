/*
 * Answers whether one named type's map holds a key; the type name is matched exactly, case
 * included.
 */
#include "objects/DataComponent.h"

namespace Thornwick {

bool Data::exists(const std::string& key, const std::string& typeName) const {
  if (typeName == "s32") return s32s.count(key) != 0;
  if (typeName == "f32") return f32s.count(key) != 0;
  if (typeName == "bool") return bools.count(key) != 0;
  if (typeName == "text") return texts.count(key) != 0;
  if (typeName == "vec2") return vec2s.count(key) != 0;
  if (typeName == "vec3") return vec3s.count(key) != 0;
  if (typeName == "vec4") return vec4s.count(key) != 0;
  if (typeName == "quat") return quats.count(key) != 0;
  // A type name outside the eight answers false rather than failing.
  return false;
}

}  // namespace Thornwick
