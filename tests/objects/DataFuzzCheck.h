#pragma once
// What must hold for any input to the data-file reader: it finishes (the
// sanitizers watch memory and undefined behaviour meanwhile), and whatever
// tree it gives, when the writer can write it whole, reads back the same.
#include <cstdlib>
#include <sstream>
#include <string>

#include "objects/DataReader.h"
#include "objects/DataWriter.h"

namespace Thornwick::testing {

// Returns false when the round trip gives another tree.
inline bool dataFileRoundTripHolds(const std::string& input) {
  DataReader first;
  first.openText(input, "input");
  std::ostringstream written;
  if (!writeDataTree(written, first.root, "written")) return true;  // left-out items are reported, not a fault
  DataReader second;
  second.openText(written.str(), "written");
  return second.root.sameContent(first.root);
}

}  // namespace Thornwick::testing
