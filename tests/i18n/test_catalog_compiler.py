import json
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from i18n_support import assert_method_signatures, catalog, compile_error, request  # noqa: E402
from velto_core.i18n import CatalogCompiler, CompiledCatalog, I18nCompileError

NO_LOCATION = {"path": None, "start": None, "end": None, "line": None, "column": None, "message_id": None,
               "related": []}

LINK_UNIT = [{"artifact_json": "{}", "layer": "vendor", "precedence": 0}]



def test_error_is_a_value_error_with_code_and_diagnostic():
    error = compile_error(CatalogCompiler().compile, "{")
    assert isinstance(error, ValueError)
    assert type(error).__module__ == "velto_core.i18n" and type(error).__qualname__ == "I18nCompileError"
    assert error.code == "I18N_REQUEST_JSON"
    assert str(error).startswith("invalid compile request: ")
    assert error.args == (str(error),)
    assert not hasattr(error, "message")
    diagnostic = json.loads(error.diagnostic_json)
    assert list(diagnostic) == ["code", "message", "path", "start", "end", "line", "column", "message_id",
                                "related"]
    assert diagnostic == {"code": error.code, "message": str(error), **NO_LOCATION}
    assert " " not in error.diagnostic_json.replace(str(error), "")


def test_located_diagnostic_with_related_note():
    error = compile_error(CatalogCompiler().analyze_source, "p.ftl", "a = x\na = \"y\u00e9\n")
    assert error.code == "I18N_DUPLICATE_MESSAGE"
    assert error.diagnostic_json == (
        '{"code":"I18N_DUPLICATE_MESSAGE","message":"message \\"a\\" is defined twice","path":"p.ftl",'
        '"start":6,"end":7,"line":2,"column":1,"message_id":"a","related":[{"message":"previous definition is '
        'here","path":"p.ftl","start":0,"end":1,"line":1,"column":1}]}'
    )
    error = compile_error(CatalogCompiler().analyze_source, "dir\n\u00e9.ftl", "# @param {str} $x\na = hi\n")
    diagnostic = json.loads(error.diagnostic_json)
    assert '"path":"dir\\n\u00e9.ftl"' in error.diagnostic_json
    assert diagnostic["message_id"] == "a" and diagnostic["related"] == []


@pytest.mark.parametrize(
    "text",
    ["", "{", "[]", "null", '{"schema_version":1}', request()[:-1], request() + "x",
     request(catalogs=[{"path": 1}])],
)
def test_invalid_request_json(text):
    for method in ("compile", "compile_link_unit"):
        error = compile_error(getattr(CatalogCompiler(), method), text)
        assert error.code == "I18N_REQUEST_JSON"
        assert str(error).startswith("invalid compile request: ")


def test_nested_link_unit_refused_before_other_checks():
    text = request(active=(), link_units=LINK_UNIT, schema_version=9)
    error = compile_error(CatalogCompiler().compile_link_unit, text)
    assert error.code == "I18N_LINK_UNIT_NESTED"
    assert str(error) == "a package link unit must be compiled directly from authored catalogs"
    # compile hands such a request to the graph compiler instead.
    assert compile_error(CatalogCompiler().compile, text).code != "I18N_LINK_UNIT_NESTED"


def test_compile_writes_the_artifact_it_loads():
    compiler = CatalogCompiler()
    compiled = compiler.compile(request())
    assert type(compiled) is CompiledCatalog
    text = compiled.artifact_json()
    document = json.loads(text)
    assert list(document) == ["schema_version", "compiler_version", "revision", "artifacts", "manifest",
                              "source_maps", "stats", "formats", "formats_revision", "diagnostics"]
    assert json.dumps(document, separators=(",", ":"), ensure_ascii=False) == text
    assert list(document["manifest"]) == sorted(document["manifest"])
    assert list(document["artifacts"]) == sorted(document["artifacts"])
    assert compiled.revision == document["revision"]
    assert compiled.formats_revision == document["formats_revision"]
    assert compiled.schema_version == 1
    assert compiled.artifact_json() == text
    assert document["stats"]["parsed_catalogs"] == 2


def test_recompile_reuses_the_cache_and_clear_empties_it():
    compiler = CatalogCompiler()
    first = compiler.compile(request())
    first_text = first.artifact_json()
    again = compiler.compile(request())
    stats = json.loads(again.artifact_json())["stats"]
    assert (stats["parsed_catalogs"], stats["reused_catalogs"]) == (0, 2)
    assert again.revision == first.revision
    assert compiler.clear() is None
    assert CatalogCompiler().clear() is None
    stats = json.loads(compiler.compile(request()).artifact_json())["stats"]
    assert stats["reused_catalogs"] == 0
    # A compiled catalog shares nothing with its compiler.
    assert first.artifact_json() == first_text


def test_compile_errors_keep_their_location():
    bad = request(catalogs=[catalog("app/en.ftl", "en", "a = x\na = y\n")])
    error = compile_error(CatalogCompiler().compile, bad)
    assert error.code == "I18N_DUPLICATE_MESSAGE"
    assert json.loads(error.diagnostic_json)["path"] == "app/en.ftl"


@pytest.mark.parametrize("field", ["layer", "path"])
def test_empty_layer_or_path_is_refused_by_the_manifest_check(field):
    spec = catalog("app/en.ftl", "en", "a = A\n")
    spec[field] = ""
    assert compile_error(CatalogCompiler().compile, request(catalogs=[spec])).code == "I18N_ARTIFACT_MANIFEST"


