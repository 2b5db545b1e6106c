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
           auto lower = [](char c) {
             return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
           };
           return lower(x) == lower(y);
         });
}

}  // namespace

DataFolder::DataFolder(fs::path folder) : folder_(std::move(folder)) {}

// Whatever stands under the name counts, a folder or a FIFO included: Open then says what
// it is rather than calling the file missing.
fs::path DataFolder::Resolve(const std::string& name) const {
  // An empty folder name would read the files of the working directory.
  if (folder_.empty()) return {};
  std::error_code ec;
  fs::path exact = folder_ / name;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameIgnoringCase(it->path().filename().string(), name) && it->exists(ec)) {
      return it->path();
    }
  }
  return {};
}

namespace {

// Why a data file cannot be found: most often the folder itself is not there.
[[noreturn]] void NotFound(const fs::path& folder, const std::string& name) {
  if (folder.empty()) throw DataError("data folder", 0, "no folder named (the name is empty)");
  std::error_code ec;
  const fs::file_status st = fs::status(folder, ec);
  if (!fs::exists(st)) throw DataError(folder.string(), 0, "the data folder does not exist");
  if (!fs::is_directory(st)) throw DataError(folder.string(), 0, "the data folder is not a folder");
  throw DataError(name, 0, "file not found in " + folder.string());
}

const char* KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

bool DataFolder::Exists(const std::string& name) const {
  return !Resolve(name).empty();
}

TextFile DataFolder::Open(const std::string& name) const {
  fs::path file = Resolve(name);
  if (file.empty()) NotFound(folder_, name);
  struct stat info {};
  const bool known = ::stat(file.c_str(), &info) == 0;
  // Reading a FIFO would wait for a writer for ever; a folder has no lines.
  if (known && !S_ISREG(info.st_mode)) {
    throw DataError(
        name, 0, std::string("is ") + KindOf(info) + ", not a data file, in " + folder_.string());
  }
  Identity identity;
  if (known) {
    identity = {
        static_cast<unsigned long long>(info.st_dev),  static_cast<unsigned long long>(info.st_ino),
        static_cast<unsigned long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
        static_cast<long long>(info.st_mtim.tv_nsec),  static_cast<long long>(info.st_ctim.tv_sec),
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
