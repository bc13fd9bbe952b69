"""Inputs that once crashed, corrupted markup or were judged unevenly, with
the result each must give through the Python API."""

import pytest

from velto_core import html_transform, template_parser as tp

T = tp.Token("x", 0, 1, (1, 1))


def claims_length(n, items):
    """A sequence whose __len__ reports `n` whatever it holds."""
    return type("Claims", (), {"__len__": lambda self: n, "__getitem__": lambda self, i: items[i]})()


def parse(src):
    return tp.parse_template(src)


def compiled_markup(src):
    """The markup of a template without runtime parts, from the compiled module."""
    scope = {}
    exec(tp.compile_template(parse(src)), scope)
    return "".join(scope["generate_template"]())


def comments(src):
    return [(c.token.content, c.token.start_index, c.token.line_col) for c in parse(src).comments]


def loop_node(src):
    node = parse(src).elements[0]._0
    return ([t.content for t in node.introduced_variables], [t.content for t in node.used_variables])


def transform(html, check):
    return html_transform.transform_html(html, [], [], check_end_names=check)


class Raises:
    def __init__(self, kind, message):
        self.kind, self.message = kind, message


CASES = [
    # A sequence's length is a hint: a huge one neither fails nor reserves.
    ("Expr, len 2**62", lambda: tp.Expr(T, T, claims_length(2**62, [T]), []).used_variables, [T]),
    ("Expr, len 10**9", lambda: len(tp.Expr(T, T, [], claims_length(10**9, [])).comments), 0),
    ("Expr, len 2**64", lambda: tp.Expr(T, T, claims_length(2**64, [T]), []).used_variables, [T]),
    (
        "TagRules, nested lengths",
        lambda: tp.TagRules(claims_length(2**62, [claims_length(2**62, ["id"])]), allowed_slots=claims_length(10**9, ["a"])).allowed_attrs,
        [["id"]],
    ),
    ("Template, len 2**62", lambda: tp.Template(claims_length(2**62, []), None, claims_length(2**62, [T]), None).used_variables, [T]),
    # "/>" right after an unquoted value would become part of it.
    ("void, unquoted value", lambda: compiled_markup("<img src=a.png>"), "<img src=a.png />"),
    ("void, unquoted type", lambda: compiled_markup("<input type=text>"), "<input type=text />"),
    ("void, unquoted, self-closing", lambda: compiled_markup("<br class=a/>"), "<br class=a/ />"),
    ("void, quoted value", lambda: compiled_markup('<img src="a.png">'), '<img src="a.png"/>'),
    ("void, bare attribute", lambda: compiled_markup("<input disabled>"), "<input disabled/>"),
    ("non-void, unquoted value", lambda: compiled_markup("<p class=a></p>"), "<p class=a></p>"),
    (
        "void, unquoted then morph marker",
        lambda: compiled_markup("<img src=a #c-ignore>"),
        '<img src=a data-velto-morph="ignore"/>',
    ),
    # A c-for attribute takes the clauses that <c-for each> takes.
    ("c-for attribute with a filter", lambda: loop_node('<li c-for="x in xs if x.ok">{{ x }}</li>'), (["x"], ["xs"])),
    ("c-for tag with a filter", lambda: loop_node('<c-for each="x in xs if x.ok">{{ x }}</c-for>'), (["x"], ["xs"])),
    (
        "c-for attribute, two clauses",
        lambda: loop_node('<li c-for="x in xs for y in x.ys if y">{{ y }}</li>'),
        (["x", "y"], ["xs"]),
    ),
    ("c-for attribute, plain clause", lambda: loop_node('<li c-for="x in xs">{{ x }}</li>'), (["x"], ["xs"])),
    (
        "c-for attribute, comment in a filtered clause",
        lambda: comments('<ul>\n<li c-for="x in xs if x  # note\n">{{ x }}</li></ul>'),
        [("# note", 30, (2, 26))],
    ),
    (
        "c-for attribute, not a clause",
        lambda: parse('<li c-for="xs">x</li>'),
        Raises(SyntaxError, "Failed to parse 'each' attribute: "),
    ),
    (
        "c-for attribute, neither clause nor expression",
        lambda: parse('<li c-for="x in">x</li>'),
        Raises(SyntaxError, "Failed to parse expression: "),
    ),
    # A condition tag needs its condition, as the attribute form does.
    ("c-if, bare cond", lambda: parse("<c-if cond>a</c-if>"), Raises(SyntaxError, "'cond' attribute must have a non-empty value.")),
    ("c-if, blank cond", lambda: parse('<c-if cond=" ">a</c-if>'), Raises(SyntaxError, "'cond' attribute must have a non-empty value.")),
    (
        "c-elif, empty cond",
        lambda: parse('<c-if cond="a">a</c-if><c-elif cond="">b</c-elif>'),
        Raises(SyntaxError, "'cond' attribute must have a non-empty value."),
    ),
    ("div, blank c-if", lambda: parse('<div c-if=" ">a</div>'), Raises(SyntaxError, "'c-if' attribute must have a non-empty value.")),
    # Comments inside the attributes of a void element, with and without "/".
    ("void without slash", lambda: comments('<img c-src="u # note">'), [("# note", 14, (1, 15))]),
    ("void with slash", lambda: comments('<img c-src="u # note"/>'), [("# note", 14, (1, 15))]),
    (
        "void, tag comment before attribute comment",
        lambda: comments('<br {# t #} c-title="u # a">'),
        [("{# t #}", 4, (1, 5)), ("# a", 23, (1, 24))],
    ),
    # The end-name check is never more lenient than the plain stack.
    ("self-closed br, stray </br>", lambda: transform("<br/></br>", False), Raises(ValueError, "ill-formed document: close tag `</br>` does not match any open tag")),
    ("self-closed br, stray </br>, checked", lambda: transform("<br/></br>", True), Raises(ValueError, "ill-formed document: close tag `</br>` does not match any open tag")),
    ("stray </br> in p", lambda: transform("<p></br></p>", False), Raises(ValueError, "ill-formed document: close tag `</p>` does not match any open tag")),
    ("stray </br> in p, checked", lambda: transform("<p></br></p>", True), Raises(ValueError, "ill-formed document: expected `</p>`, but `</br>` was found")),
    ("extra </p>, checked", lambda: transform("<p><br></p></p>", True), Raises(ValueError, "ill-formed document: close tag `</p>` does not match any open tag")),
    ("extra </p>", lambda: transform("<p><br></p></p>", False), ("<p><br/></p></p>", {})),
    ("br closed by </br>", lambda: transform("<br></br>", True), ("<br/>", {})),
    ("br left open, checked", lambda: transform("<div><br></div>", True), ("<div><br/></div>", {})),
    ("unquoted value before />", lambda: transform("<img src=a.png>", False), ("<img src=a.png />", {})),
]


@pytest.mark.parametrize("label,run,expected", CASES, ids=[c[0] for c in CASES])
def test_input_gives_its_result(label, run, expected):
    if isinstance(expected, Raises):
        with pytest.raises(expected.kind) as info:
            run()
        assert type(info.value) is expected.kind
        assert expected.message in str(info.value)
    else:
        assert run() == expected


def test_cond_refusal_points_at_the_attribute():
    with pytest.raises(SyntaxError) as info:
        parse('<c-if cond="  ">a</c-if>')
    d = info.value.diagnostic
    assert (d.start_index, d.end_index) == (6, 15)
