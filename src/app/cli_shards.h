#pragma once
// pistra-cli check-shards: the folders that the shards of one batch were drawn into (batch
// --shard K/N, on a cluster's nodes or in a scheduler's array), checked against the same
// batch drawn whole by this process.

#include <filesystem>
#include <ostream>
#include <vector>

#include "app/cli_batch.h"

namespace pistra::cli {

// Draws `whole` (its `out` is ignored: it goes to a scratch folder, removed afterwards) and
// checks that the shards' manifests together hold every entry of it exactly once, with its
// status, all drawn from one catalogue revision, the revision of `data`; that every file a
// manifest names is byte for byte the whole batch's, and that the folders hold nothing else.
// Writes one line per fault found to `err` and a summary to `out`. Exit 0 when the shards
// are the whole batch, 1 when they are not, 2 when a data or output file failed.
int RunShardCheck(const std::filesystem::path& data, const BatchRequest& whole,
                  const std::vector<std::filesystem::path>& shards, std::ostream& out,
                  std::ostream& err);

}  // namespace pistra::cli
