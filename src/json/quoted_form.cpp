/*
 * Turns arbitrary text into something that can stand in a one-line message. append_quoted_form
 * does the escaping, the excerpt functions cut the text before handing it over, and shown_name
 * leaves out the quotes when the text is short and needs no change. Printable ASCII is handled
 * bytewise, while other bytes go through the strict decoder and the ICU categories.
 */
#include "json/quoted_form.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "text/utf8.h"

namespace velto::json {
namespace {

bool needs_unicode_escape(char32_t c) {
  // A combining mark would otherwise merge on screen with the character before it, even the
  // opening quote.
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return true;
    case U_SPACE_SEPARATOR: return c != U' ';
    default: return false;
  }
}

void append_unicode_escape(std::string& out, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u{";
  // Starts at the top hex digit of 32 bits and drops leading zeros but keeps the last digit:
  // U+200B starts at shift 12 and gives 200b, while zero gives 0.
  int shift = 28;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
  out += '}';
}

// Whether every character of `text` is valid and is its own quoted form.
bool prints_as_itself(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t len = utf8::decode_strict(text, i, c);
    if (len == 0 || c < 0x20 || c == 0x7F || needs_unicode_escape(c)) return false;
    i += len;
  }
  return true;
}

}  // namespace

void append_quoted_excerpt(std::string& out, std::string_view text) {
  const std::size_t end = excerpt_end(text);
  // The cut is made on the raw text, so escapes can make the output longer than the excerpt
  // itself.
  append_quoted_form(out, text.substr(0, end));
  if (end < text.size()) out += "...";
}

std::string quoted_excerpt(std::string_view text) {
  std::string out;
  append_quoted_excerpt(out, text);
  return out;
}

std::string shown_name(std::string_view text) {
  if (excerpt_end(text) == text.size() && prints_as_itself(text)) return std::string(text);
  return quoted_excerpt(text);
}

void append_quoted_form(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '"' || byte == '\\') out += '\\';
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t len = utf8::decode_strict(text, i, c);
    if (len == 0) {
      // Never the byte itself: the message must stay valid UTF-8.
      append_unicode_escape(out, 0xFFFD);
      // Stepping over a single byte lets decoding resume at the next one, so a run of bad bytes
      // gives one escape for each byte that fails to decode.
      ++i;
      continue;
    }
    const std::size_t start = i;
    i += len;
    switch (c) {
      // These `continue` statements belong to the while loop; `i` has already moved past the
      // character.
      case U'\0': out += "\\0"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      default: break;
    }
    if (needs_unicode_escape(c)) {
      append_unicode_escape(out, c);
    } else {
      out.append(text.substr(start, len));
    }
  }
  out += '"';
}

std::string quoted_form(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted_form(out, text);
  return out;
}

}  // namespace velto::json
