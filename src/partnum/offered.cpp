/*
 * Decides which bores and mounts go together, from two tables of bit masks built at compile time
 * out of item codes. A row's place in its table is the item's index in kBoreItems or kMountItems,
 * and bit i of the row is item i of the other list, so the order of the items is part of the data.
 * The two tables are not mirror images of each other, which is why Offered asks both. ItemLabel
 * and FindItem work on the item texts alone.
 */
#include "partnum/offered.h"

#include <initializer_list>

namespace pistra {

namespace {

// A mask over `items` with a bit for every item whose code (its first `codeLength`
// characters) is listed. A code that names no item stops the compilation.
template <std::size_t N>
constexpr std::uint32_t Mask(const std::array<std::string_view, N>& items, std::size_t codeLength,
                             std::initializer_list<std::string_view> codes) {
  // Bores({"2500", "3000"}) finds items 11 and 12 and gives 0x1800. A 32-bit mask leaves room for
  // at most 32 items in a list; the longer one has 22.
  std::uint32_t mask = 0;
  for (std::string_view code : codes) {
    bool found = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (items[i].substr(0, codeLength) == code) {
        mask |= std::uint32_t{1} << i;
        found = true;
      }
    }
    // Reaching a throw is not allowed in a constant expression, so a mistyped code is a compile
    // error as long as the result initialises a constexpr table or mask.
    if (!found) throw "unknown item code";
  }
  return mask;
}

constexpr std::uint32_t Mounts(std::initializer_list<std::string_view> codes) {
  // Three characters are compared, so "All" names the "All Mounts" item here; Bores compares four
  // and would not find it.
  return Mask(kMountItems, 3, codes);
}
constexpr std::uint32_t Bores(std::initializer_list<std::string_view> codes) {
  return Mask(kBoreItems, 4, codes);
}

// clang-format off
// The mounts each bore cannot have ("All" is the "All Mounts" item itself).
constexpr std::array<std::uint32_t, kBoreItems.size()> kBoreRows = {
    Mounts({}),
    Mounts({"D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "DH3", "N01", "N02",
            "V01", "D1-"}),                                                          // 0313
    Mounts({"D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "DH3", "V01", "D1-"}), // 0438
    Mounts({"D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "DH3", "V01",
            "D1-"}),                                                                 // 0563
    Mounts({"D13", "DH3"}),                                                          // 0750
    Mounts({"D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "DH3", "V01", "D1-"}), // 0875
    Mounts({"D13"}),                                                                 // 1062
    Mounts({"D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "V01", "D1-"}), // 1250
    Mounts({"D13"}),                                                                 // 1500
    Mounts({"All", "D01", "D02", "D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2",
            "DH3", "N01", "N02", "R02", "V01", "D1-"}),                              // 1750
    Mounts({"D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DH3", "N01", "N02"}),  // 2000
    Mounts({"D03", "D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DH3", "N01", "N02", "R01",
            "R02", "S01", "S02", "D1-"}),                                            // 2500
    Mounts({"D03", "D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1", "DG2", "DH3", "N01",
            "N02", "R01", "R02", "S01", "S02", "D1-"}),                              // 3000
};

// The bores each mount cannot have. D13 fits no bore; the "All Bores" item stays enabled.
constexpr std::uint32_t kNoBores =
    Bores({"0313", "0438", "0563", "0750", "0875", "1062", "1250", "1500", "1750", "2000", "2500",
           "3000"});
// Shared by D05, D06 and DC1 to DC3; it leaves them the bores 0750, 1062 and 1500. Changing it
// changes all five mounts.
constexpr std::uint32_t kBlockBores =
    Bores({"0313", "0438", "0563", "0875", "1250", "1750", "2000", "2500", "3000"});
constexpr std::uint32_t kCushionBores = Bores({"0313", "0438", "0563", "0875", "1250", "1750", "3000"});
constexpr std::uint32_t kNonRotBores = Bores({"0313", "1750", "2000", "2500", "3000"});

// Rows are matched to kMountItems by position only. The array takes its size from that list, so an
// item added without a row here gets a zero row at the end, which disables nothing; kBoreRows
// behaves the same way.
constexpr std::array<std::uint32_t, kMountItems.size()> kMountRows = {
    0,                                                                   // All Mounts
    0,                                                                   // D01
    0,                                                                   // D02
    Bores({"1750", "2500", "3000"}),                                     // D03
    Bores({"0313", "0563", "1250", "1750", "2000", "2500", "3000"}),     // D04
    kBlockBores,                                                         // D05
    kBlockBores,                                                         // D06
    kNoBores,                                                            // D13
    kBlockBores,                                                         // DC1
    kBlockBores,                                                         // DC2
    kBlockBores,                                                         // DC3
    kCushionBores,                                                       // DG1
    kCushionBores,                                                       // DG2
    Bores({"0313", "0438", "0563", "0750", "0875", "1750", "2000", "2500", "3000"}),  // DH3
    kNonRotBores,                                                        // N01
    kNonRotBores,                                                        // N02
    Bores({"2500", "3000"}),                                             // R01
    Bores({"1750", "2500", "3000"}),                                     // R02
    Bores({"2500", "3000"}),                                             // S01
    Bores({"2500", "3000"}),                                             // S02
    Bores({"0313", "0438", "0563", "0875", "1250", "1750"}),             // V01
    Bores({"0313", "0438", "0563", "0875", "1250", "1750", "2500", "3000"}),  // D1-
};
// clang-format on

int ItemOf(const auto& items, std::string_view code) {
  // Starts at 1 so that the "All" item is never taken for a real code. Codes under three
  // characters give -1, as an empty prefix would match any item.
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].substr(0, code.size()) == code && code.size() >= 3) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

const std::array<std::uint32_t, kBoreItems.size()>& BoreRows() {
  return kBoreRows;
}
const std::array<std::uint32_t, kMountItems.size()>& MountRows() {
  return kMountRows;
}

std::string_view ItemLabel(std::string_view item) {
  // The blanks around the dash matter: in "D1- - Multiposition Nose Mount" the dash of the code
  // has no blank before it, so the cut falls after the second one. The result is a view into
  // `item` and lives no longer than its text.
  const std::size_t dash = item.find(" - ");
  return dash == std::string_view::npos ? item : item.substr(dash + 3);
}

bool Offered(std::string_view bore, std::string_view mount) {
  const int b = ItemOf(kBoreItems, bore);
  const int m = ItemOf(kMountItems, mount);
  // Must come before the lookups: -1 would index outside the tables and shift by a negative count.
  if (b < 1 || m < 1) return false;
  // Both tables are needed. Bore 1750 (item 9) with D01 (item 1) is disabled only by the bore row,
  // and 1750 with D03 (item 3) only by the mount row.
  const bool mountDisabled = (kBoreRows[static_cast<std::size_t>(b)] >> m) & 1U;
  const bool boreDisabled = (kMountRows[static_cast<std::size_t>(m)] >> b) & 1U;
  return !mountDisabled && !boreDisabled;
}

int FindItem(std::span<const std::string_view> items, std::string_view code) {
  // Going backwards makes the last match win: "D1" gives 21 (D1-), not 7 (D13), and an empty code
  // gives the last item. The signed index lets the loop end at once for an empty span.
  for (int i = static_cast<int>(items.size()) - 1; i >= 1; --i) {
    if (items[static_cast<std::size_t>(i)].starts_with(code)) return i;
  }
  return 0;
}

}  // namespace pistra
