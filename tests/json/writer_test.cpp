// The compact writer: escaping, commas, and round trips through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "json/reader.h"
#include "json/writer.h"

namespace velto::json {
namespace {

// Checks that the writer and append_json_string produce exact, compact JSON. Expected text comes
// from literals or from a slow byte-by-byte escaper, and some output goes back through Reader to
// prove that it parses. Later tests vary length and offset around the scan blocks and the
// 65536-byte pieces, then compare a writer that streams to a callback with one that keeps its text
// in memory. A streaming writer needs a flush at the end before its output is complete.
TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControls) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Controls without a short form get four lower-case hex digits. The slash, 0x7f and U+2028 pass
  // unchanged, because JSON does not require them to be escaped.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"/\x7f", "\"/\x7f\""},
      {"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.want);
    Reader r(out);
    std::string back;
    ASSERT_TRUE(r.read_string(back));
    EXPECT_EQ(back, c.text);
  }
}

TEST(JsonWriter, PlacesCommasAndWritesNoWhiteSpace) {
  Writer w;
  w.begin_object();
  w.key("n");
  w.u64(18446744073709551615ULL);
  w.key("i");
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal,
  // even with a minus sign in front.
  w.i64(-9223372036854775807LL - 1);
  w.key("list");
  w.begin_array();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.boolean(true);
  w.boolean(false);
  // The text goes out as given but still counts as an element, so the writer puts a comma before
  // it.
  w.raw("{\"r\":1}");
  w.end_array();
  w.key("s");
  w.string("x");
  w.plain_key("p");
  w.plain_string("decimal_or_scientific");
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\"n\":18446744073709551615,\"i\":-9223372036854775808,\"list\":[{},[],null,true,false,{\"r\":1}],"
            "\"s\":\"x\",\"p\":\"decimal_or_scientific\"}");
  Reader r(w.text());
  EXPECT_TRUE(r.skip_value() && r.finish_document());
}

TEST(JsonWriter, ContinuesAnExistingText) {
  // The existing text is not treated as an element: no comma follows `prefix:`, while the object
  // begun after the array does get one.
  Writer w(std::string("prefix:"));
  w.begin_array();
  w.u64(0);
  w.u64(1);
  w.end_array();
  EXPECT_EQ(w.text(), "prefix:[0,1]");
  // Looking at the text midway does not disturb further writing.
  w.begin_object();
  EXPECT_EQ(w.text(), "prefix:[0,1],{");
  w.key(std::string(300, 'k'));
  w.null();
  w.end_object();
  EXPECT_EQ(w.take(), "prefix:[0,1],{\"" + std::string(300, 'k') + "\":null}");
  // A taken writer starts afresh.
  w.u64(7);
  // No comma comes before the 7, so take clears the separator state along with the text.
  EXPECT_EQ(w.take(), "7");
}

}  // namespace
}  // namespace velto::json

namespace velto::json {
namespace {

// Byte-by-byte reference of the escaping rule.
std::string reference_escape(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed; 0xc3 would then be negative, pass the `< 0x20` test and be escaped
    // by mistake.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

TEST(JsonWriter, BlockScanFindsEscapesAtEveryOffset) {
  // Lengths around the 16-byte blocks, one special byte at each place.
  const char specials[] = {'"', '\\', '\n', '\x01', '\x1f', '\x7f', '\xc3'};
  for (std::size_t len = 0; len <= 40; ++len) {
    // When at equals len no byte is replaced, which covers the text without specials.
    for (std::size_t at = 0; at <= len; ++at) {
      for (const char special : specials) {
        std::string text(len, 'a');
        if (at < len) text[at] = special;
        Writer w;
        w.string(text);
        ASSERT_EQ(w.text(), reference_escape(text)) << "len " << len << " at " << at;
        // Starting from a nonempty string shows that earlier content is kept.
        std::string appended = "x";
        append_json_string(appended, text);
        ASSERT_EQ(appended, std::string("x").append(reference_escape(text)));
      }
    }
  }
}

TEST(JsonWriter, PlainTextsAreCopiedWholeAtEveryLength) {
  // Distinct bytes, so a short copy that overlaps or stops early shows.
  static constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t len = 0; len <= 70; ++len) {
    std::string text;
    // kPlain has 62 characters, so from length 63 on the text wraps round to `A` again.
    for (std::size_t i = 0; i < len; ++i) text += kPlain[i % kPlain.size()];
    Writer w;
    w.begin_object();
    w.plain_key(text);
    w.plain_string(text);
    w.end_object();
    ASSERT_EQ(w.text(), "{" + reference_escape(text) + ":" + reference_escape(text) + "}") << "len " << len;
  }
}

}  // namespace
}  // namespace velto::json

namespace velto::json {
namespace {

TEST(JsonWriter, LongStringsAreEscapedPieceByPiece) {
  // Escapes on both sides of the piece boundaries, and the writer's buffer
  // stays close to the output size.
  std::string text(3 * 65536 + 100, 'x');
  // Offsets 65535 and 65536 are the two sides of the first boundary, 131071 and 131072 those of
  // the second; the first and last bytes are replaced as well.
  for (std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{131071},
                         std::size_t{131072}, text.size() - 1}) {
    text[at] = '\n';
  }
  Writer w;
  w.begin_array();
  w.string(text);
  w.end_array();
  const std::string want = std::string("[").append(reference_escape(text)).append("]");
  EXPECT_EQ(w.text(), want);
  std::string appended;
  append_json_string(appended, text);
  EXPECT_EQ(appended, reference_escape(text));
  EXPECT_LT(appended.capacity(), 2 * appended.size() + 65536 * 6);
}

// A streamed document has the bytes of one written in memory, sent in many
// pieces, none larger than the room one long string needs.
TEST(JsonWriter, StreamsToASinkInPieces) {
  const auto write = [](Writer& w) {
    w.begin_array();
    for (int i = 0; i < 2000; ++i) {
      w.begin_object();
      w.plain_key("n");
      w.u64(static_cast<std::uint64_t>(i));
      w.key("s\n");
      // True for i = 1000 and 1500. The first string needs no escapes, and the second is all line
      // feeds, which double to 200000 bytes.
      const bool long_text = i >= 1000 && i % 500 == 0;
      w.string(long_text ? std::string(100000, i == 1000 ? 'x' : '\n') : "text\t" + std::to_string(i));
      w.end_object();
    }
    w.null();
    w.end_array();
  };
  Writer whole;
  write(whole);
  std::string streamed;
  std::size_t largest = 0;
  std::size_t pieces = 0;
  Writer w(
      [&](std::string_view piece) {
        streamed += piece;
        largest = std::max(largest, piece.size());
        ++pieces;
      },
      1024);
  write(w);
  // Sends what is still buffered; without it the comparison could miss the end of the document.
  w.flush();
  EXPECT_EQ(streamed, whole.text());
  EXPECT_GT(pieces, 10u);
  EXPECT_LE(largest, 8u * 65536);
  // A second flush has nothing left to send and must not repeat the last piece.
  w.flush();
  EXPECT_EQ(streamed.size(), whole.text().size());
}

}  // namespace
}  // namespace velto::json
