// Libraries loaded while the program runs: the host's loader and the table
// tests use in its place answer alike.
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

namespace shop::platform {
namespace {

int Probe() { return 1; }

TEST(DynamicLibrary, AFileIsLoadedWithItsSymbolsOrNamedWhenNotFound) {
  MemoryLibraries memory;
  memory.files["libc.so.6"] = {{"strlen", reinterpret_cast<void*>(&Probe)}};
  for (LibraryLoader* loader : {&HostLibraries(), static_cast<LibraryLoader*>(&memory)}) {
    std::unique_ptr<DynamicLibrary> library;
    ASSERT_TRUE(loader->load("libc.so.6", &library).ok());
    EXPECT_NE(library->symbol("strlen"), nullptr);
    EXPECT_EQ(library->symbol("shop_no_such_call"), nullptr);

    std::unique_ptr<DynamicLibrary> missing;
    const Status s = loader->load("libshop-none.so.9", &missing);
    EXPECT_EQ(s.err(), ENOENT);
    EXPECT_EQ(s.message().rfind("cannot load libshop-none.so.9: ", 0), 0u) << s.message();
    EXPECT_EQ(missing, nullptr);
  }
  EXPECT_EQ(memory.loads, 2);
}

}  // namespace
}  // namespace shop::platform
