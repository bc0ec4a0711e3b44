/*
 * Looks up cairo's functions in the library at run time and hands them over as one shared table
 * only when every lookup worked, so a caller that gets the table need not test single pointers.
 */
#include "print/cairo_calls.h"

#include <cerrno>
#include <string>

namespace shop::print {
namespace {

using platform::Status;

// The call named in the library, into slot; false when it has none.
template <typename Call>
bool TakeCall(platform::DynamicLibrary& library, const char* name, Call* slot) {
  *slot = reinterpret_cast<Call>(library.symbol(name));
  return *slot != nullptr;
}

}  // namespace

Status LoadCairo(platform::LibraryLoader& libraries, std::shared_ptr<const CairoCalls>* out) {
  const std::string needs = std::string("PDF printing needs ") + kCairoPackage;
  auto calls = std::make_shared<CairoCalls>();
  if (Status s = libraries.load(kCairoFile, &calls->library); !s.ok())
    return Status::Error(needs + " (" + kCairoFile + " cannot be loaded): install it with apt-get install " + kCairoPackage,
                         s.err());
// Expanded for each name in SHOP_CAIRO_CALLS: the name is both the symbol looked up and the member
// filled. The first one not found returns early and leaves *out untouched.
#define SHOP_CAIRO_TAKE(name)                                                              \
  if (!TakeCall(*calls->library, #name, &calls->name))                                     \
    return Status::Error(needs + " 1.16 or later: " + kCairoFile + " has no " #name, ENOSYS);
  SHOP_CAIRO_CALLS(SHOP_CAIRO_TAKE)
#undef SHOP_CAIRO_TAKE
  *out = std::move(calls);
  return Status::Ok();
}

}  // namespace shop::print
