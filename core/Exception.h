#pragma once
// The engine's one exception type: an integer code and a message that the
// exception does not own (a text constant, or null when there is none). It
// is thrown by value and caught by reference; an Exception that reaches the
// program's entry ends in the fatal-error box, which shows the description
// of its code and its message.
#include <cstdint>

namespace Thornwick {

// The codes with a description of their own; every other code (0 among
// them, and 1006, 1011, 1013) shows the text for an unknown error.
enum ErrorCode : int32_t {
  ErrorDiskSpace = 1001,
  ErrorRamRequirement = 1002,
  ErrorRamAvailable = 1003,
  ErrorOutOfMemory = 1004,
  ErrorProcessor = 1005,
  ErrorConfigFile = 1007,
  ErrorInternalMemory = 1008,
  ErrorInternalMemory2 = 1009,
  ErrorGraphicsDevice = 1010,
  ErrorDeviceRestore = 1011,
  ErrorSoundAborted = 1012,
  ErrorRuntimeModule = 1014,
};

class Exception {
public:
  explicit Exception(int32_t code, const char* message = nullptr) : code(code), message(message) {}
  virtual ~Exception() = default;
  virtual const char* getMessage() const { return message; }
  virtual int32_t getCode() const { return code; }

  int32_t code;
  const char* message;  // not owned; may be null
};

// The description the fatal-error box shows for `code`.
const char* errorDescription(int32_t code);

}  // namespace Thornwick
