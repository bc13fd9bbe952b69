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


def test_thousand_deep_nesting():
    spans = "<span>" * 1000 + "x" + "</span>" * 1000
    assert format_template(spans) == spans
    # Laid out, a thousand levels indent past what a pass may produce: a
    # clean refusal.
    divs = "<div>" * 1000 + "x" + "</div>" * 1000
    out = _outcome(divs)
    assert isinstance(out, TemplateFormatError) and out.code == "velto.format.invariant"
    # One level more is refused by the parser.
    deeper = "<div>" * 1001 + "</div>" * 1001
    assert _outcome(deeper).code == "velto.format.syntax"


@pytest.mark.parametrize("text", [
    "<p>" + " ".join("{{ a%d + b }}" % i for i in range(10000)) + "</p>",
    "<div>" + "".join("{{ a%d+b }}" % i for i in range(10000)) + "</div>",
    "{{ " + ", ".join("f(x%d)" % i for i in range(10000)) + " }}",
], ids=["paragraph", "div", "one expression"])
def test_ten_thousand_expressions_on_one_line(text):
    # Each expression far right on the line would be re-indented by its
    # column; the plan stops once it outgrows what a pass may produce.
    out = _outcome(text)
    assert isinstance(out, (str, TemplateFormatError))
    if isinstance(out, str):
        assert format_template(out) == out
