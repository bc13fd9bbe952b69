#pragma once
// The "{0}" of a locale data pattern (relative time, units) filled with a
// formatted number; the text around it is copied as it stands.

#include <string>
#include <string_view>

namespace velto::i18n::number {

inline std::string fill_placeholder(std::string_view pattern, std::string_view number) {
  const auto slot = pattern.find("{0}");
  if (slot == std::string_view::npos) return std::string(pattern);
  std::string out;
  out.reserve(pattern.size() + number.size());
  out.append(pattern.substr(0, slot));
  out += number;
  out.append(pattern.substr(slot + 3));
  return out;
}

}  // namespace velto::i18n::number
