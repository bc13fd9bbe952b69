// Each span check names its record and reports the offending span.
#include <gtest/gtest.h>

#include "template_formatter/source_checks.h"

namespace velto::template_formatter {
namespace {

template_parser::Token token(const char* content, std::uint64_t start, std::uint64_t end) {
  template_parser::Token t;
  t.content = content;
  t.start_index = start;
  t.end_index = end;
  return t;
}

// A status holds a value only on failure, so the tests use EXPECT_FALSE for spans that pass. A
// failed ASSERT leaves only this helper, and the calling test goes on to its next check.
void expect_failure(const FormatStatus& status, const char* message, Span range) {
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->kind, FormatterErrorKind::SourceInvariant);
  EXPECT_EQ(status->message, message);
  EXPECT_EQ(status->range, (ByteRange{range.start, range.end}));
}

TEST(SourceChecks, SpanMustHoldItsContentInSourceAndDocument) {
  const std::string document = "<p title=\"<>x</>\">\xC3\xA9</p>";
  TextIndex index(document);
  SourceView root{&index, document, 0};
  EXPECT_FALSE(check_span_matches_source(root, token("\xC3\xA9", 18, 20), "text"));
  // The é fills bytes 18 and 19, so this span starts in the middle of it.
  expect_failure(check_span_matches_source(root, token("\xC3\xA9", 19, 21), "text"),
                 "text span does not match its source content", {19, 21});
  expect_failure(check_span_matches_source(root, token("p", 1, 3), "start tag name"),
                 "start tag name span does not match its source content", {1, 3});
  // A nested text placed at base 12: local offsets, document ranges.
  SourceView nested{&index, "x", 12};
  EXPECT_FALSE(check_span_matches_source(nested, token("x", 0, 1), "text"));
  // Local 0..1 plus base 12 gives the reported 12..13; the reversed span below is shifted the same
  // way, to 13..12.
  expect_failure(check_span_matches_source(nested, token("y", 0, 1), "expression"),
                 "expression span does not match its source content", {12, 13});
  expect_failure(check_body_span(nested, 1, 0), "template body span is not valid UTF-8 source", {13, 12});
  SourceView accent{&index, document, 0};
  expect_failure(check_element_span(accent, {19, 20}), "template element span is not valid UTF-8 source", {19, 20});
}

TEST(SourceChecks, BodyItemsAndGaps) {
  const std::string document = "<div> <p></p> x \xC3\xA9</div>";
  TextIndex index(document);
  // The é after the second item belongs to no item, and this still passes: non-blank text outside
  // the items is for check_gap to find.
  EXPECT_FALSE(check_layout_items(index, {{6, 13}, {14, 15}}, 5, 19));
  // The first item ends at 13, so a second one starting at 12 overlaps it; the next case instead
  // runs past the body's end at 19.
  expect_failure(check_layout_items(index, {{6, 13}, {12, 15}}, 5, 19), "body items overlap or lie outside their body",
                 {12, 15});
  expect_failure(check_layout_items(index, {{6, 13}, {14, 20}}, 5, 19), "body items overlap or lie outside their body",
                 {14, 20});
  expect_failure(check_layout_items(index, {{17, 18}}, 5, 19), "body item is not valid UTF-8 source", {17, 18});
  EXPECT_FALSE(check_gap(index, {5, 6}));
  expect_failure(check_gap(index, {13, 15}), "body gap contains non-whitespace source", {13, 15});
  expect_failure(check_gap(index, {17, 18}), "structural body gap is not valid UTF-8 source", {17, 18});
}

TEST(SourceChecks, StartTagDelimiterAndStructure) {
  const std::string document = "<img  a=1 b  />x";
  TextIndex index(document);
  EXPECT_FALSE(check_start_tag_delimiter(index, {0, 15}, true));
  EXPECT_FALSE(check_start_tag_delimiter(index, {0, 15}, false));  // only the final ">" compared
  // A self-closing delimiter is two bytes, so the last two of this span, the closing bracket and
  // the x behind the tag, are compared and reported as 14..16.
  expect_failure(check_start_tag_delimiter(index, {0, 16}, true), "start tag delimiter does not match its parser flag",
                 {14, 16});
  expect_failure(check_start_tag_delimiter(index, {0, 1}, true), "start tag is shorter than its delimiter", {0, 1});
  const Span tag{0, 15}, name{1, 4};
  EXPECT_FALSE(check_start_tag_structure(index, tag, name, 13, {{6, 9}, {10, 11}}));
  // A name that runs past the tag's end at 15 is reported with the range of the whole tag, not its
  // own.
  expect_failure(check_start_tag_structure(index, tag, {1, 16}, 13, {}), "start tag child span lies outside its tag",
                 {0, 15});
  expect_failure(check_start_tag_structure(index, tag, name, 13, {{6, 9}, {8, 11}}),
                 "start tag items overlap or are out of order", {8, 11});
  // Gaps run from the end of the name or of the item before. Starting the item at 7 leaves the a
  // at 6 in the gap 4..7, and ending it at 8 below leaves the 1 and the b in the gap before the
  // delimiter at 13.
  expect_failure(check_start_tag_structure(index, tag, name, 13, {{7, 9}}),
                 "start tag item gap contains non-whitespace source", {4, 7});
  expect_failure(check_start_tag_structure(index, tag, name, 13, {{6, 8}}),
                 "start tag delimiter gap contains non-whitespace source", {8, 13});
}

}  // namespace
}  // namespace velto::template_formatter
