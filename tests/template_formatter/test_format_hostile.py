"""Hostile input: huge, deep or dense templates give a result or a
TemplateFormatError, quickly and without exhausting memory or the stack."""

import pytest

from velto_core.template_formatter import TemplateFormatError, format_template

TEN_MB = 10_000_000


def _outcome(text):
    try:
        return format_template(text)
    except TemplateFormatError as exc:
        return exc


@pytest.mark.parametrize("text,expected", [
    ("x" * TEN_MB, None),
    ('<div class="' + "a" * TEN_MB + '"></div>', '<div\n  class="' + "a" * TEN_MB + '"\n></div>'),
    ("<pre>" + "a  b\n" * (TEN_MB // 5) + "</pre>", None),
], ids=["text", "attribute", "pre"])
def test_ten_megabytes(text, expected):
    assert format_template(text) == (expected or text)


def nested_lines(depth):
    """`depth` nested divs around "x", laid out."""
    opening = [" " * (2 * i) + "<div>" for i in range(depth - 1)]
    closing = [" " * (2 * i) + "</div>" for i in reversed(range(depth - 1))]
    return "\n".join(opening + [" " * (2 * depth - 2) + "<div>x</div>"] + closing)


@pytest.mark.parametrize("depth", [760, 1000])
def test_deepest_nesting_the_parser_accepts_is_laid_out(depth):
    spans = "<span>" * depth + "x" + "</span>" * depth
    assert format_template(spans) == spans
    divs = "<div>" * depth + "x" + "</div>" * depth
    assert format_template(divs) == nested_lines(depth)
    # One level more is refused by the parser.
    deeper = "<div>" * 1001 + "</div>" * 1001
    assert _outcome(deeper).code == "velto.format.syntax"


def test_growth_past_the_size_cap_is_refused_as_such():
    # Thousands of paragraphs a thousand levels down: more indentation than a
    # pass may add.
    text = "<div>" * 999 + "<p>x</p>" * 5000 + "</div>" * 999
    out = _outcome(text)
    assert isinstance(out, TemplateFormatError) and out.code == "velto.format.invariant"
    assert out.message.startswith("formatted text would grow past the formatter's size limit of ")


@pytest.mark.parametrize("text,expected", [
    ("<p>" + " ".join("{{ a%d + b }}" % i for i in range(10000)) + "</p>", None),
    ("<div>" + "".join("{{ a%d+b }}" % i for i in range(10000)) + "</div>",
     "<div>" + "".join("{{ a%d + b }}" % i for i in range(10000)) + "</div>"),
], ids=["paragraph", "div"])
def test_ten_thousand_expressions_on_one_line(text, expected):
    # With no room left on the line, each stays on it, spacing normalized.
    assert format_template(text) == (expected or text)


def test_ten_thousand_items_in_one_expression():
    text = "{{ " + ", ".join("f(x%d)" % i for i in range(10000)) + " }}"
    out = format_template(text)
    assert out.startswith("{{\n  (\n    f(x0),\n    f(x1),\n") and format_template(out) == out
