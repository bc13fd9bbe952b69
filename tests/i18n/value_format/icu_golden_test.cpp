// Our date, time, date-time and list texts against the system ICU's own, for
// every ICU locale (Gregorian, Latin digits). The golden file is written by
// make_icu_golden.py with PyICU, which uses this same ICU build.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "i18n/temporal/temporal_formatter.h"
#include "i18n/value_format/list_values.h"

namespace velto::i18n::value_format {
namespace {

std::string golden_path() {
  if (const char* root = std::getenv("VELTO_SOURCE_DIR")) {
    return std::string(root) + "/tests/i18n/value_format/icu_golden.tsv";
  }
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/icu_golden.tsv";
}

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

ProfileLength length_of(const std::string& name) {
  if (name == "short") return ProfileLength::Short;
  if (name == "medium") return ProfileLength::Medium;
  return ProfileLength::Long;
}

std::string ours_temporal(const std::string& kind, const std::string& tag, const std::string& length) {
  auto parsed = locale::parse_locale_id(tag + "-u-ca-gregory-nu-latn");
  if (!parsed.locale) return "<locale refused>";
  const auto k = kind == "date"       ? temporal::TemporalKind::date
                 : kind == "datetime" ? temporal::TemporalKind::datetime
                                      : temporal::TemporalKind::time;
  auto made = temporal::TemporalFormatter::build(*parsed.locale, k, length_of(length));
  if (!made.formatter) return "<no formatter: " + made.error + ">";
  const temporal::WallTime time = kind == "midnight" ? temporal::WallTime{0, 5, 9, 0} : temporal::WallTime{13, 47, 59, 0};
  return made.formatter->format({2024, 2, 29}, time).value_or("<format failed>");
}

ProfileMap<ListProfile> list_profiles() {
  ProfileMap<ListProfile> out;
  for (const auto& [kind_name, kind] : {std::pair{"and", ListKind::And}, std::pair{"or", ListKind::Or}}) {
    for (const auto& [width_name, width] : {std::pair{"wide", ListLength::Wide}, std::pair{"short", ListLength::Short},
                                            std::pair{"narrow", ListLength::Narrow}}) {
      out.insert_or_assign(std::string(kind_name) + "-" + width_name, ListProfile{kind, width});
    }
  }
  return out;
}

std::string ours_list(const ProfileMap<ListProfile>& profiles, const std::string& tag, const std::string& which) {
  static const std::vector<std::string_view> items = {"Ana", "Ian", "Udo", "Eva"};
  const auto dash = which.rfind('-');
  const std::size_t count = std::stoul(which.substr(dash + 1));
  const std::vector<std::string_view> values(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
  auto r = format_list_with_profile(profiles, tag, which.substr(0, dash), values);
  return r ? r.value() : r.error().message;
}

TEST(IcuGolden, DatesTimesAndListsMatchTheLibrarysOwnTexts) {
  std::ifstream in(golden_path());
  ASSERT_TRUE(in) << golden_path();
  const auto profiles = list_profiles();
  std::string line;
  std::size_t checked = 0;
  std::vector<std::string> mismatches;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = split_tabs(line);
    ASSERT_EQ(f.size(), 4u) << line;
    const std::string expected = unescape(f[3]);
    const std::string ours = f[0] == "list" ? ours_list(profiles, f[1], f[2]) : ours_temporal(f[0], f[1], f[2]);
    ++checked;
    if (ours != expected) mismatches.push_back(f[0] + " " + f[1] + " " + f[2] + ": ours \"" + ours + "\", ICU \"" + expected + "\"");
  }
  EXPECT_GT(checked, 10000u);
  for (std::size_t i = 0; i < mismatches.size() && i < 30; ++i) ADD_FAILURE() << mismatches[i];
  EXPECT_EQ(mismatches.size(), 0u);
}

}  // namespace
}  // namespace velto::i18n::value_format
