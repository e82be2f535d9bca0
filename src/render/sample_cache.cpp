/*
 * Turns a note's recording into samples in three steps, decode, pitch shift and time stretch, with
 * a map of finished entries for each step. A caller passes the wave from Decoded on to Prepared or
 * ShiftedFor, which find or make the later steps. ReadAhead and PrepareAhead do the slow work on
 * pool threads, whose jobs fill their own slots while the calling thread alone changes the maps.
 * Keep weighs the running total held_ against the budget, and UseHad drops entries sooner if
 * Foresee was called before rendering. Waves are shared pointers, so one already handed out
 * outlives its entry.
 */
#include "render/sample_cache.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/cp932.h"
#include "render/note_render.h"
#include "render/pitch_shift.h"
#include "render/long_note_mix.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

// Runs `make` with what it shows recorded (on this thread only), for an
// entry that shows it again at every use.
template <typename Make>
SampleCache::Entry Recorded(Make make) {
  // Declared outside the inner block so that it outlives the scope that points to it; the scope
  // has ended before the entries are moved out.
  RecordingSink recorder;
  std::shared_ptr<const WaveData> wave;
  {
    ScopedThreadMessageSink scope(&recorder);
    wave = make();
  }
  return {std::move(recorder.entries), std::move(wave)};
}

// An unusable recording has a null wave and counts as 0 bytes, though its entry is still kept for
// its messages.
std::size_t BytesOf(const std::shared_ptr<const WaveData>& wave) { return wave ? wave->data.size() : 0; }

}  // namespace

SampleCache::SampleCache(std::string voiceFolder, std::size_t budgetBytes)
    : voiceFolder_(std::move(voiceFolder)), budget_(budgetBytes) {}

// The messages go to whatever sink the calling thread has, so a replay inside Recorded is captured
// into the new entry instead of being shown.
std::shared_ptr<const WaveData> SampleCache::Replay(const Entry& entry) {
  for (const RecordingSink::Entry& message : entry.messages) ShowMessage(message.text, message.style);
  return entry.wave;
}

// Makes room for `bytes` and counts them, so it must run before the new entry is inserted, or the
// entry could be cleared at once. With a budget of 100, 40 held decoded and 50 shifted and
// stretched, a new 30 makes 120: the 50 go, 40 + 30 fits, and held_ ends at 70. An entry larger
// than the whole budget is still accepted. References into the maps may dangle after this call.
void SampleCache::Keep(std::size_t bytes) {
  if (held_ + bytes > budget_) {
    shifted_.clear();
    prepared_.clear();
    held_ = 0;
    for (const auto& [name, entry] : decoded_) held_ += BytesOf(entry.wave);
    if (held_ + bytes > budget_) {
      decoded_.clear();
      held_ = 0;
    }
  }
  held_ += bytes;
}

// The returned reference holds only until decoded_ is next cleared, so callers take what they need
// from it at once.
const SampleCache::Entry& SampleCache::DecodedEntry(const std::string& fileName, const Entry* read) {
  if (auto found = decoded_.find(fileName); found != decoded_.end()) return found->second;
  // Counts entries taken into decoded_, so a recording read ahead is counted here, at its first
  // use, and not when the thread read it.
  ++filesRead_;
  Entry entry;
  if (read != nullptr) {
    // Copied, not moved: if the budget drops this recording while PrepareAhead is still going
    // through its notes, a later note takes it from `read` again.
    entry = *read;
  } else if (auto ahead = readAhead_.find(fileName); ahead != readAhead_.end()) {
    entry = std::move(ahead->second);
    readAhead_.erase(ahead);
  } else {
    entry = ReadDecoded(fileName);
  }
  // Bytes waiting in readAhead_ are not part of held_; they enter the budget here.
  Keep(BytesOf(entry.wave));
  formats_[fileName] = entry.wave ? std::make_shared<const WaveData>(FormatOf(*entry.wave)) : nullptr;
  if (entry.wave) CountUses(fileName, *entry.wave);
  return decoded_[fileName] = std::move(entry);
}

// Uses no member but voiceFolder_, which lets the pool's threads run it while the maps stay
// untouched. A null wave marks a recording that cannot be used.
SampleCache::Entry SampleCache::ReadDecoded(const std::string& fileName) const {
  return Recorded([&]() -> std::shared_ptr<const WaveData> {
    auto sample = std::make_shared<WaveData>();
    if (!ReadSampleFile(*sample, voiceFolder_, fileName)) return nullptr;
    if (sample->channels != 1 && sample->channels != 2) {
      ReportTagError("channels");
      return nullptr;
    }
    ScaleSamples(*sample, 0.5);
    // Tested after the scaling, so what counts is the depth that ScaleSamples leaves.
    if (sample->bitsPerSample != 16) {
      // A depth other than 8 or 16 bits is not taken as 16-bit samples.
      ShowMessage(Sjis(msg::kFileNotFound));
      return nullptr;
    }
    ConvertToStereo(*sample);
    return sample;
  });
}

