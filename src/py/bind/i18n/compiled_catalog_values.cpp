// The value methods of CompiledCatalog: arguments matched, the catalog
// borrowed, each argument converted in signature order, then one call into
// value formatting or localized parsing with the catalog's format registry.
#include "py/bind/i18n/compiled_catalog_values.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "i18n/parse/number_methods.h"
#include "i18n/parse/temporal_methods.h"
#include "i18n/value_format/list_values.h"
#include "i18n/value_format/number_values.h"
#include "i18n/value_format/temporal_values.h"
#include "py/bind/i18n/i18n_binding.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/panic.h"

namespace velto::py {
namespace {

namespace vf = i18n::value_format;
namespace ip = i18n::parse;
using Registry = i18n::FormatRegistrySpec;
using Text = std::string_view;
using OptText = std::optional<std::string_view>;

// The overloads let convert_all pick a conversion from the type of the tuple element alone. They
// must stay above that template: for standard types the compiler looks only at overloads visible
// at its definition, so a new parameter type needs its overload here.
bool convert_one(PyObject* o, Text& out) { return to_str_view(o, out); }
bool convert_one(PyObject* o, OptText& out) { return to_opt_str_view(o, out); }
// The width of the target sets the limit, not the calendar: a month of 300 does not fit eight bits
// and is refused, but 13 fits and is passed on to the formatter.
bool convert_one(PyObject* o, std::uint8_t& out) { return to_int_in_range(o, out); }
bool convert_one(PyObject* o, std::uint32_t& out) { return to_int_in_range(o, out); }
bool convert_one(PyObject* o, std::int32_t& out) { return to_int_in_range(o, out); }
bool convert_one(PyObject* o, std::int64_t& out) { return to_i64(o, out); }
// The texts of a sequence of str. A list's or tuple's items are read in
// place: they stay alive and unchanged for the whole call, since no Python
// code runs before it returns.
// Short lists (nearly all) need no allocation.
struct TextItems {
  // Left unset until written: clearing it would cost as much as the call.
  union Few {
    // Needed because string_view has a non-trivial default constructor, which deletes the union's
    // own. The empty body starts no member.
    Few() {}
    std::array<std::string_view, 8> views;
  } few;
  // Holds the views when there are more than eight items, and also the views over `owned`.
  std::vector<std::string_view> many;
  // Copies of the texts, filled only for an argument that is not exactly a list or tuple.
  std::vector<std::string> owned;
  // What the formatter reads. It points into `few` or `many` of this same object, so a filled
  // TextItems must not be copied or moved; value_call leaves it in its tuple and passes it by
  // reference.
  std::span<const std::string_view> views;
};

// Fills `views` by one of two routes. An exact list or tuple is read directly through its item
// array. Anything else, including a subclass that may define its own iteration, goes through
// to_string_list, which gives strings held here.
bool convert_one(PyObject* o, TextItems& out) {
  if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) {
    const auto n = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(o));
    PyObject** items = PySequence_Fast_ITEMS(o);
    std::string_view* to = out.few.views.data();
    // Eight items still fit in `few`; a ninth moves the whole set to `many`. The resize has to
    // come before data(), because growing the vector can move its storage.
    if (n > out.few.views.size()) {
      out.many.resize(n);
      to = out.many.data();
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Stops at the first item that is not acceptable text; `views` is then still empty.
      if (!to_str_view(items[i], to[i])) return false;
    }
    // The span covers exactly n entries, so the unset rest of `few` is not visible to readers. An
    // empty list gives an empty span.
    out.views = std::span<const std::string_view>(to, n);
    return true;
  }
  if (!to_string_list(o, out.owned)) return false;
  // These views point into the strings in `owned`, which must not change from here on: growing
  // that vector could move short strings and leave the views dangling.
  out.many.assign(out.owned.begin(), out.owned.end());
  out.views = out.many;
  return true;
}

template <std::size_t N, class Tuple, std::size_t... I>
bool convert_all(const std::array<const char*, N>& names, PyObject* const* a, Tuple& values,
                 std::index_sequence<I...>) {
  return (convert_arg(names[I], [&] { return convert_one(a[I], std::get<I>(values)); }) && ...);
}

