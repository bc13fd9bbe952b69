// TextCatalog: one Fluent source of plain texts for one locale, checked
// strictly when built (plain text values and attributes only, no terms, no
// bidi controls) and then only read. Failures are plain messages; the
// Python layer raises them as ValueError.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fluent/bundle.h"

namespace velto::i18n {

struct TextCatalogEntry {
  std::string message_id;
  bool has_value = false;
  std::vector<std::string> attributes;  // ascending byte order
};

struct TextCatalog {
  std::string origin;
  // Heap-held so the catalog moves without moving the bundle's messages.
  std::unique_ptr<fluent::FluentBundle> bundle;
  std::vector<TextCatalogEntry> entries;  // ascending message id
};

// The message of a failure.
struct TextCatalogError {
  std::string message;
};

template <class T>
using TextCatalogResult = std::variant<T, TextCatalogError>;

TextCatalogResult<TextCatalog> build_text_catalog(std::string_view locale, std::string_view source,
                                                  std::string_view origin);

// The message's value, or its attribute's text when one is named.
TextCatalogResult<std::string> format_text_message(const TextCatalog& catalog, std::string_view message_id,
                                                   const std::optional<std::string_view>& attribute);

}  // namespace velto::i18n
