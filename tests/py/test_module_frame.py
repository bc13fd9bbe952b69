"""Module layout: submodules, __all__, functions, exception types, constants."""

import importlib
import subprocess
import sys
import textwrap
import types

import pytest

import velto_core
from velto_core import _core, html_transform, i18n, safe_eval, template_formatter, template_parser

SUBMODULES = ["html_transform", "i18n", "safe_eval", "template_formatter", "template_parser"]

EXPECTED_ALL = {
    "html_transform": ["transform_html", "mark_html"],
    "i18n": ["canonicalize_locale", "locale_direction", "TextCatalog", "CatalogCompiler", "CompiledCatalog",
             "I18nCompileError"],
    "safe_eval": ["safe_eval"],
    "template_formatter": ["format_template", "python_expression_provider", "prepare_embedded_format",
                           "finish_embedded_format", "_EmbeddedFormatPlan", "TemplateFormatError"],
    "template_parser": [
        "parse_template", "compile_template", "analyze_browser_source", "analyze_component_scope_writes",
        "analyze_component_source",
        "ParseDiagnostic", "Token", "Comment", "HtmlAttrKind", "FillDataField", "FillDataPattern", "HtmlAttr",
        "HtmlStartTag", "HtmlEndTag", "Expr", "Text", "Node", "TemplateElement", "StaticNamedSlot", "Template",
        "TagRules",
        "HTML_VOID_ELEMENTS", "RESERVED_TAG_NAMES", "VELTO_DIRECTIVE_NAMES", "STRUCTURAL_TAG_ATTRIBUTE_NAMES",
    ],
}

SIGNATURES = [
    (html_transform.transform_html,
     "(html, root_attributes, all_attributes, *, check_end_names=False, "
     "track_added_attributes_for_tags_with_this_attribute=None)", "Transform given HTML string."),
    (html_transform.mark_html, "(html, root_attributes, placeholder_attr)",
     "Splice attributes onto root-level tags and split the HTML around child"),
    (i18n.canonicalize_locale, "(value)", "Parse a strict Unicode BCP 47 locale identifier and apply CLDR aliases."),
    (i18n.locale_direction, "(value)", "Return the writing direction derived from a canonical locale's likely script."),
    (safe_eval.safe_eval, "(source)", "Transform a Python expression string to make it safe for evaluation."),
    (template_formatter.format_template, "(source)",
     "Format authored Velto template text without app discovery or global state."),
    (template_formatter.python_expression_provider, "()",
     "Return the pinned identity of the built-in Python expression formatter."),
    (template_formatter.prepare_embedded_format, "(source)",
     "Prepare structural Velto output and discover safe embedded provider regions."),
    (template_formatter.finish_embedded_format, "(plan, results)",
     "Validate provider replies and atomically compose the prepared plan."),
    (template_parser.parse_template, "(input, lang=None, user_rules=None)",
     "Parse a Velto template string into a Template AST."),
    (template_parser.compile_template, "(template, lang=None)",
     "Compile a parsed Template AST into host-language source code."),
    (template_parser.analyze_browser_source, "(input, mode)",
     "Parse one Alpine expression/statement and return exact free identifier ranges."),
    (template_parser.analyze_component_scope_writes, "(input)",
     "Return direct synchronous `$component` scope writes and their source ranges."),
    (template_parser.analyze_component_source, "(input)",
     "Return detached source facts for runtime `$component` initializers."),
]


def test_package_exposes_the_five_submodules():
    assert _core.__all__ == SUBMODULES
    assert velto_core.__all__ == SUBMODULES
    for name in SUBMODULES:
        sub = getattr(velto_core, name)
        assert sub is getattr(_core, name)
        assert isinstance(sub, types.ModuleType)
        assert sub.__name__ == name  # short name, not dotted
        assert name not in sys.modules
        assert sys.modules[f"velto_core.{name}"] is sub


@pytest.mark.parametrize("name", SUBMODULES)
def test_all_lists_names_in_registration_order(name):
    sub = getattr(_core, name)
    assert sub.__all__ == EXPECTED_ALL[name]
    for member in sub.__all__:
        assert hasattr(sub, member)


