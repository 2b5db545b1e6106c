// The page built into the server: every path it asks for is there, nothing else is, and
// nothing in it needs inline script or style (the server's Content-Security-Policy allows
// neither).

#include "webpage/webpage.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

namespace pistra::webpage {
namespace {

TEST(WebPage, PathsNameOnlyThePagesFiles) {
  struct Case {
    const char* path;
    const char* served;  // null: no file
  };
  for (const Case c :
       {Case{"/", "/index.html"}, Case{"/index.html", "/index.html"},
        Case{"/js/main.js", "/js/main.js"}, Case{"/pistra.css", "/pistra.css"}, Case{"", nullptr},
        Case{"index.html", nullptr}, Case{"/js/", nullptr}, Case{"/../CMakeLists.txt", nullptr},
        Case{"/js/../index.html", nullptr}, Case{"/INDEX.HTML", nullptr},
        Case{"//index.html", nullptr}, Case{"/index.html/", nullptr}}) {
    SCOPED_TRACE(c.path);
    const File* file = Find(c.path);
    if (c.served == nullptr) {
      EXPECT_EQ(file, nullptr);
    } else {
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->path, c.served);
    }
  }
}

TEST(WebPage, EveryFileHasItsTypeAndContents) {
  ASSERT_FALSE(Files().empty());
  for (const File& file : Files()) {
    SCOPED_TRACE(std::string(file.path));
    EXPECT_FALSE(file.bytes.empty());
    const std::string path(file.path);
    const std::string type(file.type);
    const std::string extension = path.substr(path.rfind('.'));
    // Module scripts are refused unless served with a JavaScript type.
    const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                      {".css", "text/css; charset=utf-8"},
                                                      {".js", "text/javascript; charset=utf-8"},
                                                      {".json", "application/json; charset=utf-8"},
                                                      {".svg", "image/svg+xml"}};
    ASSERT_TRUE(types.contains(extension));
    EXPECT_EQ(type, types.at(extension));
  }
}

// What the page loads from its own server: the page's links and sources, and the modules'
// imports (resolved against the importing module's folder).
std::set<std::string> References() {
  std::set<std::string> wanted;
  const std::regex pageLink(R"re((?:href|src)="(/[^"?#]*)")re");
  const std::regex moduleImport(R"re(from\s+"(\.\.?/[^"]+)")re");
  for (const File& file : Files()) {
    const std::string text(file.bytes);
    const std::string path(file.path);
    if (path.ends_with(".html")) {
      for (std::sregex_iterator m(text.begin(), text.end(), pageLink), end; m != end; ++m)
        wanted.insert((*m)[1]);
    }
    if (path.ends_with(".js")) {
      for (std::sregex_iterator m(text.begin(), text.end(), moduleImport), end; m != end; ++m) {
        // "./x.js" beside the module, "../vendor/x.js" a folder up.
        std::string folder = path.substr(0, path.rfind('/') + 1);
        std::string target = (*m)[1].str();
        while (target.starts_with("../")) {
          target.erase(0, 3);
          folder = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
        }
        if (target.starts_with("./")) target.erase(0, 2);
        wanted.insert(folder + target);
      }
    }
  }
  return wanted;
}

TEST(WebPage, EverythingThePageLoadsIsServed) {
  const std::set<std::string> wanted = References();
  // The page, its style, its first module, the icon, the modules main.js imports and the
  // vendored QR code library.
  EXPECT_GE(wanted.size(), 6U);
  EXPECT_TRUE(wanted.contains("/vendor/uqr/uqr.js"));
  EXPECT_TRUE(wanted.contains("/js/i18n.js"));
  for (const std::string& path : wanted) {
    SCOPED_TRACE(path);
    EXPECT_NE(Find(path), nullptr);
  }
}

TEST(WebPage, NoInlineScriptOrStyle) {
  const File* page = Find("/");
  ASSERT_NE(page, nullptr);
  const std::string html(page->bytes);
  // Every script is a module loaded by its address; no style element, style attribute or
  // event-handler attribute anywhere.
  const std::regex script(R"(<script\b([^>]*)>)");
  int scripts = 0;
  for (std::sregex_iterator m(html.begin(), html.end(), script), end; m != end; ++m) {
    ++scripts;
    EXPECT_NE((*m)[1].str().find("src=\"/"), std::string::npos) << (*m)[0];
  }
  EXPECT_GE(scripts, 1);
  EXPECT_EQ(html.find("<style"), std::string::npos);
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\sstyle\s*=)")));
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)")));
}

}  // namespace
}  // namespace pistra::webpage