// Every parameter of a value method is required except the optional texts
// at its end, which are `str` or None.
template <class... Ts, std::size_t N, class F>
PyObject* value_call(const char* method, const std::array<const char*, N>& names, std::size_t required, PyObject* self,
                     PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, F&& body) {
  // Catches a missing or extra type, but not a wrong order: `month` and `day` have the same type,
  // so swapping their names would still compile.
  static_assert(sizeof...(Ts) == N);
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[N];
        // The callers below all pass a `required` equal to N, so even a text that may be None has
        // to be given explicitly.
        Params params{method, names.data(), N, required, N};
        if (!bind_fastcall(params, args, nargs, kwnames, a)) return nullptr;
        PyObject* type = compiled_catalog_type();
        if (!type) return nullptr;
        // The borrow stays in scope until the result has been turned into a str, which keeps the
        // registry passed to `body` reachable.
        auto catalog = SharedBorrow<CompiledCatalogValue>::extract(self, type, "CompiledCatalog");
        if (!catalog) return nullptr;
        // Numbers start at zero and texts empty, but `body` sees them only after each one has been
        // converted.
        std::tuple<Ts...> values;
        if (!convert_all(names, a, values, std::index_sequence_for<Ts...>{})) return nullptr;
        // Unpacks the tuple into the parameters of `body`, after the registry. Taking them as
        // auto& avoids copies, which TextItems depends on for its internal span.
        auto result = std::apply([&](auto&... v) { return body(catalog->state->formats, v...); }, values);
        // Must be decided at compile time, since a PyObject* has no error() or value() and the
        // other branch would not compile for it. Only format_list returns an object directly; the
        // other bodies return a result that is raised or converted here.
        if constexpr (std::is_same_v<decltype(result), PyObject*>) {
          return result;  // the body made the str or raised
        } else {
          if (!result) return raise_i18n_compile_error(std::move(result.error()));
          return str_of(result.value()).release();
        }
      },
      static_cast<PyObject*>(nullptr));
}

// The three shared name lists have static storage, as Params holds only a pointer to the names.
// Methods with other parameters declare their own list locally.
constexpr std::array<const char*, 3> kValueParams{"locale", "profile", "value"};
constexpr std::array<const char*, 3> kInputParams{"locale", "profile", "input"};
constexpr std::array<const char*, 4> kUnitParams{"locale", "profile", "value", "unit"};

}  // namespace

// Keeps the definitions below in step with the parameter order that CPython uses for fastcall
// functions with keywords. Both macros are undefined at the end.
#define VELTO_FAST_ARGS PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames
#define VELTO_CALL_ARGS self, args, nargs, kwnames

// The number arrives as text and is passed on as text, so no digits are lost to a binary float on
// the way. Only the number section of the registry is handed over.
PyObject* compiled_catalog_format_number(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("format_number()", kValueParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text value) {
                                        return vf::format_number_value(r.number, locale, profile, value);
                                      });
}

// Unlike the formatting methods, which get one section, the parsing methods receive the whole
// registry.
PyObject* compiled_catalog_parse_number_json(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("parse_number_json()", kInputParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text input) {
                                        return ip::parse_number_json(r, locale, profile, input);
                                      });
}

// The value is passed on as written; no scaling by 100 happens at this level.
PyObject* compiled_catalog_format_percent(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("format_percent()", kValueParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text value) {
                                        return vf::format_percent_with_profile(r.percent, locale, profile, value);
                                      });
}

PyObject* compiled_catalog_parse_percent_json(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("parse_percent_json()", kInputParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text input) {
                                        return ip::parse_percent_json(r, locale, profile, input);
                                      });
}

// The currency is a separate required text, not taken from the profile at this level.
PyObject* compiled_catalog_format_currency(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 4> names{"locale", "profile", "value", "currency"};
  return value_call<Text, Text, Text, Text>(
      "format_currency()", names, 4, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, Text value, Text currency) {
        return vf::format_currency_with_profile(r.currency, locale, profile, value, currency);
      });
}

// The year is a signed 32-bit number, so negative years pass the conversion. Whether the day
// exists in the month is not checked here.
PyObject* compiled_catalog_format_date(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 5> names{"locale", "profile", "year", "month", "day"};
  return value_call<Text, Text, std::int32_t, std::uint8_t, std::uint8_t>(
      "format_date()", names, 5, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, std::int32_t year, std::uint8_t month, std::uint8_t day) {
        return vf::format_date_with_profile(r.date, locale, profile, year, month, day);
      });
}

PyObject* compiled_catalog_parse_date_json(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("parse_date_json()", kInputParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text input) {
                                        return ip::parse_date_json(r, locale, profile, input);
                                      });
}

// The parts are texts and not numbers, so an entry such as "07" reaches the parser with its
// leading zero, and incomplete input can be judged there.
PyObject* compiled_catalog_parse_date_segments_json(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 5> names{"locale", "profile", "year", "month", "day"};
  return value_call<Text, Text, Text, Text, Text>(
      "parse_date_segments_json()", names, 5, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, Text year, Text month, Text day) {
        return ip::parse_date_segments_json(r, locale, profile, year, month, day);
      });
}

// Nanoseconds run up to 999999999, too many for 16 bits, hence the 32-bit type beside the three
// 8-bit ones.
PyObject* compiled_catalog_format_time(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 6> names{"locale", "profile", "hour", "minute", "second", "nanosecond"};
  return value_call<Text, Text, std::uint8_t, std::uint8_t, std::uint8_t, std::uint32_t>(
      "format_time()", names, 6, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
         std::uint32_t nanosecond) {
        return vf::format_time_with_profile(r.time, locale, profile, hour, minute, second, nanosecond);
      });
}

