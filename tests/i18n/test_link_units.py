"""Link units through the Python API: a package compiled to a unit and
linked into an application compile gives what its catalogs give directly."""

import hashlib
import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import catalog, compile_error  # noqa: E402
from velto_core.i18n import CatalogCompiler

LIB_EN = (
    "# @param {int} $n - how many\n"
    "count = You have { NUMBER($n, profile: \"plain\") } items\n"
    "    on two lines.\n"
    "# @param {int} $n - place\n"
    "place = { NUMBER($n, type: \"ordinal\") ->\n"
    "    [one] {NUMBER($n,profile:\"plain\")}st\n"
    "   *[other] th\n"
    "}\n"
    "    .title = \u00c9t\u00e9 \U0001F600 { -brand }\n"
    "-brand = Velto\n"
)
LIB_DE = "count = { NUMBER($n, profile: \"plain\") } St\u00fcck\nplace = Platz\n    .title = Titel\n"
LIB = {"name": "lib", "source_locale": "en", "exports": ["count", "place"]}
APP = {"name": "app", "source_locale": "en", "exports": []}
APP_CATALOG = catalog("app/en.ftl", "en", "hi = Hi { count }\n")


def lib_catalogs():
    return [catalog("lib/en.ftl", "en", LIB_EN, package="lib"), catalog("lib/de.ftl", "de", LIB_DE, package="lib")]


def request(packages, catalogs, link_units=()):
    return json.dumps({
        "schema_version": 1,
        "active_locales": ["de", "en"],
        "fallbacks": {"de": ["en"]},
        "packages": packages,
        "catalogs": catalogs,
        "link_units": list(link_units),
        "formats": {"number": {"plain": {}}},
    })


@pytest.fixture(scope="module")
def unit():
    return CatalogCompiler().compile_link_unit(request([LIB], lib_catalogs()))


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def test_unit_document_and_revision(unit):
    doc = json.loads(unit)
    assert list(doc) == ["schema_version", "compiler_version", "revision", "packages", "catalogs"]
    assert compact(doc) == unit
    assert [c["path"] for c in doc["catalogs"]] == ["lib/de.ftl", "lib/en.ftl"]
    expected = hashlib.sha256(compact(["0.1.0", doc["packages"], doc["catalogs"]]).encode()).hexdigest()
    assert doc["revision"] == expected
    layout = doc["catalogs"][1]["diagnostic_layout"]
    assert len(layout.encode()) == len(LIB_EN.encode())
    assert layout.count("\n") == LIB_EN.count("\n")
    # A second compiler, warm or cold, writes the same bytes.
    compiler = CatalogCompiler()
    assert compiler.compile_link_unit(request([LIB], lib_catalogs())) == unit
    assert compiler.compile_link_unit(request([LIB], lib_catalogs())) == unit


def test_linked_package_compiles_like_its_catalogs(unit):
    direct = CatalogCompiler().compile(request([APP, LIB], [APP_CATALOG] + lib_catalogs()))
    linked = CatalogCompiler().compile(
        request([APP], [APP_CATALOG], [{"artifact_json": unit, "layer": "base", "precedence": 0}]))
    a, b = json.loads(direct.artifact_json()), json.loads(linked.artifact_json())
    for member in ("artifacts", "manifest", "source_maps", "diagnostics", "revision"):
        assert a[member] == b[member], member
    assert b["stats"]["parsed_catalogs"] == 1


def test_link_unit_refusals(unit):
    nested = request([LIB], lib_catalogs(), [{"artifact_json": unit, "layer": "x", "precedence": 0}])
    assert compile_error(CatalogCompiler().compile_link_unit, nested).code == "I18N_LINK_UNIT_NESTED"
    edited = unit.replace('["Titel",', '["Tetel",', 1)
    assert edited != unit
    error = compile_error(CatalogCompiler().compile,
                          request([APP], [APP_CATALOG], [{"artifact_json": edited, "layer": "b", "precedence": 0}]))
    assert error.code == "I18N_LINK_UNIT_REVISION"
    older = unit.replace('"compiler_version":"0.1.0"', '"compiler_version":"0.2.0"', 1)
    error = compile_error(CatalogCompiler().compile,
                          request([APP], [APP_CATALOG], [{"artifact_json": older, "layer": "b", "precedence": 0}]))
    assert error.code == "I18N_LINK_UNIT_COMPILER"
    assert json.loads(error.diagnostic_json)["message"] == 'link unit uses compiler "0.2.0", expected "0.1.0"'
    layers = lib_catalogs() + [catalog("lib/de-2.ftl", "de", "place = Platz 2\n", package="lib", layer="override",
                                       precedence=1)]
    assert compile_error(CatalogCompiler().compile_link_unit, request([LIB], layers)).code == "I18N_LINK_UNIT_LAYER"
