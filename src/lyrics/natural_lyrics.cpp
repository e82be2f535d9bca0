#include "lyrics/natural_lyrics.h"

#include "lyrics/convert_pipeline.h"
#include "midi/track_edit.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace lirabell {

void ConvertLyricsForNatural(MidiSong& song, const std::string& dictionaryFolder) {
  if (!song.lyricTrack) return;
  CCantorixConvert convert(song);
  if (song.division != 480) ShowMessage(Sjis(msg::kDivisionWarning));
  ReplaceRubyReadings(song);
  convert.StripCharacters(' ', Sjis("　"));
  // Display marks: page and indent, line breaks, blank.
  for (unsigned char mark : {'<', '>', '/', '%', '^'}) convert.StripCharacters(mark, std::string());
  convert.SpellOutDigits();
  convert.ApplyDictionary(dictionaryFolder);
  convert.ConvertReadings(dictionaryFolder);
}

}  // namespace lirabell
