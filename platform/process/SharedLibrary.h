#pragma once
// Loading native code at run time: a shared object opened by path, and the
// address of a function it exports. Closing happens when the handle goes,
// unless the library is kept loaded.
#include <memory>
#include <string>

namespace Thornwick::process {

class SharedLibrary {
 public:
  // Null when the file cannot be loaded; `error` then says why.
  static std::unique_ptr<SharedLibrary> open(const std::string& path, std::string& error);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The exported symbol's address, or null.
  void* symbol(const char* name) const;

  // The library then stays in the process after the handle goes: for code
  // whose functions live on in other objects (a script VM's native closures).
  void keepLoaded() { keep_ = true; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
  bool keep_ = false;
};

}  // namespace Thornwick::process
