import sys

import pytest

from velto_core.i18n import TextCatalog

SOURCE = """\
# A comment is ignored.
zeta = Last
alpha = First
menu =
    .title = Title
    .label = Label
"""


@pytest.fixture
def catalog():
    return TextCatalog("en-US", SOURCE, "app/en.ftl")


def test_entries_sorted_with_sorted_attributes(catalog):
    assert catalog.entries() == [
        ("alpha", True, []),
        ("menu", False, ["label", "title"]),
        ("zeta", True, []),
    ]
    assert catalog.origin == "app/en.ftl"
    assert TextCatalog("en", "# only a comment\n", "o").entries() == []


def test_format_values_and_attributes(catalog):
    assert catalog.format("alpha") == "First"
    assert catalog.format("alpha", None) == catalog.format(message_id="alpha")
    assert catalog.format("menu", "title") == "Title"
    assert catalog.format(attribute="label", message_id="menu") == "Label"
    # Line and paragraph separators are plain text.
    assert TextCatalog("en", "a = x\u2028y\n", "o").format("a") == "x\u2028y"


@pytest.mark.parametrize(
    "args, message",
    [
        (("zz",), 'unknown Fluent message ID "zz"'),
        (("menu",), 'message "menu" has no main value'),
        (("alpha", "title"), 'message "alpha" has no attribute "title"'),
        (("menu", "ti\"t"), 'message "menu" has no attribute "ti\\"t"'),
    ],
)
def test_format_failures(catalog, args, message):
    with pytest.raises(ValueError) as info:
        catalog.format(*args)
    assert type(info.value) is ValueError
    assert str(info.value) == message


@pytest.mark.parametrize("locale", ["iw", "EN-us", "en-Latn-US", "sh", "de-u-ca-gregory"])
def test_alias_and_case_locales_accepted(locale):
    assert TextCatalog(locale, "a = b\n", "o").format("a") == "b"


@pytest.mark.parametrize(
    "locale, reason",
    [
        ("en_US", "The given language subtag is invalid"),
        ("", "The given language subtag is invalid"),
        ("en--US", "Invalid subtag"),
        ("en-u-ca-gregory-u-nu-latn", "Duplicated extension"),
        ("en-u", "Invalid extension"),
    ],
)
def test_bad_locale(locale, reason):
    with pytest.raises(ValueError) as info:
        TextCatalog(locale, "a = b\n", "o")
    assert str(info.value) == f'invalid Fluent locale "{locale}": {reason}'


@pytest.mark.parametrize(
    "source, message",
    [
        ("-brand = X\n", 'unsupported Fluent term "brand" in o; use CatalogCompiler for linked terms'),
        ("a = b\na = c\n", 'duplicate Fluent message ID "a" in o'),
        ("a =\n    .x = 1\n    .x = 2\n", 'duplicate Fluent attribute "x" on message "a" in o'),
        ('a = { "lit" }\n', 'unsupported Fluent expression in o, message "a"; '
         "TextCatalog accepts only text values and attributes"),
        ("a = b\n    .t = { a }\n", 'unsupported Fluent expression in o, message "a".t; '
         "TextCatalog accepts only text values and attributes"),
        ("a = x { $v }\n", 'unsupported Fluent expression in o, message "a"; '
         "TextCatalog accepts only text values and attributes"),
        ("a = x\u200fy\n", 'authored bidi-control character in o, message "a"'),
        ("a = ok\n    .t = \u2066x\n", 'authored bidi-control character in o, message "a".t'),
        # The first failing entry in source order decides.
        ("a = { $v }\n-t = x\n", 'unsupported Fluent expression in o, message "a"; '
         "TextCatalog accepts only text values and attributes"),
        ("a = x\n-t = x\na = { $v }\n", 'unsupported Fluent term "t" in o; use CatalogCompiler for linked terms'),
    ],
)
def test_source_refused(source, message):
    with pytest.raises(ValueError) as info:
        TextCatalog("en", source, "o")
    assert str(info.value) == message


@pytest.mark.huge
@pytest.mark.skipif(sys.maxsize < 2**33, reason="needs a 64-bit build")
def test_source_of_4_gib_is_a_memory_error():
    try:
        source = "a" * 2**32
    except MemoryError:
        pytest.skip("not enough memory for a 4 GiB str")
    with pytest.raises(MemoryError, match="Fluent source longer than 4 GiB"):
        TextCatalog("en", source, "big.ftl")


def test_syntax_errors_name_the_origin():
    with pytest.raises(ValueError) as info:
        TextCatalog("en", "a = \n", "messages.ftl")
    assert str(info.value).startswith("invalid Fluent source in messages.ftl: ")


def test_arguments():
    with pytest.raises(TypeError, match="^argument 'source': "):
        TextCatalog("en", 1, "o")
    with pytest.raises(TypeError):
        TextCatalog("en", "a = b")
    with pytest.raises(UnicodeEncodeError):
        TextCatalog("en", "a = \ud800", "o")
    catalog = TextCatalog(locale="en", origin="o", source="a = b\n")
    with pytest.raises(TypeError, match="^argument 'attribute': "):
        catalog.format("a", 3)
    with pytest.raises(TypeError):
        catalog.format()
    with pytest.raises(TypeError):
        catalog.format("a", None, None)
    with pytest.raises(AttributeError):
        catalog.origin = "x"
    assert TextCatalog.__text_signature__ == "(locale, source, origin)"
    assert TextCatalog.__doc__ == "A checked expression-free source unit kept for compatibility."
    assert TextCatalog.format.__text_signature__ == "($self, message_id, attribute=None)"
    assert TextCatalog.format.__doc__ is None
    assert TextCatalog.entries.__text_signature__ == "($self)"
