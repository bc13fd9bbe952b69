#pragma once
// Plural categories remembered per formatter: selecting through the library
// costs far more than the rest of a unit or relative-time call, and the
// same values come back again and again. The rules are fixed for the
// formatter's locale, so a remembered category is the one a fresh selection
// gives. The key is the value's plural operand text, which holds everything
// the rules read; a full memo is emptied at once.

#include <unicode/plurrule.h>

#include <cstddef>
#include <string>
#include <unordered_map>

#include "decimal/decimal.h"
#include "i18n/number/plural.h"

namespace velto::i18n::value_format {

class PluralMemo {
 public:
  static constexpr std::size_t kCapacity = 256;

  const std::string& category(const icu::PluralRules& rules, const decimal::Decimal& value) {
    std::string key = number::plural_operand_text(value);
    const auto it = categories_.find(key);
    if (it != categories_.end()) return it->second;
    if (categories_.size() >= kCapacity) categories_.clear();
    return categories_.emplace(std::move(key), number::plural_category(rules, value)).first->second;
  }

 private:
  std::unordered_map<std::string, std::string> categories_;
};

}  // namespace velto::i18n::value_format
