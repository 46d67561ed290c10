#pragma once
// The 21 value types of data files, in the one order used everywhere: the
// storage of a node, the type words of the syntax, and the order in which
// the writer puts entries out. A type word is matched exactly, case included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/DataEnums.h"

namespace Thornwick {

// char, int8_t and uint8_t are distinct types, so every type word has its own.
using DataValueTypes = std::tuple<char, std::string, bool, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t,
                                  int64_t, uint64_t, float, double, Vec2, Vec3, Vec4, Quaternion, ShapeType, Color,
                                  NarrowPhaseType, CollisionType>;

constexpr size_t kDataTypeCount = std::tuple_size_v<DataValueTypes>;

inline constexpr std::string_view kDataTypeWords[kDataTypeCount] = {
    "ch",  "Text", "u1",  "u8",  "s8",   "s16",  "u16",  "s32",  "u32",       "s64",   "u64",
    "f32", "f64",  "vec2", "vec3", "vec4", "Quat", "ShapeType", "Color", "NarrowPhaseType", "CollisionType"};

// The types that also come as lists ("name|type" and a block of values).
inline constexpr bool kDataTypeHasLists[kDataTypeCount] = {false, true, false, false, false, true,  true,
                                                           true,  true, true,  true,  true,  true,  true,
                                                           true,  true, true,  false, false, false, false};

template <class T, size_t I = 0>
constexpr size_t dataTypeIndex() {
  static_assert(I < kDataTypeCount, "not a data-file value type");
  if constexpr (std::is_same_v<T, std::tuple_element_t<I, DataValueTypes>>)
    return I;
  else
    return dataTypeIndex<T, I + 1>();
}

template <class T>
constexpr std::string_view dataTypeWord() {
  return kDataTypeWords[dataTypeIndex<T>()];
}

// Calls f.template operator()<T>() for every value type T, in order.
template <class F>
void forEachDataType(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f.template operator()<std::tuple_element_t<I, DataValueTypes>>(), ...);
  }(std::make_index_sequence<kDataTypeCount>{});
}

// Calls f.template operator()<T>() for the type whose word is `word`; false
// when no type has that word.
template <class F>
bool withDataType(std::string_view word, F&& f) {
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return ((word == kDataTypeWords[I] && (f.template operator()<std::tuple_element_t<I, DataValueTypes>>(), true)) ||
            ...);
  }(std::make_index_sequence<kDataTypeCount>{});
}

}  // namespace Thornwick
