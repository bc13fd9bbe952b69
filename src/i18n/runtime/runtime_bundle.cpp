/*
 * Equips a message bundle with the functions its messages can call. NUMBER and VELTO_PLURAL are
 * bound to state built here from the locale and the registry; their closures own it through shared
 * pointers, so it lives as long as they do. build_runtime_bundles returns nothing on success and
 * an I18nError when plural rules fail to load, while a refused registration throws.
 */
#include "i18n/runtime/runtime_bundle.h"

#include <memory>
#include <stdexcept>

#include "decimal/decimal.h"
#include "i18n/runtime/message_functions.h"
#include "i18n/runtime/plural_select.h"

namespace velto::i18n::runtime {

namespace {

// A new bundle has no entries, so a refusal is a broken invariant.
void register_function(fluent::FluentBundle& bundle, const char* name, fluent::FluentFunction fn) {
  if (!bundle.add_function(name, std::move(fn))) throw std::logic_error(std::string(name) + " registration failed");
}

}  // namespace

std::optional<I18nError> build_runtime_bundles(fluent::FluentBundle& bundle, const locale::LocaleId& locale,
                                               const ValidatedRegistry& formats) {
  register_function(bundle, "VELTO_TEXT", velto_text_function);
  register_function(bundle, "SLOT", slot_function);

  auto number_state = std::make_shared<NumberFunctionState>();
  number_state->profiles = formats.registry.number;
  number_state->locale = locale::write_locale_id(locale);
  number::DecimalFormatResult loaded = number::load_decimal_format(locale);
  // Missing formatter data is not an error here: the state keeps its default format and NUMBER is
  // registered all the same.
  if (loaded.data) number_state->format = std::move(*loaded.data);
  register_function(bundle, "NUMBER",
                    [state = std::shared_ptr<const NumberFunctionState>(std::move(number_state))](
                        std::span<const fluent::FluentValue> positional, std::span<const fluent::NamedValue> named) {
                      return number_function(*state, positional, named);
                    });

  auto cardinal = load_plural_rules(locale, PluralKind::cardinal);
  // By now three functions are registered, so after an error return the bundle is only partly set
  // up.
  if (!cardinal) return std::move(cardinal.error());
  auto ordinal = load_plural_rules(locale, PluralKind::ordinal);
  if (!ordinal) return std::move(ordinal.error());
  // One immutable copy of the rules serves both the VELTO_PLURAL closure and the category callback
  // below.
  auto plural_state = std::make_shared<const PluralFunctionState>(
      PluralFunctionState{std::move(cardinal.value()), std::move(ordinal.value())});
  register_function(bundle, "VELTO_PLURAL",
                    [state = plural_state](std::span<const fluent::FluentValue> positional,
                                           std::span<const fluent::NamedValue> named) {
                      return plural_function(*state, positional, named);
                    });

  // Number literals used as selectors take the cardinal rules.
  bundle.set_plural_category([state = plural_state](std::string_view text) -> std::optional<std::string> {
    const decimal::ParseResult parsed = decimal::Decimal::parse(text);
    // Text that does not parse as a decimal gets no category instead of an error.
    if (!parsed.value) return std::nullopt;
    return select_plural(*state->cardinal, *parsed.value);
  });
  return std::nullopt;
}

}  // namespace velto::i18n::runtime
