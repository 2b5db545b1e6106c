#include "app/cli_batch.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "app/cli_catalog.h"
#include "app/cli_jobs.h"
#include "data/catalog.h"
#include "data/cp1252.h"
#include "data/errors.h"
#include "data/outfile.h"
#include "data/revision.h"
#include "jobs/loadcheck.h"
#include "jobs/names.h"
#ifdef PISTRA_WITH_MODELS
#include "model/model.h"
#endif
#ifdef PISTRA_WITH_PICTURES
#include "render/picture.h"
#endif

namespace pistra::cli {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Longest part number taken, as the server takes it; longer lines are refused unread.
constexpr std::size_t kMaxPartNumber = 64;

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

// Every row names the catalogue it was drawn from, so rows of shards gathered into one sheet
// still say it; the column comes last, where a reader of the earlier columns does not meet it.
std::string CsvRow(const Row& r, const std::string& catalogue) {
  return CsvField(r.partNumber) + ',' + r.kind + ',' + r.status + ',' + r.errorNumber + ',' +
         CsvField(r.errorText) + ',' + CsvField(r.files) + ',' + std::to_string(r.milliseconds) +
         ',' + CsvField(catalogue) + "\r\n";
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

// The header of the manifest; the UTF-8 byte order mark tells spreadsheets how the texts are
// written.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kColumns =
    "part_number,kind,status,error,error_text,files,milliseconds,catalogue\r\n";

// Rows of the partial record are flushed to the disk at least this often.
constexpr std::size_t kFlushEvery = 256;

// One row of a file written by CsvRow; lines are joined while a quoted field is open. False at
// the end (a row cut short by the end of the file is dropped).
bool ReadCsvRow(std::istream& in, std::string& row) {
  row.clear();
  std::string line;
  bool quoted = false;
  while (std::getline(in, line)) {
    row += line;
    row += '\n';
    for (char c : line) {
      if (c == '"') quoted = !quoted;
    }
    if (!quoted) return true;
  }
  return false;
}

// Where a drawn entry's row goes. Add returns once the row is kept: only then may the entry's
// files get their names. A later row of the same entry (`replaces`) says that a file could not
// be written after the first was kept.
class RowSink {
 public:
  virtual void Add(std::size_t entry, const Row& row, bool replaces = false) = 0;

 protected:
  ~RowSink() = default;
};

// The batch's record. Each entry's row goes to the partial record (MANIFEST.partial) as
// soon as the entry's files are made, before they get their names, so that whatever stops the
// program every file on disk has its row there; the rows are in the order they finished, each
// led by the entry's number in the list. At the end the manifest is written from it in the
// order of the list and the partial record removed.
//
// The order of the list is restored within a window: the entries are drawn a chunk at a time
// and every row of a chunk is recorded before the next chunk starts, so sorting one chunk's
// rows at a time puts them all in order while holding one chunk's rows, whatever the list's
// length.
class Record final : public RowSink {
 public:
  // `catalogue` is the revision of the catalogue the whole batch draws from.
  Record(const fs::path& manifest, std::size_t chunk, std::string catalogue)
      : journal_(fs::path(manifest.string() + ".partial")),
        chunk_(chunk),
        catalogue_(std::move(catalogue)) {
    journal_.Append(std::string(kByteOrderMark) + "entry," + std::string(kColumns));
  }

  // Records the row of entry `entry` (counted from 0). A later row of the same entry
  // replaces the earlier one: a file that could not be written after its row was recorded.
  void Add(std::size_t entry, const Row& row, bool replaces = false) override {
    const std::string line = std::to_string(entry + 1) + ',' + CsvRow(row, catalogue_);
    const std::lock_guard<std::mutex> lock(mutex_);
    journal_.Append(line);
    if (!replaces) ++rows_;
    refused_ = refused_ || row.status == "refused";
    failed_ = failed_ || row.status == "failed";
    if (++unflushed_ >= kFlushEvery || row.status == "failed") {
      journal_.Flush();
      unflushed_ = 0;
    }
  }

  const fs::path& path() const { return journal_.path(); }

  std::size_t rows() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  bool refused() const { return refused_; }
  bool failed() const { return failed_; }

  // Writes the manifest in the order of the list, then removes the partial record. Called
  // once every drawing is on the disk: a row marked drawn then means that its files are.
  void Finish(const fs::path& manifest) {
    const fs::path partial = journal_.path();
    WriteOutputFile(manifest, [&](const OutputSink& sink) {
      sink(kByteOrderMark);
      sink(kColumns);
      std::ifstream in(partial, std::ios::binary);
      std::string row;
      if (!ReadCsvRow(in, row)) throw OutputError(partial.string(), "cannot be read back");
      std::map<std::size_t, std::string> window;
      std::size_t windowChunk = 0;
      const auto emit = [&] {
        for (const auto& [entry, text] : window)
          sink(text);
        window.clear();
      };
      while (ReadCsvRow(in, row)) {
        const std::size_t comma = row.find(',');
        const std::size_t entry = std::stoull(row.substr(0, comma)) - 1;
        if (entry / chunk_ != windowChunk) {
          emit();
          windowChunk = entry / chunk_;
        }
        window[entry] = row.substr(comma + 1);
      }
      if (in.bad()) throw OutputError(partial.string(), "cannot be read back");
      emit();
    });
    journal_.Remove();
  }

 private:
  OutputJournal journal_;
  std::size_t chunk_;
  std::string catalogue_;
  mutable std::mutex mutex_;
  std::size_t rows_ = 0, unflushed_ = 0;
  bool refused_ = false, failed_ = false;
};

class Batch {
 public:
  // Solid models are not drawings: they are built from the drawn cylinder's context.
  struct Models {
    bool step = false, stl = false, glb = false, iges = false, obj = false, threeMf = false;
    bool any() const { return step || stl || glb || iges || obj || threeMf; }
  };

  Batch(std::shared_ptr<const Catalog> catalog, const BatchRequest& request,
        const OutputFolder& out, std::vector<const jobs::OutputFormat*> formats, Models models)
      : request_(request), out_(out), formats_(std::move(formats)), models_(models) {
    for (int i = 0; i < request.jobs; ++i) {
      drawers_.push_back(std::make_unique<jobs::Drawer>(catalog));
      drawers_.back()->UseLanguage(request.options.language);
    }
  }

  void UseSettings(const Settings& settings) {
    for (auto& d : drawers_)
      d->UseSettings(settings);
  }

  // Draws the entries in parallel, `first` being the number of the first of them in the
  // list, and records each row as it finishes. Stops early when asked to: every entry taken
  // is finished, so the rows recorded are those of a prefix of `parts`.
  void Run(const std::vector<std::string>& parts, std::size_t first, Record& record) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> broken{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto work = [&](jobs::Drawer& drawer) {
      for (;;) {
        if (gStop.load() || broken.load()) return;
        const std::size_t i = next.fetch_add(1);
        if (i >= parts.size()) return;
        try {
          Draw(drawer, parts[i], first + i, record);
        } catch (...) {
          // The record itself could not be written: the batch cannot keep its promise.
          const std::lock_guard<std::mutex> lock(errorMutex);
          if (!error) error = std::current_exception();
          broken.store(true);
          return;
        }
      }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < drawers_.size(); ++t) {
      threads.emplace_back(work, std::ref(*drawers_[t]));
    }
    work(*drawers_[0]);
    for (auto& th : threads)
      th.join();
    if (error) std::rethrow_exception(error);
  }

  jobs::Drawer& drawer(std::size_t i) { return *drawers_[i % drawers_.size()]; }

 private:
  friend class Workers;

  struct Output {
    fs::path path;
    std::string name, bytes;
  };

  // What a file's name says beyond its part number (jobs/names.h): the units drawn, the
  // stroke position (of a cylinder) and dimensions asked for, and a PDF's paper.
  jobs::FileNameParts NameParts(const jobs::Drawer& drawer, bool cylinder,
                                const std::string& extension) const {
    jobs::FileNameParts parts;
    parts.millimetres = drawer.drawing().units != 0;
    const jobs::StrokeChoice stroke =
        cylinder ? request_.options.stroke : jobs::StrokeChoice::Initial;
    parts.stroke = stroke == jobs::StrokeChoice::Mid    ? "mid"
                   : stroke == jobs::StrokeChoice::Full ? "full"
                                                        : "";
    const bool model = extension == "step" || extension == "stl" || extension == "glb" ||
                       extension == "igs" || extension == "3mf" || extension == "obj" ||
                       extension == "mtl";
    parts.noDims = !model && request_.options.dxfDims == false;
    if (extension == "pdf") parts.paper = jobs::PaperFileName(request_.size.paper);
    return parts;
  }

  // Draws entry `entry` of the list on `drawer`, hands its row to `record` and, once the row
  // is kept, writes its files.
  void Draw(jobs::Drawer& drawer, const std::string& part, std::size_t entry, RowSink& record) {
    Row row;
    row.partNumber = part;
    const auto start = Clock::now();
    std::vector<Output> outputs;
    if (part.size() > kMaxPartNumber) {
      // Longer than any catalogue number and than a spreadsheet cell should hold: its own
      // row, with the number cut and marked as cut by an ellipsis.
      row.partNumber = part.substr(0, kMaxPartNumber) + "\x85";
      row.status = "refused";
      row.errorText = "part number longer than 64 characters";
    } else {
      try {
        const TypedCheck checked = drawer.Check(part);
        if (checked.code != 0) {
          row.status = "refused";
          row.errorNumber = std::to_string(checked.code);
          row.errorText = drawer.ErrorText(checked.code);
        } else {
          row.kind = checked.drawMode == 'X' ? "accessory" : "cylinder";
          drawer.Build(part, checked, request_.options.stroke);
          const auto make = [&](const std::string& extension, auto bytes) {
            const std::string file = jobs::FileName(part, NameParts(drawer, row.kind == "cylinder", extension), extension);
            const fs::path path = request_.out / file;
            try {
              outputs.push_back({path, file, bytes()});
            } catch (const OutputError& e) {
              throw OutputError(path.string(), e.reason());
            }
          };
          for (const jobs::OutputFormat* format : formats_) {
            make(format->extension, [&] {
              return format->make(drawer, request_.size);
            });
          }
#ifdef PISTRA_WITH_MODELS
          // The solid model is built once for both of its files, from what was just drawn.
          if (models_.any()) {
            std::optional<PartModel> model;
            const auto built = [&]() -> const PartModel& {
              if (!model) {
                model.emplace(drawer.context(), drawer.context().request,
                              request_.simpleModels ? PartModel::Detail::Simple
                                                    : PartModel::Detail::Full);
              }
              return *model;
            };
            if (models_.step) make("step", [&] { return built().Step(); });
            // STL carries no unit: millimetres, unless inches were asked for by name.
            const auto stlUnit = request_.options.units == 0 ? PartModel::StlUnit::Inches
                                                             : PartModel::StlUnit::Millimetres;
            if (models_.stl) make("stl", [&] { return built().Stl(stlUnit); });
            if (models_.glb) make("glb", [&] { return built().Glb(); });
            if (models_.iges) make("igs", [&] { return built().Iges(); });
            if (models_.threeMf) make("3mf", [&] { return built().ThreeMf(stlUnit); });
            if (models_.obj) {
              // The OBJ names its material file, written beside it.
              const std::string materials =
                  jobs::FileName(part, NameParts(drawer, row.kind == "cylinder", "mtl"), "mtl");
              std::optional<PartModel::ObjFiles> obj;
              make("obj", [&] {
                obj.emplace(built().Obj(materials, stlUnit));
                return std::move(obj->obj);
              });
              make("mtl", [&] { return std::move(obj->mtl); });
            }
          }
#endif
          row.status = "drawn";
          for (const Output& o : outputs)
            row.files += (row.files.empty() ? "" : ";") + o.name;
        }
      } catch (const std::exception& e) {
        outputs.clear();
        row.status = "failed";
        row.errorText = e.what();
      }
    }
    row.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // Recorded before any file gets its name: a file on disk always has its row.
    record.Add(entry, row);
    std::string written;
    for (const Output& o : outputs) {
      try {
        // Whole before it is named, flushed with all the others at the end of the batch.
        out_.Write(o.name, o.bytes, OutputFlush::Later);
      } catch (const std::exception& e) {
        row.status = "failed";
        row.errorText = e.what();
        row.files = written;
        record.Add(entry, row, true);
        return;
      }
      written += (written.empty() ? "" : ";") + o.name;
    }
  }

  const BatchRequest& request_;
  const OutputFolder& out_;
  std::vector<const jobs::OutputFormat*> formats_;
  Models models_;
  std::vector<std::unique_ptr<jobs::Drawer>> drawers_;
};


// A batch of solid models drawn by worker processes instead of threads. The kernel's objects
// count their handles with atomic counters, many of them on objects every thread shares (the
// process-wide allocator, most likely, above all), and its STEP translator takes one process-wide lock: on
// threads of one process the models' processor time grows by a third with four jobs, in
// processes of their own it does not. The workers are forked before any thread starts, from
// the loaded catalogue; each draws the entries it is handed into the same output folder, and
// the parent alone keeps the record and writes the manifest.
//
// An entry's row travels to the parent, which records it and answers; only then does the
// worker give the entry's files their names, so that, as on threads, every file on disk has
// its row in the partial record. A worker that dies leaves each entry it was handed and did
// not finish as a failed row (the files it may have named are not vouched for), the others
// draw the rest, and the batch ends with exit 2.
class Workers {
 public:
  // True where the entries can be drawn by processes: solid models on more than one job, no
  // picture (the painting library is set up before the batch and not to be forked), and a
  // process that has started no thread.
  static bool Suit(const Batch& batch, const BatchRequest& request) {
    if (!batch.models_.any() || request.jobs < 2) return false;
    for (const jobs::OutputFormat* f : batch.formats_) {
      if (f->extension == "png" || f->extension == "svg" || f->extension == "pdf") return false;
    }
    std::error_code ec;
    std::size_t threads = 0;
    for (fs::directory_iterator t("/proc/self/task", ec), end; !ec && t != end; t.increment(ec))
      ++threads;
    return !ec && threads == 1;
  }

  // Starts `count` workers; raises OutputError when the system gives no more processes.
  Workers(Batch& batch, int count) {
    for (int k = 0; k < count; ++k) {
      int pair[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw OutputError(batch.request_.out.string(), "no worker can be started: " +
                                                           std::string(std::strerror(errno)));
      }
      const pid_t parent = ::getpid();
      const pid_t pid = ::fork();
      if (pid < 0) {
        const int err = errno;
        ::close(pair[0]);
        ::close(pair[1]);
        throw OutputError(batch.request_.out.string(),
                          "no worker can be started: " + std::string(std::strerror(err)));
      }
      if (pid == 0) {
        ::close(pair[0]);
        for (const Worker& w : workers_)
          ::close(w.fd);
        Serve(batch, batch.drawer(static_cast<std::size_t>(k)), pair[1], parent);
      }
      ::close(pair[1]);
      workers_.push_back({pid, pair[0], true, {}, {}});
    }
  }

  ~Workers() {
    for (Worker& w : workers_)
      Stop(w);
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Draws `parts`, `first` being the number of the first of them in the list, as Batch::Run
  // does: every row recorded before Run returns, none started once a stop is asked for.
  void Run(const std::vector<std::string>& parts, std::size_t first, Record& record) {
    std::size_t next = 0;
    const auto handOut = [&](Worker& w) {
      while (w.alive && !gStop.load() && next < parts.size() && w.handed.size() < kInHand) {
        const std::size_t i = next++;
        std::string message;
        PutNumber(message, first + i);
        PutText(message, parts[i]);
        w.handed.push_back({first + i, parts[i], false});
        if (!Send(w.fd, 'E', message)) Lose(w, record);
      }
    };
    for (Worker& w : workers_)
      handOut(w);
    for (;;) {
      std::vector<pollfd> fds;
      std::vector<Worker*> polled;
      for (Worker& w : workers_) {
        if (w.alive && !w.handed.empty()) {
          fds.push_back({w.fd, POLLIN, 0});
          polled.push_back(&w);
        }
      }
      if (fds.empty()) break;
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;  // a stop asked for: the entries in hand are finished
        throw OutputError(record.path().string(), std::string("the workers cannot be heard: ") +
                                                      std::strerror(errno));
      }
      for (std::size_t k = 0; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        Worker& w = *polled[k];
        Hear(w, record);
        handOut(w);
      }
    }
    // Entries that no worker is left to draw.
    for (; next < parts.size() && !gStop.load(); ++next) {
      record.Add(first + next, LostRow(parts[next], "no worker was left to draw it"));
    }
  }

  // True when a worker stopped before the batch let it go.
  bool lost() const { return lost_; }

  // Lets the workers go once every entry is drawn; a worker that did not end as it should
  // counts as lost.
  void Finish() {
    for (Worker& w : workers_)
      Stop(w);
  }

 private:
  static constexpr std::size_t kInHand = 2;  // entries a worker holds: one drawn, one waiting

  struct Handed {
    std::size_t entry;
    std::string part;
    bool recorded;  // its row has been kept
  };
  struct Worker {
    pid_t pid;
    int fd;
    bool alive = true;
    std::deque<Handed> handed;
    std::string heard;  // bytes received and not yet read as a message
  };

  // ---- messages: a kind, the length of what follows, and that (numbers as 8 bytes, texts
  // as their length and bytes)
  static void PutNumber(std::string& out, std::uint64_t n) {
    for (int b = 0; b < 8; ++b)
      out += static_cast<char>((n >> (8 * b)) & 0xFF);
  }
  static void PutText(std::string& out, const std::string& text) {
    PutNumber(out, text.size());
    out += text;
  }
  struct Reader {
    std::string_view data;
    bool ok = true;
    std::uint64_t Number() {
      if (data.size() < 8) {
        ok = false;
        return 0;
      }
      std::uint64_t n = 0;
      for (int b = 0; b < 8; ++b)
        n |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[b])) << (8 * b);
      data.remove_prefix(8);
      return n;
    }
    std::string Text() {
      const std::uint64_t n = Number();
      if (!ok || data.size() < n) {
        ok = false;
        return {};
      }
      std::string text(data.substr(0, n));
      data.remove_prefix(n);
      return text;
    }
  };
  static bool Send(int fd, char kind, const std::string& body) {
    std::string message(1, kind);
    PutNumber(message, body.size());
    message += body;
    std::string_view rest = message;
    while (!rest.empty()) {
      const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // The next whole message of `buffer`, reading more from `fd` while it has none: Whole, or
  // End at the end of the stream or on an error; Later when nothing more waits and `wait` is
  // false.
  enum class Took { Whole, Later, End };
  static Took Take(int fd, std::string& buffer, char& kind, std::string& body, bool wait) {
    for (;;) {
      if (buffer.size() >= 9) {
        Reader length{std::string_view(buffer).substr(1, 8)};
        const std::uint64_t n = length.Number();
        if (buffer.size() >= 9 + n) {
          kind = buffer[0];
          body = buffer.substr(9, n);
          buffer.erase(0, 9 + n);
          return Took::Whole;
        }
      }
      char chunk[65536];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, wait ? 0 : MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return Took::Later;
      if (n <= 0) return Took::End;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  static std::string RowBody(std::size_t entry, const Row& row, bool replaces) {
    std::string body;
    PutNumber(body, entry);
    PutNumber(body, replaces ? 1 : 0);
    for (const std::string* field : {&row.partNumber, &row.kind, &row.status, &row.errorNumber,
                                     &row.errorText, &row.files}) {
      PutText(body, *field);
    }
    PutNumber(body, static_cast<std::uint64_t>(row.milliseconds));
    return body;
  }

  static Row LostRow(const std::string& part, const std::string& why) {
    Row row;
    row.partNumber = part.size() > kMaxPartNumber ? part.substr(0, kMaxPartNumber) + "\x85" : part;
    row.status = "failed";
    row.errorText = why;
    return row;
  }

  // ---- the worker's side

  // The worker's sink: the row goes to the parent, which answers once it is kept.
  class ToParent final : public RowSink {
   public:
    ToParent(int fd, std::string& heard, std::deque<std::pair<std::size_t, std::string>>& queue)
        : fd_(fd), heard_(heard), queue_(queue) {}
    void Add(std::size_t entry, const Row& row, bool replaces) override {
      if (!Send(fd_, 'R', RowBody(entry, row, replaces))) ::_exit(kGone);
      if (replaces) return;
      for (;;) {
        char kind = 0;
        std::string body;
        if (Take(fd_, heard_, kind, body, true) != Took::Whole) ::_exit(kGone);  // batch gone
        if (kind == 'A') return;
        Queue(kind, body, queue_);
      }
    }

   private:
    int fd_;
    std::string& heard_;
    std::deque<std::pair<std::size_t, std::string>>& queue_;
  };

  static constexpr int kGone = 3;  // the worker's end when its batch went away

  static void Queue(char kind, const std::string& body,
                    std::deque<std::pair<std::size_t, std::string>>& queue) {
    Reader r{body};
    const std::uint64_t entry = r.Number();
    std::string part = r.Text();
    if (kind != 'E' || !r.ok) ::_exit(kGone);
    queue.emplace_back(static_cast<std::size_t>(entry), std::move(part));
  }

  // The worker's life: draws each entry it is handed until the batch lets it go, then ends
  // without running anything of the parent's (its record above all).
  [[noreturn]] static void Serve(Batch& batch, jobs::Drawer& drawer, int fd, pid_t parent) {
    // A stop (Ctrl-C reaches every process of the terminal) is the parent's to order; the
    // parent's death ends the worker at once.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(kGone);
    std::string heard;
    std::deque<std::pair<std::size_t, std::string>> queue;
    ToParent sink(fd, heard, queue);
    try {
      for (;;) {
        if (queue.empty()) {
          char kind = 0;
          std::string body;
          if (Take(fd, heard, kind, body, true) != Took::Whole) ::_exit(0);  // let go
          Queue(kind, body, queue);
          continue;
        }
        const auto [entry, part] = queue.front();
        queue.pop_front();
        batch.Draw(drawer, part, entry, sink);
        std::string done;
        PutNumber(done, entry);
        if (!Send(fd, 'D', done)) ::_exit(kGone);
      }
    } catch (...) {
      ::_exit(kGone);
    }
  }

  // ---- the parent's side

  // Reads what worker `w` has sent: rows to record (each first row answered once recorded)
  // and entries done. A worker whose stream ends is lost.
  void Hear(Worker& w, Record& record) {
    char kind = 0;
    std::string body;
    bool first = true;
    for (;;) {
      const Took took = Take(w.fd, w.heard, kind, body, first);
      first = false;
      if (took == Took::End) return Lose(w, record);
      if (took == Took::Later) return;
      Reader r{body};
      const std::size_t entry = static_cast<std::size_t>(r.Number());
      const auto it = std::find_if(w.handed.begin(), w.handed.end(),
                                   [&](const Handed& h) { return h.entry == entry; });
      if (it == w.handed.end()) return Lose(w, record);
      if (kind == 'D') {
        w.handed.erase(it);
        continue;
      }
      const bool replaces = r.Number() != 0;
      Row row;
      for (std::string* field : {&row.partNumber, &row.kind, &row.status, &row.errorNumber,
                                 &row.errorText, &row.files}) {
        *field = r.Text();
      }
      row.milliseconds = static_cast<long long>(r.Number());
      if (kind != 'R' || !r.ok) return Lose(w, record);
      record.Add(entry, row, replaces && it->recorded);
      it->recorded = true;
      if (!replaces && !Send(w.fd, 'A', {})) return Lose(w, record);
    }
  }

  // A worker gone before it was let go: each entry it held fails, and the batch with it.
  void Lose(Worker& w, Record& record) {
    if (!w.alive) return;
    const std::string how = Reap(w);
    for (const Handed& h : w.handed) {
      record.Add(h.entry, LostRow(h.part, "the worker drawing it stopped (" + how + ")"),
                 h.recorded);
    }
    w.handed.clear();
    lost_ = true;
  }

  // Closes the worker's stream and waits for its end; says how it ended.
  std::string Reap(Worker& w) {
    w.alive = false;
    ::close(w.fd);
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(w.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != w.pid) return "lost";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
  }

  void Stop(Worker& w) {
    if (!w.alive) return;
    const std::string how = Reap(w);
    if (how != "exit 0") lost_ = true;
  }

  std::vector<Worker> workers_;
  bool lost_ = false;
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
    bool* model = name == "step"   ? &models.step
                  : name == "stl"  ? &models.stl
                  : name == "glb"  ? &models.glb
                  : name == "iges" ? &models.iges
                  : name == "obj"  ? &models.obj
                  : name == "3mf"  ? &models.threeMf
                                   : nullptr;
    if (model != nullptr) {
      *model = true;
      continue;
    }
    const jobs::OutputFormat* f = jobs::FindFormat(OutputFormats(), name);
    if (f == nullptr) throw std::invalid_argument("unknown format " + name);
    formats.push_back(f);
  }
#ifndef PISTRA_WITH_MODELS
  if (models.any()) {
    throw OutputError(request.out.string(), "this program cannot make solid models");
  }
#endif
  std::error_code ec;
  fs::create_directories(request.out, ec);
  if (!fs::is_directory(request.out)) {
    // The system's reason (a read-only file system, no permission) says what to mend.
    throw OutputError(request.out.string(), "is not a folder that can be made" +
                                                (ec ? ": " + ec.message() : std::string()));
  }
  const fs::path manifest =
      request.manifest.empty() ? request.out / "manifest.csv" : request.manifest;
  CheckOutputTarget(manifest);

#ifdef PISTRA_WITH_PICTURES
  // The workers paint: what they share is set up here, before any of them starts. A batch
  // run off the program's main thread without it is refused here rather than left to race.
  for (const jobs::OutputFormat* f : formats) {
    if (f->extension == "png" || f->extension == "svg" || f->extension == "pdf") {
      PreparePictures();
      break;
    }
  }
#endif

  // One catalogue for the whole batch: every drawing of it comes from the same files.
  auto catalog = Catalog::Load(data);
  // A catalogue that cannot draw what it offers is refused before anything is drawn.
  jobs::CheckCatalogueDraws(catalog);
  const OutputFolder out(request.out);
  Batch batch(catalog, request, out, formats, models);
  batch.UseSettings(jobs::DrawSettings(DataFolder(catalog), request.options));
  // Solid models are drawn by processes of their own, started now, before anything else of
  // the batch (its record, its reading of the list) is under way.
  std::optional<Workers> workers;
  if (Workers::Suit(batch, request)) workers.emplace(batch, request.jobs);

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
  // Entries are drawn a chunk at a time; a chunk large enough that the wait for its last
  // drawing is a small share of it keeps every job busy.
  const std::size_t chunk = static_cast<std::size_t>(request.jobs) * 256;
  Record record(manifest, chunk, RevisionOf(*catalog).text());
  std::vector<std::string> parts;
  std::string entry;
  std::size_t first = 0;
  bool more = true;
  while (more && !gStop.load()) {
    parts.clear();
    while (parts.size() < chunk && (more = entries.Next(entry)))
      parts.push_back(entry);
    if (workers) {
      workers->Run(parts, first, record);
    } else {
      batch.Run(parts, first, record);
    }
    first += parts.size();
    progress.Update(record.rows(), false);
  }
  if (workers) workers->Finish();
  const std::size_t done = record.rows();
  progress.Update(done, true);
  // The manifest is the batch's commit record: it is written once every file is on the disk.
  out.Flush();
  record.Finish(manifest);
  if (gStop.load()) {
    err << "pistra-cli: batch stopped after " << done << " part numbers\n";
    return 130;
  }
  if (workers && workers->lost()) {
    err << "pistra-cli: a worker of the batch stopped before its end; the entries it held are "
           "marked failed\n";
    return kFileFailed;
  }
  if (record.failed()) return kFileFailed;
  return record.refused() ? kRefused : kDone;
}

}  // namespace pistra::cli
