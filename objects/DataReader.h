#pragma once
// Reads a data file into a tree of DataNodes. The syntax, by example:
//
//   crate                      a node: the whole line is its name
//   {                          its block; the opening brace is optional
//     behaviors|Text           a list: name '|' type, then a block of values
//     {
//       event_crate
//     }
//     vec3:position = 0, 1, 0  an entry: type ':' name '=' value
//   }
//
// An item is told apart by looking through the rest of its line: a ':' makes
// it an entry, else a '|' a list, else it is a node. A block ends at its '}'
// or at the end of the file, so a node without braces takes every following
// item up to the next '}'. Only the character right after '{' is checked for
// '}': an empty block is written "{}" on one line.
//
// After a number or a vector the rest of its line is read as the next item
// ("f32:mass=1.5f" stores 1.5, then "f" is a node). The components of a
// vector are found by skipping to the next ',' wherever it is.
//
// Bad input degrades and says so once: a value that fails to read (a number
// that does not extract, a file ending inside a vector) is stored as 0 (the
// components read before it keep their values), nothing after it is read,
// the entries before it stay, and one line on the debugger output names the
// file, the line and what was expected. Nodes nest at most kMaxDepth deep;
// deeper input stops the reading the same way instead of exhausting the stack.
#include <istream>
#include <string>

#include "core/TextStream.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "objects/DataNode.h"

namespace Thornwick {

class DataReader {
 public:
  static constexpr int kMaxDepth = 256;

  DataNode root;  // named after the file; its items are the file's top-level items

  // Reads the whole file into a fresh tree. False when the file cannot be
  // opened or holds only blanks; true otherwise, also when reading stopped
  // early (the entries read before the fault stay).
  bool open(const std::string& path);
  // Why the last open could not read its file ("it is missing", "it is a
  // folder, not a file", "it is too large (...)"); empty when it could, also
  // when the file held only blanks.
  const std::string& readError() const { return error; }
  // The same for text in memory; `name` stands for the path in the tree and
  // in messages.
  bool openText(std::string text, const std::string& name);

  // One item (entry, list or child node) into `parent`.
  void parseNode(DataNode& parent);
  void parseEntry(DataNode& node);
  void parseList(DataNode& node);

 private:
  bool parse(const std::string& name);
  template <class T>
  bool valueFailed(std::streamoff start, const char* kind, const std::string& type, const std::string& name);
  void report(std::streamoff at, const std::string& what);

  TextInput stream;
  std::string error;
  int depth = 0;  // the nesting depth of the node being filled; the root is 0
};

// All components 0; if the stream is good, skip blanks; the first component
// with `readFloat`; for each further one, skip past the next ',' (across
// lines; the end of the input stops the skip and leaves the rest 0), then
// `readFloat`. `readQuat` reads w, x, y, z in that order.
Vec2 readVec2(std::istream& in);
Vec3 readVec3(std::istream& in);
Vec4 readVec4(std::istream& in);
Quaternion readQuat(std::istream& in);

}  // namespace Thornwick
