#include "data/errors.h"

namespace pistra {

namespace {

std::string DataMessage(const std::string& file, int line, const std::string& problem) {
  if (line > 0) return file + ", line " + std::to_string(line) + ": " + problem;
  return file + ": " + problem;
}

}  // namespace

DataError::DataError(std::string file, int line, std::string problem)
    : std::runtime_error(DataMessage(file, line, problem)),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)) {}

OutputError::OutputError(std::string path, std::string reason)
    : std::runtime_error("cannot write " + path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace pistra
