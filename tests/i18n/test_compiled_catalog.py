import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import assert_method_signatures, catalog, compile_error, request  # noqa: E402
from velto_core.i18n import CatalogCompiler, CompiledCatalog

ARGS = '{"user":{"type":"str","value":"Ana"}}'


@pytest.fixture(scope="module")
def compiled():
    return CatalogCompiler().compile(request())



def test_identity(compiled):
    document = json.loads(compiled.artifact_json())
    assert compiled.revision == document["revision"] and len(compiled.revision) == 64
    assert compiled.formats_revision == document["formats_revision"]
    assert compiled.schema_version == 1
    for name in ("revision", "formats_revision", "schema_version"):
        with pytest.raises(AttributeError):
            setattr(compiled, name, "x")
        assert getattr(CompiledCatalog, name).__doc__ is None


def test_missing_output_names_locale_and_output(compiled):
    error = compile_error(compiled.format, "EN", "nope")
    assert error.code == "I18N_OUTPUT_MISSING"
    assert str(error) == 'no compiled output "nope" for "EN"'
    error = compile_error(compiled.resolve_json, "en", "nope", attribute="title")
    assert str(error) == 'no compiled output "nope.title" for "en"'
    error = compile_error(compiled.resolve_rich_json, "xx", "m", "{}", "[]")
    assert (error.code, str(error)) == ("I18N_OUTPUT_MISSING", 'no compiled output "m" for "xx"')
    assert json.loads(error.diagnostic_json)["path"] is None


def test_argument_rules(compiled):
    with pytest.raises(TypeError):
        compiled.format("en")
    with pytest.raises(TypeError):
        compiled.format("en", "m", "{}", None, None)
    with pytest.raises(TypeError):
        compiled.format("en", "m", locale="en")
    with pytest.raises(TypeError, match="^argument 'locale': "):
        compiled.format(5, "m")
    with pytest.raises(TypeError, match="^argument 'args_json': "):
        compiled.format("en", "m", None)
    with pytest.raises(TypeError, match="^argument 'attribute': "):
        compiled.resolve_json("en", "m", "{}", 1)
    with pytest.raises(TypeError):
        compiled.resolve_rich_json("en", "m", "{}")
    with pytest.raises(TypeError, match="^argument 'slot_names_json': "):
        compiled.resolve_rich_json("en", "m", "{}", [])
    with pytest.raises(UnicodeEncodeError):
        compiled.format("en", "\udc00")
    # The first failing argument in signature order is the one reported.
    with pytest.raises(TypeError, match="^argument 'message_id': "):
        compiled.format("en", 1, args_json=2)
    with pytest.raises(TypeError):
        CompiledCatalog.format(CatalogCompiler(), "en", "m")


def test_signatures():
    signatures = {
        "artifact_json": "($self)",
        "browser_artifact_json": "($self, locale, request_json)",
        "browser_parser_artifact_json": "($self, locale)",
        "format": '($self, locale, message_id, args_json="{}", attribute=None)',
        "resolve_json": '($self, locale, message_id, args_json="{}", attribute=None)',
        "resolve_rich_json": "($self, locale, message_id, args_json, slot_names_json, attribute=None)",
        "format_list": "($self, locale, profile, values)",
    }
    assert_method_signatures(CompiledCatalog, signatures)


def test_browser_method_arguments(compiled):
    with pytest.raises(TypeError, match="^argument 'request_json': "):
        compiled.browser_artifact_json("en", None)
    with pytest.raises(TypeError, match="^argument 'locale': "):
        compiled.browser_parser_artifact_json(locale=1)


def lowered_catalog():
    compiled = CatalogCompiler().compile(request(catalogs=[
        catalog("app/en.ftl", "en", "# @param {str} $user\nhello = Hello, { $user }!\n    .title = Hi\n"
                "# @param {Slot} $link\n# @param {str} $user\nrich = See { $link }, { $user }.\n"),
        catalog("app/de.ftl", "de", "hello = Hallo, { $user }!\n    .title = Hallo\n")]))
    return compiled


def test_format_and_resolve_agree():
    compiled = lowered_catalog()
    assert compiled.format("de", "hello", ARGS) == compiled.format("de", "hello", ARGS, None)
    for locale in ("en", "de", "fr"):
        resolution = json.loads(compiled.resolve_json(locale, "hello", ARGS))
        assert resolution["text"] == compiled.format(locale, "hello", ARGS)
        assert resolution["requested_locale"] == locale
        assert resolution["used_fallback"] is (resolution["selected_locale"] != locale)
    assert compiled.format("de", "hello", attribute="title") == "Hallo"


def test_rich_resolution():
    compiled = lowered_catalog()
    document = compiled.resolve_rich_json("en", "rich", ARGS, '["link", "link"]')
    assert document == compiled.resolve_rich_json("en", "rich", ARGS, '["link"]')
    segments = json.loads(document)["segments"]
    assert segments[:2] == [{"type": "text", "value": "See "}, {"type": "slot", "name": "link"}]
    assert "__VELTO_SLOT_" not in document
    assert compile_error(compiled.resolve_rich_json, "en", "rich", ARGS, "[]").code == "I18N_SLOT_SET"
    assert compile_error(compiled.resolve_rich_json, "en", "rich", ARGS, "{}").code == "I18N_SLOT_NAMES_JSON"
    collision = '{"user":{"type":"str","value":"A"},"link":{"type":"slot","value":"x"}}'
    assert compile_error(compiled.resolve_rich_json, "en", "rich", collision,
                         '["link"]').code == "I18N_SLOT_ARGUMENT_COLLISION"


@pytest.mark.parametrize("value", [
    "",
    "A",
    "plain ASCII that runs past sixteen bytes",
    "J\u00f6rg M\u00fcller, a Latin-1 name past sixteen bytes",
    "\u4e16\u754c and \u0416",
    "astral \U0001F600 after text, then \u00e9 and \u4e16",
])
def test_format_text_keeps_every_character(value):
    # The result str is built at its final width: ASCII, Latin-1, BMP and astral texts.
    source = "# @param {str} $user\nhello = \u00bb{ $user }\u00ab\n"
    compiled = CatalogCompiler().compile(request([catalog("app/en.ftl", "en", source)], active=("en",), fallbacks={}))
    args = json.dumps({"user": {"type": "str", "value": value}})
    assert compiled.format("en", "hello", args) == "\u00bb\u2068" + value + "\u2069\u00ab"
    assert compiled.format("en", "hello", json.dumps({"user": ["str", value]}, ensure_ascii=False)) == \
        "\u00bb\u2068" + value + "\u2069\u00ab"
