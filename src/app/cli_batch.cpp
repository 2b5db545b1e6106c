#include "app/cli_batch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <thread>

#include "app/cli_catalog.h"
#include "app/cli_jobs.h"
#include "data/catalog.h"
#include "data/cp1252.h"
#include "data/errors.h"
#include "data/outfile.h"
#include "jobs/names.h"
#include "model/model.h"
#ifdef PISTRA_WITH_PICTURES
#include "jobs/pictures.h"
#endif

namespace pistra::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Set by Ctrl-C (or a termination request): no new entry is started, the ones in hand are
// finished, and the manifest gets the rows done so far.
std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
  gStop.store(true);
}

class StopSignals {
 public:
  StopSignals() {
    gStop.store(false);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{};
};

// The characters of a Windows-1252 byte string as UTF-8, for the manifest; a byte the code
// page leaves undefined becomes the replacement character.
std::string Utf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const std::uint32_t cp = Cp1252CodePoint(static_cast<unsigned char>(ch));
    AppendUtf8(out, Cp1252Undefined(cp) ? 0xFFFD : cp);
  }
  return out;
}

// One CSV field. A field a spreadsheet would take for a formula gets a leading apostrophe;
// quotes, commas and line breaks are quoted.
std::string CsvField(const std::string& raw) {
  std::string text = Utf8(raw);
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos) {
    text.insert(0, "'");
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

struct Row {
  std::string partNumber, kind, status, errorNumber, errorText, files;
  long long milliseconds = 0;
};

std::string CsvRow(const Row& r) {
  return CsvField(r.partNumber) + ',' + r.kind + ',' + r.status + ',' + r.errorNumber + ',' +
         CsvField(r.errorText) + ',' + CsvField(r.files) + ',' + std::to_string(r.milliseconds) +
         "\r\n";
}

// The entries of the list, one at a time: blank lines and lines starting with '#' skipped,
// a CR before the line feed dropped, only this shard's entries kept.
class Entries {
 public:
  Entries(std::istream* in, std::vector<std::string> fixed, int shard, int shards)
      : in_(in), fixed_(std::move(fixed)), shard_(shard), shards_(shards) {}

  bool Next(std::string& entry) {
    while (Raw(entry)) {
      const std::size_t index = seen_++;
      if (static_cast<int>(index % static_cast<std::size_t>(shards_)) == shard_ - 1) return true;
    }
    return false;
  }

 private:
  bool Raw(std::string& entry) {
    if (!in_) {
      if (nextFixed_ >= fixed_.size()) return false;
      entry = fixed_[nextFixed_++];
      return true;
    }
    while (std::getline(*in_, entry)) {
      if (!entry.empty() && entry.back() == '\r') entry.pop_back();
      if (entry.find_first_not_of(" \t") == std::string::npos) continue;
      if (entry.front() == '#') continue;
      return true;
    }
    return false;
  }

  std::istream* in_;
  std::vector<std::string> fixed_;
  std::size_t nextFixed_ = 0;
  std::size_t seen_ = 0;
  int shard_, shards_;
};

class Progress {
 public:
  Progress(std::ostream& err, bool shown, std::optional<std::size_t> total)
      : err_(err), shown_(shown), total_(total), start_(Clock::now()), last_(start_) {}

  void Update(std::size_t done, bool final) {
    if (!shown_) return;
    const auto now = Clock::now();
    if (!final && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::ostringstream line;
    line << '\r' << done;
    if (total_) line << '/' << *total_;
    line << " drawn, " << std::fixed << std::setprecision(0) << rate << "/s";
    if (total_ && rate > 0 && *total_ >= done) {
      line << ", " << static_cast<long long>(static_cast<double>(*total_ - done) / rate)
           << " s left";
    }
    line << "   ";
    if (final) line << '\n';
    err_ << line.str() << std::flush;
  }

 private:
  std::ostream& err_;
  bool shown_;
  std::optional<std::size_t> total_;
  Clock::time_point start_, last_;
};

// How many entries of this shard a list file holds, for the progress line.
std::size_t CountEntries(const fs::path& file, int shard, int shards) {
  std::ifstream in(file, std::ios::binary);
  Entries entries(&in, {}, shard, shards);
  std::size_t n = 0;
  std::string entry;
  while (entries.Next(entry))
    ++n;
  return n;
}

class Batch {
 public:
  // Solid models are not drawings: they are built from the drawn cylinder's context.
  struct Models {
    bool step = false, stl = false;
  };

  Batch(std::shared_ptr<const Catalog> catalog, const BatchRequest& request,
        std::vector<const jobs::OutputFormat*> formats, Models models)
      : request_(request), formats_(std::move(formats)), models_(models) {
    for (int i = 0; i < request.jobs; ++i) {
      drawers_.push_back(std::make_unique<jobs::Drawer>(catalog));
    }
  }

  void UseSettings(const Settings& settings) {
    for (auto& d : drawers_)
      d->UseSettings(settings);
  }

  // Draws the entries in parallel; rows come back in the order of the entries. Stops early
  // (leaving a prefix of rows) when asked to stop.
  std::vector<Row> Run(const std::vector<std::string>& parts) {
    std::vector<Row> rows(parts.size());
    std::atomic<std::size_t> next{0};
    auto work = [&](jobs::Drawer& drawer) {
      for (;;) {
        if (gStop.load()) return;
        const std::size_t i = next.fetch_add(1);
        if (i >= parts.size()) return;
        rows[i] = Draw(drawer, parts[i]);
        done_[i] = true;
      }
    };
    done_.assign(parts.size(), false);
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < drawers_.size(); ++t) {
      threads.emplace_back(work, std::ref(*drawers_[t]));
    }
    work(*drawers_[0]);
    for (auto& th : threads)
      th.join();
    std::size_t finished = 0;
    while (finished < rows.size() && done_[finished])
      ++finished;
    rows.resize(finished);
    return rows;
  }

 private:
  Row Draw(jobs::Drawer& drawer, const std::string& part) {
    Row row;
    row.partNumber = part;
    const auto start = Clock::now();
    try {
      const TypedCheck checked = drawer.Check(part);
      if (checked.code != 0) {
        row.status = "refused";
        row.errorNumber = std::to_string(checked.code);
        row.errorText = drawer.ErrorText(checked.code);
      } else {
        row.kind = checked.drawMode == 'X' ? "accessory" : "cylinder";
        drawer.Build(part, checked, request_.options.stroke);
        const std::string name = jobs::SafeName(part);
        const auto write = [&](const std::string& extension, auto make) {
          const std::string file =
              jobs::UnitsFileName(name, drawer.drawing().units, extension);
          const fs::path path = request_.out / file;
          std::string bytes;
          try {
            bytes = make();
          } catch (const OutputError& e) {
            throw OutputError(path.string(), e.reason());
          }
          WriteOutputFile(path, bytes);
          if (!row.files.empty()) row.files += ';';
          row.files += file;
        };
        for (const jobs::OutputFormat* format : formats_) {
          write(format->extension,
[&] { return format->make(drawer, request_.size); });
        }
        // The solid model is built once for both of its files, from what was just drawn.
        if (models_.step || models_.stl) {
          std::optional<PartModel> model;
          const auto built = [&]() -> const PartModel& {
            if (!model) model.emplace(drawer.context(), drawer.context().request);
            return *model;
          };
          if (models_.step) write("step", [&] { return built().Step(); });
          if (models_.stl) write("stl", [&] { return built().Stl(); });
        }
        row.status = "drawn";
      }
    } catch (const std::exception& e) {
      row.status = "failed";
      row.errorText = e.what();
    }
    row.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return row;
  }

  const BatchRequest& request_;
  std::vector<const jobs::OutputFormat*> formats_;
  Models models_;
  std::vector<std::unique_ptr<jobs::Drawer>> drawers_;
  std::vector<char> done_;
};

}  // namespace

