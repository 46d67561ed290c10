#pragma once
// The binding library's one exception: a script that did not compile, or a
// class bound before the class it derives from. The text is the VM's error.
#include <stdexcept>
#include <string>

#include "squirrel/include/squirrel.h"

namespace Thornwick::bind {

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The VM's last error as text ("unknown error" when there is none).
std::string lastErrorText(HSQUIRRELVM v);

}  // namespace Thornwick::bind
