#pragma once
// Libraries loaded while the program runs, found by their file names
// ("libcairo.so.2") as the host's loader finds them: a program that needs
// one only for some work starts without it and loads it for that work.
#include <map>
#include <memory>
#include <string>

#include "platform/status.h"

namespace shop::platform {

class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;
  // The address of the named symbol; null when the library has none.
  virtual void* symbol(const std::string& name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads the library file; an error with the loader's reason (ENOENT)
  // when it cannot be found or loaded.
  virtual Status load(const std::string& file, std::unique_ptr<DynamicLibrary>* out) = 0;
};

// The host's loader. A library once loaded stays loaded until the program
// ends (what it set up, a font cache, is kept for the next job).
LibraryLoader& HostLibraries();

// Libraries as tables of symbols, for tests: a file not in the table is not
// found.
class MemoryLibraries : public LibraryLoader {
 public:
  using Symbols = std::map<std::string, void*>;
  Status load(const std::string& file, std::unique_ptr<DynamicLibrary>* out) override;

  std::map<std::string, Symbols> files;
  int loads = 0;  // calls of load, found or not
};

}  // namespace shop::platform
