#include "lyrics/natural_lyrics.h"

#include <algorithm>
#include <array>
#include <limits>

#include "lyrics/convert_pipeline.h"
#include "lyrics/english_words.h"
#include "lyrics/ime_reading.h"
#include "lyrics/line_reading.h"
#include "lyrics/lyric_text.h"
#include "midi/track_edit.h"
#include "platform/cp932.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

constexpr std::size_t kTextLimit = kLyricTextBufferSize - 1;

// The lyric events of one display line, by index in the lyric track.
using Line = std::vector<int>;

// Each lyric event's tick and its text as the display shows it (after the
// ruby readings, without comments and marks), by index in the lyric track.
struct EventInfo {
  std::int64_t tick = 0;
  std::string shown;
};

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A full-width Latin letter (code page 932) at byte i of the text.
bool IsFullWidthLetter(const std::string& text, std::size_t i) {
  if (i + 1 >= text.size() || static_cast<unsigned char>(text[i]) != 0x82) return false;
  const unsigned char second = static_cast<unsigned char>(text[i + 1]);
  return (second >= 0x60 && second <= 0x79) || (second >= 0x81 && second <= 0x9A);
}

std::string WithoutMarks(const std::string& text) {
  std::string out = text;
  for (unsigned char mark : {'<', '>', '/', '%', '^', ' '}) DeleteCharacters(out, mark, std::string());
  DeleteCharacters(out, 0, Sjis("　"));
  return out;
}

// The middles of the melody's rests of at least kLineRestBeats beats, in
// order.
std::vector<std::int64_t> RestMiddles(const MidiSong& song) {
  std::vector<std::pair<std::int64_t, std::int64_t>> notes;
  if (song.melodyTrack) {
    WalkTicks(*song.melodyTrack, [&notes](const MidiEvent& event, std::int64_t tick) {
      if (event.IsMelodyNote(kMelodyChannel)) notes.emplace_back(tick, tick + std::max(0, event.duration));
    });
  }
  std::sort(notes.begin(), notes.end());
  std::vector<std::int64_t> middles;
  const std::int64_t rest = static_cast<std::int64_t>(kLineRestBeats) * song.division;
  std::int64_t sounding = std::numeric_limits<std::int64_t>::min();
  for (const auto& [start, end] : notes) {
    if (sounding != std::numeric_limits<std::int64_t>::min() && start - sounding >= rest)
      middles.push_back(sounding + (start - sounding) / 2);
    sounding = std::max(sounding, end);
  }
  return middles;
}

// Splits the lyric events into display lines and takes the comments out of
// their texts. A line ends after an event holding "/" or "%", before an
// event starting with "<" or ">", and at a rest of the melody (RestMiddles)
// between two events.
class CommentCutter {
 public:
  CommentCutter(MidiSong& song, NaturalLyricsReport& report, std::vector<EventInfo>& info, std::vector<Line>& lines)
      : report_(report), info_(info), lines_(lines) {
    MidiTrack& lyrics = *song.lyricTrack;
    info_.assign(lyrics.events.size(), EventInfo{});
    const std::vector<std::int64_t> rests = RestMiddles(song);
    std::size_t nextRest = 0;
    static const std::string open = Sjis("（"), close = Sjis("）");
    static const std::string intro = Sjis("イントロ"), ending = Sjis("エンディング");
    int index = -1;
    bool lineOpen = false;
    std::int64_t lastTick = 0;
    WalkTicks(lyrics, [&](MidiEvent& event, std::int64_t tick) {
      ++index;
      if (!event.IsLyric()) return;
      const std::string text(event.Text());
      const bool pageMark = !text.empty() && (text[0] == '<' || text[0] == '>');
      bool rested = false;
      for (; nextRest < rests.size() && rests[nextRest] <= tick; ++nextRest) rested = true;
      if (lineOpen && (pageMark || rested || tick < lastTick)) {
        EndLine();
        lineOpen = false;
      }
      if (!lineOpen) {
        lines_.emplace_back();
        lineOpen = true;
      }
      lines_.back().push_back(index);
      lastTick = tick;

      std::string kept;
      std::size_t i = 0;
      while (i < text.size()) {
        const std::size_t width = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
        const std::string character = text.substr(i, width);
        i += width;
        if (character == "(" || character == open) {
          if (depth_ == 0) comment_ = {tick, std::string()};
          ++depth_;
          comment_.text += character;
        } else if (character == ")" || character == close) {
          if (depth_ == 0) {
            // The end of a comment the line before left open: what this
            // event holds up to here belongs to it. Any other closing one
            // without its opening is display text as well.
            if (carried_ && !report_.comments.empty()) {
              report_.comments.back().text += kept + character;
              kept.clear();
              carried_ = false;
            }
            continue;
          }
          comment_.text += character;
          if (--depth_ == 0) report_.comments.push_back(std::move(comment_));
        } else if (depth_ > 0 && character != "/" && character != "%" && character != "^") {
          // (The line marks inside stay for the display.)
          comment_.text += character;
        } else {
          kept += character;
        }
      }
      // Only the first event with text after the line end may close it.
      if (!WithoutMarks(text).empty()) carried_ = false;
      // Labels of the display, not lyrics.
      const std::string shown = WithoutMarks(kept);
      if (shown == intro || shown == ending) kept.clear();
      info_[static_cast<std::size_t>(index)] = {tick, kept.empty() ? std::string() : shown};
      if (kept != text) WriteEventText(event, kept.empty() ? std::string(1, '\0') : kept);
      if (text.find('/') != std::string::npos || text.find('%') != std::string::npos) {
        EndLine();
        lineOpen = false;
      }
    });
    EndLine();
  }

