/*
 * Builds small documents from groups, indents, soft lines and line suffixes, prints them at chosen
 * widths and compares the text. An outer group breaks before the ones inside it. Further tests
 * cover what forces a break, the room a trailing comment reserves, the range of widths reported to
 * give the same text, and very deep nesting.
 */
#include "pyformat/printer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pyformat/document.h"

namespace velto::pyformat {
namespace {

// f(a, b) with an outer group for the brackets and an inner one for the items.
Document call_doc(std::string_view a, std::string_view b) {
  Document d;
  // The id lets the conditional further down refer to this one group and not to the outer one.
  std::uint32_t inner = d.new_group_id();
  d.start_group();
  d.text("f(");
  d.start_indent();
  d.soft_line();
  d.start_group(inner);
  d.text(a);
  d.text(",");
  d.soft_line_or_space();
  d.text(b);
  // The trailing comma is printed only when the inner group breaks: at width 8 the last item is
  // "bbbb,", at width 12 plain "bbbb".
  d.start_if_breaks(inner);
  d.text(",");
  d.end_conditional();
  d.end_group();
  d.end_indent();
  d.soft_line();
  d.text(")");
  d.end_group();
  return d;
}

std::string print(const Document& d, std::uint32_t width, std::string_view eol = "\n") {
  PrintOptions o;
  o.line_width = width;
  o.line_ending = eol;
  return print_document(d, o);
}

TEST(Printer, GroupsBreakOutsideIn) {
  Document d = call_doc("aaaa", "bbbb");
  EXPECT_EQ(print(d, 20), "f(aaaa, bbbb)");
  // The flat call needs 13 columns, so the outer group breaks; the indented "  aaaa, bbbb" is
  // exactly 12 wide, so the inner one stays flat.
  EXPECT_EQ(print(d, 12), "f(\n  aaaa, bbbb\n)");
  EXPECT_EQ(print(d, 8), "f(\n  aaaa,\n  bbbb,\n)");
  EXPECT_EQ(print(d, 8, "\r\n"), "f(\r\n  aaaa,\r\n  bbbb,\r\n)");
}

TEST(Printer, HardLinesAndMultilineTextExpandTheirGroups) {
  Document d = call_doc("'''x\ny'''", "b");
  // The line break inside the text breaks both groups despite the room, and the text's second line
  // gets no indentation.
  EXPECT_EQ(print(d, 80), "f(\n  '''x\ny''',\n  b,\n)");
  Document e;
  e.start_group();
  e.text("a");
  e.line_suffix("  # c", 5);
  e.expand_parent();
  e.soft_line();
  e.text("b");
  e.end_group();
  EXPECT_EQ(print(e, 80), "a  # c\nb");
}

// "(aaa or bbb  # cc)": the comment follows the inner group, breaks the
// parentheses around it, and takes the room it reserves on the line.
Document commented_doc(std::uint32_t reserved) {
  Document d;
  d.start_group();
  d.text("(");
  d.start_indent();
  d.soft_line();
  d.start_group();
  d.text("aaa");
  d.soft_line_or_space();
  d.text("or bbb");
  d.end_group();
  d.line_suffix("  # cc", reserved);
  // The suffix and this call come after the inner group has ended, so they break the outer group
  // and leave the inner one free to stay flat.
  d.expand_parent();
  d.end_indent();
  d.soft_line();
  d.text(")");
  d.end_group();
  return d;
}

TEST(Printer, TrailingCommentTakesItsReservedRoom) {
  // "  aaa or bbb" takes 12 columns and the comment reserves 6, so 18 is just enough and 17 breaks
  // the inner group. With nothing reserved the edge moves to 12.
  EXPECT_EQ(print(commented_doc(6), 18), "(\n  aaa or bbb  # cc\n)");
  EXPECT_EQ(print(commented_doc(6), 17), "(\n  aaa\n  or bbb  # cc\n)");
  EXPECT_EQ(print(commented_doc(0), 12), "(\n  aaa or bbb  # cc\n)");
  EXPECT_EQ(print(commented_doc(0), 11), "(\n  aaa\n  or bbb  # cc\n)");
  for (std::uint32_t width = 0; width <= 24; ++width) {
    PrintOptions o;
    o.line_width = width;
    SameWidths same;
    const std::string text = print_document(commented_doc(6), o, &same);
    ASSERT_LE(same.low, width);
    ASSERT_GE(same.high, width);
    EXPECT_EQ(print(commented_doc(6), static_cast<std::uint32_t>(same.low)), text) << width;
  }
}

TEST(Printer, SameWidthsPrintTheSameAndHoldTheAskedWidth) {
  // Every width of the range reported at a width prints that width's text.
  const Document docs[] = {call_doc("aaaa", "bbbb"), call_doc("'''x\ny'''", "b"),
                           call_doc("a", "bbbbbbbbbbbbbbbbbbbb")};
  for (const Document& d : docs) {
    for (std::uint32_t width = 0; width <= 40; ++width) {
      PrintOptions o;
      o.line_width = width;
      SameWidths same;
      const std::string text = print_document(d, o, &same);
      ASSERT_LE(same.low, width);
      ASSERT_GE(same.high, width);
      // The upper bound can be UINT64_MAX, so the loop stops at 60 and counts in 64 bits.
      for (std::uint64_t w = same.low; w <= std::min<std::uint64_t>(same.high, 60); ++w) {
        EXPECT_EQ(print(d, static_cast<std::uint32_t>(w)), text) << "asked " << width << ", same at " << w;
      }
    }
  }
  // The ranges end where the layout changes.
  SameWidths same;
  PrintOptions o;
  o.line_width = 20;
  print_document(docs[0], o, &same);
  EXPECT_EQ(same.low, 13u);  // "f(aaaa, bbbb)"
  EXPECT_EQ(same.high, UINT64_MAX);
  o.line_width = 12;
  print_document(docs[0], o, &same);
  // A range of one width: at 11 the items no longer fit on their line, and at 13 the whole call
  // fits flat.
  EXPECT_EQ(same.low, 12u);  // "  aaaa, bbbb"
  EXPECT_EQ(same.high, 12u);
}

TEST(Printer, DeepAndLongDocumentsPrintWithoutRecursion) {
  Document d;
  for (int i = 0; i < 100000; ++i) {
    d.start_group();
    d.text("(");
    d.start_indent();
    d.soft_line();
  }
  d.text("x");
  for (int i = 0; i < 100000; ++i) {
    d.end_indent();
    d.soft_line();
    d.text(")");
    d.end_group();
  }
  std::string out = print(d, 100000000);
  // Each of the 100000 levels adds two brackets, plus the x; at this width everything stays flat
  // and the soft lines print nothing.
  EXPECT_EQ(out.size(), 200001u);
}

}  // namespace
}  // namespace velto::pyformat
