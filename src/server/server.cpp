#include "server/server.h"

#include <httplib.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <initializer_list>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "data/errors.h"
#include "data/format.h"
#include "jobs/about.h"
#include "drawing/titlewords.h"
#include "jobs/names.h"
#include "partnum/offered.h"
#include "render/picture.h"
#include "server/access_log.h"
#include "server/answer_cache.h"
#include "server/connections.h"
#include "server/encoding.h"
#include "server/http_head.h"
#include "server/jobs.h"
#include "server/json.h"
#include "server/metrics.h"
#include "server/sizing_routes.h"
#include "server/dimension_routes.h"
#include "server/zip_route.h"
#include "render/picture.h"
#include "server/static_files.h"
#include "webpage/webpage.h"

namespace pistra::server {

namespace {

using Clock = std::chrono::steady_clock;

// --- Limits ---------------------------------------------------------------------------------

constexpr std::size_t kMaxQuery = 2048;     // bytes of a query string
constexpr std::size_t kMaxPartNumber = 64;  // bytes of a part number
constexpr int kMinSide = 16;                // picture sides, as pistra-cli takes them
constexpr int kMaxSide = kMaxPictureSide;
constexpr long long kMaxPngPixels = 4096LL * 4096;  // a PNG is a whole image in memory

// The page served at "/" is a same-origin page of HTML, CSS and JavaScript
// modules that shows pictures of this server; nothing else may load or run.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; font-src 'self'; object-src 'none'; base-uri 'none'; "
    "form-action 'self'; frame-ancestors 'none'";

// --- Answers --------------------------------------------------------------------------------

// A parameter that is missing or malformed: 400 with a message that names it.
struct BadParameter {
  std::string name, text;
};

constexpr const char* kJson = "application/json; charset=utf-8";

// The client's Accept-Encoding, moved out of the library's sight (see Screen).
constexpr const char* kAcceptedEncodings = "Pistra-Accept-Encoding";

// The drawings, models and datasheets are files a client may fetch in parts (206); the
// other routes' answers are small and whole.
bool ServesRanges(std::string_view path) {
  return path.starts_with("/api/drawing.") || path.starts_with("/api/model.") ||
         path.starts_with("/api/datasheet.");
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Error";
  }
}

// The coding a request gets for an answer of `contentType`.
Coding Negotiated(const httplib::Request& req, std::string_view contentType) {
  return Compressible(contentType) ? Choose(req.get_header_value(kAcceptedEncodings))
                                   : Coding::Identity;
}

void SetHeader(httplib::Response& res, const std::string& name, const std::string& value) {
  res.headers.erase(name);
  res.headers.emplace(name, value);
}

// Adds `name` to the answer's Vary (a CORS answer already varies by Origin).
void AddVary(httplib::Response& res, const std::string& name) {
  const std::string vary = res.get_header_value("Vary");
  if (vary.find(name) != std::string::npos) return;
  SetHeader(res, "Vary", vary.empty() ? name : vary + ", " + name);
}

void AnswerJson(httplib::Response& res, int status, const JsonWriter& json) {
  res.status = status;
  res.set_content(json.text(), kJson);
}

void AnswerError(httplib::Response& res, int status, const std::string& text,
                 const std::string& parameter = {}) {
  JsonWriter json;
  json.BeginObject().Key("error").BeginObject();
  if (!parameter.empty()) json.Key("parameter").String(parameter);
  json.Key("text").String(text).EndObject().EndObject();
  AnswerJson(res, status, json);
}

void WriteRefusal(JsonWriter& json, const std::string& partNumber, const Refusal& refusal) {
  json.BeginObject().Key("partNumber").String(partNumber);
  json.Key("error").BeginObject().Key("number").Integer(refusal.number);
  json.Key("text").String(refusal.text);
  if (!refusal.detail.empty()) json.Key("detail").String(refusal.detail);
  json.EndObject().EndObject();
}

// --- Parameters -----------------------------------------------------------------------------

// The query of one route: only the names it knows, each at most once.
class Query {
 public:
  Query(const httplib::Request& req, std::initializer_list<const char*> known) : req_(req) {
    // The library splits each pair at its first '=' and drops what follows a second one:
    // "pn=X=Y" must not quietly become another part number.
    const std::size_t mark = req.target.find('?');
    if (mark != std::string::npos) {
      const std::string_view text = std::string_view(req.target).substr(mark + 1);
      std::size_t at = 0;
      while (at <= text.size()) {
        const std::size_t end = std::min(text.find('&', at), text.size());
        const std::string_view pair = text.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        const std::string name(pair.substr(0, equals));
        if (equals == 0) throw BadParameter{"", "a parameter has no name"};
        // The library would pass a '%' that starts no escape through as itself.
        for (std::size_t p = pair.find('%'); p != std::string_view::npos;
             p = pair.find('%', p + 1)) {
          const auto hex = [&](std::size_t i) {
            return i < pair.size() && std::isxdigit(static_cast<unsigned char>(pair[i]));
          };
          if (!hex(p + 1) || !hex(p + 2)) {
            throw BadParameter{Printable(name),
                               "holds a '%' that is not followed by two hex digits"};
          }
        }
        if (equals != std::string_view::npos &&
            pair.find('=', equals + 1) != std::string_view::npos) {
          throw BadParameter{Printable(std::string(pair.substr(0, equals))),
                             "holds a raw '=' (write it as %3D)"};
        }
        at = end + 1;
      }
    }
    for (const auto& [name, value] : req.params) {
      bool ok = false;
      for (const char* k : known)
        ok = ok || name == k;
      if (!ok) throw BadParameter{Printable(name), "unknown parameter"};
      if (req.get_param_value_count(name) > 1) throw BadParameter{name, "given more than once"};
    }
  }

  std::optional<std::string> Get(const char* name) const {
    if (!req_.has_param(name)) return std::nullopt;
    std::string value = req_.get_param_value(name);
    if (value.empty()) throw BadParameter{name, "is empty"};
    return value;
  }

  std::string Required(const char* name) const {
    std::optional<std::string> value = Get(name);
    if (!value) throw BadParameter{name, "is missing"};
    return *value;
  }

