/*
 * Wraps dlopen, dlsym and dlclose: open resolves every symbol at load time or fails with dlerror's
 * text, symbol looks names up in that one handle, and the destructor closes it unless keepLoaded
 * was called.
 */
#include "platform/process/SharedLibrary.h"

#include <dlfcn.h>

namespace Thornwick::process {

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::string& path, std::string& error) {
  // RTLD_LOCAL: one module's symbols never satisfy another's by accident.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    // dlerror can return null, so a fixed reason stands in.
    error = reason ? reason : "cannot load the library";
    return nullptr;
  }
  return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle));
}

SharedLibrary::~SharedLibrary() {
  if (!keep_) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace Thornwick::process
