/*
 * Picks a content coding from an Accept-Encoding field, compresses a whole body in memory with
 * zlib or Brotli, and derives the entity tag that goes with the result. The functions share no
 * state; the Coding that Choose returns is what ties together the compressor, the header name and
 * the tag suffix, so one answer must use the same value for all three. A compressor that fails
 * throws std::runtime_error instead of returning a partial body.
 */
#include "server/encoding.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace pistra::server {

namespace {

// The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can be.
std::string Lower(std::string_view text) {
  std::string out;
  for (const char c : text)
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Gzip(std::string_view bytes, int level) {
  z_stream z{};
  // 15 window bits, 16 more for the gzip wrapper.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("gzip could not start");
  }
  // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can take
  // the whole input and end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The state is released before the result is tested, so the throw below does not leak it.
  deflateEnd(&z);
  if (done != Z_STREAM_END) throw std::runtime_error("gzip failed");
  return out;
}

std::string Brotli(std::string_view bytes, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  // The bound is 0 when it would overflow; the input size plus 1024 is then tried instead. `size`
  // carries the capacity into the encoder and the written length out of it.
  std::string out(size == 0 ? bytes.size() + 1024 : size, '\0');
  size = out.size();
  if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                            reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

// Weights are only tested against 0, not compared: "gzip;q=0.9, br;q=0.1" gives Brotli. A coding
// named outright overrides "*": for "br;q=0, *" brSaid keeps "*" from bringing Brotli back, and
// the answer is gzip.
Coding Choose(std::string_view acceptEncoding) {
  bool br = false, gzip = false, any = false;
  bool brSaid = false, gzipSaid = false;
  std::size_t at = 0;
  while (at <= acceptEncoding.size()) {
    const std::size_t end = std::min(acceptEncoding.find(',', at), acceptEncoding.size());
    const std::string_view item = acceptEncoding.substr(at, end - at);
    // After the last item `end` is the field's size, so `at` goes one past it and the loop stops.
    // An empty field makes one pass with an empty name, which matches nothing.
    at = end + 1;
    const std::size_t semicolon = item.find(';');
    const std::string name = Lower(Trim(item.substr(0, semicolon)));
    bool wanted = true;
    if (semicolon != std::string_view::npos) {
      const std::string parameter = Lower(Trim(item.substr(semicolon + 1)));
      // Text that is not a number reads as 0 and so refuses the coding; a parameter other than q
      // leaves it accepted.
      if (parameter.starts_with("q=")) wanted = std::strtod(parameter.c_str() + 2, nullptr) > 0;
    }
    if (name == "br") {
      br = wanted;
      brSaid = true;
    } else if (name == "gzip" || name == "x-gzip") {
      gzip = wanted;
      gzipSaid = true;
    } else if (name == "*") {
      any = wanted;
    }
  }
  if (br || (any && !brSaid)) return Coding::Brotli;
  if (gzip || (any && !gzipSaid)) return Coding::Gzip;
  return Coding::Identity;
}

const char* CodingName(Coding coding) {
  switch (coding) {
    case Coding::Gzip:
      return "gzip";
    case Coding::Brotli:
      return "br";
    case Coding::Identity:
      break;
  }
  return "";
}

// Matches by prefix, so "text/html; charset=utf-8" passes with its parameter. The comparison is
// case-sensitive.
bool Compressible(std::string_view contentType) {
  return contentType.starts_with("text/") || contentType.starts_with("image/svg+xml") ||
         contentType.starts_with("application/javascript");
}

std::string Compress(std::string_view bytes, Coding coding, Effort effort) {
  switch (coding) {
    case Coding::Gzip:
      return Gzip(bytes, effort == Effort::Best ? 9 : 6);
    case Coding::Brotli:
      return Brotli(bytes, effort == Effort::Best ? BROTLI_MAX_QUALITY : 5);
    case Coding::Identity:
      break;
  }
  return std::string(bytes);
}

// The suffix goes inside the closing quote. Text that does not end in a quote is returned
// unchanged.
std::string CodedTag(const std::string& tag, Coding coding) {
  if (coding == Coding::Identity || tag.size() < 2 || tag.back() != '"') return tag;
  return tag.substr(0, tag.size() - 1) + '-' + CodingName(coding) + '"';
}

}  // namespace pistra::server
