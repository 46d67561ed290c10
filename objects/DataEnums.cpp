/*
 * Provides the word tables that enumFromWord and enumWord search: one constant array for each
 * enumeration, returned by its enumWords specialisation. Both searches take the first match in
 * array order. In these tables, each word and each value appears exactly once.
 */
#include "objects/DataEnums.h"

namespace Thornwick {

namespace {

// Each word spells its enumerator's name exactly, and a data file must match that spelling and
// case.
constexpr EnumWord<ShapeType> kShapeTypeWords[] = {
    {"ShapePlane", ShapeType::ShapePlane},   {"ShapeCube", ShapeType::ShapeCube},
    {"ShapeSphere", ShapeType::ShapeSphere}, {"ShapeCylinder", ShapeType::ShapeCylinder},
    {"ShapeCone", ShapeType::ShapeCone},     {"ShapeTorus", ShapeType::ShapeTorus},
    {"ShapeQuad2D", ShapeType::ShapeQuad2D}, {"ShapeQuad3D", ShapeType::ShapeQuad3D},
    {"ShapeSkybox", ShapeType::ShapeSkybox},
};

constexpr EnumWord<Color> kColorWords[] = {
    {"Red", Color::Red},         {"Green", Color::Green},         {"Blue", Color::Blue},
    {"Cyan", Color::Cyan},       {"Yellow", Color::Yellow},       {"Magenta", Color::Magenta},
    {"Black", Color::Black},     {"White", Color::White},         {"Gray", Color::Gray},
    {"LightGray", Color::LightGray}, {"DarkGray", Color::DarkGray},
};

constexpr EnumWord<NarrowPhaseType> kNarrowPhaseWords[] = {
    {"Obb", NarrowPhaseType::Obb},
    {"BoundingSphere", NarrowPhaseType::BoundingSphere},
};

// Only the single bits have words. A body's collision type of 0 has no word, so enumWord answers
// empty for it.
constexpr EnumWord<CollisionType> kCollisionWords[] = {
    {"Player1", CollisionType::Player1},
    {"Boss", CollisionType::Boss},
    {"DamageSource", CollisionType::DamageSource},
    {"Environment", CollisionType::Environment},
};

}  // namespace

// Each array converts implicitly to a span. The arrays have static storage, so the returned spans
// stay valid for as long as the program runs.
template <>
std::span<const EnumWord<ShapeType>> enumWords<ShapeType>() {
  return kShapeTypeWords;
}
template <>
std::span<const EnumWord<Color>> enumWords<Color>() {
  return kColorWords;
}
template <>
std::span<const EnumWord<NarrowPhaseType>> enumWords<NarrowPhaseType>() {
  return kNarrowPhaseWords;
}
template <>
std::span<const EnumWord<CollisionType>> enumWords<CollisionType>() {
  return kCollisionWords;
}

}  // namespace Thornwick
