#include "voiceimport/voice_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <chrono>
#include <set>
#include <thread>

#include "platform/limits.h"
#include "list/list_file.h"
#include "platform/cp932.h"
#include "platform/deferred_interrupts.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/folder_ops.h"
#include "platform/messages.h"
#include "render/wave_data.h"
#include "render/wave_file_writer.h"
#include "voiceimport/alias_kana.h"
#include "voiceimport/bank_layout.h"
#include "voiceimport/bank_wave.h"
#include "voiceimport/import_limits.h"
#include "voiceimport/oto_ini.h"
#include "voiceimport/pitch_estimate.h"
#include "voiceimport/resample.h"

namespace lirabell::voiceimport {
namespace {

// An estimate below this confidence is not trusted for the recorded note.
constexpr double kMinConfidence = 0.5;
// The note written when nothing better is known: middle C.
constexpr int kFallbackNote = 60;

std::string Display(const std::string& cp932Path) {
  std::string s = Cp932ToUtf8Lossy(cp932Path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string Hz(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f Hz", hz);
  return text;
}

std::string Share(double x) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

// Each UTF-8 character of `utf8` in code page 932, leaving out those without
// a form and those `drop` refuses.
template <typename Drop>
std::string Cp932Filtered(const std::string& utf8, Drop drop) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string ch = utf8.substr(i, n);
    i += n;
    if (ch.size() == 1 && drop(ch[0])) continue;
    if (auto cp932 = Utf8ToCp932(ch)) out += *cp932;
  }
  return out;
}

// A display name for the voice list: no commas, quotes, backslashes (two of
// them read back as a comma) or control characters; at most 254 bytes.
std::string SafeDisplayName(const std::string& cp932) {
  std::string out;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    const char c = cp932[i];
    if (IsLeadByte(c) && i + 1 < cp932.size()) {
      out += c;
      out += cp932[++i];
      continue;
    }
    if (c == ',' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
    out += c;
  }
  return CutCp932(out, kMaxDisplayNameBytes);
}

// The files written into the new voice folder; on failure they and the
// folder go again.
class NewVoiceFolder {
 public:
  NewVoiceFolder() = default;
  ~NewVoiceFolder() {
    if (!kept_) Remove();
  }
  NewVoiceFolder(const NewVoiceFolder&) = delete;
  NewVoiceFolder& operator=(const NewVoiceFolder&) = delete;

  // Makes a folder of that name or, when it exists, of that name and "_2",
  // "_3" ... "_99". False when none can be made.
  bool Create(const std::string& library, const std::string& name, std::string& why) {
    for (int n = 1; n < 100; ++n) {
      std::string candidate = n == 1 ? name : name + "_" + std::to_string(n);
      std::string path = JoinPath(library, candidate);
      if (PathExists(path)) continue;
      if (!CreateOneFolder(path)) {
        if (PathExists(path)) continue;  // made by another program since it was looked for
        why = "the folder \"" + Display(path) + "\" cannot be made (the voice library folder is not writable)";
        return false;
      }
      name_ = candidate;
      path_ = path;
      return true;
    }
    why = "there are already folders \"" + Cp932ToUtf8Lossy(name) + "\" to \"" + Cp932ToUtf8Lossy(name) + "_99\"";
    return false;
  }
  void Wrote(const std::string& file) { files_.push_back(file); }
  void Keep() { kept_ = true; }
  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }

 private:
  void Remove() {
    if (path_.empty()) return;
    for (const std::string& file : files_) RemoveFile(JoinPath(path_, file));
    RemoveEmptyFolder(path_);
  }
  std::string path_, name_;
  std::vector<std::string> files_;
  bool kept_ = false;
};

// An oto.ini entry on its way to a sample.
struct Candidate {
  const OtoEntry* entry = nullptr;
  const PitchFolder* folder = nullptr;
  std::string where;     // "A3/oto.ini line 12"
  std::string kana;      // UTF-8
  int group = 0;         // pitch group index
  int preference = 0;    // 0 plain, 1 "- か", 2 another take: the lowest is kept
  std::string previous;  // joins: the vowel before ("a".."o", "n"), "-" after a rest
};

struct PitchGroup {
  std::string label;  // for the report
  int note = -1;      // the recorded note the bank names; -1: measure it
  int entries = 0;
};

struct SampleRow {
  std::string where;   // the oto.ini line it comes from
  std::string source;  // the file named there (UTF-8)
  std::string file;    // code page 932
  std::string kana;  // UTF-8
  const OtoEntry* entry = nullptr;
  int note = -1;     // -1 until known
  int group = 0;
  int order = 0;     // first appearance of its kana
  // The entry's oto timing, in milliseconds from the start of the sample
  // (which starts at the entry's offset).
  double consonantMs = 0;
  double preutteranceMs = 0;
  double overlapMs = 0;
  double lengthMs = 0;  // of the sample file
};

// A join of the voice: a "V CV" or "- CV" entry cut into its own file (or
// the sample file of the same entry), its times from the file's start.
struct JoinRow {
  std::string previous;  // "a" "i" "u" "e" "o" "n", or "-"
  std::string kana;      // UTF-8
  std::string file;      // code page 932
  double consonantMs = 0;
  double lengthMs = 0;
  double preutteranceMs = 0;
  double overlapMs = 0;
  int note = -1;
};

// A breath recording cut into its own file.
struct BreathRow {
  std::string file;  // code page 932
  double seconds = 0;
};

// The counts of each kind of alias, for the report.
struct KindTally {
  int cv = 0, cvBlank = 0, vcv = 0, vc = 0, breath = 0, other = 0;
  int joinsAfterRest = 0, joinsAfterVowel = 0;
};

// The source file of the candidates in hand, read once for all entries that
// name it.
struct LoadedFile {
  std::string path;
  bool ok = false;
  std::string why;
  BankSound sound;
};

class Importer {
 public:
  Importer(const ImportRequest& request, ImportReport& report, const DeferredInterrupts& interrupts)
      : request_(request), report_(report), interrupts_(interrupts) {}