def test_translation_adding_a_variable():
    de = "hello = Hallo, { $name }!\n"
    text = request(catalogs=[catalog("app/en.ftl", "en", "# @param {str} $user\nhello = Hello, { $user }!\n"),
                             catalog("app/de.ftl", "de", de)])
    error = compile_error(CatalogCompiler().compile, text)
    assert error.code == "I18N_TRANSLATION_VARIABLE_ADDED"
    assert str(error) == "translation of hello introduces undeclared variable $name"
    diagnostic = json.loads(error.diagnostic_json)
    assert (diagnostic["path"], diagnostic["message_id"]) == ("app/de.ftl", "hello")
    # Located at the variable's identifier in the translation.
    assert de.encode()[diagnostic["start"]:diagnostic["end"]] == b"name"
    assert (diagnostic["line"], diagnostic["column"]) == (1, de.index("name") + 1)


def test_analyze_source():
    compiler = CatalogCompiler()
    source = "m = { -t }\n    .b = B\n    .a = { other }\n-t = T\n    .x = { -u }\n"
    result = json.loads(compiler.analyze_source("p.ftl", source))
    assert result["schema_version"] == 1
    assert [(d["kind"], d["token"]) for d in result["definitions"]] == [
        ("message", "m"), ("attribute", "m.b"), ("attribute", "m.a"), ("term", "-t")]
    term = result["definitions"][3]
    assert source[term["start"]:term["end"]] == "t"
    assert [r["token"] for r in result["references"]] == ["-t", "other", "-u"]
    assert compiler.analyze_source(path="e.ftl", source="# nothing\n") == (
        '{"schema_version":1,"definitions":[],"references":[]}')
    error = compile_error(compiler.analyze_source, "p.ftl", "# @param {str} $x\na = hi\nb = ok\n")
    assert error.code == "I18N_PARAM_UNUSED"


def test_wrapper_rules():
    compiler = CatalogCompiler()
    for args, kwargs in [((1,), {}), ((), {"x": 1})]:
        with pytest.raises(TypeError):
            CatalogCompiler(*args, **kwargs)
    with pytest.raises(TypeError):
        compiler.compile()
    with pytest.raises(TypeError, match="^argument 'request_json': "):
        compiler.compile(5)
    with pytest.raises(TypeError):
        compiler.compile(request(), request())
    with pytest.raises(TypeError):
        compiler.compile(request(), request_json=request())
    with pytest.raises(UnicodeEncodeError):
        compiler.compile("\ud800")
    with pytest.raises(TypeError, match="^argument 'source': "):
        compiler.analyze_source("p", None)
    with pytest.raises(TypeError):
        CatalogCompiler.compile(object(), request())
    with pytest.raises(TypeError):
        CompiledCatalog()
    assert compiler.compile(request_json=request()).revision == compiler.compile(request()).revision
    assert CatalogCompiler.__text_signature__ == "()"
    assert CatalogCompiler.__doc__ == "Stateful parser cache for one complete project catalog graph."
    assert CompiledCatalog.__doc__ == "Immutable checked project catalog and runtime."
    assert CompiledCatalog.__text_signature__ is None
    signatures = {
        "compile": "($self, request_json)",
        "compile_link_unit": "($self, request_json)",
        "analyze_source": "($self, path, source)",
        "clear": "($self)",
    }
    assert_method_signatures(CatalogCompiler, signatures)


def test_compile_link_unit_and_link_it():
    compiler = CatalogCompiler()
    catalogs = [catalog("app/en9.ftl", "en", "m = x\n", layer="l", precedence=9),
                catalog("app/en10.ftl", "en", "n = y\n", layer="l", precedence=10)]
    unit_text = compiler.compile_link_unit(request(catalogs=catalogs, active=("en",), fallbacks={}))
    unit = json.loads(unit_text)
    assert list(unit) == ["schema_version", "compiler_version", "revision", "packages", "catalogs"]
    assert (unit["schema_version"], unit["compiler_version"]) == (1, "0.1.0")
    # Cache keys compare the precedence as decimal text: "10" before "9".
    assert [entry["path"] for entry in unit["catalogs"]] == ["app/en10.ftl", "app/en9.ftl"]
    assert compiler.compile_link_unit(request(catalogs=catalogs[::-1], active=("en",), fallbacks={})) == unit_text
    linking = request(catalogs=[], active=("en",), fallbacks={}, packages=[],
                      link_units=[{"artifact_json": unit_text, "layer": "vendor", "precedence": 0}])
    assert compiler.compile(linking).schema_version == 1


def test_end_to_end_with_fallback():
    compiler = CatalogCompiler()
    compiled = compiler.compile(request())
    args = '{"user":{"type":"str","value":"Ana"}}'
    assert compiled.format("fr", "hello", args) == "Hello, \u2068Ana\u2069!"
    assert compiled.format("de", "hello", args) == "Hallo, \u2068Ana\u2069!"
    resolution = json.loads(compiled.resolve_json("fr", "hello", args))
    assert resolution["text"] == compiled.format("fr", "hello", args)
    assert (resolution["requested_locale"], resolution["selected_locale"], resolution["used_fallback"]) == (
        "fr", "en", True)
    assert json.loads(compiled.resolve_json("de", "hello", args))["used_fallback"] is False
    again = compiler.compile(request())
    assert json.loads(again.artifact_json())["stats"]["reused_catalogs"] == 2
    assert again.revision == compiled.revision
