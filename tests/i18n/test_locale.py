import pytest

from velto_core import i18n

canonicalize_locale = i18n.canonicalize_locale
locale_direction = i18n.locale_direction

PREFIX = "invalid Unicode locale identifier "


@pytest.mark.parametrize(
    "value, expected",
    [
        ("EN-latn-us", "en-Latn-US"),
        ("iw", "he"),
        ("sh", "sr-Latn"),
        ("cmn-TW", "zh-TW"),
        ("und-SU", "und-RU"),
        ("und-Qaai", "und-Zinh"),
        ("en-u-nu-latn-ca-gregory", "en-u-ca-gregory-nu-latn"),
        ("en-US", "en-US"),
        ("und", "und"),
    ],
)
def test_canonicalize_locale_applies_aliases_and_canonical_spelling(value, expected):
    assert canonicalize_locale(value) == expected
    assert canonicalize_locale(value=value) == expected
    assert canonicalize_locale(expected) == expected


@pytest.mark.parametrize(
    "value, message",
    [
        ("", "locale must not be empty"),
        ("en_US", PREFIX + '"en_US": The given language subtag is invalid'),
        ("en-US-", PREFIX + '"en-US-": Invalid subtag'),
        ("en-u", PREFIX + '"en-u": Invalid extension'),
        ("en-u-ca-gregory-u-nu-arab", PREFIX + '"en-u-ca-gregory-u-nu-arab": Duplicated extension'),
        ("en\tUS", PREFIX + '"en\\tUS": The given language subtag is invalid'),
        ("en-\x00", PREFIX + '"en-\\0": Invalid subtag'),
        ('a"b', PREFIX + '"a\\"b": The given language subtag is invalid'),
    ],
)
def test_both_functions_raise_value_error_with_the_exact_message(value, message):
    for function in (canonicalize_locale, locale_direction):
        with pytest.raises(ValueError) as info:
            function(value)
        assert str(info.value) == message
        assert type(info.value) is ValueError


def test_huge_inputs_fail_cleanly():
    with pytest.raises(ValueError) as info:
        canonicalize_locale("a" * (1 << 20))
    assert str(info.value).endswith(": The given language subtag is invalid")
    with pytest.raises(ValueError):
        locale_direction("en-" + "-".join(["fonipa"] * 100000))


def test_lone_surrogates_are_refused_before_parsing():
    with pytest.raises(UnicodeEncodeError):
        canonicalize_locale("en-\ud800")


@pytest.mark.parametrize(
    "value, expected",
    [
        ("ar", "rtl"),
        ("en", "ltr"),
        ("und-IL", "rtl"),
        ("und", None),
        ("und-Brai", None),
        ("sr-Latn", "ltr"),
        ("iw", "rtl"),
        ("ar-Latn", "ltr"),
    ],
)
def test_locale_direction_follows_the_likely_script(value, expected):
    assert locale_direction(value) == expected
    assert locale_direction(value=value) == expected


@pytest.mark.parametrize("function", [canonicalize_locale, locale_direction])
def test_argument_errors_name_value(function):
    with pytest.raises(TypeError, match="value"):
        function(5)
    with pytest.raises(TypeError):
        function()
    with pytest.raises(TypeError):
        function("en", "de")


def test_signatures_and_docstrings():
    assert canonicalize_locale.__text_signature__ == "(value)"
    assert locale_direction.__text_signature__ == "(value)"
    assert canonicalize_locale.__doc__ == (
        "Parse a strict Unicode BCP 47 locale identifier and apply CLDR aliases."
    )
    assert locale_direction.__doc__ == (
        "Return the writing direction derived from a canonical locale's likely script."
    )