  bool Run() {
    report_.bank = Display(request_.bankFolder);
    report_.library = Display(request_.libraryFolder);
    if (!IsFolder(request_.libraryFolder)) {
      report_.failure = "the voice library folder is not a folder (set it with --set-folder DIR)";
      return false;
    }
    std::string why;
    if (!ReadBankLayout(request_.bankFolder, layout_, why)) {
      report_.failure = "the voicebank cannot be used: " + why;
      return false;
    }
    report_.notes.insert(report_.notes.end(), layout_.notes.begin(), layout_.notes.end());
    ReadOtoFiles();
    ChooseEntries();
    if (chosen_.empty()) {
      report_.failure = "no oto.ini entry names a syllable of one kana";
      return false;
    }
    // Every path of the new voice must fit the 260-byte path buffers:
    // library + "\" + folder (and "_99") + "\samples.txt".
    const std::size_t room = static_cast<std::size_t>(kPathBufferSize - 1);
    const std::size_t taken = request_.libraryFolder.size() + 2 + std::string("samples.txt").size() + 3;
    if (taken >= room) {
      report_.failure = "the voice library's path is too long for the paths of a voice in it (259 bytes)";
      return false;
    }
    std::string name = CutCp932(SafeFolderName(layout_.name), room - taken);
    if (name.empty()) name = "v";
    if (!folder_.Create(request_.libraryFolder, name, why)) {
      report_.failure = why;
      return false;
    }
    if (!WriteSamples(why)) {
      report_.failure = why;
      return false;
    }
    if (rows_.empty()) {
      report_.failure = "not one entry gave a sample";
      return false;
    }
    SettleNotes();
    if (!WriteJoins(why) || !WriteBreaths(why)) {
      report_.failure = why;
      return false;
    }
    if (Interrupted(why) || !WriteSampleList(why) || !WriteJoinAndBreathLists(why) || !AppendVoiceRow(why)) {
      report_.failure = why;
      return false;
    }
    folder_.Keep();
    Summarise();
    return true;
  }

 private:
  std::string FolderLabel(const PitchFolder& f) const { return f.label.empty() ? "" : f.label + "/"; }

  void ReadOtoFiles() {
    for (const PitchFolder& folder : layout_.folders) {
      const std::string where = FolderLabel(folder) + "oto.ini";
      std::string why;
      auto bytes = ReadBankFile(JoinPath(folder.path, "oto.ini"), kMaxOtoBytes, why);
      if (!bytes) {
        report_.otoLines.push_back({where, "", why + "; not read"});
        continue;
      }
      // The encoding that names the most files of the folder is the file's.
      auto exists = [&](const std::string& field) {
        std::string ignored;
        auto path = ResolveBankFile(layout_, folder, field, ignored);
        return path && PathExists(*path);
      };
      auto oto = std::make_unique<OtoFile>(ParseOtoIni(*bytes, exists));
      if (!oto->mixed && oto->encoding != TextEncoding::Utf8 && oto->encoding != TextEncoding::ShiftJis)
        report_.notes.push_back(where + ": read as " + EncodingName(oto->encoding));
      if (std::string problem = EncodingProblem(*oto, "oto.ini"); !problem.empty())
        report_.otoLines.push_back({where, "", problem});
      for (const OtoProblem& p : oto->problems)
        report_.otoLines.push_back({where + " line " + std::to_string(p.line), "", p.why});
      if (oto->linesCut > 0)
        report_.otoLines.push_back({where, "", std::to_string(oto->linesCut) +
                                                   " line(s) after the first 50000 not read"});
      otoFiles_.push_back({&folder, std::move(oto)});
    }
  }

