/*
 * Looks up a request path among the built-in files by exact, case-sensitive comparison.
 */
#include "webpage/webpage.h"

namespace pistra::webpage {

const File* Find(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (const File& file : Files()) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

}  // namespace pistra::webpage
