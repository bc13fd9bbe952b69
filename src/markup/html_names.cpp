#include "markup/html_names.h"

#include <cstdint>

namespace velto::markup {
namespace {

constexpr char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A name of at most 8 bytes folded and packed into one integer, so that a
// lookup is a single switch. No byte packs to zero, so names of different
// lengths never share a key.
constexpr std::uint64_t pack(std::string_view name) {
  std::uint64_t key = 0;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(fold(c));
    key = (key << 8) | (byte == 0 ? 0xFFu : byte);
  }
  return key;
}

}  // namespace

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

bool is_raw_text_element(std::string_view name) {
  if (name.size() < 5 || name.size() > 8) return false;
  switch (pack(name)) {
    case pack("script"): case pack("style"): case pack("textarea"): case pack("title"):
      return true;
    default:
      return false;
  }
}

}  // namespace velto::markup
