#pragma once
// The enumerations that data files give by word ("ShapeType:type=ShapeCube").
// Words are matched exactly, case included; a word missing from its table
// names no value. The values are those the drawables and bodies store.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Thornwick {

enum class ShapeType : int32_t {
  ShapePlane = 0,
  ShapeCube = 1,
  ShapeSphere = 2,
  ShapeCylinder = 3,
  ShapeCone = 4,
  ShapeTorus = 5,
  ShapeQuad2D = 6,
  ShapeQuad3D = 7,
  ShapeSkybox = 8,
};

enum class Color : int32_t {
  Red = 0,
  Green = 1,
  Blue = 2,
  Cyan = 3,
  Yellow = 4,
  Magenta = 5,
  Black = 6,
  White = 7,
  Gray = 8,
  LightGray = 9,
  DarkGray = 10,
};

enum class NarrowPhaseType : int32_t { Obb = 0, BoundingSphere = 1 };

// Bit values: a body's collision type holds one of them (or 0).
enum class CollisionType : uint32_t { Player1 = 2, Boss = 4, DamageSource = 8, Environment = 16 };

template <class E>
struct EnumWord {
  std::string_view word;
  E value;
};

template <class E>
std::span<const EnumWord<E>> enumWords();

template <>
std::span<const EnumWord<ShapeType>> enumWords<ShapeType>();
template <>
std::span<const EnumWord<Color>> enumWords<Color>();
template <>
std::span<const EnumWord<NarrowPhaseType>> enumWords<NarrowPhaseType>();
template <>
std::span<const EnumWord<CollisionType>> enumWords<CollisionType>();

// The value a word names, if it names one.
template <class E>
std::optional<E> enumFromWord(std::string_view word) {
  for (const EnumWord<E>& entry : enumWords<E>())
    if (entry.word == word) return entry.value;
  return std::nullopt;
}

// The word of a value; empty for a value no word names.
template <class E>
std::string_view enumWord(E value) {
  for (const EnumWord<E>& entry : enumWords<E>())
    if (entry.value == value) return entry.word;
  return {};
}

}  // namespace Thornwick
