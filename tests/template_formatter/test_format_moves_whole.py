"""An element whose body the layout leaves as written (a body holding a
component, a c-if without c-else, text or an expression) moves as a whole:
every line that begins in that body moves as far as its start tag, never
left of column 0; an end tag that begins its line stands at its start tag's
column when that tag begins its line too, with the same indentation
characters. Raw elements, comments and expressions keep their lines.
Checked as properties over a table of component templates, by a few exact
outputs, and by rendering random component pages before and after
formatting with the example runtime."""

import importlib.util
import os
import pathlib
import random
import re
import sys

import pytest

from velto_core.template_formatter import format_template, prepare_embedded_format
from velto_core.template_parser import parse_template

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import render  # noqa: E402

_spec = importlib.util.spec_from_file_location("template_corpus", pathlib.Path(__file__).with_name("template_corpus.py"))
template_corpus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(template_corpus)

RAW = {"pre", "textarea", "script", "style", "c-raw"}
CONTROL = {"c-if", "c-elif", "c-else", "c-for", "c-empty"}
BLOCK = {"div", "section", "header", "footer", "main", "article", "aside", "nav", "form", "fieldset", "table",
         "thead", "tbody", "tr", "td", "th", "ul", "ol", "li", "p", "h1", "h2", "h3"}

TEMPLATES = {
    "component in a header": "<div>\n<header>\n<h1>{{ title }}</h1>\n<c-nav></c-nav>\n</header>\n</div>\n",
    "self-closing component, deeper": "<div>\n    <section>\n        <c-card/>\n    </section>\n</div>\n",
    "component with a body": (
        '<main>\n<section class="intro">\n  <h2>{{ title }}</h2>\n  <c-card>\n    <p>{{ user }}</p>\n'
        "  </c-card>\n</section>\n</main>\n"),
    "c-if beside blocks": (
        '<div>\n<section>\n<p>Intro</p>\n<c-if cond="show">\n  <p>{{ user }}</p>\n</c-if>\n<p>Outro</p>\n'
        "</section>\n</div>\n"),
    "c-for beside blocks": (
        '<div>\n        <ul>\n            <li c-for="x in items">{{ x }}</li>\n            <c-badge/>\n'
        "        </ul>\n</div>\n"),
    "table cells with components": (
        "<table>\n<tbody>\n<tr>\n<td>\n  <c-badge/>\n</td>\n<td>{{ count }}</td>\n<td>\n<div>\n<c-card/>\n</div>\n"
        "</td>\n</tr>\n</tbody>\n</table>\n"),
    "form with components": (
        '<form method="post">\n<fieldset>\n    <label>Name</label>\n    <c-input name="n"/>\n</fieldset>\n<div>\n'
        "<c-button>Save</c-button>\n</div>\n</form>\n"),
    "already indented": "<div>\n  <section>\n    <c-card/>\n  </section>\n</div>\n",
    "CRLF and tabs": "<div>\r\n\t<section>\r\n\t\t<c-card/>\r\n\t</section>\r\n</div>\r\n",
    "laid out inside moved": (
        "<div>\n<section>\n  <c-card/>\n  <ul>\n<li>a</li>\n  </ul>\n  <article>\n    <c-nav/>\n    text\n"
        "  </article>\n</section>\n</div>\n"),
    "moved left": (
        "<div>\n        <section>\n            <c-card/>\n            <div>\n                <c-nav/>\n"
        "            </div>\n        </section>\n</div>\n"),
    "start tag over lines": '<div>\n<section\n    class="a"\n    id="b">\n  <c-card/>\n</section>\n</div>\n',
    "expression over lines": "<div>\n<section>\n  {{\n    user\n  }}\n  <c-card/>\n</section>\n</div>\n",
    "raw and comments inside": (
        "<div>\n<section>\n<c-card/>\n<pre>\n  keep\n</pre>\n<!-- a\n     b -->\n{# c\n   d #}\n</section>\n</div>\n"),
    "text lines": "<div>\n<p>\n  Hello,\n  {{ user }}!\n</p>\n<p>x</p>\n</div>\n",
}


def _column(data, offset):
    line_start = max(data.rfind(b"\n", 0, offset), data.rfind(b"\r", 0, offset)) + 1
    return len(data[line_start:offset].decode())


def _begins_line(data, offset):
    line_start = max(data.rfind(b"\n", 0, offset), data.rfind(b"\r", 0, offset)) + 1
    return data[line_start:offset].strip(b" \t") == b""