  // Names come from the client: keep them short and printable in the answer.
  static std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40))
      out += c >= 0x20 && c < 0x7F ? c : '?';
    return out;
  }

 private:
  const httplib::Request& req_;
};

// A part number is printable ASCII without blanks, at most 64 bytes: anything else is not
// worth a look in the catalogue.
std::string PartNumberOf(const std::string& value) {
  if (value.size() > kMaxPartNumber) throw BadParameter{"pn", "is longer than 64 bytes"};
  for (const char c : value) {
    if (c <= 0x20 || c >= 0x7F) {
      throw BadParameter{"pn", "may hold only printable ASCII characters without blanks"};
    }
  }
  return value;
}

template <typename T>
T OneOf(const Query& query, const char* name,
        std::initializer_list<std::pair<const char*, T>> choices, const char* expected,
        T fallback) {
  const std::optional<std::string> value = query.Get(name);
  if (!value) return fallback;
  for (const auto& [text, choice] : choices) {
    if (*value == text) return choice;
  }
  throw BadParameter{name, std::string("takes ") + expected};
}

void ParseSize(const std::string& text, Format format, int& width, int& height) {
  const std::size_t x = text.find('x');
  const auto side = [](const std::string& s, int& v) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    v = std::stoi(s);
    return v >= kMinSide && v <= kMaxSide;
  };
  if (x == std::string::npos || !side(text.substr(0, x), width) ||
      !side(text.substr(x + 1), height)) {
    throw BadParameter{"size", "takes WIDTHxHEIGHT in pixels, each from 16 to 20000"};
  }
  if (format == Format::Png && static_cast<long long>(width) * height > kMaxPngPixels) {
    throw BadParameter{"size", "of a PNG picture may hold at most 4096x4096 pixels"};
  }
}

DrawingParams ParseDrawing(const httplib::Request& req, Format format) {
  // Only a DXF drawing has a format of its own: the entities-only file or the CAD-ready one.
  // A solid model has neither dimensions nor a picture size.
  const bool model = format == Format::Step || format == Format::Stl || format == Format::Glb;
  const Query query =
      format == Format::Dxf
          ? Query(req, {"pn", "stroke", "units", "dims", "size", "format", "paper", "lang"})
      : model ? Query(req, {"pn", "stroke", "units"})
      : format == Format::Pdf
          ? Query(req, {"pn", "stroke", "units", "dims", "size", "background", "paper", "lang"})
      : format == Format::Datasheet
          ? Query(req, {"pn", "stroke", "units", "dims", "paper", "lang"})
          : Query(req, {"pn", "stroke", "units", "dims", "size", "background", "lang"});
  DrawingParams p;
  p.format = format;
  p.partNumber = PartNumberOf(query.Required("pn"));
  p.stroke = OneOf<Stroke>(query, "stroke",
                           {{"0", Stroke::Retracted}, {"mid", Stroke::Mid}, {"full", Stroke::Full}},
                           "0, mid or full", Stroke::Initial);
  p.units =
      OneOf<std::optional<int>>(query, "units", {{"in", 0}, {"mm", 1}}, "in or mm", std::nullopt);
  p.dims = OneOf<std::optional<bool>>(query, "dims", {{"on", true}, {"off", false}}, "on or off",
                                      std::nullopt);
  if (const auto size = query.Get("size")) ParseSize(*size, format, p.width, p.height);
  // Downloads are documents, white; the page's live view asks for black.
  p.background = OneOf<Background>(query, "background",
                                   {{"white", Background::White}, {"black", Background::Black}},
                                   "white or black", Background::White);
  p.paper = OneOf<Paper>(query, "paper",
                         {{"a4", Paper::A4},
                          {"a3", Paper::A3},
                          {"letter", Paper::Letter},
                          {"tabloid", Paper::Tabloid},
                          {"fit", Paper::Fit}},
                         "a4, a3, letter, tabloid or fit", Paper::Auto);
  // The title block's and datasheet's fixed words; the catalogue's texts stay as written.
  if (const auto lang = query.Get("lang")) {
    if (!pistra::IsTitleLanguage(*lang)) throw BadParameter{"lang", "takes en, de, fr or es"};
    p.lang = *lang;
  }
  if (const auto dxfFormat = query.Get("format")) {
    const std::optional<DxfFormat> chosen = DxfFormatByName(*dxfFormat);
    if (!chosen) throw BadParameter{"format", "takes minimal or cad"};
    p.dxfFormat = *chosen;
  }
  return p;
}

// --- Drawings: formats, ETags ---------------------------------------------------------------

struct FormatInfo {
  Format format;
  const char* extension;
  const char* contentType;
  const char* disposition;  // pictures show in the page, a DXF file or a model is saved
  const char* route;        // "/api/drawing." or "/api/model." followed by the extension
};
constexpr FormatInfo kFormats[] = {
    {Format::Dxf, "dxf", "image/vnd.dxf", "attachment", "/api/drawing."},
    {Format::Svg, "svg", "image/svg+xml", "inline", "/api/drawing."},
    {Format::Png, "png", "image/png", "inline", "/api/drawing."},
    {Format::Pdf, "pdf", "application/pdf", "inline", "/api/drawing."},
    {Format::Step, "step", "model/step", "attachment", "/api/model."},
    {Format::Stl, "stl", "model/stl", "attachment", "/api/model."},
    {Format::Glb, "glb", "model/gltf-binary", "attachment", "/api/model."},
    {Format::Datasheet, "pdf", "application/pdf", "inline", "/api/datasheet."},
};

std::string Hex(std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

// A drawing depends on nothing but the catalogue and the parameters: all of them, read and
// normalised, in one text.
std::string DrawingKey(const Snapshot& catalogue, const DrawingParams& p, const FormatInfo& f) {
  return catalogue.version + '\n' + f.route + f.extension + '\n' +
                          p.partNumber + '\n' + std::to_string(static_cast<int>(p.background)) +
                          std::to_string(static_cast<int>(p.paper)) + '\n' +
                          std::to_string(static_cast<int>(p.stroke)) + '\n' +
                          (p.units ? std::to_string(*p.units) : "-") + '\n' +
                          (p.dims ? (*p.dims ? "1" : "0") : "-") + '\n' + std::to_string(p.width) +
                          'x' + std::to_string(p.height) + '\n' + DxfFormatName(p.dxfFormat) +
                          '\n' + p.lang;
}

// The tag names the catalogue's revision, so a cached file says which catalogue it came from.
std::string EntityTag(const Snapshot& catalogue, const std::string& key) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return '"' + catalogue.revision + '-' + Hex(hash) + '"';
}

