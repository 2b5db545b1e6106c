#pragma once
// The fixed words of documents (the title block's units line, rod position, revision and
// scale, the datasheet's headings) in the languages a buyer may ask for. The catalogue's own
// texts (the part in words, notes, accessory names) are not among them: they stay as the
// catalogue writes them. Texts are Windows-1252 bytes, as every text of the core.

#include <string>
#include <string_view>
#include <vector>

namespace pistra {

enum class TitleWord {
  InchesNote,         // "DIMENSIONS IN INCHES"
  MillimetresNote,    // "DIMENSIONS IN MILLIMETRES"
  RodRetracted,       // "ROD RETRACTED"
  RodAtMidStroke,     // "ROD AT MID STROKE"
  RodAtFullStroke,    // "ROD AT FULL STROKE"
  CatalogueRevision,  // "CATALOGUE REVISION", before the revision
  Scale,              // "SCALE", before the ratio
  NotToScale,         // "NOT TO SCALE"
  PartInWords,        // the datasheet's headings
  AccessoriesThatFit,
  Ordering,
};

// "en", "de", "fr", "es": the languages of the words, English first.
const std::vector<std::string_view>& TitleLanguages();
bool IsTitleLanguage(std::string_view language);

// The word in `language`; English for a language not among them.
const char* WordIn(std::string_view language, TitleWord word);

// An English scale text of the title block ("SCALE 1:2", "NOT TO SCALE") in `language`.
std::string ScaleIn(std::string_view language, const std::string& english);

}  // namespace pistra