def _walk(elements):
    """Every node with a body, depth first, outside raw elements."""
    for element in elements:
        node = element[0]
        if not hasattr(node, "end_tag"):
            continue
        yield node
        if node.start_tag.name.content.lower() not in RAW:
            yield from _walk(node.body.elements)


def _left_as_written(node):
    """Whether the layout leaves this body as written (as far as the table's
    shapes go): it holds text, an expression, a component, an inline element
    or a c-if without c-else."""
    names = []
    for element in node.body.elements:
        child = element[0]
        if hasattr(child, "start_tag"):
            names.append(child.start_tag.name.content.lower())
        elif hasattr(child, "value") or child.token.content.strip() and not child.token.content.startswith("<!--"):
            return True
    if "c-if" in names and "c-else" not in names:
        return True
    return any(n not in BLOCK and n not in CONTROL for n in names)


def _body_lines(data, node, comments):
    """Indentation of each line that begins directly in the node's body
    (not inside a child node, an expression or a comment), blank lines left
    out."""
    lo, hi = node.start_tag.token.end_index, node.end_tag.token.start_index
    holes = []
    for element in node.body.elements:
        child = element[0]
        token = child.start_tag.token if hasattr(child, "start_tag") else child.token
        end = child.end_tag.token.end_index if hasattr(child, "end_tag") else token.end_index
        if hasattr(child, "start_tag") or hasattr(child, "value") or token.content.startswith(("<!--", "{#")):
            holes.append((token.start_index, end))
    for comment in comments:
        holes.append((comment.token.start_index, comment.token.end_index))
    out = []
    for p in range(lo + 1, hi + 1):
        if data[p - 1:p] not in (b"\n", b"\r") or any(a <= p - 1 < b for a, b in holes):
            continue
        q = p
        while q < hi and data[q:q + 1] in (b" ", b"\t"):
            q += 1
        if data[q:q + 1] not in (b"\n", b"\r"):
            out.append(q - p)
    return out


@pytest.mark.parametrize("name", TEMPLATES)
def test_an_element_left_as_written_moves_as_a_whole(name):
    text = TEMPLATES[name]
    out = format_template(text)
    assert format_template(out) == out
    before, after = text.encode(), out.encode()
    tree_before, tree_after = parse_template(text), parse_template(out)
    nodes_before, nodes_after = list(_walk(tree_before.elements)), list(_walk(tree_after.elements))
    assert [n.start_tag.name.content for n in nodes_before] == [n.start_tag.name.content for n in nodes_after]
    for was, now in zip(nodes_before, nodes_after):
        what = f"<{now.start_tag.name.content}> in {out!r}"
        start, end = now.start_tag.token.start_index, now.end_tag.token.start_index
        # Every input aligns its tags; so does the output, but for a raw
        # element, whose end tag stays where its body ends.
        raw = now.start_tag.name.content.lower() in RAW
        if not raw and _begins_line(after, start) and _begins_line(after, end):
            assert _column(after, end) == _column(after, start), what
        if raw:
            body = slice(now.start_tag.token.end_index, end)
            assert after[body] == before[was.start_tag.token.end_index:was.end_tag.token.start_index], what
        elif _left_as_written(was):
            shift = _column(after, start) - _column(before, was.start_tag.token.start_index)
            lines = _body_lines(before, was, tree_before.comments)
            assert _body_lines(after, now, tree_after.comments) == [max(0, i + shift) for i in lines], what


