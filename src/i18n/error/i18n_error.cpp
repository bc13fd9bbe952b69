/*
 * Builds error records step by step and turns them into JSON. A record starts with a code and a
 * message, the chained setters fill in the optional parts in place, and the writer then emits the
 * same members whether or not those parts were set.
 */
#include "i18n/error/i18n_error.h"

#include "json/writer.h"

namespace velto::i18n {

I18nError I18nError::make(I18nErrorCode code, std::string message) {
  I18nError error;
  error.code.assign(i18n_error_code(code));
  error.message = std::move(message);
  return error;
}

I18nError& I18nError::with_location(std::string_view new_path, std::string_view text, std::uint64_t new_start,
                                    std::uint64_t new_end) & {
  const LineColumn place = line_column_at(text, new_start);
  // The old path is destroyed before the new one is copied, so new_path must not view this
  // record's own path.
  path.emplace(new_path);
  start = new_start;
  end = new_end;
  line = place.line;
  column = place.column;
  return *this;
}

I18nError& I18nError::with_message_id(std::string_view id) & {
  message_id.emplace(id);
  return *this;
}

I18nError& I18nError::with_related(RelatedNote note) & {
  // Notes accumulate in call order, unlike the setters above, which replace.
  related.push_back(std::move(note));
  return *this;
}

namespace {

void optional_string(json::Writer& w, const std::optional<std::string>& value) {
  // Tests presence, not content: an empty string is written as a string, not as null.
  if (value) {
    w.string(*value);
  } else {
    w.null();
  }
}

void optional_u64(json::Writer& w, const std::optional<std::uint64_t>& value) {
  if (value) {
    w.u64(*value);
  } else {
    w.null();
  }
}

}  // namespace

void write_i18n_error(json::Writer& w, const I18nError& error) {
  w.begin_object();
  w.plain_key("code");
  w.string(error.code);
  w.plain_key("message");
  w.string(error.message);
  w.plain_key("path");
  optional_string(w, error.path);
  w.plain_key("start");
  optional_u64(w, error.start);
  w.plain_key("end");
  optional_u64(w, error.end);
  w.plain_key("line");
  optional_u64(w, error.line);
  w.plain_key("column");
  optional_u64(w, error.column);
  w.plain_key("message_id");
  optional_string(w, error.message_id);
  w.plain_key("related");
  // Without notes this is an empty array, never null.
  w.begin_array();
  for (const RelatedNote& note : error.related) {
    w.begin_object();
    w.plain_key("message");
    w.string(note.message);
    w.plain_key("path");
    w.string(note.path);
    w.plain_key("start");
    w.u64(note.start);
    w.plain_key("end");
    w.u64(note.end);
    w.plain_key("line");
    w.u64(note.line);
    w.plain_key("column");
    w.u64(note.column);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

std::string i18n_error_json(const I18nError& error) {
  json::Writer w;
  write_i18n_error(w, error);
  return w.take();
}

}  // namespace velto::i18n
