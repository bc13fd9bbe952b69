/*
 * Provides the functions that catalog messages call on their arguments: inline text, slot markers,
 * numbers and plurals. Each one reads its first argument as text, checks it and its options, and
 * returns either a string value or the shared error value. Text and numbers come back wrapped in
 * directional isolates, while slot markers and plural results come back bare. Whatever a function
 * needs beyond its arguments arrives as a const state reference.
 */
#include "i18n/runtime/message_functions.h"

#include <cstring>

#include "decimal/decimal.h"
#include "decimal/wire_text.h"
#include "fluent/bidi.h"
#include "i18n/runtime/plural_select.h"
#include "i18n/runtime/value_checks.h"

namespace velto::i18n::runtime {

namespace {

using fluent::FluentValue;
using fluent::NamedValue;

// The Unicode first strong isolate and pop directional isolate, three bytes each in UTF-8. They
// keep a value's writing direction from disturbing the text around it.
constexpr std::string_view kFsi = "\u2068";
constexpr std::string_view kPdi = "\u2069";

FluentValue error_value() { return FluentValue::error(""); }

// A value's text as a view: of the value's own string, or of `scratch`
// holding a number's text.
struct ArgText {
  // May point into `scratch` or into the argument itself, so a filled ArgText must stay where it
  // is and must not outlive the argument.
  std::string_view text;
  std::string scratch;
};

// The first positional argument's text; false without one.
bool first_argument_text(std::span<const FluentValue> positional, ArgText& out) {
  if (positional.empty()) return false;
  if (positional.front().is_string()) {  // every argument of a catalog call
    out.text = positional.front().text();
    return true;
  }
  return fluent::value_text(positional.front(), out.text, out.scratch);
}

// The named option's text; false when absent or not text.
bool option_text(std::span<const NamedValue> named, std::string_view name, ArgText& out) {
  for (const NamedValue& option : named) {
    if (option.name == name) return fluent::value_text(option.value, out.text, out.scratch);
  }
  return false;
}

// Allocates once at the final size: "abc" takes 3 + 3 + 3 = 9 bytes.
FluentValue isolated(std::string_view text) {
  std::string out(text.size() + kFsi.size() + kPdi.size(), '\0');
  char* p = out.data();
  std::memcpy(p, kFsi.data(), kFsi.size());
  std::memcpy(p + kFsi.size(), text.data(), text.size());
  std::memcpy(p + kFsi.size() + text.size(), kPdi.data(), kPdi.size());
  return FluentValue::string(std::move(out));
}

}  // namespace

// Looks at the two ends alone; what stands between them is not checked.
bool has_slot_marker_form(std::string_view text) {
  return text.size() >= kSlotMarkerPrefix.size() && text.starts_with(kSlotMarkerPrefix) && text.ends_with("__");
}

FluentValue velto_text_function(std::span<const FluentValue> positional, std::span<const NamedValue> named) {
  ArgText arg;
  // Any named option is refused, not ignored.
  if (!named.empty() || !first_argument_text(positional, arg)) return error_value();
  if (!is_inline_safe(arg.text)) return error_value();
  return isolated(arg.text);
}

FluentValue slot_function(std::span<const FluentValue> positional, std::span<const NamedValue> named) {
  ArgText arg;
  if (!named.empty() || !first_argument_text(positional, arg)) return error_value();
  if (!has_slot_marker_form(arg.text)) return error_value();
  // Returned without isolates, so that the marker stands in the formatted text exactly as it was
  // passed in.
  return FluentValue::string(std::string(arg.text));
}

FluentValue number_function(const NumberFunctionState& state, std::span<const FluentValue> positional,
                            std::span<const NamedValue> named) {
  ArgText value;
  ArgText profile;
  if (!first_argument_text(positional, value)) return error_value();
  if (!option_text(named, "profile", profile)) return error_value();
  // Together with the lookup above this demands exactly one option, `profile`; a second one, even
  // a repeated `profile`, is refused.
  if (named.size() != 1) return error_value();
  // Profile content is not used: number profiles describe input only.
  if (state.profiles.find(profile.text) == state.profiles.end()) return error_value();
  const decimal::ParseResult parsed = decimal::Decimal::parse(value.text);
  if (!parsed.value || !state.format) return error_value();
  return isolated(state.format->format(*parsed.value));
}

// Tries the `exact` list first and falls back to the plural rules when no key matches. The result
// is a label from that list or a plural category such as "one" or "other".
FluentValue plural_function(const PluralFunctionState& state, std::span<const FluentValue> positional,
                            std::span<const NamedValue> named) {
  bool mode_given = false;
  for (const NamedValue& option : named) {
    if (option.name == "mode") {
      mode_given = true;
    } else if (option.name != "exact") {
      return error_value();
    }
  }
  ArgText value;
  if (!first_argument_text(positional, value)) return error_value();
  ArgText exact;
  const bool has_exact = option_text(named, "exact", exact);
  ArgText mode;
  mode.text = "cardinal";
  if (mode_given && !option_text(named, "mode", mode)) mode.text = "";

  // The value and the keys of `exact` go through the same canonical form, so they are compared as
  // numbers and not by spelling.
  const std::optional<std::string> canonical = decimal::canonical_decimal_text(value.text);
  if (!canonical) return error_value();

  if (has_exact) {
    std::string_view rest = exact.text;
    // Takes one "key:label" piece per round. For the value 1 and "0:none,1:one", the first piece
    // doesn't match and the second returns "one". A piece without a colon is an error, but only if
    // no earlier piece matched. Just the first colon splits, so a label may contain colons but no
    // commas.
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      const std::size_t colon = piece.find(':');
      if (colon == std::string_view::npos) return error_value();
      const std::optional<std::string> key = decimal::canonical_decimal_text(piece.substr(0, colon));
      // A key that is not a number is passed over and the search goes on.
      if (key && *key == *canonical) return FluentValue::string(std::string(piece.substr(colon + 1)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }

  const decimal::ParseResult parsed = decimal::Decimal::parse(value.text);
  if (!parsed.value) return error_value();
  // Stays null for a mode other than these two and for rules the state doesn't have; both end in
  // the error value.
  const icu::PluralRules* rules = nullptr;
  if (mode.text == "cardinal") {
    rules = state.cardinal.get();
  } else if (mode.text == "ordinal") {
    rules = state.ordinal.get();
  }
  if (!rules) return error_value();
  std::optional<std::string> category = select_plural(*rules, *parsed.value);
  if (!category) return error_value();
  return FluentValue::string(std::move(*category));
}

}  // namespace velto::i18n::runtime
