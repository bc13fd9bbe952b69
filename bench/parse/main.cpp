// Per-call cost of reading typed numbers, dates and times (en-US, short
// profiles) over 100,000 values each, side by side with Babel's
// parse_decimal, parse_date and parse_time on the same texts
// (babel_reference.py).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "i18n/parse/number_methods.h"
#include "i18n/parse/temporal_methods.h"

namespace {

using namespace velto::i18n;
using Clock = std::chrono::steady_clock;

constexpr int kValues = 100000;

// What people type: amounts with and without grouping and fractions,
// short dates of several decades, times of day.
std::vector<std::string> typed_numbers() {
  // Each number takes its size and its shape from one step of a generator. Unsigned 32-bit
  // arithmetic wraps by definition, so every run produces the same texts. Bits 0 to 3 of x choose
  // the shape, while the amount comes from bit 8 upwards.
  std::vector<std::string> out;
  std::uint32_t x = 12345;
  for (int i = 0; i < kValues; ++i) {
    x = x * 1103515245u + 12345u;
    // The remainder keeps the amount between 0 and 4999999, so it has at most seven digits.
    const std::uint32_t whole = (x >> 8) % 5000000;
    std::string digits = std::to_string(whole);
    std::string grouped;
    for (std::size_t k = 0; k < digits.size(); ++k) {
      // A comma goes before a digit when the number of digits left is a multiple of three: 1234567
      // gets one at k = 1 (six left) and at k = 4 (three left), giving 1,234,567. Without k > 0,
      // 123 would start with a comma. Bit 0 stays the same for the whole number, so grouping is
      // complete or absent.
      if (k > 0 && (digits.size() - k) % 3 == 0 && (x & 1)) grouped += ',';
      grouped += digits[k];
    }
    // The fraction runs from 10 to 99, so it has two digits without padding.
    if (x & 2) grouped += "." + std::to_string(10 + (x >> 20) % 90);
    if ((x & 12) == 12) grouped = "-" + grouped;
    out.push_back(grouped);
  }
  return out;
}

std::vector<std::string> typed_dates() {
  std::vector<std::string> out;
  for (int i = 0; i < kValues; ++i) {
    // The month changes fastest, the day every 12 values and the year every 336 (12 * 28). Days
    // stop at 28 so that each date exists in February too. For i = 400 this gives month 5, day 6
    // and year 1, written 5/6/01.
    const int month = 1 + i % 12, day = 1 + (i / 12) % 28, year = (i / 336) % 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%02d", month, day, year);
    out.emplace_back(buf);
  }
  return out;
}

std::vector<std::string> typed_times() {
  std::vector<std::string> out;
  for (int i = 0; i < kValues; ++i) {
    const int hour = 1 + i % 12, minute = (i / 12) % 60;
    char buf[32];
    // A narrow no-break space (U+202F) stands before AM or PM, and the half of the day changes
    // every 720 values (12 * 60). For i = 750 the text is 7:02 and PM.
    std::snprintf(buf, sizeof buf, "%d:%02d\u202f%s", hour, minute, (i / 720) % 2 ? "PM" : "AM");
    out.emplace_back(buf);
  }
  return out;
}

template <class Fn>
double per_call(const std::vector<std::string>& values, Fn&& fn) {
  // The clock is read only around a whole pass, which spreads its own cost over all the values. A
  // text that fails to parse ends the process, because a pass with failures would time something
  // else.
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    for (const auto& v : values) {
      if (!fn(v).ok()) std::abort();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best / static_cast<double>(values.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string python = argc > 1 ? argv[1] : "python3";
  FormatRegistrySpec registry;
  registry.number.insert_or_assign("amount", NumberProfile{});
  registry.date.insert_or_assign(
      "short", DateProfile{ProfileLength::Short, DateInputProfile{TemporalInputMode::StrictText, 1950}});
  registry.time.insert_or_assign("short", TimeProfile{ProfileLength::Short, TimeInputProfile{TemporalInputMode::StrictText}});

  const auto numbers = typed_numbers();
  const auto dates = typed_dates();
  const auto times = typed_times();
  // Seconds per call in the order number, date, time. The file sections, the figures read back and
  // both label arrays below follow the same order.
  const double ours[3] = {
      per_call(numbers, [&](const std::string& v) { return parse::parse_number_json(registry, "en-US", "amount", v); }),
      per_call(dates, [&](const std::string& v) { return parse::parse_date_json(registry, "en-US", "short", v); }),
      per_call(times, [&](const std::string& v) { return parse::parse_time_json(registry, "en-US", "short", v); }),
  };

  const std::string path = "/tmp/velto_parse_bench.txt";
  {
    // The inner block closes the stream, so the whole file is written before the child process
    // opens it.
    std::ofstream out(path, std::ios::binary);
    // The pairs hold pointers, so the vectors are not copied into the list.
    for (const auto& [name, values] : {std::pair{"number", &numbers}, {"date", &dates}, {"time", &times}}) {
      out << "== " << name << "\n";
      for (const auto& v : *values) out << v << "\n";
    }
  }
  const std::string command = python + " " + VELTO_PARSE_BENCH_REFERENCE + " " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  double theirs[3] = {0, 0, 0};
  // A failed start, a missing interpreter or fewer than three figures leaves ran false, and the
  // table then shows only the velto column.
  const bool ran = pipe && std::fscanf(pipe, "%lf %lf %lf", &theirs[0], &theirs[1], &theirs[2]) == 3;
  if (pipe) pclose(pipe);
  // pclose has waited for the child by now, so the file is no longer being read. Setting
  // VELTO_BENCH_KEEP to any value keeps it.
  if (!std::getenv("VELTO_BENCH_KEEP")) std::remove(path.c_str());

  const char* labels[3] = {"parse_number_json", "parse_date_json", "parse_time_json"};
  const char* babel[3] = {"parse_decimal", "parse_date", "parse_time"};
  for (int i = 0; i < 3; ++i) {
    std::printf("%-18s velto %7.3f us/call", labels[i], ours[i] * 1e6);
    // Both sides are in seconds until here; a ratio above 1 means velto took less time.
    if (ran) std::printf("   babel %-13s %7.2f us/call   ratio %6.1fx", babel[i], theirs[i] * 1e6, theirs[i] / ours[i]);
    std::printf("\n");
  }
  if (!ran) std::printf("babel: not available through %s\n", python.c_str());
  std::printf("(velto figures are C++ calls without the Python call overhead)\n");
  return 0;
}
