// Compiles source text to a function prototype (the script's `main`).
#pragma once
#include <string>
#include "squirrel/src/Lexer.h"

namespace sq {

// Throws CompileError. The const table is read and extended by `const`/`enum`.
Value compileSource(SharedState *ss, const std::string &src, const char *sourceName, SQTable *constTable);

}  // namespace sq