  int GroupOf(const PitchFolder& folder, const PitchAffix* affix) {
    std::string label = folder.label.empty() ? "bank folder" : "folder " + folder.label;
    if (affix) label += ", alias " + (affix->prefix.empty() ? "" : "prefix \"" + affix->prefix + "\" ") +
                        (affix->suffix.empty() ? "" : "suffix \"" + affix->suffix + "\"");
    for (std::size_t i = 0; i < groups_.size(); ++i)
      if (groups_[i].label == label) return static_cast<int>(i);
    int note = affix && affix->note >= 0 ? affix->note : folder.note;
    groups_.push_back({label, note, 0});
    return static_cast<int>(groups_.size()) - 1;
  }

  void ChooseEntries() {
    // The romaji conventions from every alias of the bank.
    std::vector<std::string> bareAliases;
    for (const auto& [folder, oto] : otoFiles_) {
      for (const OtoEntry& e : oto->entries) {
        std::string bare;
        MatchAffix(layout_, AliasOf(e), bare);
        bareAliases.push_back(bare);
      }
    }
    conventions_ = ConventionsOf(bareAliases);
    for (const std::string& line : DescribeConventions(conventions_)) report_.notes.push_back(line);

    std::vector<Candidate> candidates;
    for (const auto& [folder, oto] : otoFiles_) {
      for (const OtoEntry& e : oto->entries) {
        const std::string where = FolderLabel(*folder) + "oto.ini line " + std::to_string(e.line);
        std::string bare;
        const PitchAffix* affix = MatchAffix(layout_, AliasOf(e), bare);
        if (IsBreathName(bare) || IsBreathName(FileStem(e.file))) {
          ++tally_.breath;
          breathEntries_.push_back({&e, folder, where, "", 0, 0, ""});
          continue;
        }
        AliasReading reading = AliasToKana(bare, conventions_);
        if (reading.kind == AliasKind::Vcv) {
          ++tally_.vcv;
          joinCandidates_.push_back({&e, folder, where, reading.kana, GroupOf(*folder, affix), 0, reading.previous});
          continue;
        }
        if (reading.kind != AliasKind::Syllable) {
          ++(reading.kind == AliasKind::Vc ? tally_.vc : tally_.other);
          report_.skippedAliases.push_back({where, AliasOf(e), reading.kind == AliasKind::Vc
                                                                   ? reading.why
                                                                   : "maps to no kana: it " + reading.why});
          continue;
        }
        ++tally_.cv;
        if (reading.blankForm) {
          ++tally_.cvBlank;
          joinCandidates_.push_back({&e, folder, where, reading.kana, GroupOf(*folder, affix), 0, "-"});
        }
        Candidate c;
        c.entry = &e;
        c.folder = folder;
        c.where = where;
        c.kana = reading.kana;
        c.group = GroupOf(*folder, affix);
        c.preference = reading.anotherTake ? 2 : reading.blankForm ? 1 : 0;
        candidates.push_back(std::move(c));
      }
    }
    // One entry per kana and pitch: the plain form before "- か" before
    // another take, then the first in the file.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.preference < b.preference; });
    std::map<std::pair<std::string, int>, const Candidate*> kept;
    std::vector<bool> keep(candidates.size(), false);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      auto key = std::make_pair(candidates[i].kana, candidates[i].group);
      auto found = kept.find(key);
      if (found == kept.end()) {
        kept.emplace(key, &candidates[i]);
        keep[i] = true;
      } else {
        report_.skippedAliases.push_back({candidates[i].where, AliasOf(*candidates[i].entry),
                                          "another sample of " + candidates[i].kana + " in " +
                                              groups_[candidates[i].group].label + "; kept \"" +
                                              AliasOf(*found->second->entry) + "\" (" + found->second->where + ")"});
      }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
      if (keep[i]) chosen_.push_back(candidates[i]);
    // Back into file order, so that files are read in turn.
    std::stable_sort(chosen_.begin(), chosen_.end(), [](const Candidate& a, const Candidate& b) {
      return a.folder != b.folder ? a.folder < b.folder : a.entry->line < b.entry->line;
    });
  }

