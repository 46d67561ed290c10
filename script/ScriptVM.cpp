#include "script/ScriptVM.h"

namespace Thornwick {

bool ScriptVM::runFile(const std::string&) { return false; }

}  // namespace Thornwick
