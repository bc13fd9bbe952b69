/*
 * Turns one Fluent source into a catalog that can be searched, and formats single messages from
 * it. Building settles the locale first, then parses the source, checks the entries one after
 * another, and finally hands the parsed resource to a bundle; the first failing step ends the
 * build with its message. Beside the bundle stands a sorted index of message ids and attribute
 * names, which formatting searches by bisection. Formatting wants index and bundle to agree on a
 * message before it touches a pattern, and passes no arguments, because the checks let through
 * text elements alone.
 */
#include "i18n/text_catalog/text_catalog.h"

#include <algorithm>
#include <map>

#include "fluent/bidi.h"
#include "fluent/parser.h"
#include "fluent/source_span.h"
#include "i18n/locale/canonicalize.h"
#include "i18n/locale/locale_id.h"
#include "json/quoted_form.h"

namespace velto::i18n {

namespace {

std::string quoted(std::string_view text) { return json::quoted_form(text); }

// Callers pass the locale text as it was given, not the canonical form, so the message shows what
// the user wrote.
TextCatalogError locale_error(std::string_view locale, std::string_view reason) {
  std::string out = "invalid Fluent locale ";
  out += quoted(locale);
  out += ": ";
  out += reason;
  return {std::move(out)};
}

// The language identifier (extensions dropped) of the canonical locale.
TextCatalogResult<std::string> bundle_language(std::string_view locale_text) {
  locale::LocaleParseResult parsed = locale::parse_locale_id(locale_text);
  if (!parsed.locale) return locale_error(locale_text, locale::describe(parsed.error));
  // Aliases are replaced while the parsed form is still at hand, so the identifier written below
  // is already the canonical one. Extensions are lost because just the `id` part is written out:
  // "en-US-u-nu-latn" leaves "en-US".
  locale::canonicalize_aliases(*parsed.locale);
  std::string language;
  locale::append_language_id(language, parsed.locale->id);
  // The runtime reads the identifier back; it must be a bare language id.
  locale::LocaleParseResult again = locale::parse_locale_id(language);
  if (!again.locale) {
    return locale_error(locale_text, std::string("Parser error: ") + std::string(locale::describe(again.error)));
  }
  const locale::LocaleId& id = *again.locale;
  // Any extension or private-use part found on the second reading means the text is more than a
  // bare language identifier, so it is refused here and never reaches the bundle.
  if (id.unicode || id.transform || !id.others.empty() || !id.private_use.empty()) {
    return locale_error(locale_text, "Unknown error");
  }
  return language;
}

// ", message "id"" plus ".attr" for an attribute's pattern.
std::string pattern_place(std::string_view origin, std::string_view message_id, const fluent::Attribute* attribute) {
  std::string out(origin);
  out += ", message ";
  out += quoted(message_id);
  if (attribute) {
    out += '.';
    out += attribute->id.name.text();
  }
  return out;
}

// Returns the first offence found, or nullopt for a plain pattern. `attribute` is null for a
// message's main value and serves just to name the place in the error text.
std::optional<TextCatalogError> check_plain_pattern(const fluent::Pattern& pattern, std::string_view origin,
                                                    std::string_view message_id, const fluent::Attribute* attribute) {
  for (const fluent::PatternElement& element : pattern.elements) {
    const auto* text = std::get_if<fluent::TextElement>(&element);
    if (!text) {
      // For attribute `title` of message `greet` in origin `app.ftl`, the place reads: app.ftl,
      // message "greet".title
      return TextCatalogError{"unsupported Fluent expression in " + pattern_place(origin, message_id, attribute) +
                              "; TextCatalog accepts only text values and attributes"};
    }
    if (fluent::contains_bidi_control(text->value.text())) {
      return TextCatalogError{"authored bidi-control character in " + pattern_place(origin, message_id, attribute)};
    }
  }
  return std::nullopt;
}

}  // namespace

TextCatalogResult<TextCatalog> build_text_catalog(std::string_view locale, std::string_view source,
                                                  std::string_view origin) {
  TextCatalogResult<std::string> language = bundle_language(locale);
  // Leaving here on an error is what makes the `std::get<0>` further down valid: past this line
  // the variant holds the language.
  if (auto* error = std::get_if<TextCatalogError>(&language)) return std::move(*error);

  auto parsed = fluent::parse_ftl_source(fluent::new_shared_source(source));
  if (!parsed.errors.empty()) {
    std::vector<std::string> messages;
    messages.reserve(parsed.errors.size());
    // All syntax errors are gathered into one failure, whereas the checks further down stop at the
    // first problem.
    for (const fluent::FtlSyntaxError& e : parsed.errors) messages.push_back(e.message());
    return TextCatalogError{"invalid Fluent source in " + std::string(origin) + ": " +
                            fluent::describe_error_list(messages)};
  }

  // The ordered map does two jobs: `std::less<>` lets the duplicate test search by string_view
  // without building a string, and iterating in key order later yields the entries in the
  // ascending order that formatting depends on.
  std::map<std::string, TextCatalogEntry, std::less<>> table;
  for (const fluent::Entry& entry : parsed.resource.body) {
    if (const auto* term = std::get_if<fluent::Term>(&entry)) {
      return TextCatalogError{"unsupported Fluent term " + quoted(term->id.name.text()) + " in " + std::string(origin) +
                              "; use CatalogCompiler for linked terms"};
    }
    const auto* message = std::get_if<fluent::Message>(&entry);
    // Entries that are neither terms nor messages are passed over without an error.
    if (!message) continue;
    // This view points into the parsed resource, so it is good until the resource is moved into
    // the bundle; the record and the map key take their own copies.
    std::string_view id = message->id.name.text();
    if (table.contains(id)) {
      return TextCatalogError{"duplicate Fluent message ID " + quoted(id) + " in " + std::string(origin)};
    }
    if (message->value) {
      if (auto error = check_plain_pattern(*message->value, origin, id, nullptr)) return std::move(*error);
    }
    // A message made up of attributes alone gets `has_value` false, and asking for its main value
    // later is an error, not an empty text.
    TextCatalogEntry record{std::string(id), message->value.has_value(), {}};
    record.attributes.reserve(message->attributes.size());
    for (const fluent::Attribute& attribute : message->attributes) {
      std::string_view name = attribute.id.name.text();
      // Its first attribute of this name is another one: a repeat.
      if (message->attributes.find(name) != &attribute) {
        return TextCatalogError{"duplicate Fluent attribute " + quoted(name) + " on message " + quoted(id) + " in " +
                                std::string(origin)};
      }
      if (auto error = check_plain_pattern(attribute.value, origin, id, &attribute)) return std::move(*error);
      record.attributes.emplace_back(name);
    }
    // Sorted after the loop, since attributes arrive in source order and `format_text_message`
    // looks them up with a binary search.
    std::sort(record.attributes.begin(), record.attributes.end());
    table.emplace(std::string(id), std::move(record));
  }

  TextCatalog catalog;
  catalog.origin = std::string(origin);
  catalog.bundle = std::make_unique<fluent::FluentBundle>(std::move(std::get<0>(language)));
  // Fluent can wrap inserted values in invisible direction marks; with this off the bundle adds
  // none to the text.
  catalog.bundle->set_use_isolating(false);
  std::vector<std::string> install_errors =
      catalog.bundle->add_resource(std::make_shared<const fluent::Resource>(std::move(parsed.resource)));
  if (!install_errors.empty()) {
    return TextCatalogError{"could not install Fluent source " + std::string(origin) + ": " +
                            fluent::describe_error_list(install_errors)};
  }
  catalog.entries.reserve(table.size());
  // Moves the records out in key order. Each key equals its record's `message_id`, so the vector
  // is sorted by the very field that the lookup compares.
  for (auto& [id, record] : table) catalog.entries.push_back(std::move(record));
  return catalog;
}

TextCatalogResult<std::string> format_text_message(const TextCatalog& catalog, std::string_view message_id,
                                                   const std::optional<std::string_view>& attribute) {
  // The search gives the first entry not less than the id, which may be the end or a different
  // message, so the test below checks for both before the entry is used.
  auto entry = std::lower_bound(catalog.entries.begin(), catalog.entries.end(), message_id,
                                [](const TextCatalogEntry& e, std::string_view id) { return e.message_id < id; });
  const fluent::Message* message = catalog.bundle->get_message(message_id);
  if (entry == catalog.entries.end() || entry->message_id != message_id || !message) {
    return TextCatalogError{"unknown Fluent message ID " + quoted(message_id)};
  }
  const fluent::Pattern* pattern = nullptr;
  // The presence of the optional decides the branch, not its content: an empty attribute name is
  // still looked up as an attribute and does not fall back to the main value.
  if (attribute) {
    if (std::binary_search(entry->attributes.begin(), entry->attributes.end(), *attribute)) {
      if (const fluent::Attribute* found = message->attributes.find(*attribute)) pattern = &found->value;
    }
    if (!pattern) return TextCatalogError{"message " + quoted(message_id) + " has no attribute " + quoted(*attribute)};
  } else {
    if (entry->has_value && message->value) pattern = &*message->value;
    if (!pattern) return TextCatalogError{"message " + quoted(message_id) + " has no main value"};
  }
  std::vector<std::string> errors;
  std::string text = catalog.bundle->format_pattern(*pattern, {}, errors);
  // Any reported error discards the text, so a caller gets either a complete text or a failure.
  if (!errors.empty()) {
    return TextCatalogError{"could not format Fluent message " + quoted(message_id) + ": " +
                            fluent::describe_error_list(errors)};
  }
  return text;
}

}  // namespace velto::i18n