@pytest.mark.parametrize("text, expected", [
    ("<div>\n<header>\n<h1>{{ t }}</h1>\n<c-nav></c-nav>\n</header>\n</div>\n",
     "<div>\n  <header>\n  <h1>{{ t }}</h1>\n  <c-nav></c-nav>\n  </header>\n</div>\n"),
    ("<div>\n    <section>\n        <c-card/>\n    </section>\n</div>\n",
     "<div>\n  <section>\n      <c-card/>\n  </section>\n</div>\n"),
    # A tab counts one column, as every column does; moved lines indent with spaces.
    ("<div>\r\n\t<section>\r\n\t\t<c-card/>\r\n\t</section>\r\n</div>\r\n",
     "<div>\r\n  <section>\r\n   <c-card/>\r\n  </section>\r\n</div>\r\n"),
    # A laid-out body inside a moved one is laid out from where its element moved to.
    ("<div>\n<section>\n<c-card/>\n<ul>\n<li>a</li>\n</ul>\n</section>\n</div>\n",
     "<div>\n  <section>\n  <c-card/>\n  <ul>\n    <li>a</li>\n  </ul>\n  </section>\n</div>\n"),
    # An element after another on the line that one ends on moves with that line: with
    # the line a moved body's end tag begins, not with one that begins in a raw body.
    ("<div>\n<section>\n<c-a>\n  x\n</c-a><c-b>\n y\n</c-b>\n</section>\n</div>\n",
     "<div>\n  <section>\n  <c-a>\n    x\n  </c-a><c-b>\n   y\n  </c-b>\n  </section>\n</div>\n"),
    ("<div>\n<section>\n<c-a/><pre>\nx\n</pre><c-b>\n  y\n</c-b>\n</section>\n</div>\n",
     "<div>\n  <section>\n  <c-a/><pre>\nx\n</pre><c-b>\n  y\n</c-b>\n  </section>\n</div>\n"),
    # Lines never move left of column 0, but an end tag stands where its start tag does;
    # raw bodies, comments and expressions keep their lines.
    ("<div><section>\n  <c-card/>\n</section></div>\n", "<div>\n  <section>\n<c-card/>\n  </section>\n</div>\n"),
    ("<div>\n<section>\n<c-card/>\n<pre>\n  x\n</pre>\n<!-- a\n b -->\n{{ [\n1] }}\n</section>\n</div>\n",
     "<div>\n  <section>\n  <c-card/>\n  <pre>\n  x\n</pre>\n  <!-- a\n b -->\n  {{\n    [1]\n  }}\n  </section>\n"
         "</div>\n"),
])
def test_exact_outputs(text, expected):
    assert format_template(text) == expected


# An element whose style shows white space as written keeps its body as a
# pre element does: every byte, neither laid out nor moved, its expressions
# as written. Any other style, or the same words elsewhere, moves it.
STYLES = [
    ('style="white-space: pre"', True),
    ('style="color: red; WHITE-SPACE :Pre-Wrap ; margin: 0"', True),
    ('STYLE="white-space:pre-line"', True),
    ("style='white-space: break-spaces !important'", True),
    # Read as a browser reads it: references decoded, comments dropped, the
    # longhand and the shorthand's forms, the last declaration counting.
    ('style="white-space:&#32;pre"', True),
    ('style="white-space&#58; pre"', True),
    ('style="white-space:pre/**/"', True),
    ('style="WHITE-SPACE: /* x */ pre-wrap"', True),
    ('style="white-space-collapse: preserve"', True),
    ('style="white-space-collapse: preserve-breaks"', True),
    ('style="white-space-collapse: break-spaces"', True),
    ('style="white-space: preserve nowrap"', True),
    ('style="white-space: pre; white-space: normal"', False),
    ('style="white-space-collapse: collapse"', False),
    ('style="white-space: nowrap"', False),
    ('style="white-space: prewrap"', False),
    ('style="x-white-space: pre"', False),
    ('data-style="white-space: pre"', False),
    ('title="white-space: pre"', False),
]


@pytest.mark.parametrize("attribute, kept", STYLES)
def test_a_style_that_shows_white_space_keeps_the_body(attribute, kept):
    text = f"<section>\n<p>\n<span {attribute}>{{{{ a+b }}}}\n  line 2</span>\n</p>\n</section>\n"
    body = "{{ a+b }}\n  line 2" if kept else "{{ a + b }}\n    line 2"
    assert format_template(text) == f"<section>\n  <p>\n  <span {attribute}>{body}</span>\n  </p>\n</section>\n"


@pytest.mark.parametrize("text, expected", [
    ('<section>\n<p>\n<span style="white-space: pre">line 1\n  line 2</span>\n</p>\n</section>\n',
     '<section>\n  <p>\n  <span style="white-space: pre">line 1\n  line 2</span>\n  </p>\n</section>\n'),
    # A block element so styled is placed, its body is not laid out.
    ('<div>\n<section style="white-space: pre"><p>a</p><p>b</p>\n  </section>\n</div>\n',
     '<div>\n  <section style="white-space: pre"><p>a</p><p>b</p>\n  </section>\n</div>\n'),
    # A component's body is not seen as preformatted; a suppression comment keeps it.
    ("<section>\n<p>\n<c-code>line 1\n  line 2</c-code>\n</p>\n</section>\n",
     "<section>\n  <p>\n  <c-code>line 1\n    line 2</c-code>\n  </p>\n</section>\n"),
    ("<section>\n<p>\n{# fmt: skip #}\n<c-code>line 1\n  line 2</c-code>\n</p>\n</section>\n",
     "<section>\n  <p>\n  {# fmt: skip #}\n<c-code>line 1\n  line 2</c-code>\n  </p>\n</section>\n"),
])
def test_preformatted_bodies(text, expected):
    out = format_template(text)
    assert out == expected
    assert format_template(out) == out


