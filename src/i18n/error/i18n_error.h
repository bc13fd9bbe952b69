#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/error/error_code.h"
#include "text/line_index.h"
#include "text/result.h"

namespace velto::json {
class Writer;
}

namespace velto::i18n {

// A further location attached to an error; all six members always set.
struct RelatedNote {
  std::string message;
  std::string path;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  bool operator==(const RelatedNote&) const = default;
};

// The one error record of the localization side. start/end/line/column and
// path are only ever set together, by with_location.
struct I18nError {
  std::string code;  // i18n_error_code text
  std::string message;
  std::optional<std::string> path;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  std::optional<std::string> message_id;
  std::vector<RelatedNote> related;

  // A record with only a code and a message.
  static I18nError make(I18nErrorCode code, std::string message);

  // Sets path, start and end, and line/column of `start` counted in `text`
  // (the complete catalog text the offsets index). Replaces earlier values.
  I18nError& with_location(std::string_view path, std::string_view text, std::uint64_t start, std::uint64_t end) &;
  I18nError&& with_location(std::string_view path, std::string_view text, std::uint64_t start, std::uint64_t end) && {
    return std::move(with_location(path, text, start, end));
  }
  I18nError& with_message_id(std::string_view id) &;
  I18nError&& with_message_id(std::string_view id) && { return std::move(with_message_id(id)); }
  I18nError& with_related(RelatedNote note) &;
  I18nError&& with_related(RelatedNote note) && { return std::move(with_related(std::move(note))); }

  bool operator==(const I18nError&) const = default;
};

// A value or the error that stopped the operation producing it.
template <class T>
using I18nResult = Result<T, I18nError>;

// A place in a catalog text, 1-based: text/'s line and column record.
using LineColumn = LineCol;

// 1-based line and column of a byte offset: lines end only at U+000A,
// columns count characters (bytes that are not UTF-8 continuation bytes).
// An offset past the end stands for the end of the text.
inline LineColumn line_column_at(std::string_view text, std::uint64_t offset) { return line_col_of(text, offset); }

// The record as compact JSON: nine members in field order, absent ones as
// null, `related` as an array of six-member objects.
void write_i18n_error(json::Writer& out, const I18nError& error);
std::string i18n_error_json(const I18nError& error);

}  // namespace velto::i18n