PyObject* compiled_catalog_parse_time_json(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("parse_time_json()", kInputParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text input) {
                                        return ip::parse_time_json(r, locale, profile, input);
                                      });
}

// `second` and `day_period` may be None, for input without those parts, but both must still be
// passed; hour and minute must be str.
PyObject* compiled_catalog_parse_time_segments_json(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 6> names{"locale", "profile", "hour", "minute", "second", "day_period"};
  return value_call<Text, Text, Text, Text, OptText, OptText>(
      "parse_time_segments_json()", names, 6, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, Text hour, Text minute, OptText second, OptText day_period) {
        return ip::parse_time_segments_json(r, locale, profile, hour, minute, second, day_period);
      });
}

// The names, the template types and the lambda's parameters are three lists of twelve in the same
// order, with time_zone as a text among the numbers at index 9. The offset is signed for zones
// behind UTC, and the epoch seconds need 64 bits because a signed 32-bit count ends at 2147483647,
// in January 2038.
PyObject* compiled_catalog_format_datetime(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 12> names{"locale",     "profile",   "year",           "month",
                                                     "day",        "hour",      "minute",         "second",
                                                     "nanosecond", "time_zone", "offset_seconds", "epoch_seconds"};
  return value_call<Text, Text, std::int32_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                    std::uint32_t, Text, std::int32_t, std::int64_t>(
      "format_datetime()", names, 12, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, std::int32_t year, std::uint8_t month, std::uint8_t day,
         std::uint8_t hour, std::uint8_t minute, std::uint8_t second, std::uint32_t nanosecond, Text time_zone,
         std::int32_t offset_seconds, std::int64_t epoch_seconds) {
        return vf::format_datetime_with_profile(r.datetime, locale, profile, year, month, day, hour, minute, second,
                                                nanosecond, time_zone, offset_seconds, epoch_seconds);
      });
}

PyObject* compiled_catalog_parse_datetime_json(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text>("parse_datetime_json()", kInputParams, 3, VELTO_CALL_ARGS,
                                      [](const Registry& r, Text locale, Text profile, Text input) {
                                        return ip::parse_datetime_json(r, locale, profile, input);
                                      });
}

// Joins the date and time segments in one call under the same rules: seven texts are required as
// str, and the last two may be None.
PyObject* compiled_catalog_parse_datetime_segments_json(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 9> names{"locale", "profile", "year",   "month",     "day",
                                                    "hour",   "minute",  "second", "day_period"};
  return value_call<Text, Text, Text, Text, Text, Text, Text, OptText, OptText>(
      "parse_datetime_segments_json()", names, 9, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, Text year, Text month, Text day, Text hour, Text minute,
         OptText second, OptText day_period) {
        return ip::parse_datetime_segments_json(r, locale, profile, year, month, day, hour, minute, second, day_period);
      });
}

// Both the amount and the unit are texts, matched under the names shared with format_unit.
PyObject* compiled_catalog_format_relative_time(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text, Text>("format_relative_time()", kUnitParams, 4, VELTO_CALL_ARGS,
                                            [](const Registry& r, Text locale, Text profile, Text value, Text unit) {
                                              return vf::format_relative_time_with_profile(r.relative_time, locale,
                                                                                           profile, value, unit);
                                            });
}

// The one method that builds its Python object inside the body, because the joined list can come
// back in two shapes that the common path does not know.
PyObject* compiled_catalog_format_list(VELTO_FAST_ARGS) {
  static constexpr std::array<const char*, 3> names{"locale", "profile", "values"};
  return value_call<Text, Text, TextItems>(
      "format_list()", names, 3, VELTO_CALL_ARGS,
      [](const Registry& r, Text locale, Text profile, const TextItems& values) -> PyObject* {
        vf::ListText joined;
        // Reads the items through the span, whichever storage lies behind it, and returns an
        // optional error: a filled one means failure.
        auto error = vf::format_list_into(r.list, locale, profile, values.views, joined);
        if (error) return raise_i18n_compile_error(std::move(*error));
        // Without pieces the whole result is in `text`, which also covers an empty result.
        // Otherwise the str is assembled from the pieces, and `joined` must stay alive until that
        // is done.
        if (joined.pieces.size() == 0) return str_of(joined.text).release();
        return str_of_pieces(joined.pieces.view()).release();
      });
}

// Takes the amount as text like format_number, but uses the unit section of the registry, with the
// unit named by the caller.
PyObject* compiled_catalog_format_unit(VELTO_FAST_ARGS) {
  return value_call<Text, Text, Text, Text>("format_unit()", kUnitParams, 4, VELTO_CALL_ARGS,
                                            [](const Registry& r, Text locale, Text profile, Text value, Text unit) {
                                              return vf::format_unit_with_profile(r.unit, locale, profile, value, unit);
                                            });
}

#undef VELTO_FAST_ARGS
#undef VELTO_CALL_ARGS

}  // namespace velto::py
