"""parse_template through the Python API: arguments, languages, raised
errors with their diagnostics, and the positions of every token."""

import random
import sys

import pytest

from velto_core.template_parser import TagRules, Template, parse_template


# --- arguments -----------------------------------------------------------

@pytest.mark.parametrize(
    "call, named",
    [
        (lambda: parse_template(1), "input"),
        (lambda: parse_template(b"<p></p>"), "input"),
        (lambda: parse_template("x", lang=1), "lang"),
        (lambda: parse_template("x", user_rules=5), "user_rules"),
        (lambda: parse_template("x", user_rules=[("my-tag", TagRules())]), "user_rules"),
        (lambda: parse_template("x", user_rules={1: TagRules()}), "user_rules"),
        (lambda: parse_template("x", user_rules={"my-tag": 1}), "user_rules"),
        # The user_rules check comes before the language name.
        (lambda: parse_template("x", lang="bad", user_rules=5), "user_rules"),
    ],
)
def test_wrong_argument_types_name_the_argument(call, named):
    with pytest.raises(TypeError) as info:
        call()
    assert named in str(info.value)


@pytest.mark.parametrize(
    "call",
    [
        lambda: parse_template(),
        lambda: parse_template("x", None, None, None),
        lambda: parse_template("x", language="python"),
        lambda: parse_template("x", input="y"),
    ],
)
def test_argument_binding_errors(call):
    with pytest.raises(TypeError):
        call()


def test_lone_surrogates_pass_the_encoding_error_through():
    with pytest.raises(UnicodeEncodeError):
        parse_template("\ud800")
    with pytest.raises(UnicodeEncodeError):
        parse_template("x", lang="\ud800")
    with pytest.raises(UnicodeEncodeError):
        parse_template("x", user_rules={"\ud800": TagRules()})


@pytest.mark.parametrize("name", ["JS", "", "Python", " python", "javascript "])
def test_unknown_language_names(name):
    with pytest.raises(ValueError) as info:
        parse_template("<p></p>", lang=name)
    assert str(info.value) == f"Unknown language: '{name}'. Supported: python, js, php, go, rust"
    assert not hasattr(info.value, "diagnostic")


@pytest.mark.parametrize(
    "lang, message",
    [
        ("js", "JavaScript/TypeScript expression parsing is not yet implemented"),
        ("javascript", "JavaScript/TypeScript expression parsing is not yet implemented"),
        ("php", "PHP expression parsing is not yet implemented"),
        ("go", "Go expression parsing is not yet implemented. Expressions use Expr or CEL-Go syntax, not raw Go code."),
        (
            "rust",
            "Rust expression parsing is not yet implemented. Expressions use CEL-Rust, fasteval, or evalexpr "
            "syntax, not raw Rust code.",
        ),
    ],
)
def test_refusing_languages(lang, message):
    assert parse_template("<p>plain</p>", lang=lang) == parse_template("<p>plain</p>")
    with pytest.raises(SyntaxError) as info:
        parse_template("<p>{{ x }}</p>", lang=lang)
    assert str(info.value).endswith("= Failed to parse expression: " + message)


def test_python_and_empty_rules_behave_like_the_defaults():
    source = '<c-for each="x in xs"><p c-if="x">{{ x.name }}</p></c-for>'
    base = parse_template(source)
    assert isinstance(base, Template)
    assert parse_template(source, lang="python") == base
    assert parse_template(source, lang=None, user_rules={}) == base
    assert parse_template(source, user_rules={"x-card": TagRules(), "x-card ": TagRules()}) == base


# --- raised errors -----------------------------------------------------------

def test_syntax_error_carries_the_rendered_block_and_diagnostic():
    with pytest.raises(SyntaxError) as info:
        parse_template("<div>\n  <span></div>")
    exc = info.value
    d = exc.diagnostic
    assert str(exc) == d.message
    assert exc.msg == d.message
    assert d.message == (
        "Parse error:  --> 2:9\n"
        "  |\n"
        "2 |   <span></div>\n"
        "  |         ^----^\n"
        "  |\n"
        "  = Mismatched tags: expected closing tag '</span>', found '</div>'"
    )
    assert d.code == "velto.parse.syntax"
    assert (d.start_index, d.end_index) == (14, 20)
    assert (d.start_line, d.start_column, d.end_line, d.end_column) == (2, 9, 2, 15)
    assert exc.filename is None and exc.lineno is None


