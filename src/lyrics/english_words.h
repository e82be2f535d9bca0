// English words: every run of ASCII letters in a lyric is replaced by the
// text that "english.csv" gives for the word (column 0 the word in lower-case
// letters, column 1 its kana). The last row carrying a word wins; a word no
// row carries stays as written.
#pragma once

#include <memory>
#include <string>

#include "list/list_file.h"
#include "midi/event_list.h"

namespace lirabell {

// Letters collected for one word, terminator included (a longer run is
// looked up in pieces of 255 letters).
inline constexpr int kWordBufferSize = 256;

// The loaded "english.csv".
class CEnglishToKana {
 public:
  // Loads the list file at `path` (code page 932) with 2 columns.
  explicit CEnglishToKana(const std::string& path);
  virtual ~CEnglishToKana();
  CEnglishToKana(const CEnglishToKana&) = delete;
  CEnglishToKana& operator=(const CEnglishToKana&) = delete;

  std::unique_ptr<CListFile> table;
};

// The text with every run of ASCII letters replaced (at most 2047 bytes).
void ConvertText(const CEnglishToKana& table, const std::string& text, std::string& out);

// The replacement of one run of letters in `out`; returns its byte length.
// `word` is turned into lower case.
int ConvertWord(const CEnglishToKana& table, std::string& word, std::string& out);

// In place: "A".."Z" -> "a".."z" and the full-width "Ａ".."Ｚ" -> "ａ".."ｚ";
// other double-byte characters are stepped over whole.
void LowerCaseLetters(std::string& text);

// The English step, run by the constructor: loads folder\english.csv and
// converts every lyric event with a `length`.
class CCantorixConvertEnglish {
 public:
  CCantorixConvertEnglish(const std::string& dictionaryFolder, MidiSong& song);
  virtual ~CCantorixConvertEnglish();
  CCantorixConvertEnglish(const CCantorixConvertEnglish&) = delete;
  CCantorixConvertEnglish& operator=(const CCantorixConvertEnglish&) = delete;

 private:
  std::unique_ptr<CEnglishToKana> english_;
};

}  // namespace lirabell
