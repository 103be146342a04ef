// Mesa's GL drivers hold a few allocations in their own globals. SDL unloads the drivers
// when the window closes, after which the sanitizer builds' leak checker can no longer see
// those globals and reports the memory as lost; keeping the drivers mapped until exit
// keeps the report to leaks of our own.
#include <dlfcn.h>

#include <initializer_list>

namespace {
const bool kPinned [[maybe_unused]] = [] {
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return true;
}();
}  // namespace
