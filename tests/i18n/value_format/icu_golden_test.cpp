// Our date, time, date-time and list texts against the system ICU's own, for
// every ICU locale (Gregorian, Latin digits). The golden file is written by
// make_icu_golden.py with PyICU, which uses this same ICU build.

#include <gtest/gtest.h>

#include <unicode/tzfmt.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/list_values.h"
#include "i18n/value_format/number_values.h"
#include "i18n/value_format/time_zones.h"

namespace velto::i18n::value_format {
namespace {

// Without the variable the file is looked for next to this source, by cutting __FILE__ at its last
// slash.
std::string golden_path() {
  if (const char* root = std::getenv("VELTO_SOURCE_DIR")) {
    return std::string(root) + "/tests/i18n/value_format/icu_golden.tsv";
  }
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/icu_golden.tsv";
}

// Backslash-t and backslash-n become a tab and a newline, and after a backslash another character
// stands for itself, so a doubled backslash gives one. A single backslash at the very end is kept.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Starts with one field and adds one at each tab, so empty fields survive: "a", two tabs and "b"
// give three fields, the middle one empty.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out(1);
  for (const char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// A name other than short or medium counts as long, so a misspelt one is not reported here.
ProfileLength length_of(const std::string& name) {
  if (name == "short") return ProfileLength::Short;
  if (name == "medium") return ProfileLength::Medium;
  return ProfileLength::Long;
}

std::string ours_temporal(const std::string& kind, const std::string& tag, const std::string& length) {
  // The suffix pins the Gregorian calendar and Latin digits, which the golden rows assume. Without
  // it a tag such as fa would bring its own calendar.
  auto parsed = locale::parse_locale_id(tag + "-u-ca-gregory-nu-latn");
  if (!parsed.locale) return "<locale refused>";
  // Both "time" and "midnight" end up as the time kind. They differ in the clock value chosen
  // below, 13:47:59 or 0:05:09.
  const auto k = kind == "date"       ? temporal::TemporalKind::date
                 : kind == "datetime" ? temporal::TemporalKind::datetime
                                      : temporal::TemporalKind::time;
  auto made = temporal::TemporalFormatter::build(*parsed.locale, k, length_of(length));
  // Here and below a failure is returned as text, so it becomes a mismatch for its row and the
  // remaining rows still run.
  if (!made.formatter) return "<no formatter: " + made.error + ">";
  const temporal::WallTime time =
      kind == "midnight" ? temporal::WallTime{0, 5, 9, 0} : temporal::WallTime{13, 47, 59, 0};
  return made.formatter->format({2024, 2, 29}, time).value_or("<format failed>");
}

ProfileMap<ListProfile> list_profiles() {
  ProfileMap<ListProfile> out;
  for (const auto& [kind_name, kind] : {std::pair{"and", ListKind::And}, std::pair{"or", ListKind::Or}}) {
    for (const auto& [width_name, width] : {std::pair{"wide", ListLength::Wide}, std::pair{"short", ListLength::Short},
                                            std::pair{"narrow", ListLength::Narrow}}) {
      // Makes names such as "and-wide", the same form that the list rows of the golden file use.
      out.insert_or_assign(std::string(kind_name) + "-" + width_name, ListProfile{kind, width});
    }
  }
  return out;
}

std::string ours_list(const ProfileMap<ListProfile>& profiles, const std::string& tag, const std::string& which) {
  static const std::vector<std::string_view> items = {"Ana", "Ian", "Udo", "Eva"};
  // Splits at the last dash: "and-wide-4" gives the profile "and-wide" and the first 4 items. The
  // count must be a number no greater than 4, the size of items.
  const auto dash = which.rfind('-');
  const std::size_t count = std::stoul(which.substr(dash + 1));
  const std::vector<std::string_view> values(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
  auto r = format_list_with_profile(profiles, tag, which.substr(0, dash), values);
  return r ? r.value() : r.error().message;
}

// Holds one profile map for each kind of number. The keys have to match the profile names passed
// in ours_number, where the unit widths come straight from the golden row.
struct NumberRegistry {
  FormatRegistrySpec spec;
  NumberRegistry() {
    spec.percent.insert_or_assign("p", PercentProfile{});
    spec.currency.insert_or_assign("c", EmptyProfile{});
    spec.relative_time.insert_or_assign("r", RelativeTimeProfile{});
    spec.unit.insert_or_assign("long", UnitProfile{UnitWidth::Long});
    spec.unit.insert_or_assign("short", UnitProfile{UnitWidth::Short});
    spec.unit.insert_or_assign("narrow", UnitProfile{UnitWidth::Narrow});
  }
};

std::vector<std::string> split_spaces(const std::string& text) {
  std::vector<std::string> out(1);
  for (const char c : text) {
    if (c == ' ') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

std::string ours_number(const std::string& kind, const std::string& tag, const std::string& which) {
  static const NumberRegistry registry;
  const auto& r = registry.spec;
  const auto a = split_spaces(which);
  I18nResult<std::string> result = std::string();
  // The parts of a row differ by kind: "USD 1234.5" is code then amount, "long meter 2" is width,
  // unit and amount, while percent and relative rows hold a single number. The formatters take the
  // amount before the code or unit, hence the changed order. The caller passes just these four
  // kinds, so exactly one line sets the result.
  if (kind == "percent") result = format_percent_with_profile(r.percent, tag, "p", a[0]);
  if (kind == "currency") result = format_currency_with_profile(r.currency, tag, "c", a[1], a[0]);
  if (kind == "unit") result = format_unit_with_profile(r.unit, tag, a[0], a[2], a[1]);
  if (kind == "relative") result = format_relative_time_with_profile(r.relative_time, tag, "r", a[0], "day");
  return result ? result.value() : result.error().message;
}

std::string ours_zone(const std::string& tag, const std::string& which) {
  const auto a = split_spaces(which);  // zone, epoch seconds, offset seconds, pattern
  auto parsed = locale::parse_locale_id(tag);
  if (!parsed.locale) return "<locale refused>";
  UErrorCode status = U_ZERO_ERROR;
  // Kept across rows, so a tag that worked is built once. If a build fails the entry stays null,
  // and the next row with that tag tries again with a fresh status.
  static std::map<std::string, std::unique_ptr<icu::TimeZoneFormat>> kept;
  auto& names = kept[tag];
  if (!names) {
    const icu::Locale loc = temporal::temporal_library_locale(*parsed.locale, status);
    names.reset(icu::TimeZoneFormat::createInstance(loc, status));
  }
  const auto zone = find_time_zone(a[0]);
  // Must come before names is dereferenced below, since a failed build leaves it null.
  if (U_FAILURE(status) || !zone) return "<no zone data>";
  // A pattern of "z" asks for the short name and another one for the long name.
  const auto form = a[3] == "z" ? temporal::ZoneNameForm::short_name : temporal::ZoneNameForm::long_name;
  auto name = zone_display_name(*names, *zone, std::stoi(a[2]), std::stoll(a[1]), form, status);
  return name.value_or("<failed>");
}

// Rows where we differ from the library on purpose.
const std::map<std::string, std::string>& known_differences() {
  // The key is kind, tag and detail joined by spaces, exactly as the test builds row. The value is
  // the text we must write, not the library's.
  static const std::map<std::string, std::string> rows = {
      // The arab and arabext numbering systems always take U+066A as their
      // percent sign; ICU's ur-IN data keeps "%".
      {"percent ur-IN -0.125", "\u200e-\u200e\u06f1\u06f2\u066b\u06f5\u066a"},
      {"percent ur-IN +0.125", "\u200e+\u200e\u06f1\u06f2\u066b\u06f5\u066a"},
      // ICU's unit tree sends sr_Cyrl_ME to Latin names; the Cyrillic
      // locale's fallback chain (sr_Cyrl, sr) has Cyrillic ones.
      {"unit sr-Cyrl-ME long meter 2", "2 \u043c\u0435\u0442\u0440\u0430"},
      {"unit sr-Cyrl-ME narrow month 2", "2 \u043c"},
      {"unit sr-Cyrl-ME long mile-per-gallon 2",
       "2 \u043c\u0438\u0459\u0435 \u043f\u043e \u0433\u0430\u043b\u043e\u043d\u0443"},
      {"unit sr-Cyrl-ME long kilowatt-hour 1", "1 \u043a\u0438\u043b\u043e\u0432\u0430\u0442-\u0441\u0430\u0442"},
  };
  return rows;
}

// Babel rows where Babel's CLDR release differs from the one ICU 72 carries
// (so ours, which follows ICU's data, differs too).
const std::map<std::string, std::string>& babel_differences() {
  // Only the key is looked up. The value records the reason for a reader and is not compared with
  // anything.
  static const std::map<std::string, std::string> rows = {
      {"currency es USD 1234.5", "Babel ignores the minimum grouping digits"},
      {"currency pl USD 1234.5", "Babel ignores the minimum grouping digits"},
      {"datetime pt short", "newer CLDR joins date and time with a comma"},
      {"datetime pt medium", "newer CLDR joins date and time with a comma"},
      {"datetime nl short", "newer CLDR joins date and time without a comma"},
      {"datetime nl medium", "newer CLDR joins date and time without a comma"},
      {"percent sv -0.125", "newer CLDR uses the hyphen-minus in Swedish"},
      {"percent ar -0.125", "newer CLDR gives Arabic Latin digits by default"},
      {"currency ar USD 1234.5", "newer CLDR gives Arabic Latin digits by default"},
      {"relative ar 3", "newer CLDR gives Arabic Latin digits by default"},
      {"unit ar long meter 2", "Babel writes the number where the dual pattern has none"},
      {"list hi and-wide-4", "newer CLDR drops the comma before the last item"},
  };
  return rows;
}

TEST(IcuGolden, ValueTextsMatchTheLibrarysOwn) {
  std::ifstream in(golden_path());
  ASSERT_TRUE(in) << golden_path();
  const auto profiles = list_profiles();
  std::string line;
  std::size_t checked = 0;
  std::vector<std::string> mismatches;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split_tabs(line);
    // The four columns are kind, tag, detail and the expected text. A tab inside a text has to be
    // escaped, or the row would split into too many fields and stop the test.
    ASSERT_EQ(f.size(), 4u) << line;
    // Unescaping comes after the split, so a tab restored here cannot be taken for a column break.
    const std::string expected = unescape(f[3]);
    std::string kind = f[0];
    const bool babel = kind.rfind("babel-", 0) == 0;
    // Drops the six characters of "babel-", so "babel-percent" goes through the same code as
    // "percent". The flag still remembers whose text is expected.
    if (babel) kind = kind.substr(6);
    std::string ours;
    if (kind == "list") {
      ours = ours_list(profiles, f[1], f[2]);
    } else if (kind == "zone") {
      ours = ours_zone(f[1], f[2]);
    } else if (kind == "percent" || kind == "currency" || kind == "unit" || kind == "relative") {
      ours = ours_number(kind, f[1], f[2]);
    } else {
      ours = ours_temporal(kind, f[1], f[2]);
    }
    ++checked;
    // Uses the shortened kind, so Babel and ICU rows have keys of the same form. They are looked
    // up in separate tables, and a difference listed for one does not excuse the other.
    const std::string row = kind + " " + f[1] + " " + f[2];
    if (babel) {
      // A listed row must really differ. Once the two texts agree the test fails, which keeps
      // stale entries out of the table.
      if (babel_differences().count(row) != 0) {
        EXPECT_NE(ours, expected) << row << ": Babel now agrees; drop the known difference";
      } else if (ours != expected) {
        mismatches.push_back("Babel " + row + ": ours \"" + ours + "\", Babel \"" + expected + "\"");
      }
      continue;
    }
    // Checked from both sides: the library must still differ from the listed text, and ours must
    // still equal it. An accidental change in our output is therefore caught even in a row that is
    // meant to differ.
    if (const auto known = known_differences().find(row); known != known_differences().end()) {
      EXPECT_NE(expected, known->second) << row << ": the library now agrees; drop the known difference";
      EXPECT_EQ(ours, known->second) << row;
      continue;
    }
    if (ours != expected)
      mismatches.push_back(f[0] + " " + f[1] + " " + f[2] + ": ours \"" + ours + "\", ICU \"" + expected + "\"");
  }
  // Guards against a cut-off or nearly empty golden file, which would otherwise pass with few rows
  // compared.
  EXPECT_GT(checked, 10000u);
  // Prints at most 60 mismatches, as one wrong rule can break thousands of rows. The check after
  // it gives the full count and fails for any number above zero.
  for (std::size_t i = 0; i < mismatches.size() && i < 60; ++i) ADD_FAILURE() << mismatches[i];
  EXPECT_EQ(mismatches.size(), 0u);
}

}  // namespace
}  // namespace velto::i18n::value_format