void SampleCache::ReadAhead(const std::vector<PlannedNote>& notes, WorkerPool& pool, std::size_t limitBytes) {
  std::vector<const std::string*> names;
  std::set<std::string> seen;
  for (const PlannedNote& note : notes)
    if (note.haveSample && decoded_.count(note.sampleFile) == 0 && readAhead_.count(note.sampleFile) == 0 &&
        seen.insert(note.sampleFile).second)
      names.push_back(&note.sampleFile);
  // A few at a time for each thread, so that the limit is not passed by
  // much.
  std::size_t held = 0;
  for (const auto& [name, entry] : readAhead_) held += BytesOf(entry.wave);
  // The limit is tested only between batches. With 2 jobs a batch is 8 files, so 20 names go as 8,
  // 8 and 4, and the total can pass the limit by up to one batch.
  const std::size_t batch = 4 * static_cast<std::size_t>(std::max(pool.jobs(), 1));
  for (std::size_t from = 0; from < names.size() && held < limitBytes; from += batch) {
    const std::size_t to = std::min(names.size(), from + batch);
    std::vector<Entry> made(to - from);
    pool.ForEach(made.size(), [&](std::size_t i) { made[i] = ReadDecoded(*names[from + i]); });
    for (std::size_t i = 0; i < made.size(); ++i) {
      const std::string& name = *names[from + i];
      held += BytesOf(made[i].wave);
      // Uses are not counted yet; DecodedEntry does that when it takes the entry.
      formats_[name] = made[i].wave ? std::make_shared<const WaveData>(FormatOf(*made[i].wave)) : nullptr;
      readAhead_[name] = std::move(made[i]);
    }
  }
}

void SampleCache::Foresee(const std::vector<PlannedNote>& notes, std::size_t outputBytes) {
  foreseen_ = {};
  preparedUses_.clear();
  shiftUses_.clear();
  foreseen_.outputBytes = outputBytes;
  for (const PlannedNote& note : notes)
    if (note.haveSample) foreseen_.notesOf[note.sampleFile].push_back(note);
  // The recordings already read are counted now, the others when read.
  for (const auto& [fileName, entry] : decoded_)
    if (entry.wave) CountUses(fileName, *entry.wave);
}

// Three notes of one file at +2 semitones with lengths 1000, 1000 and 2000 give stretch counts of
// 2 and 1 and a shift count of 3. The shift is counted for each note, not each stretch, so it
// stays until the last of the three.
void SampleCache::CountUses(const std::string& fileName, const WaveData& decoded) {
  const auto notes = foreseen_.notesOf.find(fileName);
  if (notes == foreseen_.notesOf.end()) return;
  for (const PlannedNote& note : notes->second) {
    // The span depends on the output size, so rendering must use the size given to Foresee, or its
    // keys may not match these counts.
    const std::optional<NoteSpan> span = SpanOfNote(note, decoded, foreseen_.outputBytes);
    if (!span) continue;
    ++preparedUses_[PreparedKey{fileName, span->semitones, span->length}];
    if (span->semitones != 0) ++shiftUses_[ShiftKey{fileName, span->semitones}];
  }
  // Counted once: a recording read again after being dropped has the uses
  // that are left.
  foreseen_.notesOf.erase(notes);
}

// Call it after the wave has been taken from the entry, since it may erase that entry. A key with
// no count, as when Foresee was not called, is left for the budget to drop.
void SampleCache::UseHad(const PreparedKey& key) {
  const auto drop = [this](auto& uses, auto& entries, const auto& entryKey) {
    const auto left = uses.find(entryKey);
    if (left == uses.end() || --left->second != 0) return;
    uses.erase(left);
    if (const auto entry = entries.find(entryKey); entry != entries.end()) {
      // Clamped so that the unsigned total cannot wrap below zero.
      held_ -= std::min(held_, BytesOf(entry->second.wave));
      entries.erase(entry);
    }
  };
  drop(preparedUses_, prepared_, key);
  if (std::get<1>(key) != 0) drop(shiftUses_, shifted_, ShiftKey{std::get<0>(key), std::get<1>(key)});
}