# An end tag that begins its line stands at its start tag's column, with the
# start tag's indentation characters: spaces where the start tag moved, its
# own tabs where it stayed. A tab counts one column.
@pytest.mark.parametrize("text, expected", [
    ("<section>\n\t\t<p>\n\t\tHello\n\t\t</p>\n</section>\n",
     "<section>\n  <p>\n\t\tHello\n  </p>\n</section>\n"),
    ("<div>\r\n\t\t<p>\r\n\t\tHello\r\n\t\t</p>\r\n</div>\r\n", "<div>\r\n  <p>\r\n\t\tHello\r\n  </p>\r\n</div>\r\n"),
    ("<c-x>\n\t<p>\n\tHello\n  </p>\n</c-x>\n", "<c-x>\n\t<p>\n\tHello\n\t</p>\n</c-x>\n"),
    ("<c-card>\n \t<p>\n\tx\n\t</p>\n</c-card>\n", "<c-card>\n \t<p>\n\tx\n \t</p>\n</c-card>\n"),
    ("<div>\n\t<c-card>\n\t\ttext\n\t\t</c-card>\n</div>\n", "<div>\n\t<c-card>\n\t\ttext\n\t</c-card>\n</div>\n"),
    ('<div>\n  <c-if cond="a">\n\t\t<p>x</p>\n\t</c-if>\n</div>\n', '<div>\n  <c-if cond="a">\n\t\t<p>x</p>\n  </c-if>\n</div>\n'),
    # A laid-out body closes at its start tag's indentation too.
    ("<c-x>\n\t<div><p>a</p></div>\n</c-x>\n", "<c-x>\n\t<div>\n   <p>a</p>\n\t</div>\n</c-x>\n"),
    # Raw bodies and templates in attribute values keep their lines.
    ("<div>\n\t<pre>\n  x\n    </pre>\n</div>\n", "<div>\n  <pre>\n  x\n    </pre>\n</div>\n"),
    ('<div c-x="<> <p>\n\ta\n  </p> </>"></div>\n', '<div\n  c-x="<>\n    <p>\n\ta\n  </p>\n  </>"\n></div>\n'),
])
def test_end_tag_indentation(text, expected):
    out = format_template(text)
    assert out == expected
    assert format_template(out) == out


# A body kept as written keeps every byte, the elements it holds included:
# no layout rule reaches in, not even the end tag's column. Around it the
# template is laid out as ever. (text, the same formatted; unchanged when None)
KEPT_BODIES_HOLDING_ELEMENTS = [
    ("<pre>\n  <code>x = 1\n</code></pre>\n", None),
    ("<div>\n<pre>\n  <code>x = 1\n</code>\n</pre>\n</div>\n", "<div>\n  <pre>\n  <code>x = 1\n</code>\n</pre>\n</div>\n"),
    ("<section>\n<div>\n<pre>\n    <code>\n  <b>x</b>\n      </code>\n</pre>\n</div>\n</section>\n",
     "<section>\n  <div>\n    <pre>\n    <code>\n  <b>x</b>\n      </code>\n</pre>\n  </div>\n</section>\n"),
    ("<div>\n<pre>\n  <div>\n    <p>{{ a+b }}</p>\n </div>\n</pre>\n</div>",
     "<div>\n  <pre>\n  <div>\n    <p>{{ a+b }}</p>\n </div>\n</pre>\n</div>"),
    ("<pre>\n\t<code>x\n </code></pre>", None),
    ("<div>\n\t<pre>\n\t\t<code>\n\t\tx\n\t</code>\n\t</pre>\n</div>\n",
     "<div>\n  <pre>\n\t\t<code>\n\t\tx\n\t</code>\n\t</pre>\n</div>\n"),
    ("<pre>\r<ul><p></p>\r </ul></pre>", None),
    ("<div>\r<pre>\r  <ul>\r<li>a</li>\r</ul>\r</pre>\r</div>\r", "<div>\r  <pre>\r  <ul>\r<li>a</li>\r</ul>\r</pre>\r</div>\r"),
    ("<div>\r\n<pre>\r\n  <code>x = 1\r\n</code>\r\n</pre>\r\n</div>\r\n",
     "<div>\r\n  <pre>\r\n  <code>x = 1\r\n</code>\r\n</pre>\r\n</div>\r\n"),
    ('<div style="white-space: pre-wrap">\n  <p>Line\n</p>\n</div>\n', None),
    ('<dl style="white-space:break-spaces">\n <c-ws>\n</c-ws></dl>', None),
    ('<section>\n<p>\n<span style="white-space: pre"><b>\n  a\n    </b></span>\n</p>\n</section>\n',
     '<section>\n  <p>\n  <span style="white-space: pre"><b>\n  a\n    </b></span>\n  </p>\n</section>\n'),
    ('<pre>\n  <c-card>\n    <p>x</p>\n</c-card>\n  <c-card c-head="<>\n<p>a</p>\n</>">\n</c-card></pre>', None),
    ("<ul>\n<li>\n<textarea>\n  <b>\n</b></textarea>\n</li>\n</ul>",
     "<ul>\n  <li>\n  <textarea>\n  <b>\n</b></textarea>\n  </li>\n</ul>"),
    ("<main>\n<c-raw>\n  <p>\n  {{ x }}\n    </p>\n</c-raw>\n</main>\n", None),
]


