#include "drawing/titlewords.h"

#include <array>
#include <cstddef>

namespace pistra {

namespace {

constexpr std::size_t kWords = 11;

struct Language {
  const char* code;
  std::array<const char*, kWords> words;  // in the order of TitleWord
};

// German, French and Spanish as a technical drawing of each says it, upper case as the
// English block is; accented capitals as Windows-1252 bytes in octal escapes, which never run
// on into the letter after them (\300 A grave, \301 A acute, \304 A umlaut, \310 E grave,
// \311 E acute, \315 I acute, \323 O acute, \326 O umlaut).
const Language kLanguages[] = {
    {"en",
     {"DIMENSIONS IN INCHES", "DIMENSIONS IN MILLIMETRES", "ROD RETRACTED", "ROD AT MID STROKE",
      "ROD AT FULL STROKE", "CATALOGUE REVISION", "SCALE", "NOT TO SCALE", "THE PART IN WORDS",
      "ACCESSORIES THAT FIT", "ORDERING"}},
    {"de",
     {"MASSE IN ZOLL", "MASSE IN MILLIMETER", "KOLBENSTANGE EINGEFAHREN",
      "KOLBENSTANGE IN HUBMITTE", "KOLBENSTANGE AUSGEFAHREN", "KATALOGSTAND", "MASSSTAB",
      "NICHT MASSST\304BLICH", "DAS TEIL IN WORTEN", "PASSENDES ZUBEH\326R", "BESTELLUNG"}},
    {"fr",
     {"COTES EN POUCES", "COTES EN MILLIM\310TRES", "TIGE RENTR\311E", "TIGE \300 MI-COURSE",
      "TIGE SORTIE", "R\311VISION DU CATALOGUE", "\311CHELLE", "HORS \311CHELLE",
      "LA PI\310CE EN CLAIR", "ACCESSOIRES COMPATIBLES", "COMMANDE"}},
    {"es",
     {"COTAS EN PULGADAS", "COTAS EN MIL\315METROS", "V\301STAGO RECOGIDO",
      "V\301STAGO A MEDIA CARRERA", "V\301STAGO EXTENDIDO", "REVISI\323N DEL CAT\301LOGO", "ESCALA",
      "SIN ESCALA", "LA PIEZA EN PALABRAS", "ACCESORIOS COMPATIBLES", "PEDIDOS"}},
};

const Language& Find(std::string_view code) {
  for (const Language& language : kLanguages) {
    if (code == language.code) return language;
  }
  return kLanguages[0];
}

}  // namespace

const std::vector<std::string_view>& TitleLanguages() {
  static const std::vector<std::string_view> codes = [] {
    std::vector<std::string_view> list;
    for (const Language& language : kLanguages)
      list.emplace_back(language.code);
    return list;
  }();
  return codes;
}

bool IsTitleLanguage(std::string_view language) {
  for (const Language& l : kLanguages) {
    if (language == l.code) return true;
  }
  return false;
}

const char* WordIn(std::string_view language, TitleWord word) {
  return Find(language).words.at(static_cast<std::size_t>(word));
}

std::string ScaleIn(std::string_view language, const std::string& english) {
  const std::string scale = WordIn("en", TitleWord::Scale);
  if (english == WordIn("en", TitleWord::NotToScale))
    return WordIn(language, TitleWord::NotToScale);
  if (english.rfind(scale + ' ', 0) == 0)
    return WordIn(language, TitleWord::Scale) + english.substr(scale.size());
  return english;
}

}  // namespace pistra
