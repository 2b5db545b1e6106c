#pragma once
// The answers of sizing and selection, as text for a person (in inches or millimetres, units
// stated) and as JSON for programs (SI units, the unit in every key). The command line and the
// server print these; neither computes a value of its own.

#include <string>
#include <vector>

#include "sizing/ask.h"
#include "sizing/select.h"
#include "sizing/sizing.h"

namespace pistra::sizing {

std::vector<std::string> SizingLines(const Report& report, Units units);
std::string SizingJson(const Report& report);

std::vector<std::string> SelectionLines(const Selection& selection, const Requirement& req,
                                        Units units);
std::string SelectionJson(const Selection& selection, const Requirement& req);

// {"error":{"parameter":..,"text":..}}: a question that cannot be asked as written.
std::string InputErrorJson(const std::string& parameter, const std::string& text);
// {"partNumber":..,"error":{"number":..,"text":..}}: a question the catalogue refuses
// (`number` 0 when no check error stands behind it).
std::string RefusalJson(const std::string& partNumber, int number, const std::string& text);

// The part's forces at the catalogue's rated maximum pressure, for `check --explain`; empty
// when the catalogue gives no rated range.
std::vector<std::string> RatedForceLines(const Cylinder& cylinder);

// The datasheet's section: the forces extending and retracting and the free air a cycle at
// three pressures across the rated range (its ends and its middle), and the longest stroke
// safe against buckling at the rated maximum; in the drawing's units. Without the rated range,
// a line that says what is missing.
std::vector<std::string> DatasheetLines(const Cylinder& cylinder, Units units);
// The same from a cylinder part number a drawing was built of, with its option bits.
std::vector<std::string> DatasheetLines(const DataFolder& data, const std::string& partNumber,
                                        int optionFlags, Units units);

}  // namespace pistra::sizing