// If-None-Match holds a list of tags, weak or strong, or "*".
bool Matches(const std::string& ifNoneMatch, const std::string& tag) {
  std::size_t at = 0;
  while (at < ifNoneMatch.size()) {
    std::size_t end = ifNoneMatch.find(',', at);
    if (end == std::string::npos) end = ifNoneMatch.size();
    std::string item = ifNoneMatch.substr(at, end - at);
    const std::size_t first = item.find_first_not_of(" \t");
    const std::size_t last = item.find_last_not_of(" \t");
    item = first == std::string::npos ? "" : item.substr(first, last - first + 1);
    if (item.starts_with("W/")) item.erase(0, 2);
    if (item == "*" || item == tag) return true;
    at = end + 1;
  }
  return false;
}

// The name of a download, by the rule every file of a part number follows (jobs/names.h):
// "1500D01-01A_mm_full.cad.dxf", "1500D01-01A_a3_datasheet.pdf".
// An accessory has no stroke, whatever was asked.
std::string DownloadName(const DrawingParams& p, const DrawingResult& made, const FormatInfo& f) {
  pistra::jobs::FileNameParts parts;
  parts.millimetres = made.units != 0;
  if (!made.check.accessory)
    parts.stroke = p.stroke == Stroke::Mid ? "mid" : p.stroke == Stroke::Full ? "full" : "";
  // A zip holds the drawings too: it says their dimensions and paper.
  const bool zip = std::string_view(f.extension) == "zip";
  const bool model = std::string_view(f.route) == "/api/model." && !zip;
  parts.noDims = !model && p.dims == false;
  if (f.format == Format::Pdf || f.format == Format::Datasheet || f.format == Format::Dxf || zip)
    parts.paper = pistra::jobs::PaperFileName(p.paper);
  parts.datasheet = f.format == Format::Datasheet;
  const bool cad = f.format == Format::Dxf && p.dxfFormat == DxfFormat::Cad;
  return pistra::jobs::FileName(p.partNumber, parts, cad ? "cad.dxf" : f.extension);
}

// --- Building ---------------------------------------------------------------------------------

// The threads that call the core. A connection's thread hands its route's work here and waits
// for it: at most this many drawings are built at once, and pictures are painted on these
// threads only, so the painter's caches (one set per thread) stay as few as the builders.
// More work than the builders can start soon is refused at once (503 with Retry-After) rather
// than queued without end: a front sends it to another replica, a client tries again, and the
// cheap routes and the probes are never held up behind it.
struct Busy {};

class Builders {
 public:
  // Raises the std::system_error of a thread that could not start, the ones started before
  // it ended first.
  Builders(std::size_t count, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
    try {
      for (std::size_t i = 0; i < count; ++i)
        threads_.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~Builders() { Stop(); }
  Builders(const Builders&) = delete;
  Builders& operator=(const Builders&) = delete;

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_)
      t.join();
    threads_.clear();
  }

  // Queues `work` for a builder without waiting for it; false when the queue is full.
  bool Submit(std::function<void()> work) {
    {
      const std::lock_guard lock(mutex_);
      if (queue_.size() >= maxWaiting_ + idle_) return false;
      queue_.emplace_back(std::move(work));
    }
    ready_.notify_one();
    return true;
  }

