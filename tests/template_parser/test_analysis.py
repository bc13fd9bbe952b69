"""Browser expression and component source analysis through the Python API."""
import pytest

from velto_core import template_parser as tp


@pytest.mark.parametrize(
    "source, mode, expected",
    [
        ("a + b", "expression", (True, [("a", 0, 1), ("b", 4, 5)])),
        ("$refs.input.focus()", "statement", (True, [("$refs", 0, 5)])),
        ("open = !open", "statement", (True, [("open", 0, 4), ("open", 8, 12)])),
        ("let x = 1; x + y", "statement", (True, [("y", 15, 16)])),
        ("if (a) b()", "expression", (False, [])),
        ("if (a) b()", "statement", (True, [("a", 4, 5), ("b", 7, 8)])),
        ("", "statement", (True, [])),
        ("", "expression", (False, [])),
        ("return item", "expression", (False, [])),
        ("return item", "statement", (True, [("item", 7, 11)])),
        ("let a; let a;", "statement", (False, [])),
        ("a // note", "expression", (True, [("a", 0, 1)])),
        ("é + x", "expression", (True, [("é", 0, 2), ("x", 5, 6)])),
        ("__velto_browser_expression__()", "statement", (True, [])),
        # Input that closes the wrapper early is refused.
        ("a); } b(); async function g() { return (c", "expression", (False, [])),
    ],
)
def test_analyze_browser_source(source, mode, expected):
    assert tp.analyze_browser_source(source, mode) == expected


def test_browser_source_arguments():
    assert tp.analyze_browser_source(input="x", mode="expression") == (True, [("x", 0, 1)])
    with pytest.raises(ValueError) as err:
        tp.analyze_browser_source("a", "Expression")
    assert str(err.value) == "unknown browser analysis mode: Expression"
    with pytest.raises(TypeError):
        tp.analyze_browser_source("a", 1)
    with pytest.raises(TypeError):
        tp.analyze_browser_source(b"a", "expression")
    with pytest.raises(TypeError):
        tp.analyze_browser_source("a")


def test_analyze_component_source_worked_example():
    src = "$component(({ scope, count: n }) => { scope.total = n + offset; });"
    assert tp.analyze_component_source(src) == (
        True,
        [("offset", 56, 62)],
        [("scope", "scope", 14, 19, [(38, 43)]), ("count", "n", 28, 29, [(52, 53)])],
        [("total", 44, 49, 52, 62)],
    )
    assert tp.analyze_component_scope_writes(src) == [("total", 44, 49, 52, 62)]


def test_component_source_refusals_and_empty_scripts():
    assert tp.analyze_component_source("const a = <div/>;") == (False, [], [], [])
    assert tp.analyze_component_scope_writes("const a = <div/>;") == []
    assert tp.analyze_component_source("let a = 1;") == (True, [], [], [])
    with pytest.raises(TypeError):
        tp.analyze_component_source(None)
    with pytest.raises(TypeError):
        tp.analyze_component_scope_writes(input=3)


def test_string_keys_with_escaped_lone_surrogates_survive():
    ok, _, facts, writes = tp.analyze_component_source(
        "$component(({ scope, '\\uD800': x }) => { scope['\\uDC00'] = x; });"
    )
    assert ok
    assert [f[0] for f in facts] == ["scope", "\ud800"]
    assert [w[0] for w in writes] == ["\udc00"]


def test_hostile_input_gives_a_false_flag():
    assert tp.analyze_browser_source("[" * 10000, "expression") == (False, [])
    assert tp.analyze_component_source("(" * 10000) == (False, [], [], [])
    assert tp.analyze_browser_source("a" + "**a" * 100000, "expression") == (False, [])
    assert tp.analyze_component_source("function f() {" * 100000) == (False, [], [], [])
    with pytest.raises(UnicodeEncodeError):
        tp.analyze_browser_source("\ud800", "expression")


def test_signatures_and_docs():
    assert tp.analyze_browser_source.__text_signature__ == "(input, mode)"
    assert tp.analyze_browser_source.__doc__ == (
        "Parse one Alpine expression/statement and return exact free identifier ranges."
    )
    assert tp.analyze_component_source.__doc__ == (
        "Return detached source facts for runtime `$component` initializers."
    )
    assert tp.analyze_component_scope_writes.__doc__ == (
        "Return direct synchronous `$component` scope writes and their source ranges."
    )