@pytest.mark.parametrize("text, expected", KEPT_BODIES_HOLDING_ELEMENTS)
def test_a_kept_body_holding_elements_formats_byte_for_byte(text, expected):
    expected = text if expected is None else expected
    out = format_template(text)
    assert out == expected
    assert format_template(out) == out
    assert prepare_embedded_format(text).formatted_source == expected


# -- rendering before and after ------------------------------------------

COMPONENTS = {
    "card": '<div class="card"><c-slot/></div>',
    "nav": "<nav>home</nav>",
    "badge": "<b>new</b>",
    "button": "<button><c-slot/></button>",
}
VARIABLES = {"title": "T", "user": "<u>", "show": True, "hide": False, "items": ["a", "b"], "count": 3}


class _Page:
    """Random component pages over the names above, written with random
    indentation (spaces or tabs, aligned or not) and newlines."""

    def __init__(self, rng):
        self.rng = rng

    def indent(self, depth):
        r = self.rng
        unit = r.choice(["  ", "    ", "\t", ""])
        return unit * depth + r.choice(["", "", " ", "   "])

    def gap(self, depth):
        return self.rng.choice(["\n", "\n", "\n\n", " "]) + self.indent(depth)

    def leaf(self, depth):
        r = self.rng
        return r.choice([
            "<c-card/>", "<c-nav></c-nav>", "<c-badge />", "{{ title }}", "Some text", "{{ user }} and more",
            "<p>{{ count }}</p>", "<span>x</span>", '<c-if cond="show"><p>shown</p></c-if>',
            '<c-if cond="hide">' + self.gap(depth + 1) + "<p>hidden</p>" + self.gap(depth) + "</c-if>",
            "<pre>\n  kept\n    as is\n</pre>", "<!-- a\n   note -->", "{# b\n   note #}",
            "{{\n" + self.indent(depth + 1) + "title\n" + self.indent(depth) + "}}",
        ])

    def node(self, depth):
        r = self.rng
        if depth > 4 or r.random() < 0.3:
            return self.leaf(depth)
        kind = r.choice(["div", "section", "ul", "td", "card", "button", "if"])
        inner = "".join(self.gap(depth + 1) + self.node(depth + 1) for _ in range(r.randint(1, 3))) + self.gap(depth)
        if kind == "ul":
            inner = self.gap(depth + 1) + '<li c-for="x in items">{{ x }}</li>' + inner
            return "<ul>" + inner + "</ul>"
        if kind == "td":
            return "<table><tr><td>" + inner + "</td></tr></table>"
        if kind in ("card", "button"):
            return f"<c-{kind}>" + inner + f"</c-{kind}>"
        if kind == "if":
            return '<c-if cond="show">' + inner + '</c-if><c-else><p>no</p></c-else>'
        return f"<{kind}>" + inner + f"</{kind}>"

    def page(self):
        body = "".join(self.gap(0) + self.node(0) for _ in range(self.rng.randint(1, 3))).lstrip()
        text = "<div>" + self.gap(1) + body + self.gap(0) + "</div>\n"
        return text.replace("\n", "\r\n") if self.rng.random() < 0.2 else text


def _meaning(text):
    html = render.Renderer(COMPONENTS).render(text, **VARIABLES)
    # White space outside pre elements is layout; inside them it is content.
    parts = re.split(r"(<pre>.*?</pre>)", html, flags=re.S)
    return [p if p.startswith("<pre>") else re.sub(r"\s*([<>])\s*", r"\1", re.sub(r"\s+", " ", p)).strip()
            for p in parts]


def test_random_component_pages_render_alike_after_formatting():
    rng = random.Random(48)
    moved = 0
    for _ in range(150):
        text = _Page(rng).page()
        for source in (text, template_corpus.one_line(text)):
            out = format_template(source)
            assert format_template(out) == out
            assert _meaning(out) == _meaning(source), source
            moved += out != source
    assert moved > 100