  // Runs `work` on a builder and returns when it is done; its exception comes back here. On a
  // builder already (a heavy request is answered there whole), it runs at once.
  void Run(const std::function<void()>& work) {
    if (tOnBuilder) {
      work();
      return;
    }
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    {
      const std::lock_guard lock(mutex_);
      // A builder waiting for work takes the task at once: only the rest wait.
      if (queue_.size() >= maxWaiting_ + idle_) throw Busy{};
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    done.get();
  }

 private:
  void Work() {
    tOnBuilder = true;
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  static inline thread_local bool tOnBuilder = false;

  std::mutex mutex_;
  std::condition_variable ready_;
  const std::size_t maxWaiting_;
  std::size_t idle_ = 0;  // builders waiting for a task
  std::list<std::packaged_task<void()>> queue_;  // at most one task per open connection
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// --- The request's own record, for the log and the metrics ----------------------------------

// cpp-httplib reads, routes and answers a request on one thread, so the policy keeps what it
// learns before routing in thread-local fields until the answer is logged.
struct InFlight {
  Clock::time_point start{};
  std::string route;
};
thread_local InFlight tCurrent;

// The route names of the metrics: fixed, whatever path a client sends.
std::string RouteOf(const std::string& path) {
  static const char* const kRoutes[] = {"/api/check", "/api/accessories", "/api/options",
                                        "/api/order", "/api/version",     "/healthz",
                                        "/readyz",    "/metrics",       "/api/sizing",
                                        "/api/select", "/api/dimensions", "/api/model.zip"};
  for (const char* r : kRoutes) {
    if (path == r) return r;
  }
  for (const FormatInfo& f : kFormats) {
    if (path == std::string(f.route) + f.extension) return path;
  }
  return "other";
}

// The path as the log shows it: printable, short, without the query.
std::string LoggedPath(const std::string& path) {
  std::string out;
  for (const char c : path.substr(0, 200)) {
    if (c > 0x20 && c < 0x7F && c != '%') {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out;
}


std::string LibraryRefusal(int status) {
  switch (status) {
    case 404:
      return "no such path";
    case 413:
      return "a request body of more than 64 KB";
    case 414:
      return "request line too long";
    case 431:
      return "request head too large";
    default:
      return "the request could not be read";
  }
}

}  // namespace

// --- The server -----------------------------------------------------------------------------

struct Server::Impl {
  explicit Impl(ServerOptions o)
      : options(std::move(o)),
        jobs(options.data, options.catalogueRefresh),
        builders(static_cast<std::size_t>(std::max(1, options.threads)),
                 options.maxWaiting >= 0 ? static_cast<std::size_t>(options.maxWaiting)
                                         : 8 * static_cast<std::size_t>(std::max(1, options.threads))),
        cache(options.cacheBytes),
        http(
            Limits(options), metrics,
            [this](const EarlyAnswer& early, const RequestHead* head, const std::string& remote) {
              return Refuse(early, head, remote);
            },
            [this](RequestHead& head) { return Screen(head); },
            [this](std::function<void()> work) { return builders.Submit(std::move(work)); }) {}

  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  ServerOptions options;
  Jobs jobs;
  Metrics metrics;
  Builders builders;  // drawings and checks built at once
  StaticFiles pageFiles;
  AnswerCache cache;
  HttpServer http;
  httplib::Headers policyHeaders;  // on every answer
  AccessLog accessLog{options.log};
  socket_t listenSocket = INVALID_SOCKET;  // the last socket the library made to listen on
  int bindError = 0;                       // errno of a failed Bind
  std::string startError;                  // why the event loops did not start

  static ConnectionLimits Limits(const ServerOptions& o) {
    ConnectionLimits limits;
    limits.maxConnections = static_cast<std::size_t>(std::max(1, o.maxConnections));
    limits.readTimeout = o.readTimeout;
    limits.writeTimeout = o.writeTimeout;
    limits.keepAlive = o.keepAlive;
    return limits;
  }

  // The kernel's own limit (net.core.somaxconn) caps what is asked for here. Should it fail,
  // the server still serves, with the library's short queue.
  void WidenBacklog() const {
    if (listenSocket != INVALID_SOCKET) (void)::listen(listenSocket, SOMAXCONN);
  }

  // The one policy around every route: a route with `usesCore` is answered on a builder (on
  // an event loop it defers itself, see HttpServer::MayBuild, so no loop waits for one), a bad
  // parameter answers 400, a data file that fails answers 500 with its message and the server
  // goes on.
  Handler Guard(Handler handler, bool usesCore) {
    return [this, handler = std::move(handler), usesCore](const httplib::Request& req,
                                                          httplib::Response& res) {
      if (usesCore && !HttpServer::MayBuild()) {
        HttpServer::DeferToBuilders();
        return;
      }
      try {
        if (usesCore) {
          builders.Run([&] {
            metrics.BuildStarted();
            const struct Finished {
              Metrics& m;
              ~Finished() { m.BuildFinished(); }
            } finished{metrics};
            handler(req, res);
          });
        } else {
          handler(req, res);
        }
      } catch (const Busy&) {
        res.set_header("Retry-After", "1");
        AnswerError(res, 503, "every drawing builder is busy: try again in a second");
      } catch (const BadParameter& bad) {
        AnswerError(res, 400, bad.name.empty() ? bad.text : bad.name + " " + bad.text, bad.name);
      } catch (const DataError& error) {
        JsonWriter json;
        json.BeginObject().Key("error").BeginObject();
        json.Key("file").String(error.file()).Key("line").Integer(error.line());
        json.Key("text").String(error.what()).EndObject().EndObject();
        AnswerJson(res, 500, json);
      } catch (const OutputError& error) {
        AnswerError(res, 500, error.what());
      } catch (const std::exception& error) {
        AnswerError(res, 500, std::string("internal error: ") + error.what());
      }
      if (res.get_header_value("Cache-Control").empty())
        res.set_header("Cache-Control", "no-cache");
      Encode(req, res);
    };
  }

  // Compresses a body the client accepts compressed. Every answer whose body could come
  // coded says so in Vary, so that a cache between keeps the codings apart.
  static void Encode(const httplib::Request& req, httplib::Response& res) {
    const std::string type = res.get_header_value("Content-Type");
    if (!Compressible(type)) return;
    AddVary(res, "Accept-Encoding");
    // A route that sets no status gets 200 (206 for a range, which is then of the coded body).
    if ((res.status != 200 && res.status != -1) || res.has_header("Content-Encoding")) return;
    const Coding coding = Negotiated(req, type);
    if (coding == Coding::Identity) return;
    res.body = Compress(res.body, coding, Effort::Fast);
    SetHeader(res, "Content-Encoding", CodingName(coding));
  }

  // Before routing: the clock starts, the route is named, and what no route serves is
  // answered at once.
  httplib::Server::HandlerResponse Admit(const httplib::Request& req, httplib::Response& res) {
    tCurrent = InFlight{Clock::now(), RouteOf(req.path)};
    const std::size_t mark = req.target.find('?');
    if (mark != std::string::npos && req.target.size() - mark - 1 > kMaxQuery) {
      AnswerError(res, 414, "query is longer than 2048 bytes", "query");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // As the answer goes out: one line in the log and the request in the metrics, both before
  // the client can see the answer (and ask /metrics about it).
  void Record(const httplib::Request& req, httplib::Response& res) {
    const InFlight current = std::exchange(tCurrent, InFlight{});
    if (HttpServer::Deferred()) return;  // answered again, and counted, on a builder
    // After a request the library could not read, the connection is at no known place:
    // the answer is its last.
    if (current.start == Clock::time_point{} &&
        (res.status == 400 || res.status == 414 || res.status == 431)) {
      res.headers.erase("Keep-Alive");
      res.set_header("Connection", "close");
      HttpServer::CloseAfterThisAnswer();
    }
    const double seconds =
        current.start == Clock::time_point{}
            ? 0.0
            : std::chrono::duration<double>(Clock::now() - current.start).count();
    metrics.CountRequest(current.route.empty() ? "other" : current.route, res.status, seconds);
    if (!accessLog.On()) return;
    // The path without its query: part numbers asked for are the site's business, not the
    // log's, and a query can be 2 KB.
    const auto field = [&req](const char* name) -> std::string_view {
      const auto it = req.headers.find(name);
      return it == req.headers.end() ? std::string_view() : std::string_view(it->second);
    };
    const std::string path = LoggedPath(req.path);
    accessLog.Write(AccessLog::Entry{req.remote_addr, req.method, path, req.version,
                                     field("Referer"), field("User-Agent"), res.status,
                                     req.method == "HEAD" ? 0 : res.body.size(), seconds * 1000});
  }

  // The whole answer given before the library reads a request (a head it could not read, a
  // method not served): it never reaches the routes, so it is written, counted and logged
  // here, with the policy's headers like every other answer.
  std::string Refuse(const EarlyAnswer& early, const RequestHead* head, const std::string& remote) {
    JsonWriter json;
    json.BeginObject().Key("error").BeginObject().Key("text").String(early.text);
    json.EndObject().EndObject();
    const bool bodyless = head != nullptr && head->method == "HEAD";
    const std::string body = bodyless ? std::string() : json.text();
    std::string answer =
        "HTTP/1.1 " + std::to_string(early.status) + ' ' + ReasonPhrase(early.status) + "\r\n";
    for (const auto& [name, value] : policyHeaders)
      answer += name + ": " + value + "\r\n";
    if (!early.allow.empty()) answer += "Allow: " + early.allow + "\r\n";
    if (early.retryAfter > 0) answer += "Retry-After: " + std::to_string(early.retryAfter) + "\r\n";
    answer += std::string("Content-Type: ") + kJson +
              "\r\nContent-Length: " + std::to_string(bodyless ? json.text().size() : body.size()) +
              "\r\nCache-Control: no-cache\r\n" +
              (early.close ? "Connection: close\r\n\r\n" : "\r\n");
    httplib::Request req;
    req.remote_addr = remote;
    if (head != nullptr) {
      req.method = head->method;
      req.version = head->version;
      req.path = head->target.substr(0, head->target.find('?'));
    }
    httplib::Response res;
    res.status = early.status;
    tCurrent = InFlight{Clock::now(), RouteOf(req.path)};
    Record(req, res);
    return answer + body;
  }

  // Before the library reads a request: the methods not served are answered here (so that
  // a request without Content-Length is not waited on for a body), and the fields the
  // routes answer by themselves are taken from the library: Range on routes that serve no
  // ranges, and on every route when several ranges are asked for (ignored: the whole body
  // comes, as RFC 9110 allows), and Accept-Encoding, since compression is the policy's
  // (see Encode).
  std::optional<EarlyAnswer> Screen(RequestHead& head) const {
    if (head.method != "GET" && head.method != "HEAD") {
      if (KnownMethod(head.method)) {
        return EarlyAnswer{405, "only GET and HEAD are served", "GET, HEAD", false};
      }
      return EarlyAnswer{501, "only GET and HEAD are served", "", false};
    }
    const std::string path = head.target.substr(0, head.target.find('?'));
    const std::optional<std::string> range = head.Field("Range");
    if (range && (!ServesRanges(path) || range->find(',') != std::string::npos)) {
      head.Remove("Range");
    }
    const std::optional<std::string> accepted = head.Field("Accept-Encoding");
    head.Remove("Accept-Encoding");
    head.Remove(kAcceptedEncodings);
    if (accepted) head.fields.emplace_back(kAcceptedEncodings, *accepted);
    return std::nullopt;
  }

  // --- Routes: read the query, call the job, write the answer. ---

  void Check(const httplib::Request& req, httplib::Response& res) {
    const Query query(req, {"pn"});
    const CheckResult checked = jobs.Check(PartNumberOf(query.Required("pn")));
    JsonWriter json;
    if (checked.refusal) {
      WriteRefusal(json, checked.partNumber, *checked.refusal);
    } else {
      json.BeginObject().Key("partNumber").String(checked.partNumber);
      json.Key("kind").String(checked.accessory ? "accessory" : "cylinder");
      if (checked.explained) WriteExplained(json, *checked.explained);
      json.EndObject();
    }
    AnswerJson(res, 200, json);
  }

  void Drawing(const httplib::Request& req, httplib::Response& res, const FormatInfo& format) {
    const DrawingParams params = ParseDrawing(req, format.format);
    const Snapshot catalogue = jobs.Current();
    const Coding coding = Negotiated(req, format.contentType);
    const std::string key = DrawingKey(catalogue, params, format);
    const std::string tag = CodedTag(EntityTag(catalogue, key), coding);
    if (Compressible(format.contentType)) AddVary(res, "Accept-Encoding");
    if (Matches(req.get_header_value("If-None-Match"), tag)) {
      res.status = 304;
      res.set_header("ETag", tag);
      return;
    }
    // Built once for all who ask for it at the same time, and then kept; sent from the
    // cache, it costs the connection's thread no hand-off at all. A DXF drawing is text the
    // core writes without a painter, in tens of microseconds: less than handing it to a
    // builder and back costs in thread wake-ups, so it is built where its request was read,
    // like a check. Pictures, models and datasheets take milliseconds and go to the builders.
    const bool hereAlready = format.format == Format::Dxf || HttpServer::MayBuild();
    const std::string cacheKey = key + '\n' + CodingName(coding);
    std::shared_ptr<const CachedAnswer> answer;
    if (!hereAlready) {
      answer = cache.Find(catalogue.version, cacheKey);
      if (!answer) {
        HttpServer::DeferToBuilders();
        return;
      }
    }
    if (!answer) answer = cache.Get(catalogue.version, cacheKey, [&] {
      auto built = std::make_shared<CachedAnswer>();
      const auto build = [&] {
        metrics.BuildStarted();
        const struct Finished {
          Metrics& m;
          ~Finished() { m.BuildFinished(); }
        } finished{metrics};
        DrawingResult drawing = jobs.Draw(catalogue, params);
        if (drawing.check.refusal) {
          JsonWriter json;
          WriteRefusal(json, params.partNumber, *drawing.check.refusal);
          built->status = 422;
          built->body = json.text();
          built->headers = {{"Content-Type", kJson}};
          return;
        }
        metrics.CountDrawing(format.extension);
        built->headers = {{"Content-Type", format.contentType},
                          {"ETag", tag},
                          {"Content-Disposition",
                           std::string(format.disposition) + "; filename=\"" +
                               DownloadName(params, drawing, format) + '"'}};
        if (coding != Coding::Identity) {
          built->body = Compress(drawing.bytes, coding, Effort::Fast);
          built->headers.emplace_back("Content-Encoding", CodingName(coding));
        } else {
          built->body = std::move(drawing.bytes);
        }
      };
      if (format.format == Format::Dxf) {
        build();
      } else {
        builders.Run(build);
      }
      return std::shared_ptr<const CachedAnswer>(std::move(built));
    });
    res.status = answer->status;
    std::string type;
    for (const auto& [name, value] : answer->headers) {
      if (name == "Content-Type") {
        type = value;
      } else {
        SetHeader(res, name, value);
      }
    }
    res.set_content(answer->body, type);
    if (answer->status == 200) res.status = -1;  // 206 when a range was asked for
  }

  // The part's files in one archive (server/zip_route.h); its parameters are the datasheet's:
  // pn, stroke, units, dims and paper.
  void ModelZipRoute(const httplib::Request& req, httplib::Response& res) {
    static constexpr FormatInfo kZip{Format::Step, "zip", "application/zip", "attachment",
                                     "/api/model."};
    const DrawingParams params = ParseDrawing(req, Format::Datasheet);
    const Snapshot catalogue = jobs.Current();
    const std::string tag = EntityTag(catalogue, DrawingKey(catalogue, params, kZip));
    if (Matches(req.get_header_value("If-None-Match"), tag)) {
      res.status = 304;
      res.set_header("ETag", tag);
      return;
    }
    // Each file named as its own download names it (the CAD DXF without a paper, as the
    // archive's copy is made), the archive by the same rule as the drawings it holds.
    DrawingResult made;
    made.check.accessory = jobs.Check(params.partNumber).accessory;
    ZipAnswer zip = ModelZip(jobs, catalogue, params, [&](Format format, int units) {
      const FormatInfo* f = &kZip;
      for (const FormatInfo& known : kFormats)
        f = known.format == format ? &known : f;
      DrawingParams one = params;
      one.format = format;
      if (format == Format::Dxf) one.dxfFormat = DxfFormat::Cad;
      if (format != Format::Pdf) one.paper = Paper::Auto;
      made.units = units;
      return DownloadName(one, made, *f);
    });
    if (!zip.refusal) zip.fileName = DownloadName(params, made, kZip);
    if (zip.refusal) {
      JsonWriter json;
      WriteRefusal(json, params.partNumber, *zip.refusal);
      AnswerJson(res, 422, json);
      return;
    }
    metrics.CountDrawing(kZip.extension);
    res.set_header("ETag", tag);
    res.set_header("Content-Disposition", "attachment; filename=\"" + zip.fileName + '"');
    res.set_content(zip.bytes, kZip.contentType);
  }

  void Accessories(const httplib::Request& req, httplib::Response& res) {
    const Query query(req, {"pn"});
    std::optional<std::string> pn = query.Get("pn");
    if (pn) pn = PartNumberOf(*pn);
    const AccessoriesResult found = jobs.Accessories(pn);
    JsonWriter json;
    if (found.refusal) {
      WriteRefusal(json, *pn, *found.refusal);
      AnswerJson(res, 422, json);
      return;
    }
    if (found.notACylinder) {
      json.BeginObject().Key("partNumber").String(*pn).Key("error").BeginObject();
      json.Key("text").String(*pn + " is an accessory, not a cylinder").EndObject().EndObject();
      AnswerJson(res, 422, json);
      return;
    }
    json.BeginObject();
    if (pn) json.Key("partNumber").String(*pn);
    json.Key("accessories").BeginArray();
    for (const std::string& entry : found.entries) {
      const std::size_t blank = entry.find(' ');
      json.BeginObject().Key("partNumber").String(entry.substr(0, blank));
      json.Key("description")
          .String(blank == std::string::npos ? "" : entry.substr(blank + 1))
          .EndObject();
    }
    json.EndArray().EndObject();
    AnswerJson(res, 200, json);
  }

  void Options(const httplib::Request& req, httplib::Response& res) {
    const Query query(req, {});
    const OptionCodes optionList = jobs.OptionList();
    JsonWriter json;
    json.BeginObject();
    WriteItems(json, "bores", kBoreItems, 4, BoreRows());
    WriteItems(json, "mounts", kMountItems, 3, MountRows());
    json.Key("multipositionMount").Integer(kMultipositionItem);
    json.Key("options").BeginArray();
    for (std::size_t i = 0; i < kOptionLabels.size(); ++i) {
      json.BeginObject().Key("bit").Integer(1 << i);
      json.Key("code").String(kOptionLabels[i].substr(0, 2));
      json.Key("label").String(ItemLabel(kOptionLabels[i])).EndObject();
    }
    json.EndArray();
    json.Key("optionCodes").BeginArray();
    for (int bits = 1; bits < 256; ++bits) {
      const std::string code = OptionCode(bits, optionList);
      if (code.empty()) continue;
      json.BeginObject().Key("bits").Integer(bits).Key("code").String(code).EndObject();
    }
    json.EndArray();
    json.Key("lengths").BeginObject();
    json.Key("strokeBarMax").Integer(kStrokeBarMax).Key("midPositionMax").Integer(kMidPositionMax);
    json.Key("rodExtensionMax").Integer(kRodExtensionMax);
    json.Key("threadExtensionMax").Integer(kThreadExtensionMax).EndObject();
    json.Key("cylinders").BeginArray();
    for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
      for (std::size_t m = 1; m < kMountItems.size(); ++m) {
        const std::string bore(kBoreItems[b].substr(0, 4));
        const std::string mount(kMountItems[m].substr(0, 3));
        if (!pistra::Offered(bore, mount)) continue;
        const std::string code = bore + mount;
        json.BeginObject().Key("bore").String(bore).Key("mount").String(mount);
        json.Key("maxStroke").Integer(MaxStroke(code));
        json.Key("disallowedOptions").Integer(DisallowedOptions(code, 0));
        json.Key("disallowedWith").BeginObject();
        for (int i = 0; i < 8; ++i) {
          json.Key(std::to_string(1 << i)).Integer(DisallowedOptions(code, 1 << i));
        }
        json.EndObject().EndObject();
      }
    }
    json.EndArray().EndObject();
    AnswerJson(res, 200, json);
  }

  void Order(const httplib::Request& req, httplib::Response& res) {
    const Query query(req, {});
    JsonWriter json;
    json.BeginObject().Key("lines").BeginArray();
    for (const std::string& line : jobs.OrderLines())
      json.String(line);
    json.EndArray().EndObject();
    AnswerJson(res, 200, json);
  }

  // The program's version and commit, and the revision of the catalogue it serves.
  void Version(const httplib::Request& req, httplib::Response& res) {
    const Query query(req, {});
    const Snapshot catalogue = jobs.Current();
    JsonWriter json;
    json.BeginObject().Key("program").String("pistra-server");
    json.Key("version").String(pistra::jobs::ProgramVersion());
    json.Key("commit").String(pistra::jobs::ProgramCommit());
    json.Key("catalogue").String(catalogue.revision);
    WriteAbilities(json);
    AnswerJson(res, 200, json.EndObject());
  }

  // What the page may offer, said once so that it need not try each route: the model
  // formats, the datasheet, the papers and backgrounds of the pictures, the zip of all files.
  static void WriteAbilities(JsonWriter& json) {
    json.Key("can").BeginObject().Key("models").BeginArray();
    for (const FormatInfo& f : kFormats) {
      if (std::string_view(f.route) == "/api/model.") json.String(f.extension);
    }
    json.EndArray();
    json.Key("datasheet").Bool(true);
    json.Key("papers").BeginArray();
    for (const char* paper : {"letter", "a4", "a3", "tabloid", "fit"})
      json.String(paper);
    json.EndArray();
    json.Key("backgrounds").BeginArray().String("white").String("black").EndArray();
    json.Key("languages").BeginArray();
    for (const std::string_view lang : pistra::TitleLanguages())
      json.String(std::string(lang));
    json.EndArray();
    json.Key("zip").Bool(true).EndObject();
  }

  // A file of the page: revalidated by its tag (no-cache), 304 when unchanged.
  void PageFile(const httplib::Request& req, httplib::Response& res) {
    const webpage::File* file = webpage::Find(req.path);
    const std::optional<StaticFiles::Answer> found =
        pageFiles.Find(req.path, file ? Negotiated(req, file->type) : Coding::Identity);
    if (!found) {
      AnswerError(res, 404, "no such path");
      return;
    }
    if (Compressible(found->type)) AddVary(res, "Accept-Encoding");
    SetHeader(res, "ETag", found->tag);
    if (Matches(req.get_header_value("If-None-Match"), found->tag)) {
      res.status = 304;
      return;
    }
    if (found->coding != Coding::Identity)
      SetHeader(res, "Content-Encoding", CodingName(found->coding));
    res.set_content(found->bytes.data(), found->bytes.size(), std::string(found->type));
  }

  std::string StaticText() const {
    return "# HELP pistra_page_files_compressed_total Files of the page compressed since the "
           "start (once per file and coding).\n"
           "# TYPE pistra_page_files_compressed_total counter\n"
           "pistra_page_files_compressed_total " +
           std::to_string(pageFiles.Compressions()) + '\n';
  }

  static void WriteLength(JsonWriter& json, const char* key, const ExplainedLength& length) {
    json.Key(key).BeginObject().Key("code").String(length.code);
    json.Key("in").Number(length.inches).Key("mm").Number(length.millimetres());
    // The length as people read it, rounded once, here, for every page that shows it.
    json.Key("mmText").String(MillimetresText(length.inches)).EndObject();
  }

  static void WriteExplained(JsonWriter& json, const Explained& e) {
    json.Key("bore").BeginObject().Key("code").String(e.boreCode);
    json.Key("label").String(e.boreLabel).EndObject();
    json.Key("mount").BeginObject().Key("code").String(e.mountCode);
    json.Key("label").String(e.mountLabel).EndObject();
    json.Key("options").BeginArray();
    for (const ExplainedOption& o : e.options) {
      json.BeginObject().Key("bit").Integer(o.bit).Key("code").String(o.code);
      json.Key("label").String(o.label).EndObject();
    }
    json.EndArray();
    WriteLength(json, "stroke", e.stroke);
    if (e.midPosition) WriteLength(json, "midPosition", *e.midPosition);
    if (e.rodExtension) WriteLength(json, "rodExtension", *e.rodExtension);
    if (e.threadExtension) WriteLength(json, "threadExtension", *e.threadExtension);
  }

  template <std::size_t N>
  static void WriteItems(JsonWriter& json, const char* key,
                         const std::array<std::string_view, N>& items, std::size_t codeLength,
                         const auto& rows) {
    json.Key(key).BeginArray();
    for (std::size_t i = 0; i < N; ++i) {
      json.BeginObject().Key("item").Integer(static_cast<long long>(i));
      json.Key("code").String(i == 0 ? std::string_view() : items[i].substr(0, codeLength));
      json.Key("label").String(ItemLabel(items[i])).Key("text").String(items[i]);
      json.Key("disables").BeginArray();
      for (std::size_t bit = 0; bit < 32; ++bit) {
        if ((rows.at(i) >> bit) & 1U) json.Integer(static_cast<long long>(bit));
      }
      json.EndArray().EndObject();
    }
    json.EndArray();
  }

  void Routes() {
    // The cheap routes answer on the connection's own thread: a check or a list is a lookup
    // in the shared catalogue, safe from any thread, and never waits behind pictures.
    http.Get("/api/check", Guard([this](const auto& q, auto& r) { Check(q, r); }, false));
    for (const FormatInfo& f : kFormats) {
      std::string pattern = f.route;  // its final '.' matched as itself
      pattern.insert(pattern.size() - 1, "\\");
      // Built on the builders by Drawing itself, past the answer cache.
      http.Get(pattern + f.extension,
               Guard([this, &f](const auto& q, auto& r) { Drawing(q, r, f); }, false));
    }
    http.Get(R"(/api/model\.zip)",
             Guard([this](const auto& q, auto& r) { ModelZipRoute(q, r); }, true));
    http.Get("/api/accessories",
             Guard([this](const auto& q, auto& r) { Accessories(q, r); }, false));
    http.Get("/api/options", Guard([this](const auto& q, auto& r) { Options(q, r); }, false));
    http.Get("/api/order", Guard([this](const auto& q, auto& r) { Order(q, r); }, false));
    http.Get("/api/version", Guard([this](const auto& q, auto& r) { Version(q, r); }, false));
    for (const SizingRoute& route : SizingRoutes()) {  // sizing_routes.h
      http.Get(route.path, Guard([this, &route](const auto& q, auto& r) {
        const RouteAnswer a = route.answer(q.params, jobs.Current().catalog);
        r.status = a.status;
        r.set_content(a.body, a.contentType);
      }, true));
    }
    http.Get("/api/dimensions", Guard([this](const auto& q, auto& r) {  // dimension_routes.h
      const DimensionsReply a = DimensionsAnswer(q.params, jobs.Current().catalog);
      r.status = a.status;
      r.set_content(a.body, kJson);
    }, true));
    http.Get("/healthz",
             Guard(
                 [](const auto&, auto& r) {
                   AnswerJson(r, 200,
                              JsonWriter().BeginObject().Key("status").String("ok").EndObject());
                 },
                 false));
    // Not ready while a main file of the catalogue is missing or unreadable; the answer
    // names it, as the requests that need it would.
    http.Get("/readyz", Guard(
                            [this](const auto&, auto& r) {
                              JsonWriter json;
                              json.BeginObject();
                              try {
                                jobs.Verify();
                                json.Key("ready").Bool(true);
                                // Still serving, from copies of files that can no longer be
                                // read: ready, and saying so.
                                const auto kept = jobs.KeptFiles();
                                if (!kept.empty()) {
                                  json.Key("kept").BeginArray();
                                  for (const auto& [file, reason] : kept) {
                                    json.BeginObject().Key("file").String(file);
                                    json.Key("text").String(reason).EndObject();
                                  }
                                  json.EndArray();
                                }
                                r.status = 200;
                              } catch (const DataError& error) {
                                json.Key("ready").Bool(false).Key("error").BeginObject();
                                json.Key("file").String(error.file());
                                json.Key("text").String(error.what()).EndObject();
                                r.status = 503;
                              }
                              AnswerJson(r, r.status, json.EndObject());
                            },
                            false));
    http.Get("/metrics", Guard(
                             [this](const auto&, auto& r) {
                               r.set_content(metrics.Text() + StaticText() + cache.MetricsText() +
                                                 jobs.MetricsText(),
                                             "text/plain; version=0.0.4; charset=utf-8");
                             },
                             false));
    // Other methods are answered before routing (Screen).
    // The configurator page's files, built into the program; its query is the page's own.
    http.Get(R"(/|/[A-Za-z0-9_./-]+)",
             Guard([this](const auto& q, auto& r) { PageFile(q, r); }, false));
  }

  void Policy() {
    httplib::Headers headers = {
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", kContentSecurityPolicy},
        {"Referrer-Policy", "no-referrer"},
    };
    if (options.cors) {
      headers.emplace("Access-Control-Allow-Origin", *options.cors);
      headers.emplace("Access-Control-Expose-Headers", "ETag, Content-Disposition");
      headers.emplace("Vary", "Origin");
    }
    http.set_default_headers(headers);
    policyHeaders = headers;
    http.set_pre_routing_handler([this](const auto& q, auto& r) { return Admit(q, r); });
    // Answers the library gives by itself (a path no route serves, a request it cannot
    // read) get a JSON body like every other refusal.
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          AnswerError(res, res.status, LibraryRefusal(res.status));
          return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_post_routing_handler([this](const auto& q, auto& r) { Record(q, r); });
    // Timeouts and the connections' bounds are kept by HttpServer; these two only show in
    // the Keep-Alive header of the answers.
    http.set_keep_alive_timeout(options.keepAlive.count());
    http.set_keep_alive_max_count(1000);
    // Bodies never reach the library: HttpServer reads them away (the routes take none).
    http.set_tcp_nodelay(true);
    // The library listens with a backlog of 5: a burst of new clients (a load balancer
    // opening its pool, a page's parallel requests) would have the kernel drop their
    // connection attempts and the clients retry a second or more later. Bind() widens the
    // backlog on the socket seen here. The library's own options would also share the port
    // with any other server bound to it (SO_REUSEPORT), and the kernel would split the
    // clients between the two: only SO_REUSEADDR is set, so a port in use is refused.
    http.set_socket_options([this](socket_t sock) {
      const int yes = 1;
      (void)::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listenSocket = sock;
    });
  }
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  impl_->Policy();
  impl_->Routes();
}

Server::~Server() = default;

void Server::CheckCatalogue() const {
  impl_->jobs.Verify();
}

bool Server::Bind() {
  Impl& impl = *impl_;
  errno = 0;
  bool bound = false;
  if (impl.options.port == 0) {
    const int port = impl.http.bind_to_any_port(impl.options.host);
    if (port > 0) impl.options.port = port;
    bound = port > 0;
  } else {
    bound = impl.http.bind_to_port(impl.options.host, impl.options.port);
  }
  impl.bindError = bound ? 0 : errno;
  if (bound) impl.WidenBacklog();
  if (bound) {
    // Every thread is started before the server says it serves.
    impl.startError = impl.http.Prepare();
    bound = impl.startError.empty();
  }
  return bound;
}

std::string Server::BindError() const {
  if (!impl_->startError.empty()) return impl_->startError;
  switch (impl_->bindError) {
    case 0:
      return "the address cannot be bound";
    case EADDRINUSE:
      return "address already in use";
    default:
      return std::strerror(impl_->bindError);
  }
}

int Server::port() const {
  return impl_->options.port;
}

void Server::Run() {
  impl_->http.listen_after_bind();
}

bool Server::Running() const {
  return impl_->http.is_running();
}

void Server::Stop() {
  impl_->http.Shutdown();
}

}  // namespace pistra::server
