"""Messages with more attributes than a lookup scans (their attributes are
found through an index by name): every attribute is found, and a name the
message lacks is refused, through TextCatalog, a compile and a link unit.

The attributes come in descending source order, so that their order by
name is not the order they were written in; `field-10` sorts before
`field-2`."""

import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, compile_error  # noqa: E402
from velto_core.i18n import CatalogCompiler, TextCatalog

COUNTS = (9, 40)


def names(count):
    return [f"field-{i}" for i in range(count)]


def dropped(count):
    """The first, a middle and the last name in byte order."""
    ordered = sorted(names(count))
    return {ordered[0], ordered[len(ordered) // 2], ordered[-1]}


def form_source(locale, attributes):
    lines = ["form = Form\n"]
    for name in sorted(attributes, reverse=True):
        lines.append(f"    .{name} = {locale} {name}\n")
    return "".join(lines)


def de_attributes(count):
    """Without the dropped names, and with as many others in their place
    (each next to a dropped one in byte order), so that the list is still
    searched through its index."""
    return [name for name in names(count) if name not in dropped(count)] + [name + "x" for name in dropped(count)]


def expected(count, locale):
    """Attribute -> its text in `locale`, a dropped one from en (the fallback)."""
    if locale == "en":
        return {name: f"en {name}" for name in names(count)}
    return {name: f"en {name}" if name in dropped(count) else f"de {name}" for name in names(count)}


def request(catalogs, packages=None, link_units=()):
    return json.dumps({
        "schema_version": 1,
        "active_locales": ["en", "de"],
        "fallbacks": {"de": ["en"]},
        "packages": packages if packages is not None else [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": catalogs,
        "link_units": list(link_units),
        "formats": {},
    })


def form_catalogs(count, package="app"):
    return [catalog(f"{package}/en.ftl", "en", form_source("en", names(count)), package=package),
            catalog(f"{package}/de.ftl", "de", form_source("de", de_attributes(count)), package=package)]


def compiled_directly(count):
    return CatalogCompiler().compile(request(form_catalogs(count)))


def compiled_through_link_unit(count):
    lib = [{"name": "lib", "source_locale": "en", "exports": ["form"]}]
    unit = CatalogCompiler().compile_link_unit(request(form_catalogs(count, "lib"), lib))
    app = [{"name": "app", "source_locale": "en", "exports": []}]
    return CatalogCompiler().compile(
        request([], app, [{"artifact_json": unit, "layer": "linked", "precedence": 0}]))


@pytest.mark.parametrize("count", COUNTS)
def test_text_catalog_finds_every_attribute_and_refuses_others(count):
    text = TextCatalog("en", form_source("en", names(count)), "form.ftl")
    [(message_id, has_value, attributes)] = text.entries()
    assert (message_id, has_value, attributes) == ("form", True, sorted(names(count)))
    for name, value in expected(count, "en").items():
        assert text.format("form", name) == value
    for name in ("a", "field-1x", "field-99", "zz"):
        with pytest.raises(ValueError) as info:
            text.format("form", name)
        assert str(info.value) == f'message "form" has no attribute "{name}"'


@pytest.mark.parametrize("count", COUNTS)
def test_text_catalog_refuses_a_repeated_attribute(count):
    # The repeat comes last in source order; the first of each name counts.
    source = form_source("en", names(count)) + "    .field-3 = again\n"
    with pytest.raises(ValueError) as info:
        TextCatalog("en", source, "o")
    assert str(info.value) == 'duplicate Fluent attribute "field-3" on message "form" in o'


@pytest.mark.parametrize("compiled_by", [compiled_directly, compiled_through_link_unit])
@pytest.mark.parametrize("count", COUNTS)
def test_compile_finds_every_attribute_and_refuses_others(count, compiled_by):
    compiled = compiled_by(count)
    for locale in ("en", "de"):
        for name, value in expected(count, locale).items():
            assert compiled.format(locale, "form", attribute=name) == value, (locale, name)
    for locale in ("en", "de"):
        error = compile_error(compiled.format, locale, "form", attribute="field-1x")
        assert (error.code, str(error)) == ("I18N_OUTPUT_MISSING",
                                            f'no compiled output "form.field-1x" for "{locale}"')


@pytest.mark.parametrize("count", COUNTS)
def test_compile_takes_the_first_of_repeated_attributes(count):
    source = form_source("en", names(count)) + "".join(f"    .{name} = again\n" for name in names(count))
    compiled = CatalogCompiler().compile(request([catalog("app/en.ftl", "en", source)]))
    for name, value in expected(count, "en").items():
        assert compiled.format("en", "form", attribute=name) == value
