"""The browser artifact and the browser parser artifact of a compiled catalog."""

import hashlib
import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import compile_error, request  # noqa: E402
from velto_core.i18n import CatalogCompiler, I18nCompileError

FORMATS = {
    "number": {"plain": {}, "sci": {"input": {"notation": "decimal_or_scientific"}}},
    "percent": {"pct": {"input": {"affix": "omit"}}},
}


@pytest.fixture(scope="module")
def compiled():
    return CatalogCompiler().compile(request(formats=FORMATS))


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def test_empty_selection_is_a_whole_document(compiled):
    artifact = compiled.browser_artifact_json("en", "{}")
    assert compiled.browser_artifact_json("en", "[]") == artifact
    doc = json.loads(artifact)
    assert list(doc) == ["schema_version", "runtime", "catalog_revision", "formats_revision", "requested_locale",
                         "messages", "bundles", "revision"]
    stored = json.loads(compiled.artifact_json())
    assert doc["catalog_revision"] == stored["revision"]
    assert doc["formats_revision"] == stored["formats_revision"]
    values = [1, "@fluent/bundle@0.19.1", stored["revision"], stored["formats_revision"], "en", {}, {}]
    assert doc["revision"] == hashlib.sha256(compact(values).encode()).hexdigest()


@pytest.mark.parametrize("locale, request_json, code, message", [
    ("en", '{"outputs": null}', "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: "),
    ("en", "[[], [], []]", "I18N_BROWSER_REQUEST_JSON", "invalid browser artifact request: "),
    ("EN", "{}", "I18N_BROWSER_LOCALE", "browser artifact locale EN is not compiled"),
    ("en", '{"outputs": ["x", "x"]}', "I18N_BROWSER_OUTPUT", "browser output x is empty or repeated"),
    ("en", '{"messages": ["nope"]}', "I18N_BROWSER_MESSAGE", "unknown browser message nope for locale en"),
])
def test_browser_refusals(compiled, locale, request_json, code, message):
    error = compile_error(compiled.browser_artifact_json, locale, request_json)
    assert error.code == code
    assert json.loads(error.diagnostic_json)["message"].startswith(message)


def test_parser_artifact_per_locale(compiled):
    doc = json.loads(compiled.browser_parser_artifact_json("hi-IN"))
    assert list(doc) == ["formats_revision", "locale", "number", "percent", "revision", "schema_version"]
    assert list(doc["number"]) == ["plain", "sci"]
    plain = doc["number"]["plain"]
    assert (plain["primary_group"], plain["secondary_group"]) == (3, 2)
    assert doc["number"]["sci"]["notation"] == "decimal_or_scientific"
    percent = doc["percent"]["pct"]
    assert percent["affix"] == "omit"
    assert percent["numbers"]["notation"] == "decimal"
    assert [p["negative"] for p in percent["patterns"]] == [True, False, False]
    arabic = json.loads(compiled.browser_parser_artifact_json("ar-EG"))
    assert arabic["number"]["plain"]["digits"] == [chr(0x0660 + d) for d in range(10)]
    # The revision covers the locale text as given.
    upper = json.loads(compiled.browser_parser_artifact_json("HI-in"))
    assert upper["locale"] == "HI-in" and upper["number"] == doc["number"]
    assert upper["revision"] != doc["revision"]
    with pytest.raises(I18nCompileError) as info:
        compiled.browser_parser_artifact_json("en_US")
    assert info.value.code == "I18N_FORMAT_LOCALE"


def test_browser_artifact_of_lowered_messages():
    source = ("# @param {str} $user\nhello = Hello, { $user }! { other }\n    .title = Hi\n"
              "other = Other\nunused = Unused\n")
    compiled = CatalogCompiler().compile(request(catalogs=[
        {"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0, "locale": "en",
         "source": source, "missing_param_type": "warning"}], active=("en", "fr"), fallbacks={"fr": ["en"]}))
    stored = json.loads(compiled.artifact_json())
    doc = json.loads(compiled.browser_artifact_json("fr", '{"messages": ["hello"]}'))
    rows = stored["manifest"]["fr"]
    assert list(doc["messages"]) == ["hello", "hello.title"]
    assert doc["messages"]["hello"] == {key: rows["hello"][key] for key in ("bundle_locale", "internal_id", "contract")}
    assert doc["requested_locale"] == "fr" and list(doc["bundles"]) == ["en"]
    bundle = doc["bundles"]["en"]
    text = stored["artifacts"]["en"]
    # The referenced message ships too, each kept message byte for byte.
    assert rows["other"]["internal_id"] in bundle
    assert rows["unused"]["internal_id"] not in bundle
    assert all(line in text.splitlines() for line in bundle.splitlines())
