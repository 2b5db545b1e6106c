// The fixed words of documents in each language: every word there, its own in every language
// but English, upper case in Windows-1252 as the title block writes; the scale line follows.

#include "drawing/titlewords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drawing/titleblock.h"

namespace pistra {
namespace {

constexpr TitleWord kAll[] = {
    TitleWord::InchesNote,      TitleWord::MillimetresNote,
    TitleWord::RodRetracted,    TitleWord::RodAtMidStroke,
    TitleWord::RodAtFullStroke, TitleWord::CatalogueRevision,
    TitleWord::Scale,           TitleWord::NotToScale,
    TitleWord::PartInWords,     TitleWord::AccessoriesThatFit,
    TitleWord::Ordering,
};

TEST(TitleWords, EveryWordInEveryLanguage) {
  const auto& languages = TitleLanguages();
  EXPECT_EQ(std::set<std::string_view>(languages.begin(), languages.end()),
            (std::set<std::string_view>{"en", "de", "fr", "es"}));
  EXPECT_STREQ(WordIn("en", TitleWord::InchesNote), kInchesNote);
  EXPECT_STREQ(WordIn("en", TitleWord::MillimetresNote), kMillimetresNote);
  EXPECT_STREQ(WordIn("en", TitleWord::NotToScale), kNotToScale);
  for (const std::string_view lang : languages) {
    SCOPED_TRACE(std::string(lang));
    EXPECT_TRUE(IsTitleLanguage(lang));
    std::set<std::string> seen;
    for (const TitleWord word : kAll) {
      const std::string text = WordIn(lang, word);
      ASSERT_FALSE(text.empty());
      seen.insert(text);
      for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Capitals, digits, blanks and signs; accented capitals are Windows-1252's C0..DE.
        EXPECT_TRUE((byte >= 'A' && byte <= 'Z') || byte == ' ' || byte == '-' ||
                    (byte >= 0xC0 && byte <= 0xDE))
            << text;
      }
      if (lang != "en") {
        EXPECT_NE(text, WordIn("en", word)) << "untranslated";
      }
    }
    EXPECT_EQ(seen.size(), std::size(kAll)) << "two words alike";
  }
  // A language without words of its own speaks English.
  EXPECT_FALSE(IsTitleLanguage("xx"));
  EXPECT_STREQ(WordIn("xx", TitleWord::Ordering), "ORDERING");
}

TEST(TitleWords, ScaleLineAndRevisionInTheBlocksLanguage) {
  EXPECT_EQ(ScaleIn("de", "SCALE 1:2"), "MASSSTAB 1:2");
  EXPECT_EQ(ScaleIn("es", "SCALE 10:1"), "ESCALA 10:1");
  EXPECT_EQ(ScaleIn("fr", kNotToScale), "HORS \311CHELLE");
  EXPECT_EQ(ScaleIn("en", "SCALE 1:5"), "SCALE 1:5");
  TitleBlock block;
  block.partNumber = "1500D01-01A";
  block.units = WordIn("de", TitleWord::InchesNote);
  block.revision = "2027-01-02.c7ffe785";
  block.scale = "SCALE 1:2";
  block.language = "de";
  std::set<std::string> texts;
  for (const TitleText& t : LayOutTitleBlock(block, EstimatedWidth(0.8), 1000).texts)
    texts.insert(t.text);
  EXPECT_TRUE(texts.contains("KATALOGSTAND 2027-01-02.c7ffe785"));
  EXPECT_TRUE(texts.contains("MASSSTAB 1:2"));
  EXPECT_TRUE(texts.contains("MASSE IN ZOLL"));
}

}  // namespace
}  // namespace pistra
