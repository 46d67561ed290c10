/*
 * Renders a DataNode tree as a single line so a test can compare a whole tree with one string.
 * dump runs dumpItems on the root without its name. dumpItems writes the node's entries type by
 * type in forEachDataType's order, then its lists in that same order, then each child as name{...}
 * by recursion. dumpValue picks each value's form at compile time.
 */
#pragma once
// A one-line picture of a DataNode tree for exact comparisons in tests:
//   name{type:entry=value ... list|type[v,v] ... child{...}}
// Texts are quoted so that blanks show; vectors are (a,b,c).
#include <sstream>
#include <string>
#include <type_traits>

#include "objects/DataNode.h"

namespace Thornwick::testing {

template <class T>
void dumpValue(std::ostringstream& out, const T& v) {
  // The branches are tried in order, so char, bool and the 8-bit integers are caught before the
  // general arithmetic case, which would print them as characters or as 1/0. The final branch
  // prints any remaining type as (w,x,y,z).
  if constexpr (std::is_same_v<T, std::string>)
    out << '"' << v << '"';
  else if constexpr (std::is_same_v<T, char>)
    out << '\'' << (v ? std::string(1, v) : std::string("\\0")) << '\'';
  else if constexpr (std::is_same_v<T, bool>)
    out << (v ? "true" : "false");
  else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>)
    out << static_cast<int>(v);
  else if constexpr (std::is_enum_v<T>)
    out << static_cast<long>(v);
  else if constexpr (std::is_arithmetic_v<T>)
    out << v;
  else if constexpr (std::is_same_v<T, Vec2>)
    out << '(' << v.x << ',' << v.y << ')';
  else if constexpr (std::is_same_v<T, Vec3>)
    out << '(' << v.x << ',' << v.y << ',' << v.z << ')';
  else if constexpr (std::is_same_v<T, Vec4>)
    out << '(' << v.x << ',' << v.y << ',' << v.z << ',' << v.w << ')';
  else
    out << '(' << v.w << ',' << v.x << ',' << v.y << ',' << v.z << ')';
}

inline void dumpItems(std::ostringstream& out, const DataNode& node) {
  // sep starts empty so the line has no leading blank, and it is shared by entries, lists and
  // children, so one blank separates every pair of items.
  const char* sep = "";
  forEachDataType([&]<class T>() {
    for (const auto& e : node.entries<T>()) {
      out << sep << dataTypeWord<T>() << ':' << e.name << '=';
      dumpValue(out, e.value);
      sep = " ";
    }
  });
  forEachDataType([&]<class T>() {
    for (const auto& l : node.lists<T>()) {
      out << sep << l.name << '|' << dataTypeWord<T>() << '[';
      for (size_t i = 0; i < l.values.size(); ++i) {
        if (i) out << ',';
        // The cast makes dumpValue choose its branch by the list's declared type.
        dumpValue(out, static_cast<T>(l.values[i]));
      }
      out << ']';
      sep = " ";
    }
  });
  // Children come last and in stored order, so a child's items are written between its own braces.
  for (const auto& child : node.children) {
    out << sep << child->name << '{';
    dumpItems(out, *child);
    out << '}';
    sep = " ";
  }
}

// The root's items (not its name).
inline std::string dump(const DataNode& root) {
  std::ostringstream out;
  dumpItems(out, root);
  return out.str();
}

}  // namespace Thornwick::testing
