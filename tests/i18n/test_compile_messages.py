"""Compile errors name what is wrong, and quote a caller's names and texts
escaped: at most 80 characters, line breaks and other control characters
written out."""

import json
import os
import sys

import pytest
from velto_core.i18n import CatalogCompiler

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, compile_error


def request(packages, catalogs, **extra):
    body = {"schema_version": 1, "active_locales": ["en"], "fallbacks": {}, "packages": packages,
            "catalogs": catalogs, "formats": {}}
    body.update(extra)
    return json.dumps(body)


def package(name="app", exports=()):
    return {"name": name, "source_locale": "en", "exports": list(exports)}


HELLO = catalog("app/en.ftl", "en", "hello = Hi\n")


def link_unit():
    lib = catalog("lib/en.ftl", "en", "".join(f"lib-{i} = Library text {i}\n" for i in range(200)), package="lib")
    return CatalogCompiler().compile_link_unit(request([package("lib")], [lib]))


CASES = [
    ("same export twice in one package", request([package(exports=["hello", "hello"])], [HELLO]),
     "I18N_DUPLICATE_OWNER", "package app exports message hello more than once"),
    ("one export in two packages", request([package(), package("lib", ["hello"])], [HELLO]),
     "I18N_DUPLICATE_OWNER", "message hello is exported by both app and lib"),
    ("NUL in an export", request([package(exports=["hello\0"])], [HELLO]),
     "I18N_OWNER_SOURCE_MISSING", 'owner app does not define exported message "hello\\0" in source locale en'),
    ("escape sequence in an export", request([package(exports=["hello\x1b[2J"])], [HELLO]),
     "I18N_OWNER_SOURCE_MISSING",
     'owner app does not define exported message "hello\\u{1b}[2J" in source locale en'),
    ("control character in a package name", request([package("a\x07pp"), package("a\x07pp")], [HELLO]),
     "I18N_DUPLICATE_PACKAGE", 'package "a\\u{7}pp" is declared more than once'),
    ("line break in a catalog path", request([package()], [dict(HELLO, path="app/\nen.ftl", locale="en-us")]),
     "I18N_LOCALE_NONCANONICAL", 'catalog "app/\\nen.ftl" locale must use canonical locale "en-US", got "en-us"'),
]


@pytest.mark.parametrize("text, code, message", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_compile_errors_name_the_fault(text, code, message):
    for compile_call in (CatalogCompiler().compile, CatalogCompiler().compile_link_unit):
        error = compile_error(compile_call, text)
        assert (error.code, str(error)) == (code, message)


def test_link_unit_in_place_of_its_entry_is_quoted_in_part():
    unit = link_unit()
    error = compile_error(CatalogCompiler().compile, request([package()], [HELLO], link_units=[unit]))
    assert error.code == "I18N_REQUEST_JSON"
    message = str(error)
    assert message.startswith('invalid compile request: invalid type: string "{\\"schema_version\\":1,')
    assert '"..., expected struct LinkUnitInput at line 1 column ' in message
    assert len(message) < 300 and "\n" not in message
    assert json.loads(error.diagnostic_json)["message"] == message


ARABIC_COUNTS = (
    "# @param {int} $n\n"
    "files = { $n ->\n"
    "    [zero] no files\n    [one] one file\n    [two] two files\n"
    "    [few] a few files\n    [many] many files\n   *[other] files\n}\n"
)


@pytest.fixture(scope="module")
def arabic_counts():
    body = {"schema_version": 1, "active_locales": ["ar"], "fallbacks": {},
            "packages": [{"name": "app", "source_locale": "ar", "exports": []}],
            "catalogs": [catalog("app/ar.ftl", "ar", ARABIC_COUNTS)], "formats": {}}
    return CatalogCompiler().compile(json.dumps(body))


# Arabic's rules give every category key a number: 0 is zero, 3 few, 11 many.
@pytest.mark.parametrize("n, text", [(0, "no files"), (1, "one file"), (2, "two files"), (3, "a few files"),
                                     (11, "many files"), (100, "files")])
def test_every_plural_category_key_is_selected_in_arabic(arabic_counts, n, text):
    args = json.dumps({"n": {"type": "int", "value": str(n)}})
    assert arabic_counts.format("ar", "files", args) == text


@pytest.mark.parametrize("key", ["Zero", "zeros", "none"])
def test_a_key_that_is_no_plural_category_is_refused(key):
    source = ARABIC_COUNTS.replace("[zero]", f"[{key}]")
    body = {"schema_version": 1, "active_locales": ["ar"], "fallbacks": {},
            "packages": [{"name": "app", "source_locale": "ar", "exports": []}],
            "catalogs": [catalog("app/ar.ftl", "ar", source)], "formats": {}}
    error = compile_error(CatalogCompiler().compile, json.dumps(body))
    assert (error.code, str(error)) == ("I18N_SELECTOR_VARIANT", f'unsupported plural category "{key}"')
