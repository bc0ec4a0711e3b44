/*
 * Two loaders share one interface: one asks the host through dlopen, the other looks the file name
 * up in a table. Either hands a library object back through out, which stays untouched on an
 * error.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cerrno>

namespace shop::platform {
namespace {

class HostLibrary : public DynamicLibrary {
 public:
  explicit HostLibrary(void* handle) : handle_(handle) {}
  void* symbol(const std::string& name) override { return ::dlsym(handle_, name.c_str()); }

 private:
  void* handle_;  // never closed: see HostLibraries
};

class HostLoader : public LibraryLoader {
 public:
  Status load(const std::string& file, std::unique_ptr<DynamicLibrary>* out) override {
    // RTLD_NOW resolves undefined functions here, so a broken library fails at load rather than at
    // its first call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror clears its text once read, so it is called a single time.
      const char* reason = ::dlerror();
      return Status::Error("cannot load " + file + ": " + (reason ? reason : "not found"), ENOENT);
    }
    *out = std::make_unique<HostLibrary>(handle);
    return Status::Ok();
  }
};

class MemoryLibrary : public DynamicLibrary {
 public:
  // The table is copied: later edits to files do not reach a library already loaded.
  explicit MemoryLibrary(const MemoryLibraries::Symbols& symbols) : symbols_(symbols) {}
  void* symbol(const std::string& name) override {
    const auto found = symbols_.find(name);
    return found == symbols_.end() ? nullptr : found->second;
  }

 private:
  MemoryLibraries::Symbols symbols_;
};

}  // namespace

LibraryLoader& HostLibraries() {
  static HostLoader loader;
  return loader;
}

Status MemoryLibraries::load(const std::string& file, std::unique_ptr<DynamicLibrary>* out) {
  ++loads;
  const auto found = files.find(file);
  if (found == files.end()) return Status::Error("cannot load " + file + ": not found", ENOENT);
  *out = std::make_unique<MemoryLibrary>(found->second);
  return Status::Ok();
}

}  // namespace shop::platform
