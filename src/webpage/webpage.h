#pragma once
// The configurator page's files (HTML, CSS, JavaScript modules, icons) as the server sends
// them. They are built into the program from web/, so a server always serves the page that
// was made for its API.

#include <string_view>
#include <vector>

namespace pistra::webpage {

struct File {
  std::string_view path;  // as requested: "/index.html", "/js/main.js"
  std::string_view type;  // Content-Type
  std::string_view bytes;
};

// Every file of the page.
const std::vector<File>& Files();

// The file a request path names; "/" is the page itself (index.html). Null for any other
// path: the page's files are the only ones there are, whatever the path spells.
const File* Find(std::string_view path);

}  // namespace pistra::webpage
