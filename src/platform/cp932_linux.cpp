// Code page 932 through iconv ("CP932", glibc).
#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace lirabell {
namespace {

// Owns one iconv descriptor. When it could not be opened, Run returns nullopt even in lossy mode.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // lossy: replace each unconvertible byte with '?' instead of failing.
  std::optional<std::string> Run(std::string_view in, bool lossy) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // The descriptor is reused, so state left by an earlier failed run is reset first.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> buf(in.size() * 4 + 16);
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    while (true) {
      char* outp = buf.data();
      size_t outleft = buf.size();
      // Empty input passes null here, which converts nothing, and the loop ends with an empty
      // result.
      size_t r = iconv(cd_, inleft ? &inp : nullptr, inleft ? &inleft : nullptr, &outp, &outleft);
      out.append(buf.data(), buf.size() - outleft);
      if (r != static_cast<size_t>(-1)) {
        if (inleft == 0) break;
        continue;
      }
      // The full buffer is already in out and inp has moved on, so the next round continues with
      // an empty buffer.
      if (errno == E2BIG) continue;
      // In lossy mode "a" followed by a lone 0x81 gives "a?": the "a" was appended above, and
      // skipping 0x81 leaves no input.
      if (!lossy) return std::nullopt;
      // EILSEQ or EINVAL (a lone lead byte at the end): skip one byte.
      out += '?';
      ++inp;
      --inleft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      if (inleft == 0) break;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  // One per thread, because a descriptor carries conversion state and cannot serve two threads at
  // once.
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& FromUtf8() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) { return ToUtf8().Run(cp932, false); }

std::optional<std::string> Utf8ToCp932(std::string_view utf8) { return FromUtf8().Run(utf8, false); }

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  auto r = ToUtf8().Run(cp932, true);
  return r ? *r : std::string();
}

}  // namespace lirabell