 private:
  // An unclosed comment ends with its line.
  void EndLine() {
    if (depth_ > 0) {
      report_.comments.push_back(std::move(comment_));
      carried_ = true;
    }
    depth_ = 0;
    comment_ = {};
  }

  NaturalLyricsReport& report_;
  std::vector<EventInfo>& info_;
  std::vector<Line>& lines_;
  int depth_ = 0;
  TimedLyric comment_;
  bool carried_ = false;  // the last line ended inside a comment
};

// Reads every line that holds a kanji as a whole, or event by event when
// its reading does not fit its events.
// Per lyric event with text, the melody notes it is likely sung on: those
// starting from a little before its tick to a little before the next
// event with text. 0 for the other events.
std::vector<int> NotesPerEvent(const MidiSong& song, const std::vector<EventInfo>& info) {
  const MidiTrack& lyrics = *song.lyricTrack;
  std::vector<int> notes(info.size(), 0);
  if (!song.melodyTrack) return notes;
  std::vector<std::int64_t> starts;
  WalkTicks(*song.melodyTrack, [&starts](const MidiEvent& event, std::int64_t tick) {
    if (event.IsMelodyNote(kMelodyChannel)) starts.push_back(tick);
  });
  if (!std::is_sorted(starts.begin(), starts.end())) return notes;
  const std::int64_t early = song.division / 4;
  int previous = -1;
  auto count = [&](int index, std::int64_t until) {
    const std::int64_t from = info[static_cast<std::size_t>(index)].tick - early;
    const auto first = std::lower_bound(starts.begin(), starts.end(), from);
    const auto last = std::lower_bound(first, starts.end(), until - early);
    notes[static_cast<std::size_t>(index)] = static_cast<int>(std::min<std::ptrdiff_t>(last - first, 1000));
  };
  for (int index = 0; index < lyrics.count(); ++index) {
    const MidiEvent& event = lyrics.at(index);
    if (!event.IsLyric() || event.Length() == 0 || event.Text().empty()) continue;
    const std::int64_t tick = info[static_cast<std::size_t>(index)].tick;
    if (previous >= 0 && tick >= info[static_cast<std::size_t>(previous)].tick) count(previous, tick);
    previous = index;
  }
  if (previous >= 0) count(previous, std::numeric_limits<std::int64_t>::max() / 2);
  return notes;
}

void ReadLines(const MidiSong& song, MidiTrack& lyrics, const std::vector<Line>& lines,
               const std::vector<EventInfo>& info, NaturalLyricsReport& report) {
  const std::vector<int> notes = NotesPerEvent(song, info);
  CImeLanguage ime;
  const bool connected = ime.Connect();
  for (const Line& line : lines) {
    std::vector<int> events;
    std::vector<std::string> texts;
    std::vector<int> expected;
    bool needed = false;
    for (int index : line) {
      const MidiEvent& event = lyrics.at(index);
      if (event.Length() == 0) continue;
      events.push_back(index);
      texts.emplace_back(event.Text());
      expected.push_back(notes[static_cast<std::size_t>(index)]);
      needed = needed || NeedsReading(texts.back());
    }
    if (!needed) continue;
    const std::string whole = LineTextForReading(texts);
    std::string reading;
    std::vector<std::string> split;
    if (connected && !whole.empty() && ime.GetReading(whole, reading) && !reading.empty() &&
        SplitLineReading(texts, reading, split, expected)) {
      for (std::size_t k = 0; k < events.size(); ++k)
        if (split[k] != texts[k]) WriteEventText(lyrics.at(events[k]), CutCp932(split[k], kTextLimit));
      continue;
    }
    ++report.linesReadByEvent;
    for (std::size_t k = 0; k < events.size(); ++k) {
      if (!NeedsReading(texts[k])) continue;
      ime.GetReading(texts[k], reading);
      if (!reading.empty()) WriteEventText(lyrics.at(events[k]), reading);
    }
  }
}

