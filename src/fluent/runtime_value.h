// Values that the Fluent resolver passes around: strings, numbers and the
// error value that a failed expression or function produces.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace velto::fluent {

class FluentValue {
 public:
  enum class Kind : unsigned char { string, number, error };

  // The error value; `fallback` is what a placeable shows in its place.
  FluentValue() = default;
  static FluentValue string(std::string text) { return FluentValue(Kind::string, std::move(text), 0); }
  // A string that lives elsewhere (a format call's argument) and outlives
  // the value: no copy is made.
  static FluentValue borrowed(std::string_view text) {
    FluentValue out(Kind::string, std::string(), 0);
    out.borrowed_ = true;
    out.view_ = text;
    return out;
  }
  // A number with the text it was written as (a literal keeps "1.50").
  static FluentValue number(double value, std::string written) {
    return FluentValue(Kind::number, std::move(written), value);
  }
  static FluentValue error(std::string fallback) { return FluentValue(Kind::error, std::move(fallback), 0); }

  Kind kind() const { return kind_; }
  bool is_error() const { return kind_ == Kind::error; }
  bool is_string() const { return kind_ == Kind::string; }
  bool is_number() const { return kind_ == Kind::number; }
  // The string, the number as written, or the error value's fallback.
  std::string_view text() const { return borrowed_ ? view_ : std::string_view(text_); }
  double number_value() const { return number_; }

 private:
  FluentValue(Kind kind, std::string text, double number) : kind_(kind), text_(std::move(text)), number_(number) {}

  Kind kind_ = Kind::error;
  bool borrowed_ = false;
  std::string text_;
  std::string_view view_;
  double number_ = 0;
};

// The text a function reads from a value: a string unchanged, a number as
// its shortest round-trip decimal without exponent ("1", "0.5"); an error
// value has none (false). `out` views the value's string, or `scratch`
// holding a number's text.
bool value_text(const FluentValue& value, std::string_view& out, std::string& scratch);

// The shortest decimal text of a double that reads back as the same value,
// never with an exponent.
std::string shortest_number_text(double value);

struct NamedValue {
  std::string_view name;
  FluentValue value;
};

// A call's arguments: positional values in order, named options sorted by
// name. A function owns whatever state it captured and must be safe to call
// from several threads at once.
using FluentFunction =
    std::function<FluentValue(std::span<const FluentValue> positional, std::span<const NamedValue> named)>;

// One argument of a format call.
struct FluentArgument {
  std::string_view name;
  FluentValue value;
};

}  // namespace velto::fluent
