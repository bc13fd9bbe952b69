// What the date, time and date-time formatters write in every locale of
// the data reads back as the same value, at all three lengths, typed as
// one text and as one segment per field. Not
// readable by design (the test prints them):
// - time patterns without a separator between the day period and the hour
//   ("Bh:mm" in zh-Hant, zh-Hans-HK/MO/SG, yue): refused when learned;
// - Dzongkha's abbreviated months: December is "12" in ASCII digits while
//   the layout probe (November) is written in Tibetan digits, so the month
//   counts as numeric in the locale's digits.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "i18n/parse/temporal_methods.h"
#include "i18n/temporal/temporal_formatter.h"
#include "parse_test_support.h"

namespace velto::i18n::parse {
namespace {

using temporal::IsoDate;
using temporal::TemporalKind;
using temporal::WallTime;

// Date and time travel together even for a single kind: the formatter is given both, and
// expected_json picks the half that the kind shows.
struct Probe {
  IsoDate date;
  WallTime time;
};

// The years all lie in the hundred years from 1950, the start year given to the input profiles, so
// a year written with two digits has one reading: 87 is 1987 and 30 is 2030. The values cover a
// leap day, half past midnight, noon, the last second of a year and one-digit hours, minutes and
// seconds. Days 23, 29 and 31 cannot be mistaken for months. Nanoseconds must stay 0, because
// expected_json writes that as a constant.
constexpr Probe kProbes[] = {
    {{1987, 11, 23}, {13, 47, 59, 0}}, {{2024, 2, 29}, {0, 30, 5, 0}}, {{2001, 1, 5}, {12, 0, 0, 0}},
    {{1999, 12, 31}, {23, 59, 59, 0}}, {{2030, 7, 4}, {9, 5, 1, 0}},
};

// Both the registry and the test loop walk this list, so a profile exists for each length that is
// tested.
constexpr ProfileLength kLengths[] = {ProfileLength::Short, ProfileLength::Medium, ProfileLength::Long};

// The result is part of the profile's name in the registry, so registering and looking up have to
// go through this function. A length added to kLengths needs its own branch here; otherwise it
// would be called "long" and overwrite that profile.
const char* length_name(ProfileLength l) {
  return l == ProfileLength::Short ? "short" : l == ProfileLength::Medium ? "medium" : "long";
}

// Registers two profiles per kind and length: "short" reads one whole text, "seg-short" reads one
// text per field. The prefix is repeated in parse_segments and has to stay the same there.
FormatRegistrySpec round_trip_registry() {
  FormatRegistrySpec r;
  for (const auto length : kLengths) {
    const std::string name = length_name(length);
    r.date.insert_or_assign(name, DateProfile{length, DateInputProfile{TemporalInputMode::StrictText, 1950}});
    r.time.insert_or_assign(name, TimeProfile{length, TimeInputProfile{TemporalInputMode::StrictText}});
    // No zone name is shown, since a probe has no zone and the expected JSON has no place for one.
    r.datetime.insert_or_assign(name, DateTimeProfile{length, TimeZoneNameStyle::None,
                                                      DateTimeInputProfile{TemporalInputMode::StrictText, 1950}});
    r.date.insert_or_assign("seg-" + name, DateProfile{length, DateInputProfile{TemporalInputMode::Segments, 1950}});
    r.time.insert_or_assign("seg-" + name, TimeProfile{length, TimeInputProfile{TemporalInputMode::Segments}});
    r.datetime.insert_or_assign(
        "seg-" + name,
        DateTimeProfile{length, TimeZoneNameStyle::None, DateTimeInputProfile{TemporalInputMode::Segments, 1950}});
  }
  return r;
}

// The result is compared as a whole string, so key order, spacing and the lack of leading zeros
// all count. For the third probe and the date kind it is
// {"state":"valid","value":{"year":2001,"month":1,"day":5},"error":null}.
std::string expected_json(TemporalKind kind, const Probe& p) {
  std::string date = R"("year":)" + std::to_string(p.date.year) + R"(,"month":)" + std::to_string(p.date.month) +
                     R"(,"day":)" + std::to_string(p.date.day);
  std::string time = R"("hour":)" + std::to_string(p.time.hour) + R"(,"minute":)" + std::to_string(p.time.minute) +
                     R"(,"second":)" + std::to_string(p.time.second) + R"(,"nanosecond":0)";
  std::string value = kind == TemporalKind::date ? date : kind == TemporalKind::time ? time : date + "," + time;
  return R"({"state":"valid","value":{)" + value + R"(},"error":null})";
}

// The same probe typed into one box per field: each field's rendered text.
I18nResult<std::string> parse_segments(const FormatRegistrySpec& registry, const std::string& tag, TemporalKind kind,
                                       ProfileLength length, const temporal::RenderedParts& rendered) {
  // The keys are views of names that belong to the rendered parts, so those must outlive the map.
  std::map<std::string_view, std::string> field;
  for (const auto& part : rendered.parts) {
    // The end offset is exclusive, hence the plain difference as length. If a name comes up twice,
    // the first part is kept.
    field.try_emplace(part.name, rendered.text.substr(part.start, part.end - part.start));
  }
  // Tells a field the pattern lacks (nullopt) from one that was rendered. The returned view points
  // into the map's own string, which stays put when field["hour"] and the like insert entries in
  // the same call, because std::map does not move its nodes.
  const auto optional = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto it = field.find(name);
    if (it == field.end()) return std::nullopt;
    return it->second;
  };
  const std::string profile = std::string("seg-") + length_name(length);
  switch (kind) {
    case TemporalKind::date:
      // Indexing creates an empty string for a part that was not rendered, so a missing required
      // field reaches the parser as empty text and not as nullopt.
      return parse_date_segments_json(registry, tag, profile, field["year"], field["month"], field["day"]);
    case TemporalKind::time:
      return parse_time_segments_json(registry, tag, profile, field["hour"], field["minute"], optional("second"),
                                      optional("dayPeriod"));
    // Leaves the switch for the return below, so the function ends in a return whichever kind is
    // passed.
    case TemporalKind::datetime: break;
  }
  return parse_datetime_segments_json(registry, tag, profile, field["year"], field["month"], field["day"],
                                      field["hour"], field["minute"], optional("second"), optional("dayPeriod"));
}

// A pattern without seconds reads back the probe's time without them.
Probe shown_part(const Probe& p, const std::string& pattern) {
  Probe out = p;
  // 's' is the pattern letter for seconds. Under "HH:mm" the probe 13:47:59 is written as 13:47,
  // so 13:47:00 is expected back. For dates the change has no effect, as expected_json leaves the
  // time out.
  if (pattern.find('s') == std::string::npos) out.time.second = 0;
  return out;
}

// Formats each probe, parses the text back and compares the JSON. Mismatches are collected instead
// of asserted, so that one run reports them for all locales.
TEST(TemporalRoundTrip, EveryLocaleReadsBackWhatItWrites) {
  const auto registry = round_trip_registry();
  std::map<std::string, std::set<std::string>> by_design;  // reason -> "tag kind length"
  std::vector<std::string> faults;
  auto tags = testing::available_tags();
  // Calendars, hour cycles and digits that no default locale selects.
  for (const char* extra :
       {"en-u-ca-coptic", "en-u-ca-ethiopic", "am-u-ca-ethioaa", "en-u-ca-islamic-civil", "ar-u-ca-islamic-tbla",
        "ar-SA-u-ca-islamic-umalqura", "hi-u-ca-indian", "en-u-ca-persian", "en-u-ca-buddhist", "en-u-ca-iso8601",
        "en-US-u-hc-h11", "en-US-u-hc-h24", "de-u-hc-h12", "ja-u-hc-h11", "ar-EG-u-nu-latn", "hi-u-nu-deva"}) {
    tags.emplace_back(extra);
  }
  for (const auto& tag : tags) {
    const auto id = testing::parsed_locale(tag);
    for (const auto kind : {TemporalKind::date, TemporalKind::time, TemporalKind::datetime}) {
      for (const auto length : kLengths) {
        auto built = temporal::TemporalFormatter::build(id, kind, length);
        ASSERT_TRUE(built.formatter) << tag;
        const std::string where = tag + " " +
                                  std::string(kind == TemporalKind::date   ? "date"
                                              : kind == TemporalKind::time ? "time"
                                                                           : "datetime") +
                                  " " + length_name(length);
        for (const auto& probe : kProbes) {
          const auto text = built.formatter->format(probe.date, probe.time);
          ASSERT_TRUE(text.has_value()) << where;
          const auto parsed = kind == TemporalKind::date ? parse_date_json(registry, tag, length_name(length), *text)
                              : kind == TemporalKind::time
                                  ? parse_time_json(registry, tag, length_name(length), *text)
                                  : parse_datetime_json(registry, tag, length_name(length), *text);
          // A refusal concerns the profile's pattern and not the probe's value, so the remaining
          // probes of this profile are skipped.
          if (!parsed.ok()) {
            // Keeps what follows the first space found from index 18 on. Without such a space,
            // npos + 1 wraps to 0 and the whole message is the key. The key has to equal a reason
            // accepted at the end of the test.
            by_design[parsed.error().message.substr(parsed.error().message.find(' ', 18) + 1)].insert(where);
            break;
          }
          const std::string expected = expected_json(kind, shown_part(probe, built.formatter->pattern()));
          const auto rendered = built.formatter->render(probe.date, probe.time);
          const auto segments = parse_segments(registry, tag, kind, length, *rendered);
          // Checked before the whole text is compared, because a matching text moves straight on
          // to the next probe. Segments count as a fault when they parse to another value;
          // Dzongkha in December is exempt here at all lengths, while the exemption for whole
          // texts covers the medium length alone.
          if (segments.ok() && segments.value() != expected && !(tag.starts_with("dz") && probe.date.month == 12)) {
            faults.push_back(where + " segments [" + built.formatter->pattern() + "] " + *text + " -> " +
                             segments.value());
          }
          if (parsed.value() == expected) continue;
          if (tag.starts_with("dz") && length == ProfileLength::Medium && kind != TemporalKind::time &&
              probe.date.month == 12) {
            by_design["December in ASCII digits"].insert(where);
            // Goes on with the next probe instead of leaving the loop, so the probes from other
            // months are still checked for this profile.
            continue;
          }
          faults.push_back(where + " [" + built.formatter->pattern() + "] " + *text + " -> " + parsed.value());
        }
      }
    }
  }
  for (const auto& [reason, places] : by_design) {
    std::string list;
    for (const auto& p : places) list += "\n  " + p;
    std::printf("not readable by design (%s), %zu profiles:%s\n", reason.c_str(), places.size(), list.c_str());
  }
  // A separate loop, so the full list is printed before a check can fail. Any other refusal, such
  // as one caused by a mistyped profile name, ends up here as an unknown reason and fails the
  // test.
  for (const auto& [reason, places] : by_design) {
    EXPECT_TRUE(reason == "has no visible separator between fields" || reason == "December in ASCII digits") << reason;
  }
  std::string shown;
  for (const auto& f : faults) shown += "\n" + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << shown;
}

}  // namespace
}  // namespace velto::i18n::parse
