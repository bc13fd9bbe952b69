#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velto::json {

// A reading failure. `message` is the bare text ("missing field `x`");
// text() adds the place where reading stopped.
struct ReadError {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  bool has_position = false;

  // "{message} at line {line} column {column}", or the bare message.
  std::string text() const;
};

// The accepted names of an unknown-field or unknown-variant message:
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(std::span<const std::string_view> names);

}  // namespace velto::json