  // A file field's name without its folders and ".wav".
  static std::string FileStem(const std::string& field) {
    std::string name = field;
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".wav") == 0 || name.compare(name.size() - 4, 4, ".WAV") == 0))
      name.resize(name.size() - 4);
    return name;
  }

  static std::string AliasOf(const OtoEntry& e) {
    if (!e.alias.empty()) return e.alias;
    // An empty alias is the file name without ".wav".
    std::string name = e.file;
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".wav") == 0 || name.compare(name.size() - 4, 4, ".WAV") == 0))
      name.resize(name.size() - 4);
    return name;
  }

  const LoadedFile& Load(const Candidate& c) {
    std::string why;
    auto path = ResolveBankFile(layout_, *c.folder, c.entry->file, why);
    std::string key = path ? *path : FolderLabel(*c.folder) + c.entry->file;
    if (loaded_.path == key && !key.empty()) return loaded_;
    loaded_ = LoadedFile{};
    loaded_.path = key;
    if (!path) {
      loaded_.why = why;
      return loaded_;
    }
    auto bytes = ReadBankFile(*path, kMaxWaveBytes, why);
    if (!bytes) {
      loaded_.why = why;
      return loaded_;
    }
    BankWaveResult wave = DecodeBankWave(*bytes);
    if (!wave.ok) {
      loaded_.why = "refused: " + wave.why;
      return loaded_;
    }
    for (const std::string& w : wave.sound.warnings) report_.warnings.push_back({c.where, c.entry->file, w});
    loaded_.ok = true;
    loaded_.sound = std::move(wave.sound);
    return loaded_;
  }

  // Whether an interrupting signal waits; the import then stops, and its
  // folder goes before the signal ends the program.
  bool Interrupted(std::string& failure) const {
    if (!interrupts_.Pending()) return false;
    failure = "the import was interrupted; the new voice folder was removed";
    return true;
  }

  bool WriteSamples(std::string& failure) {
    std::map<std::string, int> firstSeen;
    for (const Candidate& c : chosen_) {
      if (Interrupted(failure)) return false;
      if (static_cast<int>(rows_.size()) >= kMaxSampleRows) {
        report_.refused.push_back({c.where, c.entry->file, "the sample list is full (39999 rows)"});
        continue;
      }
      std::vector<float> cut;
      OtoSlice slice;
      if (!Cut(c, cut, slice)) continue;
      SampleRow row;
      row.entry = c.entry;
      row.where = c.where;
      row.source = c.entry->file;
      row.group = c.group;
      row.kana = c.kana;
      row.order = firstSeen.emplace(c.kana, static_cast<int>(firstSeen.size())).first->second;
      char name[32];
      std::snprintf(name, sizeof name, "%04d.wav", static_cast<int>(rows_.size()) + 1);
      row.file = name;
      row.note = groups_[c.group].note;
      row.consonantMs = c.entry->consonantMs - (slice.startMs - c.entry->offsetMs);
      row.preutteranceMs = c.entry->preutteranceMs - (slice.startMs - c.entry->offsetMs);
      row.overlapMs = c.entry->overlapMs;
      row.lengthMs = 1000.0 * static_cast<double>(cut.size()) / kVoiceSampleRate;
      if (row.note < 0) {
        PitchEstimate estimate = EstimatePitch(cut, kVoiceSampleRate);
        if (estimate.found && estimate.confidence >= kMinConfidence) {
          row.note = estimate.note;
          report_.estimates.push_back({c.where, c.entry->file,
                                       c.kana + " note " + std::to_string(estimate.note) + " (" +
                                           NoteName(estimate.note) + ", " + Hz(estimate.hz) + "), confidence " +
                                           Share(estimate.confidence)});
        } else {
          report_.estimates.push_back(
              {c.where, c.entry->file,
               c.kana + (estimate.found ? " note " + std::to_string(estimate.note) + " at confidence " +
                                              Share(estimate.confidence) + " is too unsure"
                                        : " shows no clear pitch") +
                   "; takes the pitch of its group"});
        }
      }
      if (!WriteSound(row.file, cut, failure)) return false;
      ++groups_[c.group].entries;
      rows_.push_back(std::move(row));
    }
    return true;
  }

  // The sound of an entry from its offset to its cutoff at 44100 Hz; false,
  // with a line in the report, when it gives none.
  bool Cut(const Candidate& c, std::vector<float>& cut, OtoSlice& slice) {
    const LoadedFile& file = Load(c);
    if (!file.ok) {
      report_.refused.push_back({c.where, c.entry->file, file.why});
      return false;
    }
    const BankSound& sound = file.sound;
    slice = SliceOf(*c.entry, sound.LengthMs());
    if (!slice.ok) {
      report_.refused.push_back({c.where, c.entry->file, slice.why});
      return false;
    }
    if (slice.cut) report_.warnings.push_back({c.where, c.entry->file, "the sound is longer than 30 s; cut there"});
    const auto from = static_cast<std::size_t>(std::llround(slice.startMs * sound.rate / 1000.0));
    const auto to = static_cast<std::size_t>(std::llround(slice.endMs * sound.rate / 1000.0));
    std::string why;
    if (!SliceAt44100(sound.samples, sound.rate, from, to, cut, why) || cut.empty()) {
      report_.refused.push_back({c.where, c.entry->file, why.empty() ? "no sound in the slice" : why});
      return false;
    }
    return true;
  }

  // One file of the voice: 16-bit mono 44100 Hz.
  bool WriteSound(const std::string& name, const std::vector<float>& cut, std::string& failure) {
    WaveData wave;
    std::vector<std::uint8_t> pcm = ToPcm16(cut);
    if (!CreateOutputWave(wave, 1, 1, kVoiceSampleRate, kVoiceSampleRate * 2, 2, 16, pcm.data(),
                          static_cast<std::uint32_t>(cut.size())) ||
        !WriteWaveFile(JoinPath(folder_.path(), name), wave)) {
      failure = "writing " + Display(JoinPath(folder_.path(), name)) +
                " failed (the disk may be full or the folder not writable); the new voice folder was removed";
      return false;
    }
    folder_.Wrote(name);
    return true;
  }

  // The joins, when the bank has "V CV" entries: each of them and each
  // "- CV" entry (every take, every pitch) in a file of its own, "j0001.wav"
  // on; a "- CV" entry kept as a sample names that sample's file. A CV bank
  // without such entries gets no joins, as before.
  bool WriteJoins(std::string& failure) {
    if (tally_.vcv == 0) return true;
    std::map<const OtoEntry*, const SampleRow*> sampleOf;
    for (const SampleRow& r : rows_) sampleOf.emplace(r.entry, &r);
    // A join whose pitch cannot be measured takes the median note of its
    // group's samples.
    std::map<int, std::vector<int>> groupNotes;
    for (const SampleRow& r : rows_) groupNotes[r.group].push_back(r.note);
    for (auto& [group, notes] : groupNotes) std::sort(notes.begin(), notes.end());
    // In file order, each source file read once.
    std::stable_sort(joinCandidates_.begin(), joinCandidates_.end(), [](const Candidate& a, const Candidate& b) {
      if (a.folder != b.folder) return a.folder < b.folder;
      if (a.entry->file != b.entry->file) return a.entry->file < b.entry->file;
      return a.entry->line < b.entry->line;
    });
    for (const Candidate& c : joinCandidates_) {
      if (Interrupted(failure)) return false;
      if (static_cast<int>(joins_.size()) >= kMaxSampleRows) {
        report_.refused.push_back({c.where, c.entry->file, "the join list is full (39999 rows)"});
        continue;
      }
      JoinRow row;
      row.previous = c.previous;
      row.kana = c.kana;
      row.consonantMs = c.entry->consonantMs;
      row.preutteranceMs = c.entry->preutteranceMs;
      row.overlapMs = c.entry->overlapMs;
      row.note = groups_[c.group].note;
      auto sample = sampleOf.find(c.entry);
      if (sample != sampleOf.end()) {
        row.file = sample->second->file;
        row.note = sample->second->note;
        row.lengthMs = sample->second->lengthMs;
      } else {
        std::vector<float> cut;
        OtoSlice slice;
        if (!Cut(c, cut, slice)) continue;
        row.lengthMs = 1000.0 * static_cast<double>(cut.size()) / kVoiceSampleRate;
        char name[32];
        std::snprintf(name, sizeof name, "j%04d.wav", ++joinFiles_);
        row.file = name;
        if (row.note < 0) {
          PitchEstimate estimate = EstimatePitch(cut, kVoiceSampleRate);
          if (estimate.found && estimate.confidence >= kMinConfidence) row.note = estimate.note;
        }
        if (row.note < 0) {
          const std::vector<int>& notes = groupNotes[c.group];
          row.note = notes.empty() ? kFallbackNote : notes[notes.size() / 2];
        }
        if (!WriteSound(row.file, cut, failure)) return false;
      }
      ++(c.previous == "-" ? tally_.joinsAfterRest : tally_.joinsAfterVowel);
      joins_.push_back(std::move(row));
    }
    return true;
  }

  // A breath recording: an oto.ini entry named as one ("息1", "brlo1囁"), a
  // WAV file of a breaths folder ("breaths", "breath", "息"), or a WAV file
  // of a pitch folder with a breath's name that no entry names
  // ("breathe-in.wav"). Each is cut into "b0001.wav" on.
  bool WriteBreaths(std::string& failure) {
    // The files with a breath's name that no entry names.
    std::set<std::string> named;
    for (const auto& [folder, oto] : otoFiles_)
      for (const OtoEntry& e : oto->entries) named.insert(FolderLabel(*folder) + FileStem(e.file));
    std::vector<std::pair<std::string, std::string>> loose;  // folder label, UTF-8 file name
    auto addWaves = [&](const std::string& cp932Folder, const std::string& label, bool all) {
      auto entries = ListFolder(cp932Folder);
      if (!entries) return;
      for (const FolderEntry& f : *entries) {
        if (f.folder) continue;
        const std::string name = Cp932ToUtf8Lossy(f.name);
        if (name.size() <= 4 || (name.compare(name.size() - 4, 4, ".wav") != 0 && name.compare(name.size() - 4, 4, ".WAV") != 0))
          continue;
        const std::string stem = FileStem(name);
        if ((all || IsBreathName(stem)) && !named.count(label + stem)) loose.emplace_back(label, name);
      }
    };
    for (const PitchFolder& folder : layout_.folders) addWaves(folder.path, FolderLabel(folder), false);
    if (auto entries = ListFolder(request_.bankFolder)) {
      for (const FolderEntry& f : *entries) {
        std::string name = Cp932ToUtf8Lossy(f.name);
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (f.folder && (lower == "breaths" || lower == "breath" || name == "息")) {
          bool pitchFolder = false;
          for (const PitchFolder& p : layout_.folders) pitchFolder = pitchFolder || p.label == name;
          if (!pitchFolder) addWaves(JoinPath(request_.bankFolder, f.name), name + "/", true);
        }
      }
    }
    PitchFolder root{request_.bankFolder, "", -1};
    std::vector<OtoEntry> looseEntries(loose.size());
    std::vector<Candidate> all = breathEntries_;
    for (std::size_t i = 0; i < loose.size(); ++i) {
      looseEntries[i].file = loose[i].first + loose[i].second;
      Candidate c;
      c.entry = &looseEntries[i];
      c.folder = &root;
      c.where = looseEntries[i].file;
      all.push_back(c);
    }
    tally_.breath += static_cast<int>(loose.size());
    for (const Candidate& c : all) {
      if (Interrupted(failure)) return false;
      if (static_cast<int>(breaths_.size()) >= kMaxSampleRows) break;
      std::vector<float> cut;
      OtoSlice slice;
      if (!Cut(c, cut, slice)) continue;
      char name[32];
      std::snprintf(name, sizeof name, "b%04d.wav", static_cast<int>(breaths_.size()) + 1);
      BreathRow row{name, static_cast<double>(cut.size()) / kVoiceSampleRate};
      if (!WriteSound(row.file, cut, failure)) return false;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f s", row.seconds);
      report_.breaths.push_back({c.where, c.entry->alias.empty() ? c.entry->file : c.entry->alias + " (" + c.entry->file + ")",
                                 "as " + Cp932ToUtf8Lossy(row.file) + ", " + seconds});
      breaths_.push_back(std::move(row));
    }
    return true;
  }

  // Rows whose note could not be measured take the median of their group's
  // measured notes, or of all measured notes, or middle C.
  void SettleNotes() {
    auto median = [](std::vector<int> notes) {
      std::sort(notes.begin(), notes.end());
      return notes.empty() ? -1 : notes[notes.size() / 2];
    };
    std::vector<int> all;
    std::map<int, std::vector<int>> byGroup;
    for (const SampleRow& r : rows_) {
      if (r.note >= 0 && groups_[r.group].note < 0) {
        all.push_back(r.note);
        byGroup[r.group].push_back(r.note);
      }
    }
    for (SampleRow& r : rows_) {
      if (r.note >= 0) continue;
      r.note = median(byGroup[r.group]);
      if (r.note < 0) r.note = median(all);
      if (r.note < 0) r.note = kFallbackNote;
      report_.estimates.push_back({r.where, r.source, r.kana + " recorded as note " + std::to_string(r.note) + " (" +
                                                          NoteName(r.note) + ")"});
    }
  }

  bool WriteSampleList(std::string& failure) {
    // "あ" first (the sample of every syllable the voice lacks), then each
    // kana in the order the bank has it, each kana's rows by rising note.
    const std::string a = "あ";
    std::stable_sort(rows_.begin(), rows_.end(), [&](const SampleRow& x, const SampleRow& y) {
      const bool xa = x.kana == a, ya = y.kana == a;
      if (xa != ya) return xa;
      if (x.order != y.order) return x.order < y.order;
      return x.note < y.note;
    });
    std::string text;
    for (const SampleRow& r : rows_)
      text += r.file + "," + Sjis(r.kana) + "," + std::to_string(r.note) + "\r\n";
    const std::string path = JoinPath(folder_.path(), "samples.txt");
    if (!WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
      failure = "writing " + Display(path) + " failed (the disk may be full); the new voice folder was removed";
      return false;
    }
    folder_.Wrote("samples.txt");
    // The oto timing of each sample, for natural singing (samples.txt stays
    // as the default conversion reads it).
    std::string timing;
    for (const SampleRow& r : rows_)
      timing += r.file + "," + Ms(r.consonantMs) + "," + Ms(r.preutteranceMs) + "," + Ms(r.overlapMs) + "\r\n";
    const std::string timingPath = JoinPath(folder_.path(), "timing.txt");
    if (!WriteFileReplacing(timingPath, reinterpret_cast<const std::uint8_t*>(timing.data()), timing.size())) {
      failure = "writing " + Display(timingPath) + " failed (the disk may be full); the new voice folder was removed";
      return false;
    }
    folder_.Wrote("timing.txt");
    return true;
  }

  // joins.txt and breaths.txt (UTF-8, CR LF), when the voice has any.
  bool WriteJoinAndBreathLists(std::string& failure) {
    auto write = [&](const char* name, const std::string& text) {
      const std::string path = JoinPath(folder_.path(), name);
      if (!WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
        failure = "writing " + Display(path) + " failed (the disk may be full); the new voice folder was removed";
        return false;
      }
      folder_.Wrote(name);
      return true;
    };
    if (!joins_.empty()) {
      std::string text;
      for (const JoinRow& j : joins_)
        text += j.previous + "," + j.kana + "," + Cp932ToUtf8Lossy(j.file) + "," + Ms(0) + "," + Ms(j.consonantMs) +
                "," + Ms(-j.lengthMs) + "," + Ms(j.preutteranceMs) + "," + Ms(j.overlapMs) + "," +
                std::to_string(j.note) + "\r\n";
      if (!write("joins.txt", text)) return false;
    }
    if (!breaths_.empty()) {
      std::string text;
      for (const BreathRow& b : breaths_) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", b.seconds);
        text += Cp932ToUtf8Lossy(b.file) + "," + seconds + "\r\n";
      }
      if (!write("breaths.txt", text)) return false;
    }
    return true;
  }

  // A time in milliseconds as the timing file writes it (three decimals, a point).
  static std::string Ms(double ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", std::isfinite(ms) ? ms : 0.0);
    return text;
  }

  bool AppendVoiceRow(std::string& failure) {
    const std::string path = JoinPath(request_.libraryFolder, "voice.csv");
    std::vector<std::uint8_t> bytes;
    if (PathExists(path)) {
      std::string why;
      auto old = ReadBankFile(path, static_cast<std::uint64_t>(kListDataCapacity) - 600, why);
      if (!old) {
        failure = "the voice list " + Display(path) + " cannot be extended: " + why +
                  "; the new voice folder was removed";
        return false;
      }
      bytes = std::move(*old);
      if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes.push_back('\r');
        bytes.push_back('\n');
      }
    }
    std::string displayName = SafeDisplayName(request_.displayName);
    if (displayName.empty()) displayName = SafeDisplayName(Cp932Filtered(layout_.name, [](char) { return false; }));
    if (displayName.empty()) displayName = folder_.name();
    const std::string row = displayName + "," + folder_.name() + "\r\n";
    bytes.insert(bytes.end(), row.begin(), row.end());
    // The new list must read back with the new voice as its last row.
    CListFile check;
    check.columnCount = 2;
    check.data = bytes;
    check.dataLength = static_cast<int>(bytes.size());
    RecordingSink quiet;
    bool parsed = false;
    {
      ScopedMessageSink scoped(&quiet);
      parsed = check.Parse();
    }
    if (!parsed || check.rowCount == 0 || check.cells.back()[0] != displayName ||
        check.cells.back()[1] != folder_.name() || check.rowCount >= kListMaxRows) {
      failure = "the voice list " + Display(path) +
                " does not read back with the new row (it holds rows the list reader stops at); "
                "the new voice folder was removed";
      return false;
    }
    if (!WriteFileReplacing(path, bytes.data(), bytes.size())) {
      failure = "writing the voice list " + Display(path) + " failed; it is as it was, and the new voice folder was removed";
      return false;
    }
    report_.voiceIndex = check.rowCount - 1;
    report_.voiceName = Cp932ToUtf8Lossy(displayName);
    report_.folderName = Cp932ToUtf8Lossy(folder_.name());
    return true;
  }

  void Summarise() {
    report_.rows = static_cast<int>(rows_.size());
    report_.joins = static_cast<int>(joins_.size());
    if (tally_.cv > 0)
      report_.kinds.push_back({"CV (one syllable: \"か\", \"- か\", \"ka\")", tally_.cv,
                               std::to_string(rows_.size()) + " kept as samples (one per kana and pitch)" +
                                   (tally_.joinsAfterRest > 0 ? "; " + std::to_string(tally_.joinsAfterRest) +
                                                                    " \"- CV\" also kept as joins after a rest"
                                                              : "")});
    if (tally_.vcv > 0)
      report_.kinds.push_back({"VCV (a vowel, then a syllable: \"a か\", \"a tya\")", tally_.vcv,
                               std::to_string(tally_.joinsAfterVowel) + " kept as joins (joins.txt)"});
    if (tally_.vc > 0)
      report_.kinds.push_back({"VC (a vowel into a consonant, of a CVVC bank: \"a k\", \"ak\")",
                               tally_.vc, "none kept (the voice sings its syllables from the CV entries)"});
    if (tally_.breath > 0)
      report_.kinds.push_back({"breath (\"息1\", \"breath\", \"br1\")", tally_.breath,
                               std::to_string(breaths_.size()) + " kept as breaths (breaths.txt)"});
    if (tally_.other > 0)
      report_.kinds.push_back({"other (no syllable)", tally_.other, "none kept"});

    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].entries == 0) continue;
      std::string label = groups_[g].label + ": ";
      if (groups_[g].note >= 0) {
        label += NoteName(groups_[g].note) + " (" + std::to_string(groups_[g].note) + ")";
      } else {
        std::map<int, int> perNote;
        for (const SampleRow& r : rows_)
          if (r.group == static_cast<int>(g)) ++perNote[r.note];
        label += "notes estimated (";
        for (auto it = perNote.begin(); it != perNote.end(); ++it)
          label += (it == perNote.begin() ? "" : ", ") + NoteName(it->first) + " (" + std::to_string(it->first) +
                   ") x" + std::to_string(it->second);
        label += ")";
      }
      report_.pitches.push_back({label, groups_[g].entries});
    }
    std::set<std::string> have;
    for (const SampleRow& r : rows_) have.insert(r.kana);
    for (const std::string& k : BasicKana())
      if (!have.count(k)) report_.lackingBasic.push_back(k);
    for (const std::string& k : Youon())
      if (!have.count(k)) report_.lackingYouon.push_back(k);
  }

  const ImportRequest& request_;
  ImportReport& report_;
  const DeferredInterrupts& interrupts_;
  BankLayout layout_;
  RomajiConventions conventions_;
  std::vector<std::pair<const PitchFolder*, std::unique_ptr<OtoFile>>> otoFiles_;
  std::vector<PitchGroup> groups_;
  std::vector<Candidate> chosen_;
  std::vector<SampleRow> rows_;
  std::vector<Candidate> joinCandidates_;
  std::vector<Candidate> breathEntries_;
  std::vector<JoinRow> joins_;
  std::vector<BreathRow> breaths_;
  int joinFiles_ = 0;
  KindTally tally_;
  LoadedFile loaded_;
  NewVoiceFolder folder_;
};

}  // namespace