// The letters as their names in kana.
const std::array<std::string, 26>& LetterNames() {
  static const std::array<std::string, 26> names = {
      Sjis("えー"),   Sjis("びー"),   Sjis("しー"), Sjis("でぃー"), Sjis("いー"),       Sjis("えふ"),
      Sjis("じー"),   Sjis("えいち"), Sjis("あい"), Sjis("じぇー"), Sjis("けー"),       Sjis("える"),
      Sjis("えむ"),   Sjis("えぬ"),   Sjis("おー"), Sjis("ぴー"),   Sjis("きゅー"),     Sjis("あーる"),
      Sjis("えす"),   Sjis("てぃー"), Sjis("ゆー"), Sjis("ぶい"),   Sjis("だぶりゅー"), Sjis("えっくす"),
      Sjis("わい"),   Sjis("ぜっと")};
  return names;
}

// Latin words: english.csv's kana, else spelled (up to 3 letters) or left out.
void ConvertWords(MidiTrack& lyrics, const std::string& dictionaryFolder, const std::vector<EventInfo>& info,
                  NaturalLyricsReport& report) {
  const CEnglishToKana english(DictionaryPath(dictionaryFolder, "english.csv"));
  for (int index = 0; index < lyrics.count(); ++index) {
    MidiEvent& event = lyrics.at(index);
    if (!event.IsLyric() || event.Length() == 0) continue;
    const std::string text(event.Text());
    std::string out;
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
      // Other double-byte characters are copied whole; full-width letters
      // count as Latin letters.
      if (IsLeadByte(text[i]) && i + 1 < text.size() && !IsFullWidthLetter(text, i)) {
        out.append(text, i, 2);
        i += 2;
        continue;
      }
      std::string word;
      while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (IsAsciiLetter(b)) {
          word += static_cast<char>(b);
          ++i;
        } else if (IsFullWidthLetter(text, i)) {
          // Ａ..Ｚ are 0x8260..0x8279, ａ..ｚ 0x8281..0x829A.
          const unsigned char second = static_cast<unsigned char>(text[i + 1]);
          word += static_cast<char>(second <= 0x79 ? 'A' + (second - 0x60) : 'a' + (second - 0x81));
          i += 2;
        } else {
          break;
        }
      }
      if (word.empty()) {
        out += text[i];
        ++i;
        continue;
      }
      changed = true;
      std::string lower = word, kana;
      ConvertWord(english, lower, kana);
      if (kana != word) {
        out += kana;
      } else if (word.size() <= 3) {
        for (char letter : lower)
          if (letter >= 'a' && letter <= 'z') out += LetterNames()[static_cast<std::size_t>(letter - 'a')];
      } else {
        report.skippedWords.push_back({info[static_cast<std::size_t>(index)].tick, word});
      }
    }
    if (changed) WriteEventText(event, out.empty() ? std::string(1, '\0') : CutCp932(out, kTextLimit));
  }
}

// Kanji still without a reading are left out, and their events named.
void DropUnread(MidiTrack& lyrics, const std::vector<EventInfo>& info, NaturalLyricsReport& report) {
  for (int index = 0; index < lyrics.count(); ++index) {
    MidiEvent& event = lyrics.at(index);
    if (!event.IsLyric() || event.Length() == 0) continue;
    const std::string text(event.Text());
    if (!NeedsReading(text)) continue;
    const EventInfo& at = info[static_cast<std::size_t>(index)];
    report.unread.push_back({at.tick, at.shown.empty() ? text : at.shown});
    const std::string kept = WithoutKanji(text);
    WriteEventText(event, kept.empty() ? std::string(1, '\0') : kept);
  }
}

}  // namespace

NaturalLyricsReport ConvertLyricsForNatural(MidiSong& song, const std::string& dictionaryFolder) {
  NaturalLyricsReport report;
  if (!song.lyricTrack) return report;
  CCantorixConvert convert(song);
  if (song.division != 480) ShowMessage(Sjis(msg::kDivisionWarning));
  ReplaceRubyReadings(song);
  std::vector<EventInfo> info;
  std::vector<Line> lines;
  const CommentCutter cut(song, report, info, lines);
  convert.StripCharacters(' ', Sjis("　"));
  // Display marks: page and indent, line breaks, blank.
  for (unsigned char mark : {'<', '>', '/', '%', '^'}) convert.StripCharacters(mark, std::string());
  convert.SpellOutDigits();
  convert.ApplyDictionary(dictionaryFolder);
  // Lyrics all in single bytes are sung as they are written.
  if (IsSingleByteLyrics(song)) return report;
  MidiTrack& lyrics = *song.lyricTrack;
  ReadLines(song, lyrics, lines, info, report);
  ConvertWords(lyrics, dictionaryFolder, info, report);
  DropUnread(lyrics, info, report);
  return report;
}

}  // namespace lirabell
