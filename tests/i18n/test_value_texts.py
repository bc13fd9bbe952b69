"""Value texts as people read and type them, through CompiledCatalog: a
long time with no zone left over, unit widths that fall back on the
locale's short text, an explicit plus where the locale puts its minus, and
grouped numbers typed with the spaces a keyboard has. Every ICU locale is
compared with ICU's own texts in tests/i18n/value_format/icu_golden_test.cpp."""

import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import request
from velto_core.i18n import CatalogCompiler

FORMATS = {
    "number": {"n": {}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "time": {"t": {"length": "long"}},
    "datetime": {"x": {"length": "long", "time_zone_name": "none"}},
    "unit": {"long": {"width": "long"}, "short": {"width": "short"}, "narrow": {"width": "narrow"}},
}

NBSP, NNBSP = "\u00a0", "\u202f"


@pytest.fixture(scope="module")
def compiled():
    return CatalogCompiler().compile(request(formats=FORMATS))


@pytest.mark.parametrize("locale, time, datetime", [
    ("zh-Hant", "下午1:05:09", "2024年2月29日 下午1:05:09"),
    ("zh-Hant-HK", "下午1:05:09", "2024年2月29日 下午1:05:09"),
    ("yue", "下午1:05:09", "2024年2月29日下午1:05:09"),
    ("sq", "1:05:09" + NNBSP + "e pasdites", "29 shkurt 2024 në 1:05:09" + NNBSP + "e pasdites"),
    ("zh", "13:05:09", "2024年2月29日 13:05:09"),
    ("fr-CA", "13 h 05 min 09 s", "29 février 2024 à 13 h 05 min 09 s"),
])
def test_long_time_keeps_nothing_of_the_zone(compiled, locale, time, datetime):
    # The zone goes with the brackets, comma or spaces that joined it.
    assert compiled.format_time(locale, "t", 13, 5, 9, 0) == time
    assert compiled.format_datetime(locale, "x", 2024, 2, 29, 13, 5, 9, 0, "UTC", 0, 0) == datetime


@pytest.mark.parametrize("locale, width, value, unit, text", [
    # The locale has no text of the width asked: its short one, not the root's.
    ("am", "narrow", "1", "byte", "1 ባይት"),
    ("lb", "long", "2", "mile-per-gallon", "2 mpg"),
    ("am", "short", "1", "byte", "1 ባይት"),
    # Texts of the width itself come first; the root has the last word.
    ("en", "narrow", "2", "meter", "2m"),
    ("en", "long", "2", "meter", "2 meters"),
    ("und", "narrow", "1", "byte", "1 byte"),
])
def test_unit_width_falls_back_on_the_locales_short_text(compiled, locale, width, value, unit, text):
    assert compiled.format_unit(locale, width, value, unit) == text


@pytest.mark.parametrize("locale, plus, minus", [
    ("en", "+$5.00", "-$5.00"),
    ("nl", "US$" + NBSP + "+5,00", "US$" + NBSP + "-5,00"),
    ("de", "+5,00" + NBSP + "$", "-5,00" + NBSP + "$"),
])
def test_typed_plus_stands_where_the_minus_does(compiled, locale, plus, minus):
    assert compiled.format_currency(locale, "c", "+5", "USD") == plus
    assert compiled.format_currency(locale, "c", "-5", "USD") == minus
    assert compiled.format_currency(locale, "c", "5", "USD") == minus.replace("-", "")
    assert compiled.format_percent(locale, "p", "+0.5").replace("+", "-") == compiled.format_percent(
        locale, "p", "-0.5")


@pytest.mark.parametrize("locale", ["fr", "ru", "sv"])
@pytest.mark.parametrize("space", [" ", NBSP, NNBSP])
def test_grouped_number_typed_with_any_space(compiled, locale, space):
    def read(text):
        return json.loads(compiled.parse_number_json(locale, "n", text))

    assert read(f"1{space}234{space}567,5") == {"state": "valid", "value": "1234567.5", "error": None}
    assert read(f"1{space}") == {"state": "incomplete", "value": None, "error": "unfinished_group"}
    assert read(f"12{space}34{space}567")["error"] == "wrong_secondary_group"
    assert read(f"{space}1")["error"] == "whitespace"
    assert read(f"1{space}234,5{space}6")["error"] == "grouping_in_fraction"


def test_apostrophe_grouping_stays_exact(compiled):
    def read(text):
        return json.loads(compiled.parse_number_json("de-CH", "n", text))

    assert read("1\u2019234.5")["value"] == "1234.5"
    assert read("1'234.5")["error"] == "foreign_or_invalid_digit"
    assert read("1 234.5")["error"] == "foreign_or_invalid_digit"
