#pragma once
// On-demand tokenizer: the parser asks for one token at a time and re-scans
// `/` as a regular expression or `}` as a template continuation where the
// grammar says so.
#include <cstdint>
#include <string>
#include <string_view>

#include "js/token.h"
#include "text/bump_arena.h"

namespace velto::js {

class Lexer {
 public:
  Lexer(std::string_view src, BumpArena& arena);

  Token next();
  Token rescan_regexp(const Token& slash);
  Token rescan_template_continuation(const Token& rbrace);

  // Whether "=>" comes next on the same line, without scanning a token.
  bool arrow_follows();

  std::uint32_t position() const { return static_cast<std::uint32_t>(pos_); }
  void reset_to(std::uint32_t pos) { pos_ = pos; }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  std::uint32_t error_pos() const { return error_pos_; }

 private:
  bool skip_space_and_comments(bool& newline);
  Token scan_identifier(Token t, bool private_name);
  Token scan_number(Token t);
  Token scan_string(Token t, char quote);
  Token scan_template(Token t);
  bool read_escaped_code_point(char32_t& out);  // after "\u"
  bool read_hex(int digits, char32_t& out);
  char32_t peek_char(std::size_t at, int& len) const;
  Token fail(Token t, const char* msg);

  std::string_view src_;
  BumpArena& arena_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string error_;
  std::uint32_t error_pos_ = 0;
  std::string scratch_;
  std::string scratch_raw_;
};

}  // namespace velto::js
