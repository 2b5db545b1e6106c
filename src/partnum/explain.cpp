/*
 * Splits a part number by character position into its bore, mount, stroke, options and extensions,
 * and pairs each code with a label or a decoded length. Explain fills the Explained record, taking
 * the extension text from the same OptionBits result as the option bits. ExplainLines then turns
 * that record into text and reads nothing else, so a new field needs a change in both.
 */
#include "partnum/explain.h"

#include <cstddef>

#include "data/format.h"
#include "partnum/offered.h"

namespace pistra {

namespace {

std::string Label(std::string_view item) {
  return std::string(ItemLabel(item));
}

template <std::size_t N>
std::string_view ItemFor(const std::array<std::string_view, N>& items, std::string_view code) {
  for (std::size_t i = 1; i < N; ++i) {
    // A code under three characters is refused, since an empty one would be a prefix of the first
    // item tried. With no match the label is built from an empty view.
    if (code.size() >= 3 && items[i].substr(0, code.size()) == code) return items[i];
  }
  return {};
}

ExplainedLength Length(std::string_view code) {
  return ExplainedLength{std::string(code), DecodeLength(code)};
}

std::string Words(const ExplainedLength& length) {
  return length.code + " = " + FormatPicture(length.inches, true, 0, 4) + " in (" +
         MillimetresText(length.inches) + " mm)";
}

}  // namespace

Explained Explain(std::string_view partNumber, const OptionCodes& optionList) {
  Explained e;
  e.boreCode = Chars(partNumber, 1, 4);
  e.boreLabel = Label(ItemFor(kBoreItems, e.boreCode));
  e.mountCode = Chars(partNumber, 5, 3);
  e.mountLabel = Label(ItemFor(kMountItems, e.mountCode));

  // The dash is also the mount code's third character. With it the stroke is read from positions 8
  // to 10, otherwise from 9 to 11.
  const bool multiposition = PN(partNumber, 7) == '-';
  e.stroke = Length(Chars(partNumber, multiposition ? 8 : 9, 3));
  if (multiposition) e.midPosition = Length(Chars(partNumber, 12, 3));

  const OptionResult options = OptionBits(partNumber, optionList);
  // Options come out in ascending bit order: bits of 5 give bit 1, then bit 4.
  for (int i = 0; i < 8 && options.bits > 0; ++i) {
    const int bit = 1 << i;
    if ((options.bits & bit) == 0) continue;
    if (static_cast<std::size_t>(i) < kOptionLabels.size()) {
      const std::string_view item = kOptionLabels[static_cast<std::size_t>(i)];
      e.options.push_back({bit, std::string(item.substr(0, 2)), Label(item)});
    } else {
      // The eighth option has no box in the builder; its code says what it is.
      const std::string code = OptionCode(bit, optionList);
      e.options.push_back({bit, code, "Option " + code});
    }
  }

  const std::string& ext = options.extension;
  const std::string kind = Chars(ext, 1, 2);
  // "12" carries both lengths, rod at 3 to 5 and thread at 6 to 8.
  if (kind == "1A" || kind == "12") e.rodExtension = Length(Chars(ext, 3, 3));
  if (kind == "2A") e.threadExtension = Length(Chars(ext, 3, 3));
  if (kind == "12") e.threadExtension = Length(Chars(ext, 6, 3));
  return e;
}

std::vector<std::string> ExplainLines(const Explained& e) {
  std::vector<std::string> lines;
  lines.push_back("bore: " + e.boreCode + " - " + e.boreLabel);
  lines.push_back("mount: " + e.mountCode + " - " + e.mountLabel);
  for (const ExplainedOption& o : e.options)
    lines.push_back("option: " + o.code + " - " + o.label);
  lines.push_back("stroke: " + Words(e.stroke));
  // Lengths Explain left unset get no line.
  if (e.midPosition) lines.push_back("mid position: " + Words(*e.midPosition));
  if (e.rodExtension) lines.push_back("rod extension: " + Words(*e.rodExtension));
  if (e.threadExtension) lines.push_back("thread extension: " + Words(*e.threadExtension));
  return lines;
}

}  // namespace pistra
