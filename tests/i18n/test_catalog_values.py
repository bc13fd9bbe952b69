"""The value formatting and parsing methods of CompiledCatalog, through
the Python layer: argument rules, registry lookup, and one result each."""

import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import compile_error, request  # noqa: E402
from velto_core.i18n import CatalogCompiler

FORMATS = {
    "number": {"n": {}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {"d": {"length": "short", "input": {"mode": "segments"}}, "dl": {"length": "long"}},
    "time": {"t": {"length": "short", "input": {"mode": "segments"}},
             "ts": {"length": "short", "input": {"mode": "strict_text"}}},
    "datetime": {"x": {"length": "medium", "time_zone_name": "short", "input": {"mode": "strict_text"}},
                 "y": {"length": "short", "time_zone_name": "none", "input": {"mode": "segments"}}},
    "relative_time": {"r": {"unit": "day"}},
    "list": {"and": {"kind": "and", "length": "wide"}, "or": ["or", "short"]},
    "unit": {"u": {"width": "long"}},
}


@pytest.fixture(scope="module")
def compiled():
    return CatalogCompiler().compile(request(formats=FORMATS))


def test_formatting(compiled):
    assert compiled.format_number("en", "n", "-1234.50") == "-1,234.50"
    assert compiled.format_number(locale="de", profile="n", value="1234.5") == "1.234,5"
    assert compiled.format_percent("en", "p", "0.125") == "12.5%"
    assert compiled.format_currency("en", "c", "3.5", "USD") == "$3.50"
    assert compiled.format_date("en", "d", 2024, 2, 29) == "2/29/24"
    assert compiled.format_date("en", "dl", 2024, 2, 29) == "February 29, 2024"
    assert compiled.format_time("en", "t", 13, 5, 0, 0) == "1:05\u202fPM"
    assert compiled.format_datetime("en", "y", 2024, 1, 2, 3, 4, 5, 0, "UTC", 0, 1704164645).startswith("1/2/24")
    assert compiled.format_relative_time("en", "r", "2", "day") == "in 2 days"
    assert compiled.format_unit("en", "u", "3", "kilometer") == "3 kilometers"
    assert compiled.format_list("en", "and", ["a", "b", "c"]) == "a, b, and c"
    assert compiled.format_list("en", "and", ("x",)) == "x"
    assert compiled.format_list("en", "or", []) == ""


def test_parsing(compiled):
    def parsed(text):
        return json.loads(text)

    assert parsed(compiled.parse_number_json("en", "n", "1,234.5")) == {"state": "valid", "value": "1234.5",
                                                                         "error": None}
    assert parsed(compiled.parse_number_json("en", "n", "abc"))["state"] == "invalid"
    assert parsed(compiled.parse_percent_json("en", "p", "12%"))["value"] == "0.12"
    assert parsed(compiled.parse_date_segments_json("en", "d", "2024", "2", "29"))["value"] == {
        "year": 2024, "month": 2, "day": 29}
    # The English short time shows a day period, so a time without one is not complete yet.
    assert parsed(compiled.parse_time_segments_json("en", "t", "13", "05", None, None)) == {
        "state": "incomplete", "value": None, "error": "missing_day_period"}
    assert parsed(compiled.parse_datetime_json("en", "x", "Jan 2, 2024"))["state"] == "incomplete"
    # A profile without an input mode is a fault of the call, not of the input.
    error = compile_error(compiled.parse_date_json, "en", "dl", "February 29, 2024")
    assert (error.code, str(error)) == (
        "I18N_DATE_INPUT_MODE", 'date format profile "dl" does not declare an input mode')


def outcome(text):
    """A parse result as (state, value, error)."""
    result = json.loads(text)
    assert list(result) == ["state", "value", "error"]
    return result["state"], result["value"], result["error"]


def clock(hour, minute):
    return {"hour": hour, "minute": minute, "second": 0, "nanosecond": 0}


# English short time: hour, ":", two-digit minute, a narrow no-break space
# and the day period.
@pytest.mark.parametrize("text, expected", [
    ("1:05\u202fPM", ("valid", clock(13, 5), None)),
    ("12:00\u202fAM", ("valid", clock(0, 0), None)),
    ("", ("incomplete", None, "missing_date_field")),
    ("13:05", ("incomplete", None, "unfinished_date_separator")),
    ("1:05 PM", ("invalid", None, "wrong_date_separator")),
    ("1:05\u202fXM", ("invalid", None, "unknown_day_period")),
    ("1:05\u202fPM x", ("invalid", None, "trailing_temporal_input")),
    ("13:05\u202fPM", ("invalid", None, "hour_out_of_range")),
    ("1:60\u202fPM", ("invalid", None, "time_field_out_of_range")),
    ("\u0661:05\u202fPM", ("invalid", None, "foreign_or_invalid_digit")),
    ("\u20661:05\u202fPM", ("invalid", None, "bidi_control")),
])
def test_parse_time_text(compiled, text, expected):
    assert outcome(compiled.parse_time_json("en", "ts", text)) == expected


def test_parse_time_text_follows_the_locale_and_the_profile_mode(compiled):
    assert outcome(compiled.parse_time_json("de", "ts", "13:05")) == ("valid", clock(13, 5), None)
    error = compile_error(compiled.parse_time_json, "en", "t", "1:05")
    assert (error.code, str(error)) == (
        "I18N_TEMPORAL_INPUT_MODE", 'time format profile "t" does not declare strict_text input')


# Date segments, then time segments; the first failure in that order is the
# result. The English short layout has no seconds and a day period.
@pytest.mark.parametrize("segments, expected", [
    (("2024", "1", "2", "3", "04", None, "AM"),
     ("valid", {"year": 2024, "month": 1, "day": 2, **clock(3, 4)}, None)),
    (("24", "1", "2", "3", "04", None, "AM"), ("incomplete", None, "year_requires_four_digits")),
    (("2o24", "1", "2", "x3", "04", None, "AM"), ("invalid", None, "foreign_or_invalid_digit")),
    (("2024", "2", "30", "3", "04", None, "AM"), ("invalid", None, "invalid_date")),
    (("2024", "2", "29", "13", "04", None, "PM"), ("invalid", None, "hour_out_of_range")),
    (("2024", "2", "29", "3", "04", "30", "PM"), ("invalid", None, "unexpected_second")),
    (("2024", "2", "29", "3", "04", None, None), ("incomplete", None, "missing_day_period")),
    (("2024", "2", "29", "3", "04", "", ""), ("incomplete", None, "missing_day_period")),
])
def test_parse_datetime_segments(compiled, segments, expected):
    assert outcome(compiled.parse_datetime_segments_json("en", "y", *segments)) == expected


def test_parse_datetime_segments_follows_the_locale_and_the_profile_mode(compiled):
    assert outcome(compiled.parse_datetime_segments_json("de", "y", "2024", "2", "29", "23", "59", None, None)) == (
        "valid", {"year": 2024, "month": 2, "day": 29, **clock(23, 59)}, None)
    error = compile_error(compiled.parse_datetime_segments_json, "en", "x", "2024", "1", "2", "3", "04", None, "AM")
    assert (error.code, str(error)) == (
        "I18N_TEMPORAL_INPUT_MODE", 'datetime format profile "x" does not declare segments input')


# Each check in its order: the profile, then the method's own argument
# check, then the locale, then the value.
@pytest.mark.parametrize("method, args, code, message", [
    ("format_currency", ("en", "nope", "x", "usd"), "I18N_FORMAT_PROFILE_UNKNOWN",
     'unknown currency format profile "nope"'),
    ("format_currency", ("en_US", "c", "x", "usd"), "I18N_CURRENCY_CODE",
     'currency code must be exactly three uppercase ASCII letters; got "usd"'),
    ("format_currency", ("en", "c", "1", "US"), "I18N_CURRENCY_CODE",
     'currency code must be exactly three uppercase ASCII letters; got "US"'),
    ("format_currency", ("en_US", "c", "x", "USD"), "I18N_FORMAT_LOCALE",
     'invalid format locale "en_US": The given language subtag is invalid'),
    ("format_currency", ("en", "c", "1,0", "USD"), "I18N_FORMAT_NUMBER_VALUE",
     'invalid exact decimal "1,0": Failed to parse the input string'),
    ("format_unit", ("en", "Unit", "x", "Meter"), "I18N_FORMAT_PROFILE_UNKNOWN", 'unknown unit format profile "Unit"'),
    ("format_unit", ("en_US", "u", "x", "Meter"), "I18N_UNIT_ID",
     "unit ID \"Meter\" must use lowercase ASCII letters, digits, and '-'"),
    ("format_unit", ("en", "u", "1", ""), "I18N_UNIT_ID",
     "unit ID \"\" must use lowercase ASCII letters, digits, and '-'"),
    ("format_unit", ("en", "u", "x", "meter"), "I18N_FORMAT_NUMBER_VALUE",
     'invalid exact decimal "x": Failed to parse the input string'),
    ("format_unit", ("en", "u", "1", "foo"), "I18N_FORMAT_DATA", 'could not construct unit profile "u": '),
    ("format_relative_time", ("en", "n", "1", "days"), "I18N_FORMAT_PROFILE_UNKNOWN",
     'unknown relative_time format profile "n"'),
    ("format_relative_time", ("e-", "r", "x", "Day"), "I18N_RELATIVE_TIME_UNIT",
     "relative-time profile \"r\" requires unit 'day'; got \"Day\""),
    ("format_relative_time", ("en-", "r", "x", "day"), "I18N_FORMAT_LOCALE",
     'invalid format locale "en-": Invalid subtag'),
    ("format_relative_time", ("en", "r", "1.", "day"), "I18N_FORMAT_NUMBER_VALUE",
     'invalid exact decimal "1.": Failed to parse the input string'),
    ("format_percent", ("en-", "n", "x"), "I18N_FORMAT_PROFILE_UNKNOWN", 'unknown percent format profile "n"'),
    ("format_percent", ("en-", "p", "x"), "I18N_FORMAT_LOCALE", 'invalid format locale "en-": Invalid subtag'),
    ("format_percent", ("en", "p", "1e+3"), "I18N_FORMAT_NUMBER_VALUE",
     'invalid exact decimal "1e+3": Failed to parse the input string'),
    # The highest visible position is 32766: moved up by two it leaves the range.
    ("format_percent", ("en", "p", "1" + "0" * 32766), "I18N_PERCENT_VALUE",
     "percent ratio is too large to multiply by 100"),
])
def test_value_formatting_errors(compiled, method, args, code, message):
    error = compile_error(getattr(compiled, method), *args)
    assert error.code == code
    # The data error ends with the locale library's own description.
    assert str(error).startswith(message) if code == "I18N_FORMAT_DATA" else str(error) == message
    assert json.loads(error.diagnostic_json)["path"] is None


def test_percent_of_a_zero_too_large_to_scale(compiled):
    assert compiled.format_percent("en", "p", "0" * 32767) == "0%"


def test_errors_are_compile_errors(compiled):
    assert compile_error(compiled.format_number, "en", "nope", "1").code == "I18N_FORMAT_PROFILE_UNKNOWN"
    assert compile_error(compiled.format_date, "en", "d", 2023, 2, 29).code == "I18N_DATE_VALUE"
    assert compile_error(compiled.parse_number_json, "en", "nope", "1").code == "I18N_FORMAT_PROFILE_UNKNOWN"


def test_argument_conversion(compiled):
    with pytest.raises(OverflowError):
        compiled.format_date("en", "d", 2024, 256, 1)
    with pytest.raises(OverflowError):
        compiled.format_date("en", "d", 2**31, 1, 1)
    with pytest.raises(OverflowError):
        compiled.format_time("en", "t", 1, 1, 1, -1)
    with pytest.raises(TypeError, match="^argument 'time_zone': "):
        compiled.format_datetime("en", "y", 2024, 1, 2, 3, 4, 5, 0, None, 0, 0)
    with pytest.raises(TypeError, match="^argument 'values': "):
        compiled.format_list("en", "and", "abc")
    with pytest.raises(TypeError, match="^argument 'values': "):
        compiled.format_list("en", "and", ["a", 1])
    with pytest.raises(TypeError, match="^argument 'month': "):
        compiled.format_date("en", "d", 2024, "2", 1)
    with pytest.raises(TypeError):
        compiled.parse_time_segments_json("en", "t", "13", "05")
    with pytest.raises(TypeError, match="^argument 'second': "):
        compiled.parse_time_segments_json("en", "t", "13", "05", 7, None)
    # The first failing argument in signature order is reported.
    with pytest.raises(TypeError, match="^argument 'profile': "):
        compiled.format_date("en", 1, 2024, 256, 1)


def test_list_items_and_result_widths(compiled):
    # Items of every str width come back unchanged; so does a list longer
    # than the few items read without copying, and any sequence of str.
    assert compiled.format_list("en", "and", ["é", "€", "\U0001f600"]) == "é, €, and \U0001f600"
    assert compiled.format_list("de", "and", ("Jürgen", "Chloé")) == "Jürgen und Chloé"
    many = [f"n{i}" for i in range(12)]
    assert compiled.format_list("en", "and", many) == ", ".join(many[:-1]) + ", and n11"
    assert compiled.format_list("en", "or", range(0)) == ""
    # Pieces longer than one 16-byte scan, and empty ones, in each width.
    for item in ["a" * 40, "é" * 20 + "a" * 20, "€" + "a" * 33, "a" * 17 + "\U0001f600", ""]:
        assert compiled.format_list("en", "and", [item, "", item]) == f"{item}, , and {item}"

    class Names:
        def __len__(self):
            return 2

        def __getitem__(self, i):
            if i >= 2:
                raise IndexError
            return ["Ana", "Ian"][i]

    assert compiled.format_list("es", "and", Names()) == "Ana e Ian"
    assert compiled.format_list("he", "and", ["x", "a"]) == "x ו-a"
    assert compiled.format_list("he", "and", ["x", "א"]) == "x וא"


def test_plural_choice_is_the_same_on_repeated_calls(compiled):
    # The category of each value is remembered per formatter: 1 and 1.0
    # stay apart, calls in any order give the same texts.
    expected = {"1": "in 1 day", "1.0": "in 1.0 days", "2": "in 2 days", "-1": "1 day ago"}
    for _ in range(2):
        for value, text in expected.items():
            assert compiled.format_relative_time("en", "r", value, "day") == text
    assert [compiled.format_unit("en", "u", v, "meter") for v in ("1", "1.0", "1")] == [
        "1 meter", "1.0 meters", "1 meter"]


# Formats a language without locale data of its own in a fresh process.
_NO_DATA_SCRIPT = """
import json, sys
sys.path[:0] = json.loads(sys.argv[1])
from i18n_support import request
from velto_core.i18n import CatalogCompiler
compiled = CatalogCompiler().compile(request(formats=json.loads(sys.argv[2])))
print(json.dumps([
    compiled.format_number("qaa", "n", "-1234567.5"),
    compiled.format_number("qaa", "n", "1234"),
    compiled.format_relative_time("qaa", "r", "1234", "day"),
    compiled.format_relative_time("qaa", "r", "-2", "day"),
]))
"""


def _run_in_environment(script, environment):
    """The JSON that `script` prints in a fresh process with only these
    locale variables set."""
    import subprocess

    env = {key: value for key, value in os.environ.items()
           if key not in ("LANG", "LANGUAGE") and not key.startswith("LC_")}
    env.update(environment)
    run = subprocess.run(
        [sys.executable, "-c", script, json.dumps(sys.path), json.dumps(FORMATS)],
        env=env, capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


@pytest.mark.parametrize("environment", [
    {"LC_ALL": "C.UTF-8"},
    {"LC_ALL": "pl_PL.UTF-8"},
    {"LANG": "ar_EG.UTF-8"},
    {"LC_MESSAGES": "de_DE.UTF-8", "LANG": "fr_FR.UTF-8"},
])
def test_language_without_data_takes_root_whatever_the_environment(environment):
    # The locale library reads the environment for its default locale even
    # when the C library has no such locale installed.
    assert _run_in_environment(_NO_DATA_SCRIPT, environment) == ["-1,234,567.5", "1,234", "+1,234 d", "-2 d"]


# Lists and dates of "und" and of locales that have nothing short of the
# root: "und" with a region, a language without data.
_ROOT_ONLY_SCRIPT = """
import json, sys
sys.path[:0] = json.loads(sys.argv[1])
from i18n_support import request
from velto_core.i18n import CatalogCompiler
compiled = CatalogCompiler().compile(request(formats=json.loads(sys.argv[2])))
print(json.dumps([[compiled.format_list(locale, "and", ["a", "b", "c"]), compiled.format_date(locale, "dl", 2024, 3, 5)]
                  for locale in ("und", "und-DE", "und-Latn-FR", "qaa")]))
"""


@pytest.mark.parametrize("environment", [{"LC_ALL": "C.UTF-8"}, {"LANG": "de_DE.UTF-8"}, {"LC_ALL": "fr_FR.UTF-8"}])
def test_und_with_a_region_takes_root_lists_and_dates_whatever_the_environment(environment):
    root = ["a, b, c", "2024 M03 5"]
    assert _run_in_environment(_ROOT_ONLY_SCRIPT, environment) == [root] * 4
