/*
 * Turns the text between the quotes of a Python literal into its value in one left-to-right pass.
 * Each round of the loop takes one unit (a doubled brace, a line end, a plain byte or an escape)
 * and appends its result to the caller's buffer. The first bad unit fills in the error with source
 * offsets and ends the pass, so the buffer may then already hold the text decoded before it. In
 * text literals, numeric and named escapes go through one helper that also encodes surrogates.
 */
#include "pyast/string_literal.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "icu_memory/light_use.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace velto::pyast {

namespace {

// Surrogates get the usual three-byte pattern by hand, because strict UTF-8 has no form for them:
// U+D800 becomes ED A0 80.
void append_code_point(std::string& out, char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) {
    // Python strings may hold lone surrogates; keep them recognisable.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    return;
  }
  ::velto::utf8::append(out, cp);
}

}  // namespace

bool decode_string_body(std::string_view s, std::uint32_t off, StringDecodeOptions opts, std::string& out,
                        SyntaxError& error) {
  // Positions a and b count from the start of the body; adding off turns them into source offsets.
  auto fail = [&](const char* msg, std::size_t a, std::size_t b) {
    error = SyntaxError{msg, static_cast<std::uint32_t>(off + a), static_cast<std::uint32_t>(off + b)};
    return false;
  };
  out.reserve(out.size() + s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // The pair is consumed together and yields one brace; a lone brace is copied below as a plain
    // character.
    if (opts.fstring && (c == '{' || c == '}') && i + 1 < s.size() && s[i + 1] == c) {
      out.push_back(c);
      i += 2;
      continue;
    }
    if (c == '\r') {
      // Source line ends read as "\n", as Python reads its source.
      out.push_back('\n');
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (c != '\\') {
      // This holds for raw bytes as well. In text, a UTF-8 sequence is copied byte by byte and so
      // comes through unchanged.
      if (opts.bytes && static_cast<unsigned char>(c) >= 0x80) {
        return fail("bytes can only contain ASCII literal characters", i, i + 1);
      }
      out.push_back(c);
      ++i;
      continue;
    }
    // A piece can end in a backslash: in f"\{x}" the tokenizer lets the brace open a field, which
    // leaves the backslash as the whole literal piece.
    if (i + 1 >= s.size()) {
      out.push_back('\\');
      ++i;
      continue;
    }
    char n = s[i + 1];
    if (opts.raw) {
      // A backslash stays; it only keeps the next quote from closing the string.
      out.push_back('\\');
      // Only the backslash is consumed, so the next character still meets the line-end, brace and
      // ASCII rules above.
      ++i;
      continue;
    }
    // From here i moves past the escape letter, while start stays on the backslash so that errors
    // cover the whole escape.
    std::size_t start = i;
    i += 2;
    switch (n) {
      // A backslash before a line end joins the lines, so neither character reaches the value;
      // "\r\n" counts as one line end.
      case '\n': break;
      case '\r':
        if (i < s.size() && s[i] == '\n') ++i;
        break;
      case '\\': out.push_back('\\'); break;
      case '\'': out.push_back('\''); break;
      case '"': out.push_back('"'); break;
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        unsigned v = n - '0';
        // At most three octal digits count in all: \101 goes 1, 8, 65, which is "A".
        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
        if (opts.bytes) {
          // Three digits can reach 511 (\777), so bytes keep the low eight bits, here 0xFF; text
          // takes the full value as a code point.
          out.push_back(static_cast<char>(v & 0xFF));
        } else {
          append_code_point(out, v);
        }
        break;
      }
      case 'x': {
        // A position past the end counts as a non-digit, so a cut-off escape and a wrong character
        // fail alike.
        int h1 = i < s.size() ? ascii::hex_value(s[i]) : -1;
        int h2 = i + 1 < s.size() ? ascii::hex_value(s[i + 1]) : -1;
        if (h1 < 0 || h2 < 0) return fail("invalid escape: truncated \\xXX escape", start, std::min(i + 2, s.size()));
        unsigned v = h1 * 16 + h2;
        i += 2;
        if (opts.bytes) {
          out.push_back(static_cast<char>(v));
        } else {
          append_code_point(out, v);
        }
        break;
      }
      case 'u':
      case 'U':
        // These escapes do not exist in bytes literals, so the backslash and letter stay as they
        // are.
        if (opts.bytes) {
          out.push_back('\\');
          out.push_back(n);
          break;
        } else {
          int len = n == 'u' ? 4 : 8;
          char32_t v = 0;
          for (int k = 0; k < len; ++k) {
            int h = i + k < s.size() ? ascii::hex_value(s[i + k]) : -1;
            if (h < 0) {
              // The range runs from the backslash through the first character that is not a hex
              // digit, clipped to the body.
              return fail(n == 'u' ? "invalid escape: truncated \\uXXXX escape"
                                   : "invalid escape: truncated \\UXXXXXXXX escape",
                          start, std::min(i + k + 1, s.size()));
            }
            v = v * 16 + h;
          }
          i += len;
          // Only the eight-digit form can exceed the limit, as four digits stop at 0xFFFF.
          if (v > 0x10FFFF) return fail("invalid escape: illegal Unicode character", start, i);
          append_code_point(out, v);
          break;
        }
      case 'N':
        if (opts.bytes) {
          out.push_back('\\');
          out.push_back('N');
          break;
        } else {
          std::size_t close = i < s.size() && s[i] == '{' ? s.find('}', i) : std::string_view::npos;
          // The second test catches an empty name, where the closing brace directly follows the
          // opening one.
          if (close == std::string_view::npos || close == i + 1) {
            return fail("invalid escape: malformed \\N character escape", start, std::min(i + 1, s.size()));
          }
          std::string name(s.substr(i + 1, close - i - 1));
          for (char& ch : name) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
          }
          UErrorCode status = U_ZERO_ERROR;
          const UChar32 cp = icu_memory::use_lightly([&] {
            UChar32 found = u_charFromName(U_UNICODE_CHAR_NAME, name.c_str(), &status);
            if (U_FAILURE(status)) {
              // ICU calls return at once when handed a failed status, so it must be cleared before
              // aliases are tried.
              status = U_ZERO_ERROR;
              found = u_charFromName(U_CHAR_NAME_ALIAS, name.c_str(), &status);
            }
            return found;
          });
          if (U_FAILURE(status)) {
            // A name not found, or no name at all (an empty one), is an answer.
            if (status != U_ILLEGAL_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR) icu_memory::check_status(status);
            return fail("invalid escape: unknown Unicode character name", start, close + 1);
          }
          append_code_point(out, static_cast<char32_t>(cp));
          i = close + 1;
          break;
        }
      default:
        // Unknown escapes keep their backslash (Python only warns).
        out.push_back('\\');
        // Stepping back lets the next round treat the character as ordinary: "\d" gives a
        // backslash, then "d".
        --i;
        break;
    }
  }
  return true;
}

}  // namespace velto::pyast
