#pragma once
// A fresh folder per test, removed afterwards, and small file writers for fixtures.
// Fixture files are written with CR LF line ends, as the catalogue's files are.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>

namespace pistra::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "pistra";
    for (char& c : name) {
      if (c == '/' || c == ' ') c = '_';
    }
    path_ =
        std::filesystem::temp_directory_path() / ("pistra-" + name + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes the lines joined by CR LF, each line ended by CR LF.
  void WriteLines(const std::string& name, std::initializer_list<std::string> lines) const {
    std::string text;
    for (const auto& l : lines)
      text += l + "\r\n";
    WriteRaw(name, text);
  }
  void WriteRaw(const std::string& name, const std::string& bytes) const {
    WriteFile(path_ / name, bytes);
  }
  std::string Read(const std::string& name) const { return ReadFile(path_ / name); }

  static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace pistra::test
