#pragma once
// Gregorian dates and times written from a date pattern without the locale
// library's formatter: the fields come from day arithmetic (the proleptic
// calendar is exact), the texts from the formatter's own symbols (month and
// weekday names, eras, AM/PM) and digits, all held as UTF-8. Building the
// library's calendar and formatting through it costs far more than this.
//
// Only the pattern letters that the CLDR date and time patterns use are
// rendered: G y M L d E c(3+) a(1-3) b B h H k K m s z. A pattern with any
// other letter, a field with its own numbering, a numbering system that is
// not plain digits, or a calendar other than the Gregorian gets no renderer,
// and the caller keeps using the library.

#include <unicode/smpdtfmt.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/temporal/iso_date.h"

namespace velto::i18n::temporal {

class GregorianRenderer {
 public:
  // The text the formatter writes for its day period field (b or B) at a
  // time of the hour `hour`, exactly on the hour (minute and second 0) or
  // not; nullopt when it cannot tell.
  using DayPeriodText = std::function<std::optional<std::string>(std::uint8_t hour, bool on_the_hour)>;

  // nullptr when the formatter uses anything the renderer does not write.
  // `day_period` is asked once for each hour of the day, on and off the
  // hour, when the pattern has a b or B field: the library keeps the rules
  // of those periods to itself, and they change only on whole hours.
  static std::unique_ptr<GregorianRenderer> build(const icu::SimpleDateFormat& format, const DayPeriodText& day_period);

  // Appends the text of the date and time to `out`. `zone_name` is the zone
  // field's text; false (with `out` unchanged) when the pattern has a zone
  // field and no name is given.
  bool render(const IsoDate& date, const WallTime& time, std::string_view zone_name, std::string& out) const;

  // Whether the pattern has a zone field.
  bool has_zone() const { return has_zone_; }

 private:
  enum class Field : std::uint8_t {
    literal,
    era,
    year,
    month_number,
    month_name,
    day,
    weekday_name,
    hour_1_12,
    hour_0_11,
    hour_0_23,
    hour_1_24,
    minute,
    second,
    am_pm,
    day_period,
    zone
  };
  struct Op {
    Field field = Field::literal;
    std::uint8_t min_digits = 1;
    std::uint8_t max_digits = 10;
    std::uint16_t names = 0;  // index into names_ (text fields)
    std::uint32_t start = 0;  // literal text: [start, start + size) in literals_
    std::uint32_t size = 0;
  };

  GregorianRenderer() = default;
  void append_number(std::uint32_t value, unsigned min_digits, unsigned max_digits, std::string& out) const;

  std::vector<Op> ops_;
  std::string literals_;
  std::vector<std::vector<std::string>> names_;  // each text field's names, by value
  std::array<std::string, 10> digits_;
  bool ascii_digits_ = true;
  bool has_zone_ = false;
  bool has_minute_ = false;
  bool has_second_ = false;
};

}  // namespace velto::i18n::temporal