@pytest.mark.parametrize("func,signature,doc_start", SIGNATURES, ids=lambda v: getattr(v, "__name__", None))
def test_functions_are_builtins_bound_to_their_submodule(func, signature, doc_start):
    assert isinstance(func, types.BuiltinFunctionType)
    assert func.__text_signature__ == signature
    assert func.__doc__.startswith(doc_start)
    assert func.__self__ is getattr(_core, func.__module__)
    assert func.__module__ in SUBMODULES


def test_variant_classes_are_not_module_attributes():
    for name in ["Node_WithBody", "Node_SelfClosing", "TemplateElement_Node", "TemplateElement_Expr",
                 "TemplateElement_Text"]:
        assert not hasattr(template_parser, name)


def test_reimport_returns_the_same_module_object():
    first = _core
    sys.modules.pop("velto_core._core")
    again = importlib.import_module("velto_core._core")
    sys.modules["velto_core._core"] = first
    assert again is first
    assert again.template_parser.HTML_VOID_ELEMENTS is first.template_parser.HTML_VOID_ELEMENTS


def test_import_from_a_sub_interpreter_fails_cleanly():
    code = textwrap.dedent("""
        import _xxsubinterpreters as interpreters
        import velto_core
        interp = interpreters.create(isolated=False)
        try:
            interpreters.run_string(interp, "import velto_core._core")
        except Exception as exc:
            print("refused:", type(exc).__name__, exc)
        print(velto_core.template_parser.Token("a", 0, 1, (1, 1)).content)
    """)
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=_env(), timeout=60)
    assert out.returncode == 0, out.stderr
    assert "refused:" in out.stdout and "sub-interpreters" in out.stdout
    assert out.stdout.strip().endswith("a")


def _env():
    import os
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in sys.path if p)
    return env


@pytest.mark.parametrize("exc_type,module", [
    (i18n.I18nCompileError, "velto_core.i18n"),
    (template_formatter.TemplateFormatError, "velto_core.template_formatter"),
])
def test_exception_types(exc_type, module):
    assert issubclass(exc_type, ValueError)
    assert exc_type.__module__ == module
    assert exc_type.__doc__ is None
    err = exc_type("boom")
    assert str(err) == "boom" and err.args == ("boom",)


CONSTANT_SETS = [
    ("HTML_VOID_ELEMENTS", {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                            "source", "track", "wbr"}),
    ("RESERVED_TAG_NAMES", {"c-if", "c-elif", "c-else", "c-for", "c-empty", "c-raw", "c-fill", "c-slot"}),
    ("VELTO_DIRECTIVE_NAMES", {"c-if", "c-elif", "c-else", "c-for", "c-empty", "c-bind", "#c-key", "#c-ignore",
                               "$c-props", "c-$c-props"}),
]


@pytest.mark.parametrize("name,members", CONSTANT_SETS)
def test_constant_frozensets(name, members):
    value = getattr(template_parser, name)
    assert type(value) is frozenset
    assert value == members


def test_structural_tag_attribute_names_is_a_read_only_ordered_mapping():
    m = template_parser.STRUCTURAL_TAG_ATTRIBUTE_NAMES
    assert isinstance(m, types.MappingProxyType)
    assert list(m) == ["c-if", "c-elif", "c-else", "c-for", "c-empty", "c-raw", "c-fill", "c-slot"]
    assert m["c-else"] == frozenset() and type(m["c-else"]) is frozenset
    assert m["c-fill"] == {"name", "c-name", "data", "fallback", "c-bind"}
    assert m["c-slot"] == {"name", "c-name", "required", "c-required", "c-bind", "c-if", "c-elif", "c-else",
                           "c-for", "c-empty"}
    with pytest.raises(TypeError):
        m["c-new"] = frozenset()
    assert "c-bind" not in template_parser.RESERVED_TAG_NAMES


def test_placeholder_classes_have_their_real_names_and_signatures():
    assert i18n.CatalogCompiler.__text_signature__ == "()"
    assert i18n.TextCatalog.__text_signature__ == "(locale, source, origin)"
    assert i18n.CompiledCatalog.__text_signature__ is None
    assert i18n.CompiledCatalog.__doc__ == "Immutable checked project catalog and runtime."
    with pytest.raises(TypeError):
        i18n.CompiledCatalog()
    with pytest.raises(TypeError):
        template_formatter._EmbeddedFormatPlan()
    for cls in [i18n.TextCatalog, i18n.CatalogCompiler, i18n.CompiledCatalog, template_formatter._EmbeddedFormatPlan]:
        assert cls.__module__ == "builtins"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
