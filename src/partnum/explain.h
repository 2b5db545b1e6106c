#pragma once
// An accepted cylinder part number spelt out in words, with the labels of the part-number
// builder: bore, mount, each option, stroke (and mid position) and extensions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "partnum/partnum.h"

namespace pistra {

inline constexpr double kMillimetresPerInch = 25.4;

struct ExplainedLength {
  std::string code;  // the length code of the part number, "01A"
  double inches = 0;
  double millimetres() const { return inches * kMillimetresPerInch; }
};

struct ExplainedOption {
  int bit = 0;
  std::string code;   // "01"
  std::string label;  // "Bumpers"
};

struct Explained {
  std::string boreCode, boreLabel;    // "1500", "1 1/2\" Bore"
  std::string mountCode, mountLabel;  // "D01", "D/A Nose Mount"
  std::vector<ExplainedOption> options;
  ExplainedLength stroke;
  std::optional<ExplainedLength> midPosition;  // the multiposition mount only
  std::optional<ExplainedLength> rodExtension, threadExtension;
};

// Meant for a part number the check has accepted as a cylinder; any other text gives empty
// labels and lengths of -1 but reads nothing out of bounds.
Explained Explain(std::string_view partNumber, const OptionCodes& optionList);

// The same for a person, one line each: "bore: 1500 - 1 1/2\" Bore", "stroke: 01A = 1 in
// (25.40 mm)". Windows-1252 bytes, as every core text.
std::vector<std::string> ExplainLines(const Explained& explained);

}  // namespace pistra