@pytest.mark.parametrize(
    "source",
    ["<div>", "{{ x }", "</p>", "{# open", "<c-for></c-for>", '<p c-x="a b"></p>', "<p a=></p>", "\n\n   <q"],
)
def test_every_failure_message_equals_its_diagnostic(source):
    with pytest.raises((SyntaxError, ValueError)) as info:
        parse_template(source)
    d = info.value.diagnostic
    assert str(info.value) == d.message
    assert d.message.startswith("Parse error: ")
    if isinstance(info.value, SyntaxError):
        assert d.code == "velto.parse.syntax"
        assert d.start_index <= d.end_index <= len(source.encode())
    else:
        assert d.code == "velto.parse.value"
        assert d.start_index is None and d.end_line is None


@pytest.mark.parametrize(
    "source, wanted",
    [
        # A fault of the tree comes before a grammar failure further on: the grammar's is reported.
        ("</p>\n<div>{{ x }", "Failed to parse template"),
        ("<p>\n</div>\n<span {{", "Failed to parse template"),
        ('<c-for each="x in xs"></c-for>{{ ', "Failed to parse template"),
        # Without a grammar failure, the first fault of the tree, not a later one.
        ("</p></div>", "Unexpected closing tag '</p>'"),
        ("<div></span><p>", "Mismatched tags"),
        # A template comment anywhere at the top never hides a fault before it.
        ("</p>{# note #}<b>", "Unexpected closing tag '</p>'"),
    ],
)
def test_a_grammar_failure_outranks_earlier_faults_of_the_tree(source, wanted):
    with pytest.raises((SyntaxError, ValueError)) as info:
        parse_template(source)
    assert wanted in info.value.diagnostic.message


def test_grammar_failure_position_in_multibyte_text():
    source = "é€😀\n  {{ x }"
    with pytest.raises(SyntaxError) as info:
        parse_template(source)
    d = info.value.diagnostic
    assert d.start_index == len("é€😀\n  {{ x ".encode())
    assert (d.start_line, d.start_column) == (2, 8)


# --- positions over a corpus ---------------------------------------------------

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>{{ page.title }} — Velto</title>
  <style>body { margin: 0 } {# layout #}</style>
  <script>window.cfg = {{ config | tojson }};</script>
</head>
<body class="{{ theme }}">
  <!-- header -->
  <header c-if="user" #c-key="user.id">
    Hello, {{ user.name }}! {# greeting #}
    <img src="{{ user.avatar }}" alt=avatar>
  </header>
  <main>{{ content }}</main>
  <c-raw>{{ not parsed }}</c-raw>
  <textarea name="notes">{{ notes }}</textarea>
</body>
</html>
"""

COMPONENT = """<header><c-slot name="header" required>Default header</c-slot><c-slot></c-slot></header>
<c-card c-title="<>Title: {{ title }}</>" c-footer="<b>{{ footer }}</b>">
  <c-fill name="row" data="{ item, index as i, **rest }">
    <td c-bind="rest">{{ i }}: {{ item.label }}</td>
  </c-fill>
  <c-fill name="empty" data="row" fallback="nothing">{{ row }} {{ nothing }}</c-fill>
</c-card>
"""

LOOPS = """<ul>
  <c-for each="(k, v) in pairs if v > threshold">
    <li #c-key="k">{{ k }} = {{ v # value
    }}</li>
  </c-for>
  <c-empty>none</c-empty>
  <c-if cond="count > 1">many</c-if><c-elif cond="count == 1">one</c-elif><c-else>zero</c-else>
  <tr c-for="row in rows" c-if="show_rows">\t<td>{{ row.cells[0] }}</td></tr>
  <p>Ünïcödé {{ naïve }} 日本語 {{ 名前 }}\r\n{{ after_crlf }}</p>
