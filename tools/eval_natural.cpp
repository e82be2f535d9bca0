// How often each note sings the right mora, in the default conversion and in
// natural singing, on clean karaoke songs whose lyric events sit exactly on
// their notes (each file is its own ground truth) and on messy variants made
// from them the way real karaoke files are written.
//
//   eval_natural SONG_FOLDER [SEED]
//
// Exit status 1 when natural singing falls below its goals: 99.5 % of the
// notes on the clean songs, 98 % on every messy variant.
//
// Every *.mid of the folder is read; for each variant the song is written to
// a temporary file and planned in both modes (nothing is rendered, no voice
// is needed). The truth of a note is the first mora of the lyric at its start
// ("とー" and "かっ" are と and か); a note a variant splits off as a melisma
// should hold the vowel of the note it came from. A note is right when it
// sings exactly one sample, and that sample's syllable is its truth
// (katakana and hiragana alike).
//
// With EVAL_NATURAL_SHOW set, every note natural singing gets wrong is
// printed.
//
// The variants are karaoke_song.h's; the reading service of the evaluation
// knows the words its okurigana variant writes, and nothing else.
//
// It also counts the notes natural singing gives a syllable that is not
// kana (a kanji, a Latin word), which should be none.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "karaoke_song.h"
#include "lyrics/ime_reading.h"
#include "lyrics/lyrics.h"
#include "lyrics/mora.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "sing/conversion.h"

namespace lirabell {
namespace {

using karaoke::Song;

struct KanjiWordService : ReadingService {
  bool Read(const std::string& text, std::string& reading) override {
    reading.clear();
    bool found = false;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t best = 0;
      for (const auto& [word, kana] : karaoke::KanjiWords())
        if (word.size() > best && text.compare(i, word.size(), word) == 0) best = word.size();
      if (best > 0) {
        reading += karaoke::KanjiWords().at(text.substr(i, best));
        i += best;
        found = true;
        continue;
      }
      reading += text[i];
      ++i;
    }
    if (!found) reading.clear();
    return true;
  }
};


// --- scoring -----------------------------------------------------------------

struct Score {
  long right = 0;
  long scored = 0;
  long notKana = 0;  // sung lines whose syllable is no kana mora
  double Percent() const { return scored == 0 ? 0.0 : 100.0 * static_cast<double>(right) / static_cast<double>(scored); }
};

// `label` names the song and variant in what EVAL_NATURAL_SHOW prints.
void ScoreMode(const std::string& dictionaryFolder, const Song& song, const std::string& path, const std::string& label,
               bool natural, Score& score) {
  ConvertOptions options;
  options.natural = natural;
  options.dictionaryFolder = dictionaryFolder;
  const SongPlan plan = PlanSong(path, Voice{}, options);
  std::map<std::int64_t, std::vector<std::string>> sung;  // note tick -> syllables
  for (const PlannedLine& r : plan.lines) {
    if (!r.Sung()) continue;
    sung[r.tick].push_back(FoldKana(r.syllable));
    if (natural && MoraVowel(r.syllable).empty()) {
      ++score.notKana;
      if (std::getenv("EVAL_NATURAL_SHOW"))
        std::printf("%s line at %lld sings %s\n", label.c_str(), static_cast<long long>(r.tick),
                    Cp932ToUtf8Lossy(r.syllable).c_str());
    }
  }
  for (std::size_t n = 0; n < song.notes.size(); ++n) {
    if (song.truth[n].empty()) continue;
    ++score.scored;
    const auto found = sung.find(song.notes[n].tick);
    if (found != sung.end() && found->second.size() == 1 && found->second[0] == song.truth[n]) {
      ++score.right;
    } else if (natural && std::getenv("EVAL_NATURAL_SHOW")) {
      std::string got;
      if (found != sung.end())
        for (const std::string& s : found->second) got += Cp932ToUtf8Lossy(s) + " ";
      std::printf("%s note %zu at %lld: wanted %s, sang %s\n", label.c_str(), n,
                  static_cast<long long>(song.notes[n].tick), Cp932ToUtf8Lossy(song.truth[n]).c_str(), got.c_str());
    }
  }
}

}  // namespace
}  // namespace lirabell

int main(int argc, char** argv) {
  using namespace lirabell;
  if (argc < 2) {
    std::fprintf(stderr, "usage: eval_natural SONG_FOLDER [SEED]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::uint64_t seed = argc > 2 ? std::stoull(argv[2]) : 12;
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".mid") files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "eval_natural: no .mid files in %s\n", folder.c_str());
    return 1;
  }

  DiscardSink quiet;
  ScopedMessageSink sink(&quiet);
  ScopedReadingService readings([] { return std::make_unique<KanjiWordService>(); });
  char work[] = "/tmp/eval_natural.XXXXXX";
  if (!mkdtemp(work)) return 1;
  const std::string workDir = work;
  std::ofstream(workDir + "/kanji.csv").flush();
  std::ofstream(workDir + "/english.csv").flush();
  const std::string songPath = workDir + "/variant.mid";

  const std::vector<std::string> variants = {"clean",   "offset",    "grouped", "ruby", "melisma",
                                             "marks",   "okurigana", "comment", "all"};
  std::map<std::string, std::pair<Score, Score>> scores;  // variant -> (default, natural)
  for (std::size_t f = 0; f < files.size(); ++f) {
    Song clean;
    if (!karaoke::ReadSong(files[f], clean)) continue;
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const Song song = karaoke::MakeVariant(clean, variants[v], seed * 1000003 + f * 101 + v);
      karaoke::WriteSongFile(song, songPath);
      const std::string label = files[f] + " (" + variants[v] + ")";
      ScoreMode(workDir, song, songPath, label, false, scores[variants[v]].first);
      ScoreMode(workDir, song, songPath, label, true, scores[variants[v]].second);
    }
  }
  std::remove(songPath.c_str());
  std::remove((workDir + "/kanji.csv").c_str());
  std::remove((workDir + "/english.csv").c_str());
  rmdir(workDir.c_str());

  int status = 0;
  std::printf("%zu songs, seed %llu: notes singing the right mora\n", files.size(),
              static_cast<unsigned long long>(seed));
  std::printf("%-10s %8s %10s %10s\n", "variant", "notes", "default", "natural");
  for (const std::string& v : variants) {
    const auto& [standard, natural] = scores[v];
    std::printf("%-10s %8ld %9.2f%% %9.2f%%\n", v.c_str(), natural.scored, standard.Percent(), natural.Percent());
  }
  long notKana = 0;
  for (const std::string& v : variants) notKana += scores[v].second.notKana;
  std::printf("natural singing: %ld sung line(s) with a syllable that is not kana\n", notKana);
  if (notKana > 0) status = 1;
  for (const std::string& v : variants) {
    const double goal = v == "clean" ? 99.5 : 98.0;
    if (scores[v].second.Percent() < goal) {
      std::printf("natural singing is below its goal of %.1f%% on %s\n", goal, v.c_str());
      status = 1;
    }
  }
  return status;
}
