# Writes OUTPUT, a C++ source that holds every file of PAGE_DIR (HTML, CSS, JavaScript, SVG,
# and the JSON of the page's messages) as bytes, with the path it is served under and its
# content type.
file(GLOB_RECURSE files RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*.html ${PAGE_DIR}/*.css
     ${PAGE_DIR}/*.js ${PAGE_DIR}/*.svg ${PAGE_DIR}/*.json)
list(SORT files)
set(arrays "")
set(table "")
set(n 0)
string(REPEAT "\\\\x.." 32 line)  # CMake's expressions have no {32}
foreach(file ${files})
  if(NOT file MATCHES "^[A-Za-z0-9_/.-]+$")
    message(FATAL_ERROR "web/${file}: a page file's name takes only letters, digits, _ - . and /")
  endif()
  file(READ ${PAGE_DIR}/${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # A string literal of hex escapes, 32 bytes a line: compilers take megabytes of it in
  # their stride, unlike a list of as many characters.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" bytes "${hex}")
  string(REGEX REPLACE "(${line})" "\\1\"\n    \"" bytes "${bytes}")
  if(file MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(file MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(file MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(file MATCHES "\\.json$")
    set(type "application/json; charset=utf-8")
  else()
    set(type "image/svg+xml")
  endif()
  string(APPEND arrays "constexpr char kFile${n}[] =\n    \"${bytes}\";\n")
  string(APPEND table "    {\"/${file}\", \"${type}\", {kFile${n}, ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from web/ while building; do not edit.
#include \"webpage/webpage.h\"

namespace pistra::webpage {
namespace {
${arrays}}  // namespace

const std::vector<File>& Files() {
  static const std::vector<File> files = {
${table}  };
  return files;
}

}  // namespace pistra::webpage
")
# Only a changed page rebuilds the programs.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