// The outer optional says whether the format is known, the inner one whether the note is mixed. A
// note without a sample is settled at once as not mixed.
std::optional<std::optional<NoteSpan>> SampleCache::KnownSpan(const PlannedNote& note,
                                                              std::size_t outputBytes) const {
  if (!note.haveSample) return std::optional<NoteSpan>();
  const auto format = formats_.find(note.sampleFile);
  if (format == formats_.end()) return std::nullopt;
  if (!format->second) return std::optional<NoteSpan>();
  return SpanOfNote(note, *format->second, outputBytes);
}

// Summed afresh from the three maps instead of returning held_; entries still waiting in
// readAhead_ are left out.
std::size_t SampleCache::heldBytes() const {
  std::size_t bytes = 0;
  for (const auto& [key, entry] : decoded_) bytes += BytesOf(entry.wave);
  for (const auto& [key, entry] : shifted_) bytes += BytesOf(entry.wave);
  for (const auto& [key, entry] : prepared_) bytes += BytesOf(entry.wave);
  return bytes;
}

std::shared_ptr<const WaveData> SampleCache::Decoded(const std::string& fileName) {
  return Replay(DecodedEntry(fileName));
}

SampleCache::Entry SampleCache::MakeShifted(const std::shared_ptr<const WaveData>& decoded, int semitones) const {
  return Recorded([&]() -> std::shared_ptr<const WaveData> {
    // The factor is 2^(semitones / 12): 12 gives 2.0, -12 gives 0.5, and 0 would give 1.
    return std::make_shared<const WaveData>(PitchShifted(*decoded, std::pow(2.0, semitones / 12.0)));
  });
}

// The shift's messages are recorded with the stretch's: a later use of the
// entry shows both, as doing both again would.
SampleCache::Entry SampleCache::MakePrepared(const std::shared_ptr<const WaveData>& decoded, const Entry* shifted,
                                             std::uint32_t length) const {
  return Recorded([&]() -> std::shared_ptr<const WaveData> {
    // Replayed inside the recording, so the shift's messages come before the stretch's own.
    const std::shared_ptr<const WaveData> source = shifted ? Replay(*shifted) : decoded;
    // The ratio uses the length of the wave being stretched, the shifted one if there is one:
    // 200000 bytes into 100000 gives 2.0. `length` is the divisor and must not be 0.
    return std::make_shared<const WaveData>(
        TimeStretched(*source, static_cast<double>(source->length) / static_cast<double>(length)));
  });
}

std::shared_ptr<const WaveData> SampleCache::Prepared(const std::string& fileName,
                                                      const std::shared_ptr<const WaveData>& decoded, int semitones,
                                                      std::uint32_t length) {
  const PreparedKey key{fileName, semitones, length};
  if (auto found = prepared_.find(key); found != prepared_.end()) {
    std::shared_ptr<const WaveData> wave = Replay(found->second);
    UseHad(key);
    return wave;
  }
  // This points into shifted_, so the stretch must be made before the Keep below, which may clear
  // that map.
  const Entry* shifted = semitones != 0 ? &ShiftedEntry(fileName, decoded, semitones) : nullptr;
  Entry made = MakePrepared(decoded, shifted, length);
  Keep(BytesOf(made.wave));
  std::shared_ptr<const WaveData> wave = Replay(prepared_[key] = std::move(made));
  UseHad(key);
  return wave;
}

// The use is counted under the full stretch key, although no stretch is kept for it here, because
// CountUses counted the note that way.
std::shared_ptr<const WaveData> SampleCache::ShiftedFor(const std::string& fileName,
                                                        const std::shared_ptr<const WaveData>& decoded, int semitones,
                                                        std::uint32_t length) {
  std::shared_ptr<const WaveData> wave = semitones != 0 ? Replay(ShiftedEntry(fileName, decoded, semitones)) : decoded;
  UseHad(PreparedKey{fileName, semitones, length});
  return wave;
}

const SampleCache::Entry& SampleCache::ShiftedEntry(const std::string& fileName,
                                                    const std::shared_ptr<const WaveData>& decoded, int semitones) {
  const ShiftKey shiftKey{fileName, semitones};
  auto found = shifted_.find(shiftKey);
  if (found == shifted_.end()) {
    Entry made = MakeShifted(decoded, semitones);
    Keep(BytesOf(made.wave));
    found = shifted_.emplace(shiftKey, std::move(made)).first;
  }
  return found->second;
}

