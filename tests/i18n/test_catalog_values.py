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
    "time": {"t": {"length": "short", "input": {"mode": "segments"}}},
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
    assert compiled.format_time("en", "t", 13, 5, 0, 0) in ("1:05\u202fPM", "1:05 PM")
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
    assert parsed(compiled.parse_time_segments_json("en", "t", "13", "05", None, None))["state"] in (
        "valid", "incomplete")
    assert parsed(compiled.parse_datetime_json("en", "x", "Jan 2, 2024"))["state"] == "incomplete"
    # A profile without an input mode is a fault of the call, not of the input.
    assert compile_error(compiled.parse_date_json, "en", "dl", "February 29, 2024").code.startswith("I18N_")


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


@pytest.mark.parametrize("environment", [
    {"LC_ALL": "C.UTF-8"},
    {"LC_ALL": "pl_PL.UTF-8"},
    {"LANG": "ar_EG.UTF-8"},
    {"LC_MESSAGES": "de_DE.UTF-8", "LANG": "fr_FR.UTF-8"},
])
def test_language_without_data_takes_root_whatever_the_environment(environment):
    # The locale library reads the environment for its default locale even
    # when the C library has no such locale installed.
    import subprocess

    env = {key: value for key, value in os.environ.items()
           if key not in ("LANG", "LANGUAGE") and not key.startswith("LC_")}
    env.update(environment)
    run = subprocess.run(
        [sys.executable, "-c", _NO_DATA_SCRIPT, json.dumps(sys.path), json.dumps(FORMATS)],
        env=env, capture_output=True, text=True, check=True)
    assert json.loads(run.stdout) == ["-1,234,567.5", "1,234", "+1,234 d", "-2 d"]
