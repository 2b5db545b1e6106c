#include "data/datafolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

#include "data/errors.h"

namespace pistra {

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

DataFolder::DataFolder(fs::path folder) : folder_(std::move(folder)) {}

fs::path DataFolder::Resolve(const std::string& name) const {
  std::error_code ec;
  fs::path exact = folder_ / name;
  if (fs::is_regular_file(exact, ec)) return exact;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameIgnoringCase(it->path().filename().string(), name) && it->is_regular_file(ec)) {
      return it->path();
    }
  }
  return {};
}

bool DataFolder::Exists(const std::string& name) const { return !Resolve(name).empty(); }

TextFile DataFolder::Open(const std::string& name) const {
  fs::path file = Resolve(name);
  if (file.empty()) {
    throw DataError(name, 0, "file not found in " + folder_.string());
  }
  struct stat info {};
  const bool known = ::stat(file.c_str(), &info) == 0;
  Identity identity;
  if (known) {
    identity = {static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino),
                static_cast<unsigned long long>(info.st_size),
                static_cast<long long>(info.st_mtim.tv_sec),
                static_cast<long long>(info.st_mtim.tv_nsec),
                static_cast<long long>(info.st_ctim.tv_sec),
                static_cast<long long>(info.st_ctim.tv_nsec)};
  }
  auto found = cache_.find(name);
  if (known && found != cache_.end() && found->second.identity == identity) {
    return TextFile(name, found->second.contents);
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(name, 0, "cannot be read in " + folder_.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw DataError(name, 0, "cannot be read in " + folder_.string());
  auto contents = std::make_shared<const std::string>(std::move(text));
  if (known) cache_[name] = Cached{identity, contents};
  return TextFile(name, contents);
}

}  // namespace pistra