std::string SafeFolderName(const std::string& utf8) {
  std::string name = Cp932Filtered(utf8, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|,").find(c) != std::string_view::npos;
  });
  name = CutCp932(name, kMaxFolderNameBytes);
  auto blankOrDot = [](char c) { return c == ' ' || c == '.'; };
  // Neither byte is ever the second byte of a double-byte character.
  while (!name.empty() && blankOrDot(name.back())) name.pop_back();
  std::size_t lead = 0;
  while (lead < name.size() && blankOrDot(name[lead])) ++lead;
  name.erase(0, lead);
  return name.empty() ? std::string("voice") : name;
}

ImportReport ImportVoicebank(const ImportRequest& request) {
  // Made first and let go last: a signal that came during the import takes
  // its course only after the importer has removed what it made.
  const DeferredInterrupts interrupts;
  ImportReport report;
  report.library = Display(request.libraryFolder);
  // One import at a time into a library: another one's new folder and its
  // row in the voice list are waited for (the list is read, extended and
  // written whole). A library that takes no lock file is imported into as
  // it is: the import then says what is wrong with it.
  FolderLock lock(request.libraryFolder);
  if (lock.state() == FolderLock::State::kBusy) {
    report.notes.push_back("another import into this voice library was running; this one waited for it to end");
    while (lock.TryAgain() == FolderLock::State::kBusy) {
      if (interrupts.Pending()) {
        report.failure = "interrupted while waiting for another import into this voice library to end";
        return report;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  {
    Importer importer(request, report, interrupts);
    report.imported = importer.Run();
  }
  return report;
}

int RunVoiceImport(const ImportRequest& request, std::ostream& out) {
  ImportReport report = ImportVoicebank(request);
  PrintReport(report, out, /*withFailure=*/false);
  // Why nothing was imported is a message, on standard error in a batch run.
  if (!report.imported) ShowUtf8Message("lirabell-conv: nothing imported: " + Printable(report.failure));
  return report.imported ? 0 : 1;
}

}  // namespace lirabell::voiceimport
