// A library the band loads when it is first needed (dlopen), not with the
// program: FluidSynth, libsndfile and libebur128 bring many more libraries
// with them, and most conversions use none. A library once loaded stays
// loaded to the end of the program (its functions are kept in statics).
#pragma once

#include <string>

namespace lirabell {

class OptionalLibrary {
 public:
  // Loads the library by its file name (the soname); error() says why not.
  explicit OptionalLibrary(const char* fileName);

  // `function` becomes the library's function `name`, or null; the first
  // one missing is named in error().
  template <typename Function>
  void Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(Symbol(name));
  }

  // Empty when the library and every function looked for were found.
  const std::string& error() const { return error_; }

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  std::string fileName_;
  std::string error_;
};

}  // namespace lirabell
