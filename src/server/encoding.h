#pragma once
// Content codings of the server's answers: which one a client accepts (Accept-Encoding,
// RFC 9110, 12.5.3), and the compressors. Compression is the policy's, not the HTTP
// library's, so that a compressed body carries its own entity tag and `Vary`, and the page's
// files are compressed once per process rather than per request.

#include <string>
#include <string_view>

namespace pistra::server {

enum class Coding { Identity, Gzip, Brotli };

// The coding to send for an Accept-Encoding field: Brotli, else gzip, when accepted with a
// weight above 0 (by name or by "*"); identity otherwise.
Coding Choose(std::string_view acceptEncoding);

// The Content-Encoding name: "br", "gzip"; empty for identity.
const char* CodingName(Coding coding);

// Text that shrinks well and whose body this server may send compressed: the page's HTML, CSS
// and scripts, text, SVG pictures.
bool Compressible(std::string_view contentType);

// How hard to try: a body built for one request is compressed fast; a file kept for the
// process's life is compressed as small as the compressor can.
enum class Effort { Fast, Best };

std::string Compress(std::string_view bytes, Coding coding, Effort effort);

// An entity tag for the coded body: a strong tag names one sequence of bytes, so each coding
// of the same answer has its own ("R-H" becomes "R-H-br").
std::string CodedTag(const std::string& tag, Coding coding);

}  // namespace pistra::server