bool ParseShard(const std::string& text, int& shard, int& shards) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  const auto whole = [](const std::string& s, int& v) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    v = std::stoi(s);
    return true;
  };
  int k = 0, n = 0;
  if (!whole(text.substr(0, slash), k) || !whole(text.substr(slash + 1), n)) return false;
  if (k < 1 || n < 1 || k > n) return false;
  shard = k;
  shards = n;
  return true;
}

int RunBatch(const fs::path& data, const BatchRequest& request, std::istream& in,
             std::ostream& err) {
  std::vector<const jobs::OutputFormat*> formats;
  Batch::Models models;
  for (const std::string& name : request.formats) {
    if (name == "step" || name == "stl") {
      (name == "step" ? models.step : models.stl) = true;
      continue;
    }
    const jobs::OutputFormat* f = jobs::FindFormat(OutputFormats(), name);
    if (f == nullptr) throw std::invalid_argument("unknown format " + name);
    formats.push_back(f);
  }
  std::error_code ec;
  fs::create_directories(request.out, ec);
  if (!fs::is_directory(request.out)) {
    throw OutputError(request.out.string(), "is not a folder that can be made");
  }
  const fs::path manifest =
      request.manifest.empty() ? request.out / "manifest.csv" : request.manifest;
  CheckOutputTarget(manifest);

  // One catalogue for the whole batch: every drawing of it comes from the same files.
  auto catalog = Catalog::Load(data);
  Batch batch(catalog, request, formats, models);
  batch.UseSettings(jobs::DrawSettings(DataFolder(catalog), request.options));

  std::ifstream file;
  std::istream* source = nullptr;
  std::optional<std::size_t> total;
  std::vector<std::string> offered;
  if (request.offered) {
    offered = OfferedPartNumbers(catalog);
    total = (offered.size() + static_cast<std::size_t>(request.shards) -
             static_cast<std::size_t>(request.shard)) /
            static_cast<std::size_t>(request.shards);
  } else if (request.list && *request.list != "-") {
    file.open(*request.list, std::ios::binary);
    if (!file) throw DataError(*request.list, 0, "the list of part numbers cannot be read");
    source = &file;
    total = CountEntries(*request.list, request.shard, request.shards);
  } else {
    source = &in;
  }
  Entries entries(source, std::move(offered), request.shard, request.shards);

  StopSignals signals;
  Progress progress(err, !request.quiet && ::isatty(STDERR_FILENO) != 0, total);
  // The UTF-8 byte order mark tells spreadsheets how the texts are written.
  std::string csv = "\xEF\xBB\xBFpart_number,kind,status,error,error_text,files,milliseconds\r\n";
  bool refused = false, failed = false;
  std::size_t done = 0;
  // Entries are drawn a chunk at a time, rows kept in order; a chunk large enough that the
  // wait for its last drawing is a small share of it keeps every job busy.
  const std::size_t chunk = static_cast<std::size_t>(request.jobs) * 256;
  std::vector<std::string> parts;
  std::string entry;
  bool more = true;
  while (more && !gStop.load()) {
    parts.clear();
    while (parts.size() < chunk && (more = entries.Next(entry)))
      parts.push_back(entry);
    for (const Row& row : batch.Run(parts)) {
      refused = refused || row.status == "refused";
      failed = failed || row.status == "failed";
      csv += CsvRow(row);
      ++done;
    }
    progress.Update(done, false);
  }
  progress.Update(done, true);
  WriteOutputFile(manifest, csv);
  if (gStop.load()) {
    err << "pistra-cli: batch stopped after " << done << " part numbers\n";
    return 130;
  }
  if (failed) return kFileFailed;
  return refused ? kRefused : kDone;
}

}  // namespace pistra::cli
