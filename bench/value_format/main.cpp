// Times each value formatter per call (English and German, one profile each)
// and Babel's corresponding function through Python, side by side. Our
// figures are C++ calls without the Python boundary; value_format_bench.py
// times the methods of CompiledCatalog through Python.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "i18n/value_format/list_values.h"
#include "i18n/value_format/number_values.h"
#include "i18n/value_format/temporal_values.h"

namespace {

using velto::i18n::FormatRegistrySpec;
namespace vf = velto::i18n::value_format;

FormatRegistrySpec registry() {
  using namespace velto::i18n;
  // Each kind has its own table with one profile, and the short keys are the names the calls in
  // main pass along with that table.
  FormatRegistrySpec r;
  r.number.insert_or_assign("n", NumberProfile{});
  r.percent.insert_or_assign("p", PercentProfile{});
  r.currency.insert_or_assign("c", EmptyProfile{});
  // The empty optional is the place of the input profile, which matters for reading text and is
  // left out for formatting.
  r.date.insert_or_assign("d", DateProfile{ProfileLength::Medium, std::nullopt});
  r.time.insert_or_assign("t", TimeProfile{ProfileLength::Medium, std::nullopt});
  r.datetime.insert_or_assign("dt", DateTimeProfile{ProfileLength::Medium, TimeZoneNameStyle::None, std::nullopt});
  r.relative_time.insert_or_assign("r", RelativeTimeProfile{});
  r.list.insert_or_assign("l", ListProfile{ListKind::And, ListLength::Wide});
  r.unit.insert_or_assign("u", UnitProfile{UnitWidth::Long});
  return r;
}

// A formatter reduced to success or failure for one locale. The std::function indirection is part
// of every figure alike.
struct Method {
  const char* name;
  std::function<bool(const char* locale)> call;
};

// Microseconds per call, best of three rounds.
double time_per_call(const Method& m, int calls) {
  // Returns -1 as soon as one call fails, which main recognizes because a measured time is above
  // zero.
  double best = 1e18;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      // Switching locale on every call makes the figure an average over English and German.
      if (!m.call(i % 2 == 0 ? "en" : "de")) return -1;
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (t < best) best = t;
  }
  // The best round in seconds becomes microseconds per call: 0.004 s for 2000 calls is 2 us.
  return best * 1e6 / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  const int calls = argc > 2 ? std::atoi(argv[2]) : 2000;
  const FormatRegistrySpec r = registry();
  const std::vector<std::string_view> items = {"Ana", "Ian", "Udo"};
  // The lambdas hold references to r and items, so both must outlive this list. Its order must
  // match the fs list in the Python script, because the results are paired by position.
  const std::vector<Method> methods = {
      {"format_date", [&](const char* l) { return vf::format_date_with_profile(r.date, l, "d", 2024, 2, 29).ok(); }},
      {"format_time", [&](const char* l) { return vf::format_time_with_profile(r.time, l, "t", 13, 47, 59, 0).ok(); }},
      {"format_datetime",
       [&](const char* l) {
         return vf::format_datetime_with_profile(r.datetime, l, "dt", 2024, 2, 29, 13, 47, 59, 0, "UTC", 0, 0).ok();
       }},
      {"format_list", [&](const char* l) { return vf::format_list_with_profile(r.list, l, "l", items).ok(); }},
      {"format_number",
       [&](const char* l) { return vf::format_number_value(r.number, l, "n", "1234.5").ok(); }},
      {"format_percent", [&](const char* l) { return vf::format_percent_with_profile(r.percent, l, "p", "0.125").ok(); }},
      {"format_currency",
       [&](const char* l) { return vf::format_currency_with_profile(r.currency, l, "c", "1234.5", "USD").ok(); }},
      {"format_unit", [&](const char* l) { return vf::format_unit_with_profile(r.unit, l, "u", "12", "meter").ok(); }},
      {"format_relative_time",
       [&](const char* l) { return vf::format_relative_time_with_profile(r.relative_time, l, "r", "3", "day").ok(); }},
  };

  // The script travels inside double quotes on a shell command line, so its Python strings use
  // single quotes. A double quote, dollar sign or backtick added here would be taken by the shell.
  // The \n escapes become real line breaks, which the quotes preserve and Python needs for the
  // indented loops.
  const std::string script =
      "import sys,time,datetime as D; from decimal import Decimal as N; import babel.dates as d, babel.numbers as n, "
      "babel.lists as l, babel.units as u\n"
      "k=int(sys.argv[1]); x=D.date(2024,2,29); t=D.time(13,47,59); dt=D.datetime(2024,2,29,13,47,59)\n"
      "fs=[lambda L:d.format_date(x,'medium',locale=L), lambda L:d.format_time(t,'medium',locale=L),"
      " lambda L:d.format_datetime(dt,'medium',locale=L), lambda L:l.format_list(['Ana','Ian','Udo'],locale=L),"
      " lambda L:n.format_decimal(N('1234.5'),locale=L), lambda L:n.format_percent(N('0.125'),locale=L),"
      " lambda L:n.format_currency(N('1234.5'),'USD',locale=L), lambda L:u.format_unit(N(12),'length-meter',locale=L),"
      " lambda L:d.format_timedelta(D.timedelta(days=3),add_direction=True,locale=L)]\n"
      "for f in fs:\n"
      "  best=1e18\n"
      "  for _ in range(3):\n"
      "    s=time.perf_counter()\n"
      "    for i in range(k): f('en' if i%2==0 else 'de')\n"
      "    best=min(best,time.perf_counter()-s)\n"
      "  print(best*1e6/k)\n";
  // Babel runs five times as many calls, 10,000 for the default 2000. Each side divides by its own
  // count, so the figures remain comparable.
  const std::string command = python + " -c \"" + script + "\" " + std::to_string(calls * 5) + " 2>/dev/null";

  std::vector<double> ours;
  // Our timing finishes before Python is started, so the two do not compete for the processor.
  for (const auto& m : methods) ours.push_back(time_per_call(m, calls));
  // A value of -1 means no figure. If Python or Babel is missing, all entries stay negative and
  // the table shows n/a.
  std::vector<double> theirs(methods.size(), -1);
  if (FILE* pipe = popen(command.c_str(), "r")) {
    for (auto& v : theirs) {
      // Once the output ends, each remaining read fails too and marks its own entry.
      if (std::fscanf(pipe, "%lf", &v) != 1) v = -1;
    }
    pclose(pipe);
  }
  std::printf("%-22s %12s %12s %8s\n", "method (en/de)", "velto us", "babel us", "ratio");
  for (std::size_t i = 0; i < methods.size(); ++i) {
    // A ratio is printed only when both sides were measured; a formatter of ours that failed shows
    // as -1.00.
    if (theirs[i] > 0 && ours[i] > 0) {
      std::printf("%-22s %12.2f %12.2f %7.1fx\n", methods[i].name, ours[i], theirs[i], theirs[i] / ours[i]);
    } else {
      std::printf("%-22s %12.2f %12s\n", methods[i].name, ours[i], "n/a");
    }
  }
  return 0;
}