void SampleCache::PrepareAhead(const std::vector<PlannedNote>& notes, std::size_t outputBytes, WorkerPool& pool) {
  // The shifts and stretches added at the end of this method bypass Keep, so held_ may be over
  // budget until this call.
  Keep(0);  // what the notes before left behind counts against the budget
  // What the notes need, in note order, without repeats.
  struct Need {
    PreparedKey key;
    std::shared_ptr<const WaveData> decoded;
  };
  // The recordings first: reading one may drop entries to stay within the
  // budget, and nothing is dropped after the needs are taken.
  // On more than one job those not read yet are read on the threads first
  // and taken here in note order, as reading each here would (one read
  // again after the budget dropped it is the same entry).
  std::map<std::string, Entry> read;
  if (pool.jobs() > 1) {
    std::vector<const std::string*> names;
    // The empty entry put in `read` marks the name as taken, so each file is listed once.
    for (const PlannedNote& note : notes)
      if (note.haveSample && decoded_.count(note.sampleFile) == 0 && readAhead_.count(note.sampleFile) == 0 &&
          read.emplace(note.sampleFile, Entry{}).second)
        names.push_back(&note.sampleFile);
    if (names.size() > 1) {
      std::vector<Entry> made(names.size());
      pool.ForEach(names.size(), [&](std::size_t i) { made[i] = ReadDecoded(*names[i]); });
      for (std::size_t i = 0; i < names.size(); ++i) read[*names[i]] = std::move(made[i]);
    } else {
      // The placeholder must go, or DecodedEntry would take its null wave as an unusable recording
      // instead of reading the file.
      read.clear();
    }
  }
  // One slot per note, null if it has no usable sample; these pointers keep the waves alive even
  // if Keep clears decoded_ during the loop.
  std::vector<std::shared_ptr<const WaveData>> decoded(notes.size());
  for (std::size_t n = 0; n < notes.size(); ++n) {
    if (!notes[n].haveSample) continue;
    const auto ahead = read.find(notes[n].sampleFile);
    decoded[n] = DecodedEntry(notes[n].sampleFile, ahead != read.end() ? &ahead->second : nullptr).wave;
  }

  std::vector<Need> needs;
  std::vector<ShiftKey> shifts;
  // Serves both to find repeats and to give each shift its source wave.
  std::map<ShiftKey, std::shared_ptr<const WaveData>> shiftSources;
  for (std::size_t n = 0; n < notes.size(); ++n) {
    const PlannedNote& note = notes[n];
    if (!decoded[n]) continue;
    const std::optional<NoteSpan> span = SpanOfNote(note, *decoded[n], outputBytes);
    if (!span) continue;
    const PreparedKey key{note.sampleFile, span->semitones, span->length};
    if (prepared_.count(key) != 0) continue;
    // A long note stretches on its own as it is added (its shift is made here).
    if (!IsLongNote(*span) && std::none_of(needs.begin(), needs.end(), [&key](const Need& need) { return need.key == key; }))
      needs.push_back({key, decoded[n]});
    const ShiftKey shiftKey{note.sampleFile, span->semitones};
    if (span->semitones != 0 && shifted_.count(shiftKey) == 0 && shiftSources.emplace(shiftKey, decoded[n]).second)
      shifts.push_back(shiftKey);
  }

  std::vector<Entry> madeShifts(shifts.size());
  pool.ForEach(shifts.size(), [&](std::size_t i) {
    madeShifts[i] = MakeShifted(shiftSources.at(shifts[i]), std::get<1>(shifts[i]));
  });
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    // Added directly, not through Keep, which could clear the shifts that the stretches below are
    // about to read.
    held_ += BytesOf(madeShifts[i].wave);
    shifted_.emplace(shifts[i], std::move(madeShifts[i]));
  }

  // The jobs only look up shifted_, which nothing changes until they are done.
  std::vector<Entry> madeNotes(needs.size());
  pool.ForEach(needs.size(), [&](std::size_t i) {
    const auto& [fileName, semitones, length] = needs[i].key;
    if (semitones == 0) {
      madeNotes[i] = MakePrepared(needs[i].decoded, nullptr, length);
      return;
    }
    // Every shift was made above; one made here all the same would be
    // the same entry.
    const auto shifted = shifted_.find(ShiftKey{fileName, semitones});
    if (shifted != shifted_.end()) {
      madeNotes[i] = MakePrepared(needs[i].decoded, &shifted->second, length);
    } else {
      const Entry made = MakeShifted(needs[i].decoded, semitones);
      madeNotes[i] = MakePrepared(needs[i].decoded, &made, length);
    }
  });
  // Making an entry is not a use, so the counts stay as they are until Prepared or ShiftedFor is
  // called for the note.
  for (std::size_t i = 0; i < needs.size(); ++i) {
    held_ += BytesOf(madeNotes[i].wave);
    prepared_.emplace(needs[i].key, std::move(madeNotes[i]));
  }
}

}  // namespace lirabell
