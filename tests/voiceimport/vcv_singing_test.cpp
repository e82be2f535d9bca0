// A VCV bank made by the test, imported and sung from: which of its entries
// natural singing takes for a syllable after a vowel, after a rest, at
// another pitch, and when the bank has no such join.
#include <gtest/gtest.h>

#include <string>

#include "import_fixture.h"
#include "platform/cp932.h"
#include "sing/join_choice.h"
#include "singer/join_table.h"

namespace lirabell::voiceimport {
namespace {

using test::Bank;
using test::ImportTest;
using test::Recording;

TEST_F(ImportTest, NaturalSingingTakesTheJoinFromTheVowelBeforeThenTheNearestPitchThenTheWordInitialThenTheRow) {
  Bank bank(temp.File("vcv"));
  bank.Wav("_ああか.wav", Recording(test::NoteHz(64), 2.0, 44100, 3));
  bank.Wav("_かか.wav", Recording(test::NoteHz(70), 1.5, 44100, 4));
  bank.Wav("_さ.wav", Recording(test::NoteHz(64), 1.0, 44100, 5));
  bank.Wav("た.wav", Recording(test::NoteHz(64), 1.0, 44100, 6));
  bank.Oto("", {{"_ああか.wav", "- あ", 100, -400},
                {"_ああか.wav", "a あ", 500, -400},
                {"_ああか.wav", "a か", 1000, -500},
                {"_かか.wav", "- か", 200, -300},
                {"_かか.wav", "a か", 600, -400},
                {"_さ.wav", "- さ", 100, -400},
                {"た.wav", "た", 100, -400}});
  ImportReport report = Import(bank.dir());
  ASSERT_TRUE(report.imported) << Text(report);
  std::vector<singer::JoinEntry> joins = singer::ReadJoinTable(*PathFromUtf8(library + "/" + report.folderName));
  ASSERT_EQ(joins.size(), 6u);
  // (Every syllable the import keeps has its word-initial entry; a voice
  // whose joins leave one out, as a hand-made joins.txt may, sings its row.)
  std::erase_if(joins, [](const singer::JoinEntry& j) { return j.kana == *Utf8ToCp932("た"); });

  struct Case {
    const char* before;  // the syllable sung just before; empty: a rest
    const char* kana;
    int note;
    const char* label;  // what --plan --natural names
    int recorded;       // the entry's note (0: the row)
  };
  const Case cases[] = {
      {"か", "あ", 64, "a あ", 64},  // the join from the vowel before
      {"あ", "か", 62, "a か", 64},  // two pitches: the nearer one
      {"な", "か", 69, "a か", 70},
      {"", "か", 64, "- か", 70},     // after a rest: the word-initial entry
      {"い", "か", 64, "- か", 70},   // no join from い: the word-initial entry
      {"か", "さ", 64, "- さ", 64},   // none from あ either
      {"さ", "た", 64, "CV", 0},      // no entry of the syllable: its row
      {"ん", "か", 64, "- か", 70},
  };
  JoinChooser chooser(joins);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.kana + " " + std::to_string(c.note));
    const JoinChoice choice = chooser.Choose(*Utf8ToCp932(c.before), *Utf8ToCp932(c.kana), c.note);
    EXPECT_EQ(JoinLabel(choice), c.label);
    if (c.recorded == 0) {
      EXPECT_EQ(choice.taken, JoinTaken::kRow);
      EXPECT_EQ(choice.entry, nullptr);
    } else {
      ASSERT_NE(choice.entry, nullptr);
      EXPECT_EQ(choice.entry->note, c.recorded);
    }
  }
  // A voice without joins: nothing to choose, as before.
  const std::vector<singer::JoinEntry> noJoins;
  JoinChooser none(noJoins);
  EXPECT_EQ(none.Choose(*Utf8ToCp932("あ"), *Utf8ToCp932("か"), 64).taken, JoinTaken::kNone);
}

}  // namespace
}  // namespace lirabell::voiceimport
