#pragma once
// Keeps the OpenGL driver that a real-window test loaded (Mesa's
// "*_dri.so") in memory until the process ends.
//
// Mesa's driver keeps a table in one of its own statics that it never frees.
// While the driver stays loaded the leak check finds the table through that
// static; once the video system's shut-down unloads the driver, nothing
// points at it any more and the check reports it as a leak from an unknown
// module, which no suppression can name. Call this before the suites'
// shut-down unloads OpenGL.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace Thornwick::testing {

inline void keepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        size_t n = name ? std::strlen(name) : 0;
        if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0)
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace Thornwick::testing
