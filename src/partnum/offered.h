#pragma once
// What the catalogue offers: the bore, mount and option items of the part-number builder, the
// two combination tables that disable the impossible pairs and the limits of its length bars.
// The dialog shows them, the catalogue check enumerates them and the server hands them to a
// web page's builder: one table for all three.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pistra {

// clang-format off
// The first four characters of a bore item and the first three of a mount item are the codes
// that go into the part number.
inline constexpr std::array<std::string_view, 13> kBoreItems = {
    "All Bores",
    "0313 - 5/16\" Bore",   "0438 - 7/16\" Bore",   "0563 - 9/16\" Bore",
    "0750 - 3/4\" Bore",    "0875 - 7/8\" Bore",    "1062 - 1 1/16\" Bore",
    "1250 - 1 1/4\" Bore",  "1500 - 1 1/2\" Bore",  "1750 - 1 3/4\" Bore",
    "2000 - 2\" Bore",      "2500 - 2 1/2\" Bore",  "3000 - 3\" Bore"};

inline constexpr std::array<std::string_view, 22> kMountItems = {
    "All Mounts",
    "D01 - D/A Nose Mount",
    "D02 - D/A Rear Pivot Mount",
    "D03 - D/A Through Rod",
    "D04 - D/A Double Nose Mount",
    "D05 - D/A Front Block Mount",
    "D06 - D/A Trunnion Mount",
    "D13 - D/A 1 1/16\" Interchange",
    "DC1 - D/A Delrin Nose Mount",
    "DC2 - D/A Delrin Rear Pivot Mount",
    "DC3 - D/A Delrin Through Rod",
    "DG1 - D/A Cushioned Nose Mount",
    "DG2 - D/A Cushioned Rear Pivot Mount",
    "DH3 - D/A Through/Hollow Rod",
    "N01 - S/A Non-Rot, Nose Mt (Spring Ret)",
    "N02 - S/A Non-Rot, Rear Pivot Mt (Spring Ret)",
    "R01 - R/A Nose Mount",
    "R02 - R/A Rear Pivot Mount",
    "S01 - S/A Nose Mount",
    "S02 - S/A Rear Pivot Mount",
    "V01 - Volume Chamber",
    "D1- - Multiposition Nose Mount"};

// The option boxes: the box at position i stands for option bit 2 to the power i. The first
// two characters are the option's code in optcdes.dat.
inline constexpr std::array<std::string_view, 7> kOptionLabels = {
    "01 - Bumpers", "02 - Viton", "03 - Magnet", "05 - Pivot Bushing",
    "20 - Ports Rotated", "30 - Wiper", "50 - Side Ports"};
// clang-format on

inline constexpr int kMultipositionItem = 21;

// The builder's lengths run in sixteenths of an inch. The stroke bar's upper end is
// MaxStroke(bore + mount) inches (partnum.h); these are the others.
inline constexpr int kStrokeBarMax = 192;       // the stroke bar before a cylinder is chosen
inline constexpr int kMidPositionMax = 128;     // the mid position of the multiposition mount
inline constexpr int kRodExtensionMax = 192;    // 12 inches
inline constexpr int kThreadExtensionMax = 32;  // 2 inches

// The text of an item after its code: "1500 - 1 1/2\" Bore" -> "1 1/2\" Bore"; the whole
// text when it has no " - " (the "All" items).
std::string_view ItemLabel(std::string_view item);

// The combination tables: a bore item's row disables mount items, a mount item's row
// disables bore items; bit i stands for item i of the other group.
const std::array<std::uint32_t, kBoreItems.size()>& BoreRows();
const std::array<std::uint32_t, kMountItems.size()>& MountRows();

// The highest item index, from the last item down to 1, whose text begins with `code`;
// 0 when none does.
int FindItem(std::span<const std::string_view> items, std::string_view code);

// True when neither table disables the pair: the bore item with code `bore` (four characters)
// and the mount item with code `mount` (three characters) can be chosen together.
bool Offered(std::string_view bore, std::string_view mount);

}  // namespace pistra
