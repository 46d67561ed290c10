/*
 * Writes each data-file message to standard error as one line, flushed at once.
 */
#include "objects/DataFileLog.h"

#include <iostream>

namespace Thornwick {

void dataFileMessage(const std::string& line) { std::cerr << line << '\n' << std::flush; }

}  // namespace Thornwick
