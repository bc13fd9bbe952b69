#pragma once
// The four functions that compiled catalog text calls: VELTO_TEXT, SLOT,
// NUMBER and VELTO_PLURAL. Each returns a string or the error value; their
// states are built when the catalog loads and only read afterwards.

#include <unicode/plurrule.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "fluent/runtime_value.h"
#include "i18n/number/number_symbols.h"
#include "i18n/registry/format_registry.h"

namespace velto::i18n::runtime {

// "__VELTO_SLOT_": the start of every Slot marker.
inline constexpr std::string_view kSlotMarkerPrefix = "__VELTO_SLOT_";

// At least 13 bytes, the prefix first and "__" last (they may overlap).
bool has_slot_marker_form(std::string_view text);

struct NumberFunctionState {
  ProfileMap<NumberProfile> profiles;
  std::string locale;  // the bundle's locale as text
  // The locale's decimal formatter, built once; absent when its data could
  // not be loaded (every NUMBER call then gives the error value).
  std::optional<number::DecimalFormatData> format;
};

struct PluralFunctionState {
  std::shared_ptr<const icu::PluralRules> cardinal;
  std::shared_ptr<const icu::PluralRules> ordinal;
};

fluent::FluentValue velto_text_function(std::span<const fluent::FluentValue> positional,
                                        std::span<const fluent::NamedValue> named);
fluent::FluentValue slot_function(std::span<const fluent::FluentValue> positional,
                                  std::span<const fluent::NamedValue> named);
fluent::FluentValue number_function(const NumberFunctionState& state, std::span<const fluent::FluentValue> positional,
                                    std::span<const fluent::NamedValue> named);
fluent::FluentValue plural_function(const PluralFunctionState& state, std::span<const fluent::FluentValue> positional,
                                    std::span<const fluent::NamedValue> named);

}  // namespace velto::i18n::runtime
