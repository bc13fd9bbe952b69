#include "markup/html_names.h"

#include <cstdint>

#include "text/ascii.h"

namespace velto::markup {
namespace {

// A name of at most 8 bytes folded and packed into one integer, so that a
// lookup is a single switch. No byte packs to zero, so names of different
// lengths never share a key.
constexpr std::uint64_t pack(std::string_view name) {
  std::uint64_t key = 0;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(ascii::to_lower(c));
    key = (key << 8) | (byte == 0 ? 0xFFu : byte);
  }
  return key;
}

}  // namespace

namespace detail {

// Only names of 5 to 8 bytes come here.
bool is_raw_text_name(std::string_view name) {
  switch (pack(name)) {
    case pack("script"):
    case pack("style"):
    case pack("textarea"):
    case pack("title"): return true;
    default: return false;
  }
}

}  // namespace detail

}  // namespace velto::markup
