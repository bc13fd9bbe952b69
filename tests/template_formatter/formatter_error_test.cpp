// The failure value and the attributes the raised exception will carry.
#include <gtest/gtest.h>

#include "template_formatter/formatter_error.h"
#include "template_parser/parser/build_template.h"

namespace velto::template_formatter {
namespace {

// Two kinds, SourceInvariant and Invariant, are expected to give the same code, so a code cannot
// be turned back into the kind it came from. The repeated string in the table is deliberate.
TEST(FormatterError, KindsMapToTheirCodes) {
  const std::pair<FormatterErrorKind, const char*> table[] = {
      {FormatterErrorKind::Syntax, "velto.format.syntax"},
      {FormatterErrorKind::Suppression, "velto.format.suppression"},
      {FormatterErrorKind::SourceInvariant, "velto.format.invariant"},
      {FormatterErrorKind::Unsupported, "velto.format.unsupported"},
      {FormatterErrorKind::ProviderInvalid, "velto.format.provider-invalid"},
      {FormatterErrorKind::Invariant, "velto.format.invariant"},
  };
  // The loop sees only the kinds listed above; a new kind stays unchecked until it gets a row of
  // its own.
  for (auto [kind, code] : table) EXPECT_EQ(formatter_error_code(kind), code);
}

TEST(FormatterError, GrammarFailureKeepsItsDiagnosticAndRange) {
  auto parsed = template_parser::parse_template("<div>{{ a + }}</div>");
  ASSERT_FALSE(parsed.ok());
  FormatterError e = reparse_failure_to_format_error(parsed.error());
  EXPECT_EQ(e.kind, FormatterErrorKind::Syntax);
  ASSERT_TRUE(e.diagnostic.has_value());
  EXPECT_EQ(e.message, e.diagnostic->message);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(e.message.rfind("Parse error: ", 0), 0u);
  // The range is compared only for syntax failures, where both indexes are read without checking
  // that they are set. Another parse code may come without a range, as the value failure in the
  // next test does.
  if (e.diagnostic->code == "velto.parse.syntax") {
    ASSERT_TRUE(e.range.has_value());
    EXPECT_EQ(e.range->first, *e.diagnostic->start_index);
    EXPECT_EQ(e.range->second, *e.diagnostic->end_index);
  }
  auto fields = template_format_error_fields(e);
  EXPECT_EQ(fields.code, "velto.format.syntax");
  EXPECT_EQ(fields.message, e.message);
  EXPECT_TRUE(fields.diagnostic.has_value());
}

TEST(FormatterError, ValueFailureHasNoRangeButADiagnostic) {
  // The value error is built directly, without parsing a template. The conversion adds the "Parse
  // error: " prefix itself.
  FormatterError e = reparse_failure_to_format_error(template_parser::value_error("bad value"));
  EXPECT_FALSE(e.range.has_value());
  ASSERT_TRUE(e.diagnostic.has_value());
  EXPECT_EQ(e.diagnostic->code, "velto.parse.value");
  EXPECT_EQ(e.message, "Parse error: bad value");
}

TEST(FormatterError, OtherRefusalsCarryNoDiagnostic) {
  auto inv = template_format_error_fields(invariant_error("formatter did not converge after 2 passes"));
  EXPECT_EQ(inv.code, "velto.format.invariant");
  EXPECT_FALSE(inv.range.has_value());
  EXPECT_FALSE(inv.diagnostic.has_value());
  auto src = template_format_error_fields(source_invariant_error(3, 5, "text span does not match its source content"));
  EXPECT_EQ(src.code, "velto.format.invariant");
  EXPECT_EQ(src.range, (ByteRange{3, 5}));
  // These fields are made straight from the reply's message, which is kept without a prefix.
  auto provider = provider_invalid_fields("reply is not a list");
  EXPECT_EQ(provider.code, "velto.format.provider-invalid");
  EXPECT_EQ(provider.message, "reply is not a list");
  EXPECT_FALSE(provider.range.has_value());
}

}  // namespace
}  // namespace velto::template_formatter
