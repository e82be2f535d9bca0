#include "lyrics/ime_reading.h"

#include <utility>
#include <vector>

#include "lyrics/lyric_text.h"
#include "lyrics/lyrics.h"
#include "platform/cp932.h"
#include "platform/limits.h"

#ifdef LIRABELL_HAVE_MECAB
#include <mecab.h>
#endif

namespace lirabell {
namespace {

ReadingServiceFactory& CurrentFactory() {
  static ReadingServiceFactory factory;
  return factory;
}

// Katakana U+30A1..U+30F3 (3 UTF-8 bytes each) -> the hiragana 0x60 lower.
std::string KatakanaToHiraganaUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 == 0xE3 && i + 2 < utf8.size()) {
      const unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
      const unsigned char b2 = static_cast<unsigned char>(utf8[i + 2]);
      const char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) |
                         static_cast<char32_t>(b2 & 0x3F);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && c >= 0x30A1 && c <= 0x30F3) {
        const char32_t h = c - 0x60;
        out += static_cast<char>(0xE0 | (h >> 12));
        out += static_cast<char>(0x80 | ((h >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (h & 0x3F));
        i += 3;
        continue;
      }
    }
    out += utf8[i];
    ++i;
  }
  return out;
}

#ifdef LIRABELL_HAVE_MECAB
// MeCab with a named dictionary folder.
class MecabService : public ReadingService {
 public:
  explicit MecabService(mecab_t* tagger) : tagger_(tagger) {}
  ~MecabService() override { mecab_destroy(tagger_); }
  MecabService(const MecabService&) = delete;
  MecabService& operator=(const MecabService&) = delete;

  bool Read(const std::string& utf8Text, std::string& utf8Reading) override {
    utf8Reading.clear();
    const mecab_node_t* node = mecab_sparse_tonode2(tagger_, utf8Text.data(), utf8Text.size());
    if (node == nullptr) return false;
    for (; node != nullptr; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      const std::string surface(node->surface, node->length);
      const std::string reading = Feature(node->feature == nullptr ? "" : node->feature, 7);
      utf8Reading += (reading.empty() || reading == "*") ? surface : reading;
    }
    return true;
  }

 private:
  // The comma-separated field at `index`, empty when there is none.
  static std::string Feature(const std::string& features, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
      const std::size_t comma = features.find(',', start);
      if (comma == std::string::npos) return std::string();
      start = comma + 1;
    }
    const std::size_t comma = features.find(',', start);
    return features.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
  }

  mecab_t* tagger_;
};
#endif

}  // namespace

std::unique_ptr<ReadingService> OpenMecabService(const std::string& dictionaryFolder) {
#ifdef LIRABELL_HAVE_MECAB
  // The dictionary's own "dicrc" serves as the resource file, so neither the
  // system-wide mecabrc nor its default dictionary is consulted.
  std::string dicdir = dictionaryFolder;
  std::string rcfile = dictionaryFolder + "/dicrc";
  std::vector<char*> argv;
  std::string program = "mecab", d = "-d", r = "-r";
  argv = {program.data(), d.data(), dicdir.data(), r.data(), rcfile.data()};
  mecab_t* tagger = mecab_new(static_cast<int>(argv.size()), argv.data());
  if (tagger == nullptr) return nullptr;
  return std::make_unique<MecabService>(tagger);
#else
  (void)dictionaryFolder;
  return nullptr;
#endif
}

ReadingServiceFactory SetReadingServiceFactory(ReadingServiceFactory factory) {
  ReadingServiceFactory previous = std::move(CurrentFactory());
  CurrentFactory() = std::move(factory);
  return previous;
}

void SetReadingServiceEnabled(bool enabled) {
  if (enabled) {
    SetReadingServiceFactory(ReadingServiceFactory());
  } else {
    SetReadingServiceFactory([]() -> std::unique_ptr<ReadingService> { return nullptr; });
  }
}

bool CImeLanguage::Connect() {
  const ReadingServiceFactory& factory = CurrentFactory();
  language = factory ? factory() : OpenMecabService(kMecabDictionaryFolder);
  result = language ? 0 : kFail;
  return result >= 0;
}

bool CImeLanguage::GetReading(const std::string& text, std::string& reading) {
  reading.clear();
  if (!language) {
    result = kFail;
    return false;
  }
  const auto utf8 = Cp932ToUtf8(text);
  std::string raw;
  if (!utf8 || !language->Read(*utf8, raw)) {
    result = kFail;
    return false;
  }
  result = 0;
  auto converted = Utf8ToCp932(KatakanaToHiraganaUtf8(raw));
  if (converted) {
    reading = std::move(*converted);
    TruncateText(reading, kLyricTextBufferSize - 1);
  }
  return true;
}

CCantorixConvertPhonetic::CCantorixConvertPhonetic(MidiSong& song) : ime_(std::make_unique<CImeLanguage>()) {
  ime_->Connect();
  if (!song.lyricTrack) return;
  MidiTrack& lyrics = *song.lyricTrack;
  for (int i = 0; i < lyrics.count(); ++i) {
    MidiEvent& event = lyrics.at(i);
    if (!event.IsLyric() || event.Length() == 0) continue;
    std::string reading;
    ime_->GetReading(std::string(event.Text()), reading);
    if (!reading.empty()) WriteEventText(event, reading);
  }
}

CCantorixConvertPhonetic::~CCantorixConvertPhonetic() = default;

}  // namespace lirabell
