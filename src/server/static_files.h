#pragma once
// The configurator page's files as answers: each with an entity tag of its bytes, so that a
// returning visitor's browser revalidates and gets 304 for what has not changed, and each
// compressed at most once in the process's life, on first use, by the first request that
// asks for that coding (others asking meanwhile wait for it rather than compress it again).

#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "server/encoding.h"
#include "webpage/webpage.h"

namespace pistra::server {

class StaticFiles {
 public:
  struct Answer {
    std::string_view type;
    std::string_view bytes;  // coded as asked; lives as long as this object
    std::string tag;         // strong, its coding's own
    Coding coding = Coding::Identity;
  };

  // The file a request path names, coded as `coding` if it is text worth compressing;
  // nullopt for a path that names no file of the page.
  std::optional<Answer> Find(std::string_view path, Coding coding);

  // How many times a file has been compressed since the start.
  std::size_t Compressions() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<const webpage::File*, Coding>, std::shared_future<std::string>> coded_;
  std::map<const webpage::File*, std::string> tags_;
  std::size_t compressions_ = 0;
};

}  // namespace pistra::server
