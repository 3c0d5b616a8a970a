/*
 * Writes a library image to a memory file, has the dynamic loader map it and wraps the resulting
 * handle, which the destructor closes. Symbol lookups go through that handle, so an Entry must not
 * be called once its NativeModule is gone; type names are copied out.
 */
#include "framework/boot/hotfix/native_module.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace framework {

std::unique_ptr<NativeModule> NativeModule::Load(std::string_view image, std::string* error) {
  auto fail = [&](std::string message) -> std::unique_ptr<NativeModule> {
    if (error) *error = std::move(message);
    return nullptr;
  };
  if (image.empty()) return fail("empty module image");
#ifdef __EMSCRIPTEN__
  // A WebAssembly module links no shared library at run time: only the Lua form of a module runs.
  return fail("native modules cannot be loaded in the browser build");
#else
  const int fd = memfd_create("zeph-module", MFD_CLOEXEC);
  if (fd < 0) return fail(std::string("memfd_create failed: ") + std::strerror(errno));
  size_t written = 0;
  // One write may take just part of the image, so the loop advances by what was accepted and
  // retries after an interrupting signal.
  while (written < image.size()) {
    const ssize_t n = write(fd, image.data() + written, image.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Taken before close, which may overwrite errno.
      const std::string why = std::strerror(errno);
      close(fd);
      return fail("writing the module image failed: " + why);
    }
    written += static_cast<size_t>(n);
  }
  // dlopen wants a path, not a descriptor: descriptor 7 becomes /proc/self/fd/7, which names the
  // memory file while it is open, so close must follow dlopen.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // RTLD_NOW makes unresolved functions fail here instead of at their first call.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* why = handle ? nullptr : dlerror();
  close(fd);  // the loader keeps its own mapping
  if (!handle) return fail(std::string("module library not loaded: ") + (why ? why : "unknown error"));
  return std::unique_ptr<NativeModule>(new NativeModule(handle));
#endif
}

NativeModule::~NativeModule() { dlclose(handle_); }

std::string NativeModule::SymbolName(std::string_view typeName, std::string_view methodName) {
  std::string name(typeName);
  for (char& c : name)
    if (c == '.') c = '_';
  name += '_';
  name += methodName;
  return name;
}

NativeModule::Entry NativeModule::Find(std::string_view typeName, std::string_view methodName) const {
  return reinterpret_cast<Entry>(dlsym(handle_, SymbolName(typeName, methodName).c_str()));
}

std::vector<std::string> NativeModule::TypeNames() const {
  using List = const char* const* (*)();
  std::vector<std::string> names;
  // The list is optional; a library without it yields no names.
  if (auto list = reinterpret_cast<List>(dlsym(handle_, "zeph_module_types"))) {
    for (const char* const* p = list(); p && *p; ++p) names.emplace_back(*p);
  }
  return names;
}

}  // namespace framework
