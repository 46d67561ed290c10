/*
 * Provides child lookup, child creation with its back pointer set, and recursive comparison of
 * node content.
 */
#include "objects/DataNode.h"

namespace Thornwick {

const DataNode* DataNode::findChild(std::string_view childName) const {
  for (const auto& child : children)
    if (child->name == childName) return child.get();
  return nullptr;
}

DataNode& DataNode::addChild(std::string childName) {
  children.push_back(std::make_unique<DataNode>(std::move(childName)));
  // The child is owned through a unique_ptr, so its address stays the same when the vector grows
  // and this back pointer stays valid.
  children.back()->parent = this;
  return *children.back();
}

bool DataNode::sameContent(const DataNode& other) const {
  // The tuples compare each type's vector element by element. The same entries in a different
  // order therefore compare unequal.
  if (entryTables != other.entryTables || listTables != other.listTables) return false;
  if (children.size() != other.children.size()) return false;
  for (size_t i = 0; i < children.size(); ++i) {
    const DataNode& a = *children[i];
    const DataNode& b = *other.children[i];
    if (a.name != b.name || !a.sameContent(b)) return false;
  }
  return true;
}

}  // namespace Thornwick
