/*
 * Parses a data file, or text given directly, into the DataNode tree held in root, and reads
 * comma-separated vectors and quaternions. parse empties root and then reads top-level items while
 * the stream stays good. parseNode sends a line containing ':' to parseEntry and a line containing
 * '|' to parseList. Any other line is a child's name, and its braced block is read recursively,
 * with depth capped at kMaxDepth. A number that fails to extract is reported with its line and
 * still stored, and the failed stream then ends parse's loop.
 */
#include "objects/DataReader.h"

#include <optional>
#include <type_traits>
#include <vector>

#include "platform/os/Debug.h"
#include "platform/os/Files.h"

namespace Thornwick {

namespace {

using Traits = std::istream::traits_type;

// Character types are taken as the first character of a line, not as numbers.
template <class T>
constexpr bool kCharacterValue = std::is_same_v<T, char> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>;

// Values read by extraction, whose failure puts the stream into the failed
// state; the others are whole lines and cannot fail.
template <class T>
constexpr bool kExtractedValue = (std::is_arithmetic_v<T> && !kCharacterValue<T> && !std::is_same_v<T, bool>) ||
                                 std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
                                 std::is_same_v<T, Quaternion>;

// The read position, taken from the buffer so that the stream's state stays.
std::streamoff positionOf(std::istream& in) {
  // Unlike tellg, which answers -1 once the stream has failed, this reports the position after a
  // failure without changing the stream's flags.
  return in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
}

// Every component is zeroed first, so components past the end of the input stay 0. For example,
// input ending after "1.5,2" read as a Vec3 gives {1.5, 2, 0}. Everything up to each comma is
// skipped unread.
void readComponents(std::istream& in, float* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = 0;
  if (in.good()) skipBlanks(in);
  out[0] = readFloat(in);
  for (int i = 1; i < count; ++i) {
    int c;
    do c = in.get();
    while (c != ',' && c != Traits::eof());
    if (c == Traits::eof()) return;
    out[i] = readFloat(in);
  }
}

// One value of type T as an entry (or a list) holds it; nothing for an
// enumeration word missing from its table.
template <class T>
std::optional<T> readValue(std::istream& in) {
  // An empty line yields '\0'.
  if constexpr (kCharacterValue<T>) {
    const std::string text = readLine(in);
    return static_cast<T>(text.empty() ? '\0' : text[0]);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return readLine(in);
  } else if constexpr (std::is_same_v<T, bool>) {
    // Only the exact texts "0" and "false" are false. Any other text, including an empty line, is
    // true.
    const std::string text = readLine(in);
    return !(text == "0" || text == "false");
  } else if constexpr (std::is_enum_v<T>) {
    // A word missing from its table gives nullopt.
    return enumFromWord<T>(readLine(in));
  } else if constexpr (std::is_same_v<T, float>) {
    return readFloat(in);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return readNumber<T>(in);
  } else if constexpr (std::is_same_v<T, Vec2>) {
    return readVec2(in);
  } else if constexpr (std::is_same_v<T, Vec3>) {
    return readVec3(in);
  } else if constexpr (std::is_same_v<T, Vec4>) {
    return readVec4(in);
  } else {
    static_assert(std::is_same_v<T, Quaternion>);
    return readQuat(in);
  }
}

}  // namespace

Vec2 readVec2(std::istream& in) {
  float c[2];
  readComponents(in, c, 2);
  return {c[0], c[1]};
}

Vec3 readVec3(std::istream& in) {
  float c[3];
  readComponents(in, c, 3);
  return {c[0], c[1], c[2]};
}

Vec4 readVec4(std::istream& in) {
  float c[4];
  readComponents(in, c, 4);
  return {c[0], c[1], c[2], c[3]};
}

Quaternion readQuat(std::istream& in) {
  float c[4];
  readComponents(in, c, 4);
  return {c[0], c[1], c[2], c[3]};
}

// error keeps the stream's open error. parse then answers false when the stream is not open.
bool DataReader::open(const std::string& path) {
  stream.open(path);
  error = stream.error();
  return parse(path);
}

// Clears any error left by an earlier open.
bool DataReader::openText(std::string text, const std::string& name) {
  stream.openText(std::move(text));
  error.clear();
  return parse(name);
}

bool DataReader::parse(const std::string& name) {
  // root is emptied even when the open failed, so no earlier file's tree survives.
  root.name.clear();
  root.children.clear();
  root.entryTables = {};
  root.listTables = {};
  depth = 0;
  if (!stream.is_open()) return false;
  skipBlanks(stream);
  // An empty input, or one holding only blanks, answers false, and root keeps no name.
  if (!stream.good()) {
    stream.close();
    return false;
  }
  // report quotes this name in every message.
  root.name = name;
  while (stream.good()) {
    skipBlanks(stream);
    if (!stream.good()) break;
    parseNode(root);
  }
  stream.close();
  return true;
}

void DataReader::parseNode(DataNode& parent) {
  skipBlanks(stream);
  if (!stream.good()) return;
  // The entry test comes first, so a line that holds both ':' and '|' is read as an entry.
  if (lineContains(stream, ':')) {
    parseEntry(parent);
    return;
  }
  if (lineContains(stream, '|')) {
    parseList(parent);
    return;
  }
  // The check comes before the child is added, so no node is created at the limit. The failbit
  // then ends parse's loop.
  if (depth >= kMaxDepth) {
    report(positionOf(stream),
           "nodes nested deeper than " + std::to_string(kMaxDepth) + " levels; nothing after this is read");
    stream.setstate(std::ios::failbit);
    return;
  }
  // The whole line becomes the child's name. depth rises only around the child's block, so
  // siblings stay at the same level.
  DataNode& child = parent.addChild(readLine(stream));
  ++depth;
  while (blockContinues(stream, '{', '}')) parseNode(child);
  --depth;
}

void DataReader::parseEntry(DataNode& node) {
  const std::streamoff start = positionOf(stream);
  // An entry is written as type:name=value.
  const std::string type = readUntil(stream, ':');
  std::string name = readUntil(stream, '=');
  // A type word of no type stores nothing; the value text is the next item.
  withDataType(type, [&]<class T>() {
    std::optional<T> value = readValue<T>(stream);
    if (!value) return;  // an enumeration word of no value
    // A failed value is still stored (as 0); the failed stream ends the reading.
    valueFailed<T>(start, "entry", type, name);
    node.add<T>(std::move(name), std::move(*value));
  });
}

void DataReader::parseList(DataNode& node) {
  // A list is written as name|type on one line, followed by a braced block holding one value per
  // item.
  std::string name = readUntil(stream, '|');
  const std::string type = readLine(stream);
  // A type without lists reads nothing here: its block is read as items.
  withDataType(type, [&]<class T>() {
    if constexpr (kDataTypeHasLists[dataTypeIndex<T>()]) {
      std::vector<T> values;
      while (blockContinues(stream, '{', '}')) {
        const std::streamoff start = positionOf(stream);
        values.push_back(*readValue<T>(stream));
        // A failed value ends the list. The values read so far, including the failed one, are
        // still added.
        if (valueFailed<T>(start, "value of the list", type, name)) break;
      }
      node.addList<T>(std::move(name), std::move(values));
    }
  });
}

template <class T>
bool DataReader::valueFailed(std::streamoff start, const char* kind, const std::string& type,
                             const std::string& name) {
  // Only extracted values can fail. Text, bool, character and enumeration values never report
  // here.
  if constexpr (!kExtractedValue<T>) {
    return false;
  } else {
    if (!stream.fail()) return false;
    const std::string what = type + " " + kind + " " + os::quoted(name);
    // fail together with eof means the input ran out in the middle of the value. fail alone means
    // text that is not a number.
    if (stream.eof())
      report(start, "the file ends inside the " + what + "; its missing parts are 0");
    else
      report(start, "expected a number for the " + what + "; it is 0 and nothing after it is read");
    return true;
  }
}

// lineAt turns the saved offset into a line number, so each message names the line where the entry
// or value began.
void DataReader::report(std::streamoff at, const std::string& what) {
  os::debugOutput("Data file " + os::quoted(root.name) + ", line " + std::to_string(stream.lineAt(at)) + ": " + what +
                  "\n");
}

}  // namespace Thornwick
