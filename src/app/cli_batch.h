#pragma once
// pistra-cli batch: many part numbers drawn in one process from one loaded catalogue, in
// parallel, each written as OUT/NAME.EXT per format, with a manifest of every input line.

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "jobs/drawjob.h"

namespace pistra::cli {

struct BatchRequest {
  std::optional<std::string> list;  // a file of part numbers, or "-" for `in`
  bool offered = false;             // instead: every part number catalog-check covers
  std::filesystem::path out;
  std::vector<std::string> formats{"dxf"};
  int jobs = 1;
  int shard = 1, shards = 1;  // take every shards-th entry starting at the shard-th
  jobs::DrawOptions options;
  jobs::PictureSize size;
  std::filesystem::path manifest;  // empty: OUT/manifest.csv
  bool quiet = false;
  bool simpleModels = false;  // solid models simplified (--detail simple)
};

// Parses "K/N" with 1 <= K <= N; false when it is not such a pair.
bool ParseShard(const std::string& text, int& shard, int& shards);

// Runs the batch. Exit 0 when every entry was drawn, 1 when some were refused, 2 when a data
// or output file failed for some (the others still drawn), 130 when interrupted.
int RunBatch(const std::filesystem::path& data, const BatchRequest& request, std::istream& in,
             std::ostream& err);

}  // namespace pistra::cli
