// Prints the part-number dialog's two combination tables as JSON, for the browser test to
// hold the page's builder against: {"bores":[[mount items...],...],"mounts":[[bore items...],...]}.

#include <cstdint>
#include <cstdio>

#include "partnum/offered.h"

namespace {

template <typename Rows>
void PrintRows(const char* name, const Rows& rows, std::size_t otherItems) {
  std::printf("\"%s\":[", name);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::printf("%s[", i == 0 ? "" : ",");
    bool first = true;
    for (std::size_t bit = 0; bit < otherItems; ++bit) {
      if ((rows[i] >> bit) & 1U) {
        std::printf("%s%zu", first ? "" : ",", bit);
        first = false;
      }
    }
    std::printf("]");
  }
  std::printf("]");
}

}  // namespace

int main() {
  std::printf("{");
  PrintRows("bores", pistra::BoreRows(), pistra::kMountItems.size());
  std::printf(",");
  PrintRows("mounts", pistra::MountRows(), pistra::kBoreItems.size());
  std::printf("}\n");
  return 0;
}
