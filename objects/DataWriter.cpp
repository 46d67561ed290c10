/*
 * Turns a DataNode tree into data-file text. TreeWriter::items walks the tree recursively: for
 * each node it writes the entries (grouped by type, in type order), then the lists, then each
 * child as its name line followed by a brace block of the child's items indented two more blanks.
 * Before anything is written, nameProblem and valueText check whether its text can stand in the
 * syntax; an item that cannot is skipped with one debugger line and clears `complete`.
 * writeDataTree returns that flag together with the stream state, and writeDataFile builds the
 * whole text in memory before writing it as one file.
 */
#include "objects/DataWriter.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "core/TextStream.h"
#include "objects/DataReader.h"
#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool holdsLineEnd(std::string_view text) {
  return text.find('\n') != std::string_view::npos ||
         text.find(static_cast<char>(kLineEndByte)) != std::string_view::npos;
}

// Only the first and last characters are tested, so " a" is refused while "a b" is kept.
bool blankAtAnEdge(std::string_view text) {
  return !text.empty() && (isBlank(static_cast<unsigned char>(text.front())) ||
                           isBlank(static_cast<unsigned char>(text.back())));
}

// Why a name or Text value cannot stand in its place, or null when it can.
const char* nameProblem(std::string_view text, std::string_view forbidden) {
  if (holdsLineEnd(text)) return "it holds a line end or a 0xFF byte";
  if (blankAtAnEdge(text)) return "it starts or ends with a blank";
  // The caller supplies the forbidden characters: '=' for entry names, ':' and '|' for node and
  // list names, none for Text values.
  if (text.find_first_of(forbidden) != std::string_view::npos) return "it holds a character of the syntax";
  return nullptr;
}

// The same for the name that starts a node's or a list's line: inside a
// block, a brace there would be taken for the block's own.
const char* leadNameProblem(std::string_view text) {
  // A name such as "{x" on a node's line would be read as the block's opening brace.
  if (!text.empty() && (text.front() == '{' || text.front() == '}')) return "it starts with a brace";
  return nameProblem(text, ":|");
}

template <class T>
std::string numberText(T value) {
  char buffer[64];
  // With no format given, to_chars writes the shortest text that reads back to the same value, so
  // 0.1f becomes "0.1". On failure the result is empty.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The text of one value, or null with `problem` set.
template <class T>
bool valueText(const T& value, bool inList, std::string& text, const char*& problem) {
  // These three types are written as one raw character rather than a number, so an int8_t holding
  // 65 is written as "A".
  constexpr bool character = std::is_same_v<T, char> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>;
  if constexpr (character) {
    const auto byte = static_cast<unsigned char>(value);
    if (byte == 0 || byte == kLineEndByte || isBlank(byte)) {
      problem = "a character 0, 0xFF or blank cannot be written";
      return false;
    }
    text.assign(1, static_cast<char>(byte));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.empty()) {
      problem = "an empty text cannot be written";
      return false;
    }
    if ((problem = nameProblem(value, ""))) return false;
    // In a list block, a value line starting with '}' would end the block.
    if (inList && value.front() == '}') {
      problem = "a list value cannot start with '}'";
      return false;
    }
    text = value;
  } else if constexpr (std::is_same_v<T, bool>) {
    text = value ? "1" : "0";
  } else if constexpr (std::is_enum_v<T>) {
    text = enumWord(value);
    if (text.empty()) {
      problem = "the value has no word";
      return false;
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) {
      problem = "the value is not a finite number";
      return false;
    }
    text = numberText(value);
  } else if constexpr (std::is_integral_v<T>) {
    text = numberText(value);
  } else {
    float c[4] = {};
    int count = 0;
    if constexpr (std::is_same_v<T, Quaternion>) {
      // w comes first here to match the order readQuat reads.
      c[0] = value.w, c[1] = value.x, c[2] = value.y, c[3] = value.z, count = 4;
    } else if constexpr (std::is_same_v<T, Vec4>) {
      c[0] = value.x, c[1] = value.y, c[2] = value.z, c[3] = value.w, count = 4;
    } else if constexpr (std::is_same_v<T, Vec3>) {
      c[0] = value.x, c[1] = value.y, c[2] = value.z, count = 3;
    } else {
      static_assert(std::is_same_v<T, Vec2>);
      c[0] = value.x, c[1] = value.y, count = 2;
    }
    text.clear();
    for (int i = 0; i < count; ++i) {
      if (!std::isfinite(c[i])) {
        problem = "a component is not a finite number";
        return false;
      }
      // Components are joined without blanks: Vec3(1, 2, 3) is written "1,2,3".
      if (i) text += ",";
      text += numberText(c[i]);
    }
  }
  return true;
}

class TreeWriter {
 public:
  explicit TreeWriter(std::string file) : file(std::move(file)) {}

