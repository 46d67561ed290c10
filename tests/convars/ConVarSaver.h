#pragma once
// Keeps the stored texts of the engine's console variables for the length of
// a test and puts them back after it, so that tests sharing one process do
// not see each other's settings.
#include <string>
#include <vector>

#include "core/ConVars.h"

namespace Thornwick::testing {

inline std::vector<ConVar*> engineConVars() {
  return {&print_messages, &print_core_events, &max_fps,   &con_lines,
          &con_font,       &write_log,         &log_file,  &debug_to_console,
          &debugdraw,      &wireframe,         &fov,       &print_input_events};
}

class ConVarSaver {
 public:
  ConVarSaver() {
    for (ConVar* var : engineConVars()) saved.push_back(var->getString());
  }
  ~ConVarSaver() {
    std::vector<ConVar*> vars = engineConVars();
    for (size_t i = 0; i < vars.size(); ++i) vars[i]->setValue(saved[i]);
  }
  ConVarSaver(const ConVarSaver&) = delete;
  ConVarSaver& operator=(const ConVarSaver&) = delete;

 private:
  std::vector<std::string> saved;
};

}  // namespace Thornwick::testing
