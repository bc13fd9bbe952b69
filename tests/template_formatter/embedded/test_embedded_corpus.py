"""Round trip of the embedded-format protocol over realistic templates: every
offered body goes through an identity provider and through a provider that
re-indents it. The composition either verifies, equal to the splice the
protocol describes laid out again where the splice moved what follows an end
tag, or is refused with a stated provider failure; a body is never corrupted.
A reply that gives every body back unchanged always composes."""

import importlib.util
import pathlib
import re

import pytest

_spec = importlib.util.spec_from_file_location(
    "template_corpus", pathlib.Path(__file__).parent.parent / "template_corpus.py")
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)
from velto_core.template_formatter import (TemplateFormatError, finish_embedded_format, format_template,
                                           prepare_embedded_format)

OWN = [
    "<html>\n<head>\n<style>\n  body { margin: 0; }\n  @media (max-width: 600px) {\n    .nav { display: none }\n  }\n"
    "</style>\n</head>\n<body>\n<main>\n<p>{{ user.name }}</p>\n<script>\n    const re = /\\d+'/g;\n"
    "    function total(items) {\n      return items.map((x) => x.price).reduce((a, b) => a + b, 0) / 100;\n    }\n"
    "    document.title = `Cart: ${total([]) }`;\n</script>\n</main>\n</body>\n</html>\n",
    "<div>\r\n<script type=\"module\">\r\n  import { mount } from './app.js';\r\n\r\n  mount(document.body);\r\n"
    "</script>\r\n</div>\r\n",
    "<section><style>.a{color:red}.b{}</style><script>if (a) {b()} else {c()}</script></section>",
    "<c-if test=\"debug\"><script>\n  // it's only a comment\n  console.log('debug');\n</script></c-if>",
]
CORPUS = [t for t in template_corpus.corpus(seed=4321, count=60) if "<script" in t or "<style" in t] + OWN
LEADING = re.compile(r"^[ \t]*", re.M)


def reframe(text):
    """The provider form, written again here from its description."""
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    blank = [not line.strip(" \t\n\f\r") for line in lines]
    while lines and blank[0]:
        lines.pop(0), blank.pop(0)
    while lines and blank[-1]:
        lines.pop(), blank.pop()
    if not lines:
        return ""
    m = min(len(l) - len(l.lstrip(" \t")) for l, b in zip(lines, blank) if not b)
    return "\n".join(l[m:] if len(l) >= m else l for l in lines)


def splice(plan, texts):
    """The composition, written again here; offsets are UTF-8 bytes."""
    out, at = [], 0
    source = plan.formatted_source.encode()
    for request, text in sorted(zip(plan.requests, texts), key=lambda p: p[0][5][0]):
        (start, end), indent, nl = request[5], request[6], request[7]
        body = reframe(text)
        rep = "" if not body else nl + nl.join(" " * indent + l for l in body.split("\n")) + nl + " " * max(indent - 2, 0)
        out += [source[at:start], rep.encode()]
        at = end
    return b"".join(out + [source[at:]]).decode()


def identity(text):
    return text


def reindent(text):
    """Doubles every line's indentation and ends with a line break."""
    return LEADING.sub(lambda m: m.group(0) * 2, text) + "\n"


@pytest.mark.parametrize("provider", [identity, reindent])
def test_round_trip_verifies_or_is_refused(provider):
    offered = composed = 0
    for source in CORPUS:
        try:
            plan = prepare_embedded_format(source)
        except TemplateFormatError:
            continue
        assert plan.formatted_source == format_template(source)
        texts = [provider(r[4]) for r in plan.requests]
        offered += len(texts)
        results = [("formatted", plan.id, r[0], t, provider.__name__, None) for r, t in zip(plan.requests, texts)]
        try:
            text, notices, providers = finish_embedded_format(plan, results)
        except TemplateFormatError as e:
            assert e.code == "velto.format.provider-invalid"
            assert e.message.startswith(("composed embedded output", "provider output for")), e.message
            continue
        composed += 1
        assert text == format_template(splice(plan, texts))
        assert format_template(text) == text
        assert notices == plan.notices
        assert providers == ([provider.__name__] if texts else [])
        again = prepare_embedded_format(text)
        assert [reframe(r[4]) for r in again.requests] == [reframe(t) for t in texts]
    assert offered >= 10 and composed >= 5


SWEEP = template_corpus.corpus(seed=2024, count=600)


def test_every_unchanged_reply_composes():
    offered = relaid = 0
    for source in SWEEP:
        try:
            plan = prepare_embedded_format(source)
        except TemplateFormatError:
            continue
        if not plan.requests:
            continue
        offered += 1
        texts = [r[4] for r in plan.requests]
        same = [("formatted", plan.id, r[0], t, None, None) for r, t in zip(plan.requests, texts)]
        text, notices, providers = finish_embedded_format(plan, same)
        spliced = splice(plan, texts)
        assert text == format_template(spliced)
        assert (notices, providers) == (plan.notices, [])
        relaid += text != spliced
        unchanged = [("unchanged", plan.id, r[0], None, None, None) for r in plan.requests]
        assert finish_embedded_format(plan, unchanged)[0] == plan.formatted_source
    # The sweep meets splices whose end tag moves a layout that hangs on its column.
    assert offered >= 50 and relaid >= 5