  // The lines of every item of `node`, indented by `indent` levels.
  std::string items(const DataNode& node, int indent, const std::string& where) {
    std::string out;
    const std::string pad(2 * indent, ' ');
    forEachDataType([&]<class T>() {
      const std::string_view type = dataTypeWord<T>();
      // All entries of every type come before any list, because the lists are written in a second
      // pass over the types.
      for (const DataEntry<T>& entry : node.entries<T>()) {
        std::string text;
        const char* problem = nameProblem(entry.name, "=");
        if (problem || !valueText(entry.value, false, text, problem)) {
          leaveOut(std::string(type) + " entry \"" + entry.name + "\"", where, problem);
          continue;
        }
        out += pad + std::string(type) + ":" + entry.name + "=" + text + std::string(kLineEnd);
      }
    });
    forEachDataType([&]<class T>() {
      const std::string_view type = dataTypeWord<T>();
      for (const DataListEntry<T>& list : node.lists<T>()) {
        const std::string what = std::string(type) + " list \"" + list.name + "\"";
        // A list stored under a type with no list form in the syntax is dropped, even if its
        // values are fine.
        const char* problem =
            kDataTypeHasLists[dataTypeIndex<T>()] ? leadNameProblem(list.name) : "this type has no lists";
        if (problem) {
          leaveOut(what, where, problem);
          continue;
        }
        std::string values;
        for (const T& value : list.values) {
          std::string text;
          if (!valueText(value, true, text, problem)) {
            leaveOut("a value of the " + what, where, problem);
            continue;
          }
          // Before every value but the first, the reader takes a leading '{'
          // for an opening brace; a second one keeps the value's own.
          if (!values.empty() && text.front() == '{') text.insert(0, 1, '{');
          values += pad + "  " + text + std::string(kLineEnd);
        }
        out += pad + list.name + "|" + std::string(type) + std::string(kLineEnd);
        out += block(values, pad);
      }
    });
    for (const auto& child : node.children) {
      // The path only names the node in messages, for example "crate/Transform".
      const std::string path = where.empty() ? child->name : where + "/" + child->name;
      const char* problem = nullptr;
      if (child->name.empty())
        problem = "a node needs a name";
      else if ((problem = leadNameProblem(child->name)))
        ;
      else if (indent + 1 > DataReader::kMaxDepth)
        problem = "it lies deeper than a data file may nest";
      if (problem) {
        leaveOut("node \"" + child->name + "\"", where, problem);
        continue;
      }
      out += pad + child->name + std::string(kLineEnd);
      // The child's items are built first, so a child with no writable items still gets an empty
      // "{}" block.
      out += block(items(*child, indent + 1, path), pad);
    }
    return out;
  }

  bool complete = true;

 private:
  // An empty block is written "{}" on one line.
  static std::string block(const std::string& inner, const std::string& pad) {
    // Only the character right after '{' is checked for '}' on reading, so an empty block must be
    // written on one line.
    if (inner.empty()) return pad + "{}" + std::string(kLineEnd);
    return pad + "{" + std::string(kLineEnd) + inner + pad + "}" + std::string(kLineEnd);
  }

  void leaveOut(const std::string& what, const std::string& where, const char* problem) {
    // Once one item is left out, the whole write reports false, even though the rest is still
    // written.
    complete = false;
    os::debugOutput("Data file \"" + file + "\": the " + what + (where.empty() ? "" : " in \"" + where + "\"") +
                    " is left out: " + problem + "\n");
  }

  std::string file;
};

}  // namespace

const char* dataTextProblem(std::string_view text, DataTextPlace place) {
  switch (place) {
    case DataTextPlace::NodeName:
      return text.empty() ? "a node needs a name" : leadNameProblem(text);
    case DataTextPlace::TextValue:
      return text.empty() ? "an empty text cannot be written" : nameProblem(text, "");
    case DataTextPlace::ListValue:
      if (text.empty()) return "an empty text cannot be written";
      if (text.front() == '{' || text.front() == '}') return "a list value cannot start with a brace";
      return nameProblem(text, "");
  }
  // Reached only for a DataTextPlace value outside the three enumerators.
  return nullptr;
}

bool writeDataTree(std::ostream& out, const DataNode& root, const std::string& name) {
  TreeWriter writer(name);
  out << writer.items(root, 0, "");
  out.flush();
  // Returns false either when an item was left out or when the stream failed.
  return writer.complete && out.good();
}

bool writeDataFile(const std::string& path, const DataNode& root) {
  // Whole or not at all: a disk that fails half-way leaves the old file as
  // it was.
  std::ostringstream text;  // the line ends are written as they stand
  // The text is still written when items were left out, and the result carries that as false.
  const bool complete = writeDataTree(text, root, path);
  // writeWholeFile returns an empty string on success and the reason otherwise.
  if (std::string why = os::writeWholeFile(path, text.str()); !why.empty()) {
    os::debugOutput("Data file " + os::quoted(path) + ": " + why + "\n");
    return false;
  }
  return complete;
}

}  // namespace Thornwick
