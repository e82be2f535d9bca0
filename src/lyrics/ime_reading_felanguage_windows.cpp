// The reading service on Windows: the Japanese input method's language
// object, reached over COM through IFELanguage and its GetPhonetic.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <string>

#include "lyrics/ime_reading.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

struct MORRSLT;

// The input method's language interface, as the system declares it.
struct IFELanguage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Open() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetJMorphResult(DWORD request, DWORD conversionMode, INT inputLength,
                                                    const WCHAR* input, DWORD* conversionInfo, MORRSLT** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConversionModeCaps(DWORD* caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPhonetic(BSTR string, LONG start, LONG length, BSTR* phonetic) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConversion(BSTR string, LONG start, LONG length, BSTR* result) = 0;
};

// {019F7152-E6DB-11D0-83C3-00C04FDDB82E}
constexpr IID kIidFeLanguage = {0x019F7152, 0xE6DB, 0x11D0, {0x83, 0xC3, 0x00, 0xC0, 0x4F, 0xDD, 0xB8, 0x2E}};

// The language objects, tried in this order.
constexpr std::array<CLSID, 4> kLanguageClasses = {{
    {0xA64BDBED, 0x14B2, 0x4F56, {0x9C, 0x10, 0x3D, 0xEB, 0xBC, 0x13, 0xFE, 0x7B}},
    {0xAF9EE286, 0x8CD3, 0x445E, {0x88, 0x42, 0x43, 0x3E, 0x5C, 0x46, 0x07, 0x75}},
    {0x462C11AD, 0xBBBE, 0x43E3, {0x99, 0x76, 0xFA, 0x8E, 0x6B, 0x0D, 0xFF, 0x01}},
    {0x019F7150, 0xE6DB, 0x11D0, {0x83, 0xC3, 0x00, 0xC0, 0x4F, 0xDD, 0xB8, 0x2E}},
}};

// A COM string released with its owner.
class ComString {
 public:
  ComString() = default;
  explicit ComString(BSTR s) : s_(s) {}
  ~ComString() { ::SysFreeString(s_); }
  ComString(const ComString&) = delete;
  ComString& operator=(const ComString&) = delete;
  BSTR get() const { return s_; }
  BSTR* out() { return &s_; }

 private:
  BSTR s_ = nullptr;
};

class FeLanguageService : public ReadingService {
 public:
  explicit FeLanguageService(IFELanguage* language) : language_(language) {}
  // Released, not closed.
  ~FeLanguageService() override { language_->Release(); }
  FeLanguageService(const FeLanguageService&) = delete;
  FeLanguageService& operator=(const FeLanguageService&) = delete;

  bool Read(const std::string& utf8Text, std::string& utf8Reading) override {
    utf8Reading.clear();
    auto wide = WideFromUtf8(utf8Text);
    if (!wide) return false;
    ComString text(::SysAllocStringLen(wide->data(), static_cast<UINT>(wide->size())));
    ComString phonetic;
    // From the first character to the end of the text.
    const HRESULT result = language_->GetPhonetic(text.get(), 1, -1, phonetic.out());
    if (phonetic.get() != nullptr) {
      auto utf8 = Utf8FromWide(std::wstring_view(phonetic.get(), ::SysStringLen(phonetic.get())));
      if (utf8) utf8Reading = *utf8;
    }
    return SUCCEEDED(result);
  }

 private:
  IFELanguage* language_;
};

}  // namespace

std::unique_ptr<ReadingService> OpenSystemReadingService() {
  // COM stays initialised on this thread for the rest of the program.
  ::CoInitialize(nullptr);
  IFELanguage* language = nullptr;
  HRESULT result = E_FAIL;
  for (const CLSID& languageClass : kLanguageClasses) {
    void* created = nullptr;
    result = ::CoCreateInstance(languageClass, nullptr, CLSCTX_INPROC_SERVER, kIidFeLanguage, &created);
    language = static_cast<IFELanguage*>(created);
    if (SUCCEEDED(result) && language != nullptr) break;
    language = nullptr;
  }
  if (language == nullptr) return nullptr;
  // A language object that does not open is still asked: its readings come
  // back empty when it has none.
  language->Open();
  return std::make_unique<FeLanguageService>(language);
}

// The Windows build has no MeCab.
std::unique_ptr<ReadingService> OpenMecabService(const std::string&) { return nullptr; }

}  // namespace lirabell
