// The archive of a part's files, written in memory by libzip.

#include "server/zip_route.h"

#include <zip.h>

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "data/errors.h"

namespace pistra::server {

namespace {

// The archive, built in a buffer of libzip's own that stays when the archive is closed.
class Archive {
 public:
  explicit Archive(const std::string& part) : part_(part) {
    zip_error_t error;
    zip_error_init(&error);
    buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer_ != nullptr) {
      zip_source_keep(buffer_);
      zip_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
    }
    zip_error_fini(&error);
    if (zip_ == nullptr) Fail("the archive could not be started");
  }
  ~Archive() {
    if (zip_ != nullptr) zip_discard(zip_);
    if (buffer_ != nullptr) zip_source_free(buffer_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Adds `bytes` as `name`, deflated, dated `dosTime`/`dosDate` (MS-DOS format, as zip
  // dates its entries). libzip reads the bytes when the archive is closed: they are kept
  // here until then.
  void Add(const std::string& name, std::string bytes, std::uint16_t dosTime,
           std::uint16_t dosDate) {
    kept_.push_back(std::make_unique<std::string>(std::move(bytes)));
    const std::string& data = *kept_.back();
    zip_source_t* source = zip_source_buffer(zip_, data.data(), data.size(), 0);
    if (source == nullptr) Fail("no room for " + name);
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      Fail("could not add " + name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip_, at, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(zip_, at, dosTime, dosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip_, at, 0, ZIP_OPSYS_UNIX, 0100644U << 16) != 0) {
      Fail("could not describe " + name);
    }
  }

  // The whole archive.
  std::string Close() {
    if (zip_close(zip_) != 0) Fail(zip_strerror(zip_));
    zip_ = nullptr;
    if (zip_source_open(buffer_) != 0) Fail("the archive could not be read back");
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
      const zip_int64_t n = zip_source_read(buffer_, chunk, sizeof chunk);
      if (n < 0) {
        zip_source_close(buffer_);
        Fail("the archive could not be read back");
      }
      if (n == 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    zip_source_close(buffer_);
    return bytes;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw OutputError(part_, "zip archive: " + why);
  }

  std::string part_;
  zip_source_t* buffer_ = nullptr;
  zip_t* zip_ = nullptr;
  std::vector<std::unique_ptr<std::string>> kept_;
};

// A time as zip entries carry it (MS-DOS: two-second steps, years from 1980), in UTC so that
// every machine writes the same.
std::pair<std::uint16_t, std::uint16_t> DosTime(long long seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&when, &utc);
  if (utc.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01, the earliest zip can say
  const auto time =
      static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  const auto date =
      static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  return {time, date};
}

}  // namespace

ZipAnswer ModelZip(const Jobs& jobs, const Snapshot& catalogue, const DrawingParams& params,
                   const DownloadNamer& nameOf) {
  struct Entry {
    Format format;
    DxfFormat dxf;
  };
  // The models first, then the drawing a CAD program opens and the page to print.
  constexpr Entry kEntries[] = {{Format::Step, DxfFormat::Minimal},
                                {Format::Stl, DxfFormat::Minimal},
                                {Format::Dxf, DxfFormat::Cad},
                                {Format::Pdf, DxfFormat::Minimal}};
  ZipAnswer answer;
  Archive archive(params.partNumber);
  const auto [dosTime, dosDate] = DosTime(catalogue.newest);
  for (const Entry& entry : kEntries) {
    DrawingParams one = params;
    one.format = entry.format;
    one.dxfFormat = entry.dxf;
    // Only the PDF page takes the paper, as the single downloads do: the CAD DXF's own
    // download has none and sizes its text for the drawing's own sheet.
    if (entry.format != Format::Pdf) one.paper = Paper::Auto;
    DrawingResult made = jobs.Draw(catalogue, one);
    if (made.check.refusal) {
      answer.refusal = std::move(made.check.refusal);
      return answer;
    }
    if (answer.fileName.empty()) {
      // The archive is named as its first file is, but for the extension.
      const std::string first = nameOf(entry.format, made.units);
      answer.fileName = first.substr(0, first.rfind('.')) + ".zip";
    }
    archive.Add(nameOf(entry.format, made.units), std::move(made.bytes), dosTime, dosDate);
  }
  answer.bytes = archive.Close();
  return answer;
}

}  // namespace pistra::server
