/*
 * Turns the texts of a title block into placed rows, rules and a frame, measured in heights of
 * normal text. Rows are gathered into groups, the widest one sets the box width within the
 * caller's limit, and the rows are then stacked downward. The height is known only after the last
 * row, so a closing pass lifts texts and rules onto the origin.
 */
#include "drawing/titleblock.h"

#include "drawing/titlewords.h"

#include <algorithm>

namespace pistra {

namespace {

constexpr double kPartNumberHeight = 1.6;
constexpr double kRowGap = 0.5;  // between two rows of text, in text heights
constexpr double kPad = 0.6;     // between the frame and the texts
constexpr double kGroupGap = 0.6;

struct Row {
  std::string text;
  double height = 1;
};

std::string Shortened(const std::string& text, double height, double room,
                      const TextWidth& textWidth) {
  if (textWidth(text, height) <= room) return text;
  std::string cut = text;
  // Texts are one byte a character, so each step drops a whole character. If even the dots are too
  // wide, they are returned alone and exceed the room.
  while (!cut.empty() && textWidth(cut + "...", height) > room)
    cut.pop_back();
  return cut + "...";
}

}  // namespace

TitleLayout LayOutTitleBlock(const TitleBlock& block, const TextWidth& textWidth,
                             double maxWidth) {
  // Groups of rows, ruled off from each other.
  std::vector<std::vector<Row>> groups;
  groups.push_back({{block.partNumber, kPartNumberHeight}});
  std::vector<Row> words;
  for (const std::string& line : block.description)
    words.push_back({line, 1});
  if (!words.empty()) groups.push_back(words);
  std::vector<Row> state{{block.units, 1}};
  if (!block.rodPosition.empty()) state.push_back({block.rodPosition, 1});
  groups.push_back(state);
  std::vector<Row> source;
  if (!block.maker.empty()) source.push_back({block.maker, 1});
  if (!block.catalogue.empty()) source.push_back({block.catalogue, 1});
  source.push_back(
      {std::string(WordIn(block.language, TitleWord::CatalogueRevision)) + ' ' + block.revision, 1});
  groups.push_back(source);
  if (!block.scale.empty()) groups.push_back({{ScaleIn(block.language, block.scale), 1}});

  double widest = 0;
  for (const auto& group : groups) {
    for (const Row& row : group)
      widest = std::max(widest, textWidth(row.text, row.height));
  }
  TitleLayout layout;
  // The floor of 2.2 keeps a tiny or negative maxWidth from making the room negative. A widest row
  // of 30 under a maxWidth of 25 gives a box of 25 and a room of 23.8.
  layout.width = std::min(widest + 2 * kPad, std::max(maxWidth, 2 * kPad + 1));
  const double room = layout.width - 2 * kPad;

  // Laid out from the top down with y negative, then moved up onto the origin.
  double y = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) {
      layout.lines.push_back({0, y, 0, y});  // a rule; its length is set below
      y -= kGroupGap;
    } else {
      y -= kPad;
    }
    for (std::size_t r = 0; r < groups[g].size(); ++r) {
      const Row& row = groups[g][r];
      if (r > 0) y -= kRowGap;
      layout.texts.push_back({kPad, y, row.height, Shortened(row.text, row.height, room, textWidth)});
      y -= row.height;
    }
    // With just a part number, units and a revision, y is -2.8, -5.0 and -7.2 after the three
    // groups: the height is 7.2 and the rules end up at 4.4 and 2.2.
    y -= g + 1 < groups.size() ? kGroupGap : kPad;
  }
  layout.height = -y;
  for (TitleLine& rule : layout.lines) {
    rule.y1 = rule.y2 = rule.y1 + layout.height;
    rule.x2 = layout.width;
  }
  for (TitleText& text : layout.texts)
    text.top += layout.height;
  const double w = layout.width, h = layout.height;
  // Joined only now, since the loop over the rules would have reshaped the sides of the frame.
  layout.lines.insert(layout.lines.begin(),
                      {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0}});
  return layout;
}

TextWidth EstimatedWidth(double charWidth) {
  return [charWidth](const std::string& text, double height) {
    return static_cast<double>(text.size()) * charWidth * height;
  };
}

}  // namespace pistra
