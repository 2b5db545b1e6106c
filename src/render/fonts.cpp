/*
 * Replaces the process's fontconfig configuration with one built in memory for a single font
 * folder. The folder's path is escaped into an XML text, which fontconfig parses into a fresh
 * configuration before scanning the folder. The drawing font is then looked up in that private
 * configuration, which becomes the process's current one only if the font is found. A failure
 * before that last step throws and leaves the current configuration as it was.
 */
#include "render/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>

#include "data/errors.h"

#ifndef PISTRA_FONT_DIR
#error "PISTRA_FONT_DIR must name the folder of the drawing font"
#endif

namespace pistra {

namespace {

// The rules in Configuration spell this family out again, so a change of font must be made in both
// places.
constexpr const char* kDrawingFamily = "Liberation Sans";

// Works in one pass over the input, so the ampersands it inserts are not escaped again: "a&b"
// becomes "a&amp;b". Other bytes, UTF-8 sequences included, pass through unchanged.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The folder, the caches where fontconfig keeps what it read of it (the system's, as
// fc-cache writes it, then the user's), and the few rules of the system's configuration that
// change how the drawing font is measured and drawn: Arial and sans-serif mean Liberation
// Sans, slight hinting, greyscale antialiasing, the default LCD filter.
std::string Configuration(const std::string& folder) {
  // The edits append, so a value a font request already carries stays ahead of the one given here.
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig>\n"
         "  <dir>" +
         XmlEscaped(folder) +
         "</dir>\n"
         "  <cachedir>/var/cache/fontconfig</cachedir>\n"
         "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n"
         "  <alias binding=\"same\"><family>Arial</family>"
         "<accept><family>Liberation Sans</family></accept></alias>\n"
         "  <alias><family>sans-serif</family>"
         "<prefer><family>Liberation Sans</family></prefer></alias>\n"
         "  <match target=\"pattern\">\n"
         "    <edit name=\"hintstyle\" mode=\"append\"><const>hintslight</const></edit>\n"
         "    <edit name=\"antialias\" mode=\"append\"><bool>true</bool></edit>\n"
         "    <edit name=\"lcdfilter\" mode=\"append\"><const>lcddefault</const></edit>\n"
         "  </match>\n"
         "</fontconfig>\n";
}

struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FontSetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Whether the configuration holds the drawing font's upright regular face.
bool HasDrawingFont(FcConfig* config) {
  const std::unique_ptr<FcPattern, PatternFree> wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kDrawingFamily));
  FcPatternAddInteger(wanted.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted.get(), FC_SLANT, FC_SLANT_ROMAN);
  // The list of wanted properties is variadic and must end with a null pointer.
  const std::unique_ptr<FcObjectSet, ObjectSetFree> fields(
      FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr));
  // FcFontList returns only fonts that match the pattern, whereas FcFontMatch would offer the
  // nearest substitute and hide a missing font.
  const std::unique_ptr<FcFontSet, FontSetFree> found(
      FcFontList(config, wanted.get(), fields.get()));
  return found && found->nfont > 0;
}

}  // namespace

std::string DrawingFontFolder() {
  const char* given = std::getenv("PISTRA_FONT_DIR");
  // A variable set to an empty string counts as unset.
  return given != nullptr && *given != '\0' ? given : PISTRA_FONT_DIR;
}

void UseDrawingFontsOnly(const std::string& folder) {
  const std::unique_ptr<FcConfig, ConfigFree> config(FcConfigCreate());
  if (!config) throw DataError(folder, 0, "the font configuration could not be made");
  const std::string text = Configuration(folder);
  if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(text.c_str()),
                                      FcTrue) ||
      !FcConfigBuildFonts(config.get())) {
    throw DataError(folder, 0, "the font configuration could not be made");
  }
  // The lookup needs the font set that FcConfigBuildFonts has just made, so it cannot move above
  // that call.
  if (!HasDrawingFont(config.get())) {
    throw DataError(folder, 0,
                    std::string("no ") + kDrawingFamily +
                        " here (the drawing font, Debian's fonts-liberation; PISTRA_FONT_DIR "
                        "names another folder): pictures are not drawn in another font");
  }
  // fontconfig keeps its own reference to the current configuration.
  if (!FcConfigSetCurrent(config.get())) {
    throw DataError(folder, 0, "the font configuration could not be made");
  }
}

}  // namespace pistra
