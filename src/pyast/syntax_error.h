#pragma once
// A parse failure: what went wrong and the byte range it names.
#include <cstdint>
#include <string>

namespace velto::pyast {

struct SyntaxError {
  std::string message;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // "<message> at byte range A..B": the one form every caller relies on.
  std::string display() const {
    return message + " at byte range " + std::to_string(start) + ".." + std::to_string(end);
  }
};

}  // namespace velto::pyast
