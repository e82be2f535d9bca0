// Chinese and Korean code pages through iconv (glibc's tables of the
// Windows code pages, "CP936", "CP950", "CP949").
#include <iconv.h>

#include <cerrno>
#include <vector>

#include "platform/text_encodings.h"

namespace lirabell {
namespace {

const char* IconvName(LegacyEncoding encoding) {
  switch (encoding) {
    case LegacyEncoding::Gbk: return "CP936";
    case LegacyEncoding::Big5: return "CP950";
    case LegacyEncoding::EucKr: return "CP949";
  }
  // Reached only by a value outside the enumerators.
  return "CP936";
}

// One conversion descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  ~Descriptor() {
    if (ok()) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // iconv_open reports failure as -1 cast to the handle type, not as null, and such a value must
  // not be closed.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> LegacyToUtf8(std::string_view bytes, LegacyEncoding encoding) {
  Descriptor cd(IconvName(encoding));
  if (!cd.ok()) return std::nullopt;
  std::string out;
  // Four output bytes for each input byte plus 16, so 10 bytes get a buffer of 56.
  std::vector<char> buffer(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPointer = buffer.data();
    std::size_t outLeft = buffer.size();
    // iconv moves `in` and `inLeft` past what it converted, so after a full buffer (E2BIG) the
    // next round goes on from there. Empty input never enters the loop and gives an empty string.
    const std::size_t r = iconv(cd.get(), &in, &inLeft, &outPointer, &outLeft);
    out.append(buffer.data(), buffer.size() - outLeft);
    // Other errors give up the whole text, including a character cut off at the end (EINVAL).
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  return out;
}

}  // namespace lirabell
