// The samples of one conversion, read and prepared once.
//
// A song sings the same few recordings over and over, often at the same
// pitch and length. The cache keeps each recording as it is after reading
// (checked, at half level, 16-bit stereo), each shift to a pitch, and each
// stretch of that to a note's length, so that no file is read and no sample
// is shifted or stretched twice. The results are the ones the steps give
// when done afresh (they are pure functions of their inputs), and so are the
// messages: whatever a step showed the first time is shown again, in the same
// order, each time its result is asked for, as if it had been done again.
//
// Memory: entries are dropped (shifted and stretched ones first) whenever the
// cache holds more than its byte budget; that only costs time. Given the
// notes to come (Foresee), a shifted or stretched entry is also dropped as
// soon as the last note that asks for it has had it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/messages.h"
#include "render/note_render.h"
#include "render/wave_data.h"
#include "render/worker_pool.h"

namespace lirabell {

// Bytes of sample data the cache keeps before it drops entries.
inline constexpr std::size_t kSampleCacheBudgetBytes = 96u * 1024 * 1024;
// The least a song's cache is given, however short the song.
inline constexpr std::size_t kSampleCacheFloorBytes = 8u * 1024 * 1024;

// The budget for a song whose output has `outputBytes`: a quarter of the
// output, at least the floor and at most kSampleCacheBudgetBytes, so that
// the cache never dwarfs what it helps to make.
constexpr std::size_t SampleCacheBudgetFor(std::size_t outputBytes) {
  const std::size_t quarter = outputBytes / 4;
  return quarter < kSampleCacheFloorBytes ? kSampleCacheFloorBytes
         : quarter > kSampleCacheBudgetBytes ? kSampleCacheBudgetBytes
                                             : quarter;
}

class SampleCache {
 public:
  explicit SampleCache(std::string voiceFolder, std::size_t budgetBytes = kSampleCacheBudgetBytes);

  // The recording `fileName` of the voice folder read (ReadSampleFile), its
  // channels checked, at half level, 16-bit stereo. Null when it cannot be
  // used (the reason has been shown).
  std::shared_ptr<const WaveData> Decoded(const std::string& fileName);

  // `decoded`, the recording `fileName` as Decoded() gave it, shifted
  // `semitones` (none for 0) and stretched to `length` bytes, as a note of
  // that length sings it.
  std::shared_ptr<const WaveData> Prepared(const std::string& fileName, const std::shared_ptr<const WaveData>& decoded,
                                           int semitones, std::uint32_t length);

  // `decoded` shifted `semitones` (itself for 0), as Prepared shifts it
  // before the stretch, for a note of `length` bytes that stretches it on
  // its own (long_note_mix.h): what the shift showed is shown again and the
  // note's use is counted as Prepared counts it.
  std::shared_ptr<const WaveData> ShiftedFor(const std::string& fileName,
                                             const std::shared_ptr<const WaveData>& decoded, int semitones,
                                             std::uint32_t length);
  // Makes ahead, on the pool's threads, what the notes will ask for (their
  // recordings read in order on this thread, the shifts and stretches spread
  // over the threads), so that rendering them in order afterwards only finds
  // ready entries. Nothing is shown here: every entry keeps its messages for
  // its uses. `outputBytes` is the size of the output the notes go into
  // (it decides their spans).
  void PrepareAhead(const std::vector<PlannedNote>& notes, std::size_t outputBytes, WorkerPool& pool);

  // Reads ahead, on the pool's threads, the recordings of `notes` not read
  // yet, in the order of their first notes, while what is read ahead stays
  // within `limitBytes`: their formats are known from then on (KnownSpan),
  // so the output before the notes still to come is known to be final
  // early, and each entry waits, its messages unshown, for its first use.
  void ReadAhead(const std::vector<PlannedNote>& notes, WorkerPool& pool, std::size_t limitBytes);

  // The notes that will be rendered from here on, in order, into an output
  // of `outputBytes` bytes: each entry they need is kept
  // only until the last of them has asked for it (Prepared). The uses of a
  // recording are counted when it is first read.
  void Foresee(const std::vector<PlannedNote>& notes, std::size_t outputBytes);

  // The span of a note sung with the recording `note.sampleFile` as read
  // (SpanOfNote), from the recording's format alone: nullopt while the
  // recording has not been read, an empty span when it cannot be used or
  // the note is not mixed.
  std::optional<std::optional<NoteSpan>> KnownSpan(const PlannedNote& note, std::size_t outputBytes) const;

  const std::string& voiceFolder() const { return voiceFolder_; }
  // Bytes of samples the cache holds now.
  std::size_t heldBytes() const;
  // How many times a recording has been read from its file.
  std::size_t filesRead() const { return filesRead_; }

  // What a step made, with what it showed while making it.
  struct Entry {
    std::vector<RecordingSink::Entry> messages;
    std::shared_ptr<const WaveData> wave;  // null: unusable
  };

 private:
  using ShiftKey = std::tuple<std::string, int>;
  using PreparedKey = std::tuple<std::string, int, std::uint32_t>;
  // Shows the entry's messages again and gives its wave.
  static std::shared_ptr<const WaveData> Replay(const Entry& entry);
  // The entries, made when missing (their messages recorded, not shown).
  // The recording's entry, read now unless it is kept (or `read`, the same
  // recording read before, is given).
  const Entry& DecodedEntry(const std::string& fileName, const Entry* read = nullptr);
  // A recording read and decoded, what reading it showed recorded; safe on
  // any thread.
  Entry ReadDecoded(const std::string& fileName) const;
  Entry MakeShifted(const std::shared_ptr<const WaveData>& decoded, int semitones) const;
  // The entry of `decoded` shifted `semitones` (not 0), made and kept when missing.
  const Entry& ShiftedEntry(const std::string& fileName, const std::shared_ptr<const WaveData>& decoded,
                            int semitones);
  Entry MakePrepared(const std::shared_ptr<const WaveData>& decoded, const Entry* shifted, std::uint32_t length) const;
  void Keep(std::size_t bytes);
  // Counts the foreseen uses of `fileName`'s entries, read as `decoded`.
  void CountUses(const std::string& fileName, const WaveData& decoded);
  // One use of the entries behind a note has been had: those no later note
  // asks for are dropped.
  void UseHad(const PreparedKey& key);

  // The notes foreseen (empty when none were), the files whose uses are
  // counted, and the uses left of each entry.
  struct Foreseen {
    std::map<std::string, std::vector<PlannedNote>> notesOf;
    std::size_t outputBytes = 0;
  };
  Foreseen foreseen_;
  std::map<PreparedKey, std::size_t> preparedUses_;
  // The format of each recording read (its samples left out), or null when
  // it cannot be used; kept when the recording is dropped.
  std::map<std::string, std::shared_ptr<const WaveData>> formats_;
  std::map<ShiftKey, std::size_t> shiftUses_;

  std::string voiceFolder_;
  std::size_t budget_;
  std::size_t held_ = 0;
  std::size_t filesRead_ = 0;
  std::map<std::string, Entry> decoded_;
  std::map<std::string, Entry> readAhead_;  // read ahead, not used yet
  std::map<ShiftKey, Entry> shifted_;
  std::map<PreparedKey, Entry> prepared_;
};

}  // namespace lirabell
