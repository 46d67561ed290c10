#pragma once
// Writes a DataNode tree back in the data-file syntax, so that reading the
// written file gives the same tree: the root's items at the top level, each
// child as its name, then "{", its items indented by two blanks, "}" (an
// empty block as "{}" on one line, the only form that reads back empty).
// Lines end in CR LF. Within a node the entries come first, by type in the
// type order, then the lists, then the child nodes; the order within each
// type's list and among the children is kept, which is all the tree holds.
// Floats are written in the shortest form that reads back to the same value.
//
// Some texts have no form in the syntax: a name or value with a line end or
// a 0xFF byte, with leading or trailing blanks, an empty Text value, a list
// value starting with '}', a node name with ':' or '|' or starting with a
// brace, a character 0 or blank, a value that is not a
// finite number, an enumeration value without a word. Such an item is left
// out, one line on the debugger output says which, and the write answers
// false, so that nothing is lost unnoticed.
#include <ostream>
#include <string>
#include <string_view>

#include "objects/DataNode.h"

namespace Thornwick {

// Where a text stands in a data file written line by line.
enum class DataTextPlace {
  NodeName,   // a node's line, at the top level or inside a block
  TextValue,  // the value of a Text entry
  ListValue,  // a value line of a Text list, written as it stands
};

// Why the text has no form in that place (the reader would refuse it, or
// read back another text), or null when it can stand there. A list value
// here may not start with either brace: unlike writeDataTree, a writer of
// plain lines has no escape for a leading '{'.
const char* dataTextProblem(std::string_view text, DataTextPlace place);

// Writes the tree under `root` (not the root's own name) to `out`; `name`
// stands for the file in messages. False when an item had to be left out.
bool writeDataTree(std::ostream& out, const DataNode& root, const std::string& name);

// Writes the tree as the file at `path`, whole: beside the old file first,
// which it then replaces. False when the file cannot be written (the old one
// stays as it was) or an item had to be left out.
bool writeDataFile(const std::string& path, const DataNode& root);

}  // namespace Thornwick
