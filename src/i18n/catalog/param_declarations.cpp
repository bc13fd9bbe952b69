/*
 * Reads the @param lines in a message's comment and compares the declared names with the variables
 * its patterns use. parse_param_declarations keeps type, description and line range for each name;
 * collect_param_declarations reduces that to name and type, the form check_unused_params takes.
 * The first problem ends each step. Errors in a declaration point at its comment line, while an
 * unused parameter is reported at the message's definition.
 */
#include "i18n/catalog/param_declarations.h"

#include <algorithm>
#include <set>

#include "i18n/catalog/locate_message.h"
#include "i18n/catalog/pattern_variables.h"
#include "json/quoted_form.h"
#include "text/ascii.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace velto::i18n {

namespace {

// Byte offset of the first white space character, or the length.
std::size_t first_space(std::string_view text) {
  // Steps by whole characters, as white space may take several bytes; the offset returned is that
  // of the character's first byte.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    if (white_space::is_space(utf8::decode(text, next))) return i;
    i = next;
  }
  return text.size();
}

// A lone `$` leaves an empty name, which is refused. Each byte gets the same test, with no
// stricter rule for the first one.
bool is_variable_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), ascii::is_identifier_char);
}

std::string quoted_after(std::string_view before, std::string_view value, std::string_view after = {}) {
  std::string out(before);
  json::append_quoted_excerpt(out, value);
  out += after;
  return out;
}

}  // namespace

// The match is exact, case included, and the caller does not trim what stands between the braces:
// `{ int }` is refused as unsupported.
bool is_param_type(std::string_view type_name) {
  return type_name == "str" || type_name == "int" || type_name == "Decimal" || type_name == "datetime" ||
         type_name == "Slot";
}

I18nError param_diagnostic(I18nErrorCode code, std::string text, const CatalogSpec& catalog,
                           const fluent::Message& message, std::uint64_t start, std::uint64_t end) {
  return I18nError::make(code, std::move(text))
      .with_location(catalog.path, catalog.source, start, end)
      .with_message_id(message.id.name.text());
}

// A message without a comment gives an empty map, not an error. Each comment line is read by
// itself, so a declaration cannot continue on the next one.
I18nResult<ParamDeclarations> parse_param_declarations(const fluent::Message& message, const CatalogSpec& catalog) {
  ParamDeclarations out;
  if (!message.comment) return out;
  for (const fluent::SourceSpanText& line : message.comment->content) {
    auto fail = [&](I18nErrorCode code, std::string text) {
      return param_diagnostic(code, std::move(text), catalog, message, line.start(), line.end());
    };
    const std::string_view t = white_space::trim(line.text());
    // Other comment lines are passed over, but whatever begins with these six characters must be a
    // full declaration: `@params {int} $n` fails, since `s` stands where the brace is due.
    // `@param{int} $n` is accepted.
    if (!t.starts_with("@param")) continue;
    const auto syntax = [&] {
      return fail(I18nErrorCode::ParamSyntax, quoted_after("invalid @param declaration ", t));
    };

    const std::string_view rest = white_space::trim(t.substr(6));
    if (rest.empty() || rest.front() != '{') return syntax();
    const std::size_t close = rest.find('}');
    if (close == std::string_view::npos) return syntax();
    // For `@param {int} $n - count`, `rest` begins at the brace and `close` is 4, so three
    // characters from 1 give `int`. What follows splits into the word `$n` and the tail `- count`,
    // which leaves the description `count`.
    const std::string_view type_name = rest.substr(1, close - 1);
    if (!is_param_type(type_name)) {
      return fail(I18nErrorCode::ParamTypeUnsupported, quoted_after("unsupported @param type ", type_name));
    }

    const std::string_view after_type = white_space::trim(rest.substr(close + 1));
    // The word runs to the first white space, so a hyphen written right after the name is taken as
    // part of the name and not as the start of a description.
    const std::string_view word = after_type.substr(0, first_space(after_type));
    if (after_type.empty() || !word.starts_with('$')) return syntax();
    const std::string_view name = word.substr(1);
    if (!is_variable_name(name))
      return fail(I18nErrorCode::ParamSyntax, quoted_after("invalid @param variable ", word));

    std::optional<std::string> description;
    const std::string_view tail = white_space::trim(after_type.substr(word.size()));
    if (!tail.empty()) {
      if (tail.front() != '-') {
        return fail(I18nErrorCode::ParamSyntax,
                    quoted_after("invalid @param description in ", t, "; expected '-' before the description"));
      }
      const std::string_view text = white_space::trim(tail.substr(1));
      // A hyphen with nothing after it is accepted and leaves the description unset, not empty.
      if (!text.empty()) description = std::string(text);
    }

    // A second declaration of a name is refused even when its type is the same.
    if (out.contains(std::string(name))) {
      std::string text = "duplicate @param for $";
      text += name;
      return fail(I18nErrorCode::ParamDuplicate, std::move(text));
    }
    out.emplace(std::string(name),
                ParamDeclaration{std::string(type_name), std::move(description), line.start(), line.end()});
  }
  return out;
}

// Descriptions and line ranges are dropped here; the type names are moved out of the local map,
// which is not read again.
I18nResult<std::map<std::string, std::string>> collect_param_declarations(const fluent::Message& message,
                                                                          const CatalogSpec& catalog) {
  auto declarations = parse_param_declarations(message, catalog);
  if (!declarations) return std::move(declarations.error());
  std::map<std::string, std::string> out;
  for (auto& [name, declaration] : declarations.value()) out.emplace(name, std::move(declaration.type_name));
  return out;
}

// Looks in one direction: a declared name that no pattern uses. A variable used without a
// declaration is not reported here.
std::optional<I18nError> check_unused_params(const fluent::Message& message,
                                             const std::map<std::string, std::string>& declared,
                                             const CatalogSpec& catalog) {
  std::set<std::string, std::less<>> used;
  auto add = [&](const fluent::Pattern& pattern) {
    for (std::string& name : pattern_variables(pattern)) used.insert(std::move(name));
  };
  if (message.value) add(*message.value);
  // Attributes count as well, so a parameter that appears in an attribute alone is used.
  for (const fluent::Attribute& attribute : message.attributes) add(attribute.value);
  // The map is ordered by name, so of several unused parameters the first by name is reported, not
  // the first declared.
  for (const auto& [name, type_name] : declared) {
    if (used.contains(name)) continue;
    const std::string_view id = message.id.name.text();
    std::string text = quoted_after("source message ", id, " declares unused $");
    text += name;
    // Located at the message's id because `declared` carries no ranges of the @param lines.
    return locate_message_diagnostic(I18nErrorCode::ParamUnused, std::move(text), catalog, id);
  }
  return std::nullopt;
}

}  // namespace velto::i18n
