"""The examples of docs/template-language.md, rendered by the example runtime
(examples/render.py): each must give exactly the output or the error that the
page shows.

An example is a `html` block (the template), optionally with a `json` block
(its variables) and a `python user_rules` block (a dict of TagRules), closed
by a `text` block (the output) or a `text error` block (the error's message).
A `html component NAME` block defines a component for the examples after it.
A `pycon` block is a Python session, run as a doctest.
"""

import doctest
import json
import os
import re
import sys

import pytest

from velto_core.template_parser import TagRules

HERE = os.path.dirname(__file__)
DOC = os.path.join(HERE, "..", "..", "docs", "template-language.md")
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples"))
import render  # noqa: E402

FENCE = re.compile(r"^```([^\n`]*)\n(.*?)^```$", re.S | re.M)


def examples(text):
    """(line, components, template, variables, user_rules, expected, is_error) per example."""
    found, components, pending = [], {}, {}
    for match in FENCE.finditer(text):
        info, body = match.group(1).split(), match.group(2)
        line = text.count("\n", 0, match.start()) + 1
        kind = info[0] if info else ""
        if info[:2] == ["html", "component"] and len(info) == 3:
            components[info[2]] = body
        elif info == ["html"]:
            assert "template" not in pending, f"line {line}: the example before this one has no output"
            pending.update(template=body, line=line)
        elif info == ["json"]:
            pending["variables"] = json.loads(body)
        elif info == ["python", "user_rules"]:
            pending["user_rules"] = eval(body, {"TagRules": TagRules})
        elif kind == "text":
            assert info in (["text"], ["text", "error"]), f"line {line}: unknown block {info}"
            assert "template" in pending, f"line {line}: an output without a template"
            found.append((pending["line"], dict(components), pending["template"], pending.get("variables", {}),
                          pending.get("user_rules"), body, info == ["text", "error"]))
            pending = {}
        elif kind in ("html", "json", "text"):
            raise AssertionError(f"line {line}: unknown block {info}")
    assert "template" not in pending, f"line {pending.get('line')}: the last example has no output"
    return found


def sessions(text):
    """(line, text) of each `pycon` block."""
    return [(text.count("\n", 0, match.start()) + 1, match.group(2))
            for match in FENCE.finditer(text) if match.group(1).split() == ["pycon"]]


with open(DOC, encoding="utf-8") as doc:
    PAGE = doc.read()
EXAMPLES = examples(PAGE)
SESSIONS = sessions(PAGE)


def test_the_page_has_examples_of_every_construct():
    templates = "".join(example[2] + "".join(example[1].values()) for example in EXAMPLES)
    for construct in ("{{", "{#", "c-if=", "c-elif=", "c-else", "<c-if", "<c-elif", "<c-else>", "c-for=",
                      "c-empty", "<c-for", "<c-empty>", "<c-slot", "<c-fill", "data=\"{", " as ", "**", "fallback=",
                      "c-bind=", "#c-key=", "#c-ignore", "<c-component is=", "<c-element c-is=", "<>", "<c-raw>", "$c-props=",
                      "<!DOCTYPE", "<?"):
        assert construct in templates, construct
    assert any(example[4] for example in EXAMPLES), "no user_rules example"
    assert any(example[6] for example in EXAMPLES), "no error example"
    assert SESSIONS, "no Python session"


@pytest.mark.parametrize("line, components, template, variables, user_rules, expected, is_error", EXAMPLES,
                         ids=[f"line {example[0]}" for example in EXAMPLES])
def test_an_example_renders_as_the_page_shows(line, components, template, variables, user_rules, expected, is_error):
    renderer = render.Renderer(components, user_rules)
    if is_error:
        with pytest.raises((SyntaxError, ValueError, render.RenderError)) as info:
            renderer.render(template, **variables)
        assert str(info.value) + "\n" == expected
    else:
        assert renderer.render(template, **variables) == expected


@pytest.mark.parametrize("line, session", SESSIONS, ids=[f"line {line}" for line, _ in SESSIONS])
def test_a_python_session_gives_what_the_page_shows(line, session):
    test = doctest.DocTestParser().get_doctest(session, {}, f"line {line}", DOC, line)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test, out=lambda report: pytest.fail(report, pytrace=False))
    assert runner.summarize(verbose=False).attempted > 0


@pytest.mark.parametrize("page, message", [
    ("no examples here\n", None),
    ("```html\n<p></p>\n```\n", "the last example has no output"),
    ("```html\n<p></p>\n```\n```html\n<i></i>\n```\n```text\n<i></i>\n```\n", "the example before this one"),
    ("```text\nx\n```\n", "an output without a template"),
])
def test_the_extraction_refuses_an_example_without_output(page, message):
    if message is None:
        assert examples(page) == []
    else:
        with pytest.raises(AssertionError, match=message):
            examples(page)
