#pragma once
// One node of a parsed data file: a name, its child nodes in file order, and
// for each value type a list of single entries (value and name) and a list
// of list entries (values and name), each in file order. A node owns its
// children; `parent` is a plain back pointer, null for the root.
//
// Lookups by name take the first entry of that name in its type's list: a
// name given twice keeps its first value. The level loader instead takes
// entries by position and removes them as it goes, through `entries<T>()`.
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "objects/DataTypes.h"

namespace Thornwick {

template <class T>
struct DataEntry {
  T value{};
  std::string name;
  friend bool operator==(const DataEntry&, const DataEntry&) = default;
};

template <class T>
struct DataListEntry {
  std::vector<T> values;
  std::string name;
  friend bool operator==(const DataListEntry&, const DataListEntry&) = default;
};

namespace detail {
template <class Tuple>
struct DataTables;
template <class... Ts>
struct DataTables<std::tuple<Ts...>> {
  using Entries = std::tuple<std::vector<DataEntry<Ts>>...>;
  using Lists = std::tuple<std::vector<DataListEntry<Ts>>...>;
};
}  // namespace detail

class DataNode {
 public:
  std::string name;
  std::vector<std::unique_ptr<DataNode>> children;
  detail::DataTables<DataValueTypes>::Entries entryTables;
  detail::DataTables<DataValueTypes>::Lists listTables;
  DataNode* parent = nullptr;

  DataNode() = default;
  explicit DataNode(std::string name) : name(std::move(name)) {}
  DataNode(const DataNode&) = delete;
  DataNode& operator=(const DataNode&) = delete;

  template <class T>
  std::vector<DataEntry<T>>& entries() {
    return std::get<std::vector<DataEntry<T>>>(entryTables);
  }
  template <class T>
  const std::vector<DataEntry<T>>& entries() const {
    return std::get<std::vector<DataEntry<T>>>(entryTables);
  }
  template <class T>
  std::vector<DataListEntry<T>>& lists() {
    return std::get<std::vector<DataListEntry<T>>>(listTables);
  }
  template <class T>
  const std::vector<DataListEntry<T>>& lists() const {
    return std::get<std::vector<DataListEntry<T>>>(listTables);
  }

  // The value of the first entry of type T named `entryName`, or null.
  template <class T>
  const T* find(std::string_view entryName) const {
    for (const DataEntry<T>& entry : entries<T>())
      if (entry.name == entryName) return &entry.value;
    return nullptr;
  }

  // The same, or `fallback` when there is no such entry.
  template <class T>
  T get(std::string_view entryName, T fallback = T{}) const {
    const T* value = find<T>(entryName);
    return value ? *value : fallback;
  }

  // The values of the first list of type T named `listName`, or null.
  template <class T>
  const std::vector<T>* findList(std::string_view listName) const {
    for (const DataListEntry<T>& list : lists<T>())
      if (list.name == listName) return &list.values;
    return nullptr;
  }

  // The first child named `childName`, or null.
  const DataNode* findChild(std::string_view childName) const;

  // Appends a child (its parent set to this node) and returns it.
  DataNode& addChild(std::string childName);

  template <class T>
  void add(std::string entryName, T value) {
    entries<T>().push_back({std::move(value), std::move(entryName)});
  }
  template <class T>
  void addList(std::string listName, std::vector<T> values) {
    lists<T>().push_back({std::move(values), std::move(listName)});
  }

  // Whether both hold the same entries, lists and children (compared whole,
  // names included). The nodes' own names and parents are not compared, so
  // two roots read from different files compare by content.
  bool sameContent(const DataNode& other) const;
};

}  // namespace Thornwick
