/*
 * Replaces lyric texts by their kana readings, using a service that can be exchanged. One stored
 * factory serves the whole program, and Connect asks it for the service. GetReading takes the text
 * from code page 932 to UTF-8, through the service, then to hiragana and back. A factory set later
 * affects only later calls of Connect, as a connected object keeps its service.
 */
#include "lyrics/ime_reading.h"

#include <utility>
#include <vector>

#include "lyrics/lyric_text.h"
#include "lyrics/lyrics.h"
#include "platform/cp932.h"
#include "platform/limits.h"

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
      // For ア, E3 82 A2 gives 0x30A2; less 0x60 that is 0x3042, written as E3 81 82. The length
      // stays three bytes.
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
    // Anything outside the range is copied byte by byte, so ヴ (U+30F4) and the long mark ー
    // (U+30FC) stay as they are.
    out += utf8[i];
    ++i;
  }
  return out;
}

}  // namespace

ReadingServiceFactory SetReadingServiceFactory(ReadingServiceFactory factory) {
  ReadingServiceFactory previous = std::move(CurrentFactory());
  CurrentFactory() = std::move(factory);
  return previous;
}

void SetReadingServiceEnabled(bool enabled) {
  if (enabled) {
    SetReadingServiceFactory(ReadingServiceFactory());
  } else {
    // An empty factory would bring the system's service back, so switching off takes a real
    // factory that yields nothing.
    SetReadingServiceFactory([]() -> std::unique_ptr<ReadingService> { return nullptr; });
  }
}

bool CImeLanguage::Connect() {
  const ReadingServiceFactory& factory = CurrentFactory();
  language = factory ? factory() : OpenSystemReadingService();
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
  // A reading that code page 932 cannot hold leaves `reading` empty, yet the call still returns
  // true.
  auto converted = Utf8ToCp932(KatakanaToHiraganaUtf8(raw));
  if (converted) {
    reading = std::move(*converted);
    reading = CutCp932(reading, kLyricTextBufferSize - 1);
  }
  return true;
}

CCantorixConvertPhonetic::CCantorixConvertPhonetic(MidiSong& song) : ime_(std::make_unique<CImeLanguage>()) {
  // The outcome needs no test: without a service GetReading leaves the reading empty and the event
  // keeps its text.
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
