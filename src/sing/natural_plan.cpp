/*
 * Turns lyric events and melody notes into a plan with a line per sung mora. The events' morae go
 * into one flat list, AlignMorae gives the notes ranges of indices into it, and a note's time is
 * cut equally among its morae. A line's sample comes from the spelling the chooser resolves, may
 * be replaced by a join entry, and gets a bare-vowel row as a fallback. Notes are taken in order,
 * because a held note needs the mora sung before it and a join needs the line before it. The last
 * functions read a finished plan and its lyric report to make text and counts.
 */
#include "sing/natural_plan.h"

#include <algorithm>
#include <limits>

#include "lyrics/lyric_text.h"
#include "lyrics/mora.h"
#include "lyrics/natural_alignment.h"
#include "midi/tempo.h"
#include "platform/cp932.h"
#include "sing/voice.h"
#include "singer/voice_line.h"

namespace lirabell {
namespace {

// The morae of the song's lyric events, flat, with each event's count. A
// small kana that begins an event ("ょ" after an event ending in "ち")
// completes the last mora of the event before it.
struct SongMorae {
  // The alignment's ranges index this list, so the events' counts must add up to its size.
  std::vector<Mora> morae;
  std::vector<AlignmentEvent> events;
};

// Tries the kana with ゃ and with ぁ, since a kana may pair with one and not the other (ち with ゃ, ふ
// with ぁ). A mora that is closed, lengthened or a lone glide is refused first.
bool TakesGlide(const Mora& mora) {
  if (mora.closed || mora.lengthened || mora.glideOnly) return false;
  return !WithoutGlide(mora.kana + Sjis("ゃ")).empty() || !WithoutGlide(mora.kana + Sjis("ぁ")).empty();
}

SongMorae CollectMorae(const std::vector<TimedLyric>& lyrics) {
  SongMorae out;
  for (const TimedLyric& lyric : lyrics) {
    std::vector<Mora> morae = SplitMorae(lyric.text);
    std::size_t first = 0;
    if (!morae.empty() && morae[0].glideOnly) {
      if (!out.morae.empty() && TakesGlide(out.morae.back())) {
        out.morae.back().kana += morae[0].kana;
        // The glide now ends the joined mora, so its flags replace the old ones. TakesGlide has
        // made sure that both were false, so nothing is lost.
        out.morae.back().lengthened = morae[0].lengthened;
        out.morae.back().closed = morae[0].closed;
        first = 1;
      }
    }
    std::int64_t count = 0;
    for (std::size_t i = first; i < morae.size(); ++i) {
      Mora mora = std::move(morae[i]);
      // A glide that found no mora to complete, such as one that begins the song, becomes a
      // full-size mora of its own. With its flag cleared it can itself take a glide from the next
      // event.
      if (mora.glideOnly) mora.kana = FullSizeKana(mora.kana);
      mora.glideOnly = false;
      out.morae.push_back(std::move(mora));
      ++count;
    }
    // An event left without morae is dropped: "ち" then "ょ" gives one mora ちょ, counted for the
    // first event, and no second event.
    if (count > 0) out.events.push_back({lyric.tick, count});
  }
  return out;
}

// What a note holds when it has no mora of its own.
std::string HeldSyllable(const Mora& previous) {
  // A kana without a vowel is held whole, so the held syllable is not empty unless the kana is.
  std::string vowel = MoraVowel(previous.kana);
  return vowel.empty() ? previous.kana : vowel;
}

// Splits [start, end) into `parts` equal spans; the `index`-th.
void SplitSpan(std::int64_t start, std::int64_t end, std::int64_t index, std::int64_t parts, std::int64_t& from,
               std::int64_t& to) {
  // Both ends are worked out from `start`, so one part's end is the next part's start, with no gap
  // from rounding: 0 to 1000 in 3 parts gives 0-333, 333-666 and 666-1000. `parts` must not be
  // zero.
  const long double span = static_cast<long double>(end - start);
  from = start + static_cast<std::int64_t>(span * index / parts);
  to = start + static_cast<std::int64_t>(span * (index + 1) / parts);
}

}  // namespace

std::vector<TimedLyric> LyricEventsOf(const MidiSong& song) {
  std::vector<TimedLyric> out;
  if (!song.lyricTrack) return out;
  WalkTicks(*song.lyricTrack, [&out](const MidiEvent& event, std::int64_t tick) {
    if (event.IsLyric()) out.push_back({tick, std::string(event.Text())});
  });
  return out;
}

std::vector<MelodyNote> MelodyNotesOf(const MidiSong& song) {
  std::vector<MelodyNote> out;
  if (!song.melodyTrack) return out;
  WalkTicks(*song.melodyTrack, [&out](const MidiEvent& event, std::int64_t tick) {
    if (event.IsMelodyNote(kMelodyChannel)) out.push_back({tick, event.note, event.duration});
  });
  return out;
}

SongPlan PlanNaturally(const MidiSong& song, const CListFile* sampleList, const std::vector<singer::JoinEntry>& joins) {
  SongPlan plan;
  plan.natural = true;
  const std::vector<MelodyNote> notes = MelodyNotesOf(song);
  const SongMorae sung = CollectMorae(LyricEventsOf(song));
  // Set before the return below, so the notes are counted even when the division is zero and no
  // lines can be timed.
  plan.melodyNotes = static_cast<int>(std::min<std::size_t>(notes.size(), std::numeric_limits<int>::max()));
  if (!song.melodyTrack || song.division == 0) return plan;

  std::vector<std::int64_t> starts;
  starts.reserve(notes.size());
  for (const MelodyNote& note : notes) starts.push_back(note.tick);
  // The starts are in the order of `notes`, so alignment.notes[n] belongs to notes[n].
  const Alignment alignment = AlignMorae(starts, sung.events, song.division);
  for (bool placed : alignment.placed)
    if (!placed) ++plan.unplacedEvents;

  const NaturalSampleChooser chooser(sampleList);
  JoinChooser joinChooser(joins);
  const TempoMap times(*song.melodyTrack, song.division);
  // Points into sung.morae, which must not change from here on. Null until a mora has been sung.
  const Mora* previous = nullptr;
  // A VCV voice: the join from the vowel of the line sung just before
  // (without a rest), else the word-initial entry, else the row.
  auto TakeJoin = [&](PlannedLine& planned) {
    std::string before;
    if (!plan.lines.empty()) {
      const PlannedLine& last = plan.lines.back();
      const auto legatoGapUs = static_cast<std::int64_t>(singer::kLegatoGapSeconds * 1e6);
      // `before` stays empty after a silent line, a line without a sample or a longer gap.
      // Overlapping lines give a negative gap and count as joined. `last` is the line before
      // because `line` appends the new one as its last step.
      if (last.Sung() && last.haveSample && planned.startUs - last.endUs <= legatoGapUs) before = last.sungAs;
    }
    const JoinChoice choice = joinChooser.Choose(before, planned.sungAs, planned.note);
    planned.joinTaken = choice.taken;
    // Without an entry the line keeps the row that SingWith gave it. With one, file and note are
    // replaced, but `row` and `sungAs` still name the row.
    if (!choice.entry) return;
    planned.join = *choice.entry;
    planned.sampleFile = choice.entry->file;
    planned.sampleNote = choice.entry->note;
  };
  auto line = [&](const MelodyNote& note, const std::string& syllable, std::int64_t startUs, std::int64_t endUs,
                  SungBecause because) {
    PlannedLine planned;
    planned.tick = note.tick;
    planned.note = note.note;
    planned.duration = note.duration;
    planned.startUs = startUs;
    planned.endUs = endUs;
    planned.syllable = syllable;
    planned.because = because;
    // Silent lines, and all lines when there is no list, keep the defaults: no sample, and a match
    // of kExact.
    if (sampleList && because != SungBecause::kSilent) {
      NaturalSampleChooser::Match match = NaturalSampleChooser::Match::kExact;
      const std::string spelling = chooser.Resolve(syllable, match);
      switch (match) {
        case NaturalSampleChooser::Match::kExact: planned.match = SungBecause::kExact; break;
        case NaturalSampleChooser::Match::kSubstitute: planned.match = SungBecause::kSubstitute; break;
        case NaturalSampleChooser::Match::kVowel: planned.match = SungBecause::kVowel; break;
        case NaturalSampleChooser::Match::kNone: planned.match = SungBecause::kFirstRow; break;
      }
      // The kExact passed in for a mora gives way to how its row was found: if the vowel stands
      // in, `because` and `match` are both kVowel. A held note keeps kMelisma, and `match` alone
      // tells how its vowel was found.
      if (because != SungBecause::kMelisma) planned.because = planned.match;
      planned.SingWith(ChooseSample(*sampleList, spelling, note.note));
      // A held note goes on with a vowel already begun, so it takes no join.
      if (joinChooser.Any() && because != SungBecause::kMelisma && planned.haveSample) TakeJoin(planned);
      // Taken from the syllable of the chosen row, not the one asked for, so the fallback fits
      // what is heard.
      const std::string vowel = MoraVowel(FoldKana(planned.sungAs));
      NaturalSampleChooser::Match vowelMatch = NaturalSampleChooser::Match::kExact;
      const std::string vowelSpelling = vowel.empty() ? std::string() : chooser.Resolve(vowel, vowelMatch);
      if (planned.haveSample && !vowelSpelling.empty()) {
        const SampleChoice vowelChoice = ChooseSample(*sampleList, vowelSpelling, note.note);
        // Must come after TakeJoin, which may have changed the file. A vowel row in the same file
        // would be no alternative, so it is not recorded.
        if (vowelChoice.row >= 0 && vowelChoice.file != planned.sampleFile) {
          planned.vowelFile = vowelChoice.file;
          planned.vowelNote = vowelChoice.recordedNote;
        }
      }
    }
    plan.lines.push_back(std::move(planned));
  };

  for (std::size_t n = 0; n < notes.size(); ++n) {
    const MelodyNote& note = notes[n];
    const std::int64_t startUs = times.Microseconds(note.tick, 0);
    const std::int64_t endUs = times.Microseconds(note.tick, note.duration);
    // A note can have several ranges; its time is divided by the morae of them all.
    std::int64_t parts = 0;
    for (const MoraRange& range : alignment.notes[n]) parts += range.end - range.begin;
    // Without morae of its own, the note holds the vowel of the last mora sung, or is silent if
    // there was none yet.
    if (parts == 0) {
      if (!previous) line(note, std::string(), startUs, endUs, SungBecause::kSilent);
      else line(note, HeldSyllable(*previous), startUs, endUs, SungBecause::kMelisma);
      continue;
    }
    // Runs on across the ranges: ranges of one and two morae on a note of 600000 us give three
    // spans of 200000 us, with indices 0, 1 and 2.
    std::int64_t index = 0;
    for (const MoraRange& range : alignment.notes[n]) {
      for (std::int64_t m = range.begin; m < range.end; ++m, ++index) {
        const Mora& mora = sung.morae[static_cast<std::size_t>(m)];
        std::int64_t from = 0, to = 0;
        SplitSpan(startUs, endUs, index, parts, from, to);
        line(note, mora.kana, from, to, SungBecause::kExact);
        // After the loop this is the note's last mora: a note that sings か and ら leaves ら to be
        // held.
        previous = &mora;
      }
    }
  }
  return plan;
}

namespace {

// Lyric text is in code page 932, while the plan's notices are UTF-8.
std::string Quoted(const std::string& cp932) {
  std::string quoted(1, '"');
  quoted += Cp932ToUtf8Lossy(cp932);
  quoted += '"';
  return quoted;
}

}  // namespace

std::vector<std::pair<std::int64_t, std::string>> NotSungPlanLines(const SongPlan& plan) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  const NaturalLyricsReport& lyrics = plan.lyrics;
  auto add = [&out](const std::vector<TimedLyric>& notices, const char* what) {
    for (const TimedLyric& notice : notices)
      out.emplace_back(notice.tick, "# not sung at tick " + std::to_string(notice.tick) + ": " + what + " " +
                                        Quoted(notice.text));
  };
  add(lyrics.comments, "comment");
  add(lyrics.unread, "no reading for");
  add(lyrics.skippedWords, "word");
  // The three lists were appended one after the other. A stable sort keeps that order for equal
  // ticks: comment, missing reading, word.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

NaturalSummary SummarizeNaturalPlan(const SongPlan& plan) {
  NaturalSummary summary;
  const NaturalLyricsReport& lyrics = plan.lyrics;
  for (const TimedLyric& comment : lyrics.comments)
    summary.lyricNotes.push_back("comment not sung at tick " + std::to_string(comment.tick) + ": " +
                                 Quoted(comment.text));
  for (const TimedLyric& event : lyrics.unread)
    summary.lyricNotes.push_back("no reading for the kanji of " + Quoted(event.text) + " at tick " +
                                 std::to_string(event.tick) + " (not sung; give it a ruby reading)");
  for (const TimedLyric& word : lyrics.skippedWords)
    summary.lyricNotes.push_back("word not sung at tick " + std::to_string(word.tick) + ": " + Quoted(word.text) +
                                 " (not in english.csv)");
  if (lyrics.linesReadByEvent > 0)
    summary.lyricNotes.push_back("lyric lines read event by event (their reading did not fit their events): " +
                                 std::to_string(lyrics.linesReadByEvent));
  summary.notes = plan.melodyNotes;
  summary.unplacedEvents = plan.unplacedEvents;
  for (const PlannedLine& line : plan.lines) {
    // Silent and held notes have one line each, so counting lines counts notes here.
    if (line.because == SungBecause::kSilent) {
      ++summary.silentNotes;
      continue;
    }
    // No `continue` here: a held vowel that has no row of its own also counts as a substitution
    // below.
    if (line.because == SungBecause::kMelisma) ++summary.melismaNotes;
    if (line.match == SungBecause::kExact) continue;
    Substitution& substitution = summary.substitutions[line.syllable];
    // Lines with the same syllable share an entry: three of them give a count of 3 and the
    // `sungAs` of the last.
    substitution.sungAs = line.match == SungBecause::kFirstRow ? std::string() : line.sungAs;
    ++substitution.count;
  }
  return summary;
}

}  // namespace lirabell
