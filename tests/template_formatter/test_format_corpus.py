"""Safety of format_template over generated realistic templates and random
mutations of them: every input is either refused with TemplateFormatError,
or formatted into text that parses again, formats to itself, and compiles to
the same runtime calls with the same static markup up to white space."""

import ast
import importlib.util
import pathlib
import random
import re

import pytest

_spec = importlib.util.spec_from_file_location("template_corpus", pathlib.Path(__file__).with_name("template_corpus.py"))
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)
from velto_core.template_formatter import TemplateFormatError, format_template
from velto_core.template_parser import compile_template, parse_template

CORPUS = template_corpus.corpus(seed=1234, count=210)
SPACE = re.compile(r"\s+")
AROUND_TAGS = re.compile(r"\s*([<>])\s*")


def _text_form(s):
    """A string of the compiled module, up to white space: Python code by
    its syntax tree, markup with white space runs collapsed and none next
    to a tag's angle brackets."""
    if s.strip():
        try:
            # As templates read it: inside parentheses.
            return ("py", ast.dump(ast.parse("(\n" + s + "\n)", mode="eval")))
        except SyntaxError:
            pass
    return ("text", AROUND_TAGS.sub(r"\1", SPACE.sub(" ", s)).strip())


def _form(node):
    if isinstance(node, ast.Constant):
        return _text_form(node.value) if isinstance(node.value, str) else node.value
    if isinstance(node, ast.Tuple) and node.elts and all(
            isinstance(e, ast.Constant) and type(e.value) is int for e in node.elts):
        return "<position>"  # source offsets move with the layout
    if isinstance(node, ast.List):
        items, pending = [], []
        for e in node.elts + [None]:
            if isinstance(e, ast.Constant) and isinstance(e.value, str):
                pending.append(e.value)
                continue
            if pending:
                text = _text_form("".join(pending))
                if text != ("text", ""):
                    items.append(text)
                pending = []
            if e is not None:
                items.append(_form(e))
        return ("list", items)
    if (isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id == "TemplateHtmlAttr"
            and len(node.args) > 3 and isinstance(node.args[3], ast.Constant)):
        # The value is a template of its own, compiled when the page renders.
        args = [_form(a) for a in node.args[:3]] + [_runtime_calls(node.args[3].value)]
        return ("TemplateHtmlAttr", args + [_form(a) for a in node.args[4:]])
    if isinstance(node, ast.AST):
        return (type(node).__name__,
                tuple((name, _form(value)) for name, value in ast.iter_fields(node)
                      if name not in ("ctx", "type_comment")))
    if isinstance(node, list):
        return [_form(n) for n in node]
    return node


def _runtime_calls(text):
    try:
        module = compile_template(parse_template(text))
    except (SyntaxError, ValueError) as exc:
        return ("compile error", type(exc).__name__)
    return _form(ast.parse(module))


def _check(text):
    """None when the result is safe, "refused: <code>" on a refusal."""
    try:
        out = format_template(text)
    except TemplateFormatError as exc:
        return f"refused: {exc.code}: {exc.message.splitlines()[0]}"
    parse_template(out)
    assert format_template(out) == out, "not byte-idempotent"
    assert _runtime_calls(out) == _runtime_calls(text), "compiled output changed"
    return None


def _parses(text):
    try:
        parse_template(text)
        return True
    except (SyntaxError, ValueError):
        return False


def test_corpus_is_valid_and_covers_every_construct():
    joined = "\n".join(CORPUS)
    for construct in ["<c-fill", "data=", "<c-slot", "c-for=", "<c-for", "<c-empty", "c-if=", "<c-if", "<c-elif",
                      "<c-else", "<c-raw>", "<script", "<style>", "<pre>", "<textarea", "{#", "<!--", "  # ",
                      "fmt: off", "fmt: skip", "\r\n", "\u00e9", "<>", "<c-element",
                      "<c-component", "<!DOCTYPE html>"]:
        assert construct in joined, construct
    assert len(CORPUS) >= 200
    assert all(_parses(t) for t in CORPUS)


@pytest.mark.parametrize("index", range(len(CORPUS)))
def test_valid_templates_format_safely(index):
    # A refusal of a valid, ordinary template is a fault, not a pass.
    assert _check(CORPUS[index]) is None


def test_mutated_templates_are_refused_or_format_safely():
    rng = random.Random(4321)
    outcomes = {"formatted": 0, "refused, does not parse": 0, "refused, misused directive": 0}
    for i in range(240):
        text = template_corpus.mutate(CORPUS[i % len(CORPUS)], rng)
        outcome = _check(text)
        if outcome is None:
            outcomes["formatted"] += 1
        elif not _parses(text):
            assert outcome.startswith("refused: velto.format.syntax: "), outcome
            outcomes["refused, does not parse"] += 1
        else:
            # A mutation may misuse 'fmt: off' / 'fmt: on'; nothing else
            # justifies refusing a template that parses.
            assert outcome.startswith("refused: velto.format.suppression: "), (outcome, text)
            outcomes["refused, misused directive"] += 1
    assert outcomes["formatted"] > 40 and outcomes["refused, does not parse"] > 40, outcomes


@pytest.mark.parametrize("text", [
    "<p>{{ entry +\n    61 }}</p>",
    "<div>\n  <span>{{ a and\n b }}</span>\n</div>\n",
    "<p c-title=\"a +\n b\">x</p>",
    "<div>\n  {{# a note, not a comment tag }}\n  <p>x</p>\n</div>\n",
])
def test_expressions_read_in_parentheses_format(text):
    # Templates read an expression as if it stood in parentheses; one that
    # is only a comment is an empty tuple, kept as written.
    assert _check(text) is None
