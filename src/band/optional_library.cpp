/*
 * Opens a shared library at run time and looks up functions in it; a failed load turns every later
 * lookup into null.
 */
#include "band/optional_library.h"

#if LIRABELL_HAVE_BAND
#include <dlfcn.h>
#endif

namespace lirabell {

#if LIRABELL_HAVE_BAND
OptionalLibrary::OptionalLibrary(const char* fileName) : fileName_(fileName) {
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load, not
  // a later call.
  handle_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : fileName_;
  }
}

void* OptionalLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  void* symbol = ::dlsym(handle_, name);
  if (!symbol && error_.empty()) error_ = fileName_ + ": no " + name;
  return symbol;
}
#else
// error_ is built from fileName_, so fileName_ must stay declared before it in the class.
OptionalLibrary::OptionalLibrary(const char* fileName) : fileName_(fileName), error_(fileName_ + ": not built in") {}

void* OptionalLibrary::Symbol(const char*) { return nullptr; }
#endif

}  // namespace lirabell
