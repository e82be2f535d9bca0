// The reading service on Linux: MeCab with the IPADIC dictionary.
#include "lyrics/ime_reading.h"

#include <string>
#include <vector>

#ifdef LIRABELL_HAVE_MECAB
#include <mecab.h>
#endif

namespace lirabell {
namespace {

#ifdef LIRABELL_HAVE_MECAB
// MeCab with a named dictionary folder.
class MecabService : public ReadingService {
 public:
  explicit MecabService(mecab_t* tagger) : tagger_(tagger) {}
  ~MecabService() override { mecab_destroy(tagger_); }
  MecabService(const MecabService&) = delete;
  MecabService& operator=(const MecabService&) = delete;

  bool Read(const std::string& utf8Text, std::string& utf8Reading) override {
    utf8Reading.clear();
    const mecab_node_t* node = mecab_sparse_tonode2(tagger_, utf8Text.data(), utf8Text.size());
    if (node == nullptr) return false;
    for (; node != nullptr; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      const std::string surface(node->surface, node->length);
      const std::string reading = Feature(node->feature == nullptr ? "" : node->feature, 7);
      utf8Reading += (reading.empty() || reading == "*") ? surface : reading;
    }
    return true;
  }

 private:
  // The comma-separated field at `index`, empty when there is none.
  static std::string Feature(const std::string& features, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
      const std::size_t comma = features.find(',', start);
      if (comma == std::string::npos) return std::string();
      start = comma + 1;
    }
    const std::size_t comma = features.find(',', start);
    return features.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
  }

  mecab_t* tagger_;
};
#endif

}  // namespace

std::unique_ptr<ReadingService> OpenMecabService(const std::string& dictionaryFolder) {
#ifdef LIRABELL_HAVE_MECAB
  // The dictionary's own "dicrc" serves as the resource file, so neither the
  // system-wide mecabrc nor its default dictionary is consulted.
  std::string dicdir = dictionaryFolder;
  std::string rcfile = dictionaryFolder + "/dicrc";
  std::vector<char*> argv;
  std::string program = "mecab", d = "-d", r = "-r";
  argv = {program.data(), d.data(), dicdir.data(), r.data(), rcfile.data()};
  mecab_t* tagger = mecab_new(static_cast<int>(argv.size()), argv.data());
  if (tagger == nullptr) return nullptr;
  return std::make_unique<MecabService>(tagger);
#else
  (void)dictionaryFolder;
  return nullptr;
#endif
}

std::unique_ptr<ReadingService> OpenSystemReadingService() { return OpenMecabService(kMecabDictionaryFolder); }

}  // namespace lirabell