</ul>
"""


def walk_tokens(obj, out):
    kind = type(obj).__name__
    if kind == "Token":
        out.append(obj)
        return
    if isinstance(obj, (list, tuple)):
        for item in obj:
            walk_tokens(item, out)
        return
    if obj is None or isinstance(obj, (str, int, bool)):
        return
    for field in dir(obj):
        if field.startswith("_") and field != "_0":
            continue
        if field[:1].isupper():
            continue
        value = getattr(obj, field)
        if callable(value):
            continue
        walk_tokens(value, out)


def expected_line_col(data, start):
    line_start = data.rfind(b"\n", 0, start) + 1
    return (data.count(b"\n", 0, start) + 1, len(data[line_start:start].decode()) + 1)


@pytest.mark.parametrize("source", [PAGE, COMPONENT, LOOPS], ids=["page", "component", "loops"])
def test_every_token_is_its_source_slice(source):
    tree = parse_template(source)
    data = source.encode()
    tokens = []
    walk_tokens(tree, tokens)
    assert len(tokens) > 40
    for tok in tokens:
        assert 0 <= tok.start_index <= tok.end_index <= len(data)
        piece = data[tok.start_index : tok.end_index]
        if tok.content == "default" and piece.startswith(b"<c-slot"):
            continue  # an unnamed slot is named at its start tag
        assert piece.decode() == tok.content  # also proves character boundaries
        assert tuple(tok.line_col) == expected_line_col(data, tok.start_index), tok


@pytest.mark.parametrize("letter", ["é", "中", "😀"], ids=["latin1", "bmp", "astral"])
def test_non_ascii_input_is_read_without_caching_its_utf8_on_the_str(letter):
    # A fresh str at each width: tokens still slice its UTF-8, and the str
    # keeps no UTF-8 copy of itself after the call.
    source = "".join([f"<p title='{letter}'>{letter}{{{{ n }}}}</p>\r\n"] * 3)
    size_before = sys.getsizeof(source)
    tree = parse_template(source)
    assert sys.getsizeof(source) == size_before
    data = source.encode()
    tokens = []
    walk_tokens(tree, tokens)
    assert tokens
    for tok in tokens:
        assert data[tok.start_index : tok.end_index].decode() == tok.content
        assert tuple(tok.line_col) == expected_line_col(data, tok.start_index), tok


def test_corpus_facts():
    tree = parse_template(COMPONENT)
    assert [s.token.content for s in tree.slots] == ["header", "default"]
    assert [s.required for s in tree.slots] == [True, False]
    card = tree.elements[2]._0
    fills = [e._0 for e in card.body.elements if type(e).__name__ == "TemplateElement_Node"]
    fills = [f for f in fills if f.name == "c-fill"]
    assert [v.content for v in fills[0].introduced_variables] == ["item", "i", "rest"]
    assert [v.content for v in fills[1].introduced_variables] == ["row", "nothing"]
    assert card.contains_fills

    loops = parse_template(LOOPS)
    names = [v.content for v in loops.used_variables]
    assert names[:3] == ["pairs", "threshold", "count"]
    assert "k" not in names and "v" not in names and "naïve" in names and "名前" in names


# --- bad input never crashes ------------------------------------------------------

def parse_or_error(text):
    try:
        return parse_template(text)
    except (SyntaxError, ValueError) as exc:
        assert str(exc) == exc.diagnostic.message
        return exc


def test_random_text_gives_a_tree_or_an_error():
    rng = random.Random(20261216)
    alphabet = list("<>/!?{}#\"'=-c ab\n\r\t") + ["c-", "{{", "}}", "{#", "#}", "<>", "</>", "é", "😀", "\x00"]
    for _ in range(3000):
        text = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 40)))
        parse_or_error(text)
    for _ in range(300):
        text = "".join(chr(rng.randint(1, 0x10FFFF)) for _ in range(rng.randint(0, 30)))
        text = "".join(c for c in text if not 0xD800 <= ord(c) <= 0xDFFF)
        parse_or_error(text)


@pytest.mark.parametrize(
    "text",
    [
        "<div>" * 100_000,
        "</div>" * 1000,
        "{{ " + "{" * 100_000 + " }}",
        "{{ " + "(" * 100_000 + " }}",
        '<p c-x="' + "<>" * 50_000,
        "<!--" * 10_000,
        "{{ '" * 10_000,
        "<script>" * 10_000,
        '<p c-a="<><q c-b=\'<><r c-c=<>x</></r></>\'></q></>"></p>',
    ],
    ids=["divs", "closers", "braces", "parens", "fragments", "comments", "quotes", "scripts", "nested-fragments"],
)
def test_hostile_input(text):
    result = parse_or_error(text)
    if isinstance(result, Exception):
        d = result.diagnostic
        assert d.start_index is None or d.start_index <= len(text.encode())


def test_deep_nesting_is_refused_at_the_documented_depth():
    with pytest.raises(SyntaxError) as info:
        parse_template("<div>" * 1001 + "</div>" * 1001)
    assert info.value.diagnostic.message.endswith("= Elements are nested too deeply: more than 1000 levels")
    assert info.value.diagnostic.start_index == 5000
    parse_template("<div>" * 1000 + "</div>" * 1000)
    with pytest.raises(SyntaxError) as braces:
        parse_template("{{ " + "{" * 300 + "}" * 300 + " }}")
    assert braces.value.diagnostic.start_index == 3 + 256
    assert braces.value.diagnostic.message.endswith(
        "= Failed to parse template: braces nested more than 256 levels deep in an expression"
    )


def test_ten_megabytes_of_text():
    text = ("<p class=row>lorem {{ ipsum }} dolor</p>\n" * 260_000)[: 10 * 1024 * 1024]
    result = parse_or_error(text)
    assert isinstance(result, (Template, Exception))
    big = "x" * (10 * 1024 * 1024)
    tree = parse_template(big)
    assert tree.elements[0]._0.token.end_index == len(big)
