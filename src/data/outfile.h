#pragma once
// The one way Pistra writes a file: DXF drawings, pictures, SETTINGS.DAT and whatever later
// commands produce. The rules are those of a careful plain overwrite:
// - a target is accepted exactly when this user could overwrite it (or create it) in place;
//   a file that carries no write permission for anyone counts as read-only and is refused
//   even for the superuser, as a save dialog refuses a read-only file;
// - a symbolic link is followed and the file it points to is written;
// - anything but a regular file or a new name (directory, device, FIFO, socket) is refused;
// - an existing file keeps its permission bits, its owner, its group and its other links.
// Every failure raises OutputError naming the path as the caller gave it.

#include <filesystem>
#include <string_view>
#include <vector>

namespace pistra {

// Refuses (OutputError) unless this user could overwrite or create `path` in place.
void CheckOutputTarget(const std::filesystem::path& path);

// Checks every target before any is written, so that a command writing several files either
// refuses at once or goes ahead with all of them. Raises OutputError for the first bad one.
void CheckOutputTargets(const std::vector<std::filesystem::path>& paths);

// Writes `bytes` safely. A new file is written without a name and named once it is whole.
// Where the folder takes a new file and an existing file is ours, the bytes go to a temporary
// file beside the target that is renamed over it. Either way a failure leaves the target as
// it was and no temporary file behind. Otherwise (a file of another owner, a file
// with other hard links, a folder that takes no new file) the file is rewritten in place;
// a failure there puts the old contents back when they could be read, but a crash in the
// middle of such a write can leave the file cut short. Raises OutputError.
void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pistra
