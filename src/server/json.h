#pragma once
// JSON answers of the server. Catalogue texts are Windows-1252 bytes; every string written
// here is converted to UTF-8 (the diameter sign 0xD8 becomes U+00D8) and escaped, so an
// answer is valid JSON whatever a data file holds.

#include <string>
#include <string_view>
#include <vector>

namespace pistra::server {

// Windows-1252 bytes to UTF-8. The five bytes the code page leaves undefined map to the C1
// control characters of the same number, as Windows itself maps them.
std::string Utf8FromCp1252(std::string_view bytes);

// A compact JSON text built in order: Key() before each member of an object, values in
// arrays without. Commas are placed by the writer.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);  // ASCII names
  JsonWriter& String(std::string_view cp1252);
  JsonWriter& Number(double value);
  JsonWriter& Integer(long long value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  const std::string& text() const { return out_; }

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);

  std::string out_;
  std::vector<bool> hasMembers_;  // one per open object or array
  bool afterKey_ = false;
};

}  // namespace pistra::server
