// The reading service: the kana reading of a lyric text, so that kanji the
// dictionary did not cover are sung by their kana.
//
// CImeLanguage is the one place where the service is chosen. By default it
// opens the system's service (OpenSystemReadingService). On Linux that is
// MeCab with the IPADIC dictionary (folder kMecabDictionaryFolder,
// ime_reading_mecab_linux.cpp): each token gives its reading (feature 7) when
// it has one, else its surface as written. On Windows it is the Japanese input
// method's IFELanguage over COM (ime_reading_felanguage_windows.cpp).
// Katakana ァ..ン in a reading become hiragana. When the service is missing,
// Connect fails and every reading is empty; nothing is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "midi/event_list.h"

namespace lirabell {

// Where Debian's mecab-ipadic-utf8 installs the dictionary.
#ifndef LIRABELL_MECAB_DICTIONARY
#define LIRABELL_MECAB_DICTIONARY "/var/lib/mecab/dic/ipadic-utf8"
#endif
inline constexpr const char* kMecabDictionaryFolder = LIRABELL_MECAB_DICTIONARY;

// A connected reading service.
class ReadingService {
 public:
  virtual ~ReadingService() = default;
  // The reading of a UTF-8 text, token by token concatenated, in UTF-8 (kana
  // may be katakana; CImeLanguage turns them into hiragana). False on failure.
  virtual bool Read(const std::string& utf8Text, std::string& utf8Reading) = 0;
};

// Opens a reading service; nullptr when none can be had.
using ReadingServiceFactory = std::function<std::unique_ptr<ReadingService>()>;

// Replaces the factory that Connect uses and returns the previous one. An
// empty factory restores the default (the system's service).
ReadingServiceFactory SetReadingServiceFactory(ReadingServiceFactory factory);

// The system's reading service; nullptr when none can be had.
std::unique_ptr<ReadingService> OpenSystemReadingService();

// Opens MeCab with IPADIC from `dictionaryFolder`; nullptr when the library
// or the dictionary cannot be had (or the build has no MeCab, as on Windows).
std::unique_ptr<ReadingService> OpenMecabService(const std::string& dictionaryFolder);

// Installs a factory for the life of the object (tests).
class ScopedReadingService {
 public:
  explicit ScopedReadingService(ReadingServiceFactory factory)
      : previous_(SetReadingServiceFactory(std::move(factory))) {}
  ~ScopedReadingService() { SetReadingServiceFactory(std::move(previous_)); }
  ScopedReadingService(const ScopedReadingService&) = delete;
  ScopedReadingService& operator=(const ScopedReadingService&) = delete;

 private:
  ReadingServiceFactory previous_;
};

class CImeLanguage {
 public:
  static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);  // E_FAIL

  CImeLanguage() = default;
  virtual ~CImeLanguage() = default;
  CImeLanguage(const CImeLanguage&) = delete;
  CImeLanguage& operator=(const CImeLanguage&) = delete;

  // Opens the reading service; true on success.
  bool Connect();

  // The reading of a code page 932 text in `reading` (code page 932, at most
  // 2047 bytes, hiragana for kana); empty when there is none. True when the
  // service reported success.
  bool GetReading(const std::string& text, std::string& reading);

  std::int32_t result = kFail;                // of the last call: 0 success, negative failure
  std::unique_ptr<ReadingService> language;  // none until Connect succeeds
};

// The reading step, run by the constructor: every lyric event with a
// `length` is replaced by its reading when the service gives one.
class CCantorixConvertPhonetic {
 public:
  explicit CCantorixConvertPhonetic(MidiSong& song);
  virtual ~CCantorixConvertPhonetic();
  CCantorixConvertPhonetic(const CCantorixConvertPhonetic&) = delete;
  CCantorixConvertPhonetic& operator=(const CCantorixConvertPhonetic&) = delete;

 private:
  std::unique_ptr<CImeLanguage> ime_;
};

}  // namespace lirabell
