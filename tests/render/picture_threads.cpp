// Pictures on several threads: the picture machinery is set up on the main thread before any
// worker paints, and a worker that comes first gets a clear error instead of a half-made
// application. Built as a program of its own: it must start without a Qt application object,
// as pistra-cli does.

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "drawing/itemlist.h"
#include "render/picture.h"

namespace pistra {
namespace {

// Outlines, a hidden line, a dimension with its arrow and text: every kind of item a picture
// measures or paints.
void SmallDrawing(itemlist& list) {
  list.textHeight = 0.125;
  AddLine(list, 0, 0, 0, 4, 0);
  AddLine(list, 0, 4, 0, 4, 1);
  AddLine(list, 0, 4, 1, 0, 1);
  AddLine(list, 0, 0, 1, 0, 0);
  AddLine(list, 1, 0, 0.5, 4, 0.5);
  AddArrow(list, 0, 1.5, 2, 1.5, 0.2);
  AddText(list, "4.000", 2, 2, 1.6, 33, 0.125);
  AddCircle(list, 4, 2, 0.5, 0.3);
}

// Must run before anything in this process prepares the pictures (ctest runs each test in a
// process of its own).
TEST(PictureThreads, WorkerFirstIsRefusedAndStartsNoApplication) {
  if (PicturesPrepared()) GTEST_SKIP() << "pictures already prepared in this process";
  itemlist list;
  SmallDrawing(list);
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"svg", [&] { RenderPicture(list, PictureFormat::Svg, 400, 250, true); }},
      {"png", [&] { RenderPicture(list, PictureFormat::Png, 400, 250, true); }},
      {"pdf", [&] { RenderPicture(list, PictureFormat::Pdf, 400, 250, true); }},
      {"prepare", [] { PreparePictures(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    std::thread worker([&] {
      try {
        c.call();
      } catch (const std::logic_error& e) {
        message = e.what();
      }
    });
    worker.join();
    EXPECT_NE(message.find("main thread"), std::string::npos) << message;
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(PicturesPrepared());
  }
}

TEST(PictureThreads, PreparedOnTheMainThreadWorkersDrawAsItDoes) {
  PreparePictures();
  ASSERT_TRUE(PicturesPrepared());
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  PreparePictures();  // a second call changes nothing
  itemlist list;
  SmallDrawing(list);
  const std::string svg = RenderPicture(list, PictureFormat::Svg, 400, 250, true);
  const std::string png = RenderPicture(list, PictureFormat::Png, 400, 250, true);
  ASSERT_NE(svg.find("<text"), std::string::npos);
  ASSERT_FALSE(png.empty());
  constexpr int kWorkers = 4;
  std::vector<std::string> svgs(kWorkers), pngs(kWorkers), pdfs(kWorkers);
  std::vector<std::string> errors(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      try {
        // The preparation is a no-op on any thread once done.
        PreparePictures();
        svgs[w] = RenderPicture(list, PictureFormat::Svg, 400, 250, true);
        pngs[w] = RenderPicture(list, PictureFormat::Png, 400, 250, true);
        pdfs[w] = RenderPicture(list, PictureFormat::Pdf, 400, 250, true);
      } catch (const std::exception& e) {
        errors[w] = e.what();
      }
    });
  }
  for (auto& t : workers)
    t.join();
  for (int w = 0; w < kWorkers; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(errors[w], "");
    EXPECT_EQ(svgs[w], svg);
    EXPECT_EQ(pngs[w], png);
    EXPECT_EQ(pdfs[w].rfind("%PDF-", 0), 0u);
  }
}

}  // namespace
}  // namespace pistra
