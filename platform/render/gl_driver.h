#pragma once
// The GL driver is unloaded when its last context goes, before the leak check at exit, which then
// cannot tell the driver's own never-freed allocations from the program's. Kept loaded, they stay
// reachable from its globals and are not reported. Does something only in leak-checked builds;
// call it once a context is current.
#if defined(__SANITIZE_ADDRESS__)
#define GY_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GY_LEAK_CHECKED 1
#endif
#endif

#ifdef GY_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace gy {

inline void keep_gl_driver_loaded() {
#ifdef GY_LEAK_CHECKED
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  for (const auto& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace gy
