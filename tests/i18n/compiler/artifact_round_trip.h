// The property every compiled artifact text must have: it parses back with
// our Fluent parser, without junk, to one message per entry whose text
// (string placeables decoded, other placeables as markers, select variants
// in order) is that of the authored pattern it was lowered from.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>

#include "fluent/parser.h"
#include "i18n/compiler/internal_ids.h"
#include "i18n/request/compile_request.h"
#include "lowering_fixture.h"

namespace velto::i18n::testing {

// Decodes the escapes of a Fluent string literal's raw text (ASCII and
// BMP code points are enough for the tests).
inline std::string decode_literal(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out += raw[i];
      continue;
    }
    const char next = raw[++i];
    if (next == 'u' || next == 'U') {
      const std::size_t digits = next == 'u' ? 4 : 6;
      const unsigned long cp = std::stoul(std::string(raw.substr(i + 1, digits)), nullptr, 16);
      i += digits;
      if (cp < 0x80) {
        out += static_cast<char>(cp);
      } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
      }
    } else {
      out += next;
    }
  }
  return out;
}

inline std::string flatten_pattern(const fluent::Pattern& pattern);

inline std::string flatten_expression(const fluent::Expression& expression) {
  if (const auto* select = std::get_if<fluent::SelectExpression>(&expression.value)) {
    std::string out = "\x01{";
    for (const fluent::Variant& variant : select->variants) out += "[" + flatten_pattern(variant.value) + "]";
    return out + "}";
  }
  const auto& inline_expression = std::get<fluent::InlineExpression>(expression.value);
  if (const auto* literal = std::get_if<fluent::StringLiteral>(&inline_expression.value)) {
    return decode_literal(literal->value.text());
  }
  if (const auto* nested = std::get_if<fluent::Placeable>(&inline_expression.value)) {
    return flatten_expression(*nested->expression);
  }
  return "\x01";
}

inline std::string flatten_pattern(const fluent::Pattern& pattern) {
  std::string out;
  for (const fluent::PatternElement& element : pattern.elements) {
    if (const auto* text = std::get_if<fluent::TextElement>(&element)) {
      out += text->value.text();
    } else {
      out += flatten_expression(*std::get<fluent::Placeable>(element).expression);
    }
  }
  return out;
}

// `expected`: internal id -> flattened authored pattern.
inline void expect_artifact_round_trip(const std::string& artifact,
                                       const std::map<std::string, std::string>& expected) {
  fluent::ParseResult parsed = fluent::parse_ftl_source(fluent::new_shared_source(artifact));
  EXPECT_TRUE(parsed.errors.empty()) << artifact;
  std::map<std::string, std::string> got;
  for (const fluent::Entry& entry : parsed.resource.body) {
    const auto* message = std::get_if<fluent::Message>(&entry);
    ASSERT_NE(message, nullptr) << artifact;
    ASSERT_TRUE(message->value.has_value()) << artifact;
    EXPECT_TRUE(message->attributes.empty()) << artifact;
    got.emplace(std::string(message->id.name.text()), flatten_pattern(*message->value));
  }
  EXPECT_EQ(got, expected) << artifact;
}

// The property over a whole compile: every entry of every artifact text is
// the lowering of a definition or term of one of the request's catalogs
// under that bundle locale, and reads back as its authored text.
inline void expect_compiled_round_trip(const std::vector<CatalogSpec>& catalogs, const CompileResult& result) {
  for (const auto& [bundle, artifact] : result.artifacts) {
    std::map<std::string, std::string> known;
    for (const CatalogSpec& spec : catalogs) {
      CheckedCatalog catalog;
      static_cast<CatalogSpec&>(catalog) = spec;
      const CachedCatalog parsed = parse_unchecked(spec.source);
      for (const auto& [id, message] : parsed->messages) {
        if (message.value)
          known[output_internal_id(bundle, OutputKey{id, std::nullopt}, catalog)] = flatten_pattern(*message.value);
        for (const fluent::Attribute& attribute : message.attributes) {
          const OutputKey key{id, std::string(attribute.id.name.text())};
          known.emplace(output_internal_id(bundle, key, catalog), flatten_pattern(attribute.value));
        }
      }
      for (const auto& [id, term] : parsed->terms) {
        known[private_term_id(bundle, id, catalog)] = flatten_pattern(term.value);
      }
    }
    fluent::ParseResult parsed = fluent::parse_ftl_source(fluent::new_shared_source(artifact));
    std::map<std::string, std::string> expected;
    for (const fluent::Entry& entry : parsed.resource.body) {
      if (const auto* message = std::get_if<fluent::Message>(&entry)) {
        const auto found = known.find(std::string(message->id.name.text()));
        if (found != known.end()) expected.insert(*found);
      }
    }
    expect_artifact_round_trip(artifact, expected);
  }
}

}  // namespace velto::i18n::testing
