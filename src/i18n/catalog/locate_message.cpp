/*
 * Makes an error that points at a message's definition. A recorded range is preferred; without
 * one, the source is searched line by line for the id followed by an equals sign.
 */
#include "i18n/catalog/locate_message.h"

namespace velto::i18n {
namespace {

// The range of `id` on the first line "id[ \t]*=", if any.
bool find_definition_line(std::string_view source, std::string_view id, ByteRange& out) {
  std::size_t line_start = 0;
  while (line_start < source.size()) {
    const std::string_view rest = source.substr(line_start);
    if (rest.substr(0, id.size()) == id) {
      // A matching prefix is not enough: for id `foo`, the line `foobar = x` has `b` here and the
      // search goes on.
      std::size_t k = id.size();
      while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t')) ++k;
      if (k < rest.size() && rest[k] == '=') {
        out = ByteRange{line_start, line_start + id.size()};
        return true;
      }
    }
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) break;
    line_start += lf + 1;
  }
  return false;
}

}  // namespace

I18nError locate_message_diagnostic(I18nErrorCode code, std::string message, const CatalogSpec& catalog,
                                    std::string_view id) {
  // Stays in force when the search below fails, as find_definition_line writes its result only on
  // a match.
  ByteRange range{0, id.size()};
  const auto known = catalog.definition_ranges.find(std::string(id));
  if (known != catalog.definition_ranges.end()) {
    range = known->second;
  } else {
    find_definition_line(catalog.source, id, range);
  }
  return I18nError::make(code, std::move(message))
      .with_location(catalog.path, catalog.source, range.start, range.end)
      .with_message_id(id);
}

}  // namespace velto::i18n
