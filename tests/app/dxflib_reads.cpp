// dxflib, a third reader independent of ours and of ezdxf, reads what pistra-cli writes:
// every entity in file order with its layer and first point, and in the CAD-ready file
// every layer with its colour and linetype, both linetypes with their dashes, the text
// style and the units.

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

struct LayerSeen {
  int colour = 0;
  std::string linetype;
};

// Collects what dxflib hands over, in the order it reads the file.
class Collector : public DL_CreationAdapter {
 public:
  std::vector<DxfEntity> entities;
  std::map<std::string, LayerSeen> layers;
  std::map<std::string, std::vector<double>> linetypes;  // name: its dashes and gaps
  std::map<std::string, std::string> styles;             // name: font file
  std::map<std::string, int> intVariables;

  void addLayer(const DL_LayerData& data) override {
    layers[data.name] = {attributes.getColor(), attributes.getLinetype()};
  }
  // dxflib hands over a linetype's dashes as it reads them, and the linetype itself at the
  // end of its entry.
  void addLinetype(const DL_LinetypeData& data) override {
    EXPECT_EQ(data.numberOfDashes, static_cast<int>(dashes_.size())) << data.name;
    linetypes[data.name] = dashes_;
    dashes_.clear();
  }
  void addLinetypeDash(double length) override { dashes_.push_back(length); }
  void addTextStyle(const DL_StyleData& data) override { styles[data.name] = data.primaryFontFile; }
  void setVariableInt(const std::string& key, int value, int) override {
    intVariables[key] = value;
  }
  void addLine(const DL_LineData& d) override { Add("LINE", {d.x1, d.y1, d.x2, d.y2}); }
  void addArc(const DL_ArcData& d) override {
    Add("ARC", {d.cx, d.cy, d.radius, d.angle1, d.angle2});
  }
  void addCircle(const DL_CircleData& d) override { Add("CIRCLE", {d.cx, d.cy, d.radius}); }
  void addText(const DL_TextData& d) override {
    Add("TEXT",
        {d.ipx, d.ipy, d.apx, d.apy, d.height, static_cast<double>(d.hJustification),
         static_cast<double>(d.vJustification)},
        d.text);
  }
  void addSolid(const DL_SolidData& d) override {
    Add("SOLID", {d.x[0], d.y[0], d.x[1], d.y[1], d.x[2], d.y[2], d.x[3], d.y[3]});
  }

 private:
  void Add(const char* type, std::vector<double> numbers, const std::string& text = "") {
    entities.push_back({type, attributes.getLayer(), std::move(numbers), text});
  }
  std::vector<double> dashes_;
};

std::filesystem::path DrawWithCli(const TempDir& out, const std::string& part,
                                  const std::string& options) {
  const std::filesystem::path file = out / (part + ".dxf");
  const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
                              " draw " + part + " --dxf " + ShellQuote(file.string()) + " " +
                              options + " >/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return file;
}

TEST(Dxflib, ReadsEveryEntityOfBothFormats) {
  struct Case {
    const char* part;
    const char* options;
    DxfFrame frame;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01-01A", "",                             DxfFrame::Minimal},
      {"1500D01-01A", "--dxf-format cad",             DxfFrame::Cad},
      {"1500DG2-02A", "--dxf-format cad --units mm",  DxfFrame::Cad},
      {"M127006",     "--dxf-format cad",             DxfFrame::Cad},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + c.options);
    TempDir out;
    const std::filesystem::path file = DrawWithCli(out, c.part, c.options);
    Collector seen;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file.string(), &seen));
    const std::vector<DxfEntity> written = ReadDxfGroups(file, c.frame);
    ASSERT_GT(written.size(), 50u);
    ASSERT_EQ(seen.entities.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen.entities[i].type, written[i].type);
      EXPECT_EQ(seen.entities[i].layer, written[i].layer);
      EXPECT_EQ(seen.entities[i].text, written[i].text);
      ASSERT_EQ(seen.entities[i].numbers.size(), written[i].numbers.size());
      for (std::size_t j = 0; j < written[i].numbers.size(); ++j) {
        EXPECT_NEAR(seen.entities[i].numbers[j], written[i].numbers[j], 1e-9) << j;
      }
    }
    if (c.frame == DxfFrame::Minimal) {
      EXPECT_TRUE(seen.layers.empty());  // no tables at all
      continue;
    }
    const bool metric = std::string(c.options).find("mm") != std::string::npos;
    EXPECT_EQ(seen.intVariables["$INSUNITS"], metric ? 4 : 1);
    EXPECT_EQ(seen.intVariables["$MEASUREMENT"], metric ? 1 : 0);
    // Every layer an entity names is in the table; the three pens' with their colours.
    for (const DxfEntity& e : written)
      EXPECT_EQ(seen.layers.count(e.layer), 1u) << e.layer;
    struct Layer {
      const char* name;
      int colour;
      const char* linetype;
    };
    for (const Layer& l : {Layer{"0", 7, "CONTINUOUS"}, Layer{"PRIMARY", 7, "CONTINUOUS"},
                           Layer{"HIDDEN", 5, "HIDDEN2"}, Layer{"DIMS", 3, "CONTINUOUS"}}) {
      ASSERT_EQ(seen.layers.count(l.name), 1u) << l.name;
      EXPECT_EQ(seen.layers[l.name].colour, l.colour) << l.name;
      EXPECT_EQ(seen.layers[l.name].linetype, l.linetype) << l.name;
    }
    ASSERT_EQ(seen.linetypes.size(), 2u);
    EXPECT_TRUE(seen.linetypes["CONTINUOUS"].empty());
    const std::vector<double>& hidden = seen.linetypes["HIDDEN2"];
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_GT(hidden[0], 0);
    EXPECT_EQ(hidden[1], -hidden[0]);
    EXPECT_EQ(seen.styles["STANDARD"], "arial.ttf");
  }
}

}  // namespace
}  // namespace pistra::test
