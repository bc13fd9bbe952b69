"""Templates rendered by the example runtime (examples/render.py), which
implements the compiled module's names and the sandbox functions: what the
compiler emits and what the runtime expects must not drift apart. Loop and
fill bindings follow the sandbox's rules: a name the sandbox refuses to bind
is refused, and what is accepted renders."""

import os
import re
import sys
import threading

import pytest

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import parse_template

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import render  # noqa: E402

EXPECTED_PAGE = (
    '<section class="card" data-tone="wide"><h2><em>Untitled</em>!</h2><p>12.50 in 2 orders</p></section>\n'
    '<table><tr><td data-key="1">1</td><td title="Order 1" data-x="tea">tea</td></tr>'
    '<tr><td data-key="2">2</td><td title="Order 2" data-x="&lt;jam&gt;">&lt;jam&gt;</td></tr></table>\n'
    "<ul><li>no tags</li></ul>\n"
    "<p disabled>tea first</p>\n"
)


def test_the_demo_page_renders_every_construct():
    html = render.Renderer(render.COMPONENTS).render(
        render.PAGE, kind="wide", total=12.5, orders=[(1, "tea"), (2, "<jam>")], tags=[], len=len)
    assert html == EXPECTED_PAGE


COMPONENTS = {
    "box": '<b><c-slot c-a="1" c-b="2">none</c-slot></b>',
    "card": '<div class="card"><c-slot name="title">Untitled</c-slot>|<c-slot/></div>',
}


@pytest.mark.parametrize("text, variables, expected", [
    # Loops, nested clauses with conditions, and the empty branch.
    ('<i c-for="x in xs">{{ x }}</i><i c-empty>-</i>', {"xs": [1, 2]}, "<i>1</i><i>2</i>"),
    ('<i c-for="x in xs">{{ x }}</i><i c-empty>-</i>', {"xs": []}, "<i>-</i>"),
    ('<c-for each="(a, b) in xs for c in b if c">{{ a }}{{ c }};</c-for>', {"xs": [(1, [0, 2, 3])]}, "12;13;"),
    # Conditions.
    ('<c-if cond="n > 1">big</c-if><c-elif cond="n">one</c-elif><c-else>none</c-else>', {"n": 1}, "one"),
    ('<p c-if="n">{{ n }}</p><p c-else>zero</p>', {"n": 0}, "<p>zero</p>"),
    # Components, slots and fills with data, a fallback, and a default fill.
    ('<c-box><c-fill name="default" data="{ a, **rest }">{{ a }}+{{ rest["b"] }}</c-fill></c-box>', {},
     "<b>1+2</b>"),
    ('<c-box><c-fill name="default" data="d">{{ d["b"] }}</c-fill></c-box>', {}, "<b>2</b>"),
    ('<c-card><c-fill name="title" fallback="f">[{{ f }}]</c-fill><c-fill name="default">x</c-fill></c-card>', {},
     '<div class="card">[Untitled]|x</div>'),
    ("<c-card>{{ v }}</c-card>", {"v": "<&>"}, '<div class="card">Untitled|&lt;&amp;&gt;</div>'),
    # Keys, spreads, template attributes, expression attributes, f-strings.
    ('<a #c-key="k" c-bind="attrs" c-href="u" c-title="<>to {{ u }}</>" hidden>go</a>',
     {"k": 7, "attrs": {"rel": "next", "data-on": True}, "u": "/x?a&b"},
     '<a rel="next" data-on href="/x?a&amp;b" title="to /x?a&amp;b" hidden data-key="7">go</a>'),
    ('{{ f"{x!r:>6}|{y:.{p}f}" }}', {"x": "ab", "y": 2.5, "p": 2}, "  &#x27;ab&#x27;|2.50"),
])
def test_constructs_render(text, variables, expected):
    assert render.Renderer(COMPONENTS).render(text, **variables) == expected


def fullwidth(name):
    return "".join(chr(ord(c) - ord("a") + 0xFF41) for c in name)


def byte_span(text, part):
    start = len(text[: text.index(part)].encode())
    return start, start + len(part.encode())


FILL = '<c-box><c-fill name="default" {}>{}</c-fill></c-box>'

# Each template is written with {} where a binding goes: the refused text,
# then an ordinary twin that parses, compiles and renders. `located` is the
# text the refusal points at in the refused template.
BINDINGS = [
    ('<i c-for="{} in xs">{{{{ {} }}}}</i>', "call", "cell", "call", {"xs": [1, 2]}, "<i>1</i><i>2</i>"),
    ('<i c-for="(a, {}) in xs">{{{{ a }}}}{{{{ {} }}}}</i>', "attribute", "attr", "attribute", {"xs": [(1, 2)]},
     "<i>12</i>"),
    ('<i c-for="q in xs for {} in q">{{{{ {} }}}}</i>', "context", "ctx", "context", {"xs": [[1, 2]]},
     "<i>1</i><i>2</i>"),
    ('<c-for each="{} in xs">{{{{ {} }}}}</c-for>', "source", "src", "source", {"xs": "ab"}, "ab"),
    ('<c-for each="a, {} in xs">{{{{ {} }}}}</c-for>', "slice", "b", "slice", {"xs": [(1, 2)]}, "2"),
    ('<i c-for="{} in xs">{{{{ {} }}}}</i>', fullwidth("call"), fullwidth("cell"), fullwidth("call"), {"xs": [3]},
     "<i>3</i>"),
    (FILL.format('data="{{ a as {} }}"', "{{{{ {} }}}}"), "call", "cell", "call", {}, "<b>1</b>"),
    (FILL.format('data="{{ a, **{} }}"', '{{{{ {}["b"] }}}}'), "context", "ctx", "context", {}, "<b>2</b>"),
    (FILL.format('data="{}"', '{{{{ {}["a"] }}}}'), fullwidth("variable"), fullwidth("value"),
     fullwidth("variable"), {}, "<b>1</b>"),
    (FILL.format('data="{{ {} }}"', "{{{{ {} }}}}"), "format", "b", "format", {}, "<b>2</b>"),
    (FILL.format('fallback="{}"', "{{{{ {} }}}}"), "template", "text", "template", {}, "<b>none</b>"),
]


@pytest.mark.parametrize("pattern, refused, twin, located, variables, expected", BINDINGS)
def test_a_binding_of_a_sandbox_name_is_refused_at_the_name(pattern, refused, twin, located, variables, expected):
    text = pattern.format(refused, refused)
    with pytest.raises(SyntaxError) as info:
        parse_template(text)
    normalized = {fullwidth(n): n for n in ("call", "variable")}.get(refused, refused)
    assert info.value.diagnostic.message.endswith(f"SyntaxError: cannot bind sandbox name '{normalized}'")
    d = info.value.diagnostic
    assert (d.start_index, d.end_index) == byte_span(text, located)
    assert render.Renderer(COMPONENTS).render(pattern.format(twin, twin), **variables) == expected


# The same refusals as safe_eval gives for a comprehension, where a loop
# clause breaks a sandbox rule somewhere else than in a binding.
ASYNC = "Validation Error: Async comprehensions are not allowed for security reasons"
CLAUSES = [
    ('<i c-for="q in xs {} r in q">{{ r }}</i>', "async for", "for", ASYNC, "<i>1</i><i>2</i>"),
    ('<c-for each="q in xs {} r in q">{{ r }}</c-for>', "async for", "for", ASYNC, "12"),
    ('<i c-for="q in xs if ({} := 1)">{{ q }}</i>', "call", "cell", "SyntaxError: cannot bind sandbox name 'call'",
     "<i>[1]</i><i>[2]</i>"),
    ('<i c-for="q in xs for r in q if ({} := r)">{{ r }}</i>', "q", "w",
     "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'q'", "<i>1</i><i>2</i>"),
    ('<i c-for="q in xs if [{} for {} in q]">{{ q }}</i>', "source", "s",
     "SyntaxError: cannot bind sandbox name 'source'", "<i>[1]</i><i>[2]</i>"),
]


@pytest.mark.parametrize("pattern, refused, twin, message, expected", CLAUSES)
def test_a_loop_clause_gives_the_sandboxs_refusal(pattern, refused, twin, message, expected):
    clause = pattern.split('"')[1].replace("{}", refused)
    with pytest.raises(SyntaxError) as sandbox:
        safe_eval(f"[None for {clause}]")
    assert sandbox.value.args == (message,)
    with pytest.raises(SyntaxError) as info:
        parse_template(pattern.replace("{}", refused))
    assert info.value.diagnostic.message.endswith("Failed to parse 'each' attribute: " + message)
    assert render.Renderer().render(pattern.replace("{}", twin), xs=[[1], [2]]) == expected


@pytest.mark.parametrize("text, variables, expected", [
    ('<i c-for="\uff58 in xs">{{ x }}</i>', {"xs": [1]}, "<i>1</i>"),
    ('<i c-for="x in xs if \uff58">{{ \uff58 }}</i>', {"xs": [0, 1]}, "<i>1</i>"),
    ('<c-box><c-fill name="default" data="{ a as \uff4b }">{{ k }}</c-fill></c-box>', {}, "<b>1</b>"),
    ('<c-box><c-fill name="default" data="\ufb01">{{ fi["a"] }}</c-fill></c-box>', {}, "<b>1</b>"),
    ('<c-box><c-fill name="default" fallback="\uff46">[{{ f }}]</c-fill></c-box>', {}, "<b>[none]</b>"),
])
def test_bound_names_are_bound_as_python_reads_them(text, variables, expected):
    assert render.Renderer(COMPONENTS).render(text, **variables) == expected


def test_bound_names_are_reported_normalized_at_their_place_as_written():
    loop = parse_template('<i c-for="(\uff58, y) in xs"></i>').elements[0]._0
    assert [(v.content, v.start_index, v.end_index, v.line_col) for v in loop.introduced_variables] == [
        ("x", 11, 14, (1, 12)), ("y", 16, 17, (1, 15))]
    fill = parse_template('<c-box><c-fill name="default" data="{ \uff4b, b as \uff56, **\uff52 }"></c-fill></c-box>')
    fill = fill.elements[0]._0.body.elements[0]._0
    assert [v.content for v in fill.introduced_variables] == ["k", "v", "r"]
    pattern = fill.start_tag.attrs[1].fill_data_pattern
    assert [(f.source.content, f.target.content) for f in pattern.fields] == [("\uff4b", "k"), ("b", "v")]
    # Messages show a name as written.
    with pytest.raises(SyntaxError, match="Cannot define variable '\uff58' more than once"):
        parse_template('<i c-for="(x, \uff58) in xs"></i>')


class User:
    name = "ann"

    def greet(self):
        return "hi"


class Refused:
    """A row's leak must raise a RenderError matching this pattern."""

    def __init__(self, pattern):
        self.pattern = pattern


EVIL = 'x" onclick="evil()'

# Each way out of the sandbox or out of an attribute's quotes, then an
# ordinary twin that renders. A leak is refused with a RenderError, or, for
# markup inside an attribute, escaped so it stays inside the quotes.
LEAKS = [
    ('{{ "{0.greet.__func__.__globals__[User]}".format(u) }}', Refused("private attribute '__func__'"),
     '{{ "{0} items, {1.name}".format(n, u) }}', "3 items, ann"),
    ('{{ "{u.greet.__globals__}".format_map({"u": u}) }}', Refused("private attribute '__globals__'"),
     '{{ "{u.name}: {m[k]}".format_map({"u": u, "m": {"k": 1}}) }}', "ann: 1"),
    ('{{ str.format("{0.__class__}", u) }}', Refused("'format' of a string class"),
     '{{ str(n) + "{:>3}".format(n) }}', "3  3"),
    ('{{ (x for x in xs).gi_frame.f_back }}', Refused("private attribute 'gi_frame'"),
     "{{ list(x for x in xs) }}", "[1, 2]"),
    ('{{ u.greet.__func__ }}', Refused("private attribute '__func__'"), "{{ u.greet() }}", "hi"),
    ("{{ str.mro() }}", Refused("private attribute 'mro'"), "{{ sorted(xs, reverse=True) }}", "[2, 1]"),
    ("{{ type(u) }}", Refused("undefined variable 'type'"), '{{ int("4") + len(xs) }}', "6"),
    ('{{ getattr(u, "name") }}', Refused("undefined variable 'getattr'"), "{{ u.name }}", "ann"),
    ("{{ vars(u) }}", Refused("undefined variable 'vars'"), "{{ dict(a=n) }}", "{&#x27;a&#x27;: 3}"),
    ('{{ __import__("os") }}', Refused("undefined variable '__import__'"), "{{ abs(-n) }}", "3"),
    ("{{ cls() }}", Refused("cannot call <class"), "{{ str(u.name).upper() }}", "ANN"),
    ("<p c-t=\"<><b c-x='n'>y</b></>\">q</p>", '<p t="&lt;b x=&quot;3&quot;&gt;y&lt;/b&gt;">q</p>',
     '<p c-t="<>{{ n }} &amp; {{ s }}</>">q</p>', '<p t="3 &amp; &lt;i&gt;">q</p>'),
    ('<p c-t="m">q</p>', '<p t="&quot;&gt;&lt;b&gt;">q</p>', '<p c-t="s">q</p>', '<p t="&lt;i&gt;">q</p>'),
    ('<p c-bind="{k: 1}">q</p>', Refused("'c-bind' gives an invalid attribute name 'x\" onclick"),
     '<p c-bind="{\'data-x\': 1, \'hidden\': True}">q</p>', '<p data-x="1" hidden>q</p>'),
    ('<p c-bind="{n: 1}">q</p>', Refused("'c-bind' gives an invalid attribute name 3"),
     '<p c-bind="{\'aria-label\': s}">q</p>', '<p aria-label="&lt;i&gt;">q</p>'),
    ('<c-element c-is="k">q</c-element>', Refused("<c-element> needs one valid HTML tag name"),
     '<c-element c-is="\'em\'" c-bind="{\'title\': s}">q</c-element>', '<em title="&lt;i&gt;">q</em>'),
]


@pytest.mark.parametrize("leak, refused, twin, expected", LEAKS)
def test_a_leak_is_refused_and_its_twin_renders(leak, refused, twin, expected):
    variables = {"u": User(), "n": 3, "xs": [1, 2], "w": 3, "cls": User, "k": EVIL, "s": "<i>",
                 "m": render.Markup('"><b>')}
    renderer = render.Renderer()
    if isinstance(refused, Refused):
        with pytest.raises(render.RenderError, match=re.escape(refused.pattern)):
            renderer.render(leak, **variables)
    else:
        assert renderer.render(leak, **variables) == refused
    assert renderer.render(twin, **variables) == expected


def test_f_strings_format_through_the_guarded_formatter():
    # safe_eval writes an f-string's template with its braces doubled; were a
    # field to walk attributes all the same, the formatter refuses it.
    origin = render.Origin("x", render.TemplateText("x"), 0)
    assert render.format_(render.Scope({}), origin, (0, 1), "{:>3}|{{}}", ("a", None, "")) == "  a|{}"
    for template, spec in [("{0.__class__}", ""), ("{}", ("{0.__class__}", "x"))]:
        with pytest.raises(render.RenderError, match="private attribute '__class__'"):
            render.format_(render.Scope({}), origin, (0, 1), template, ("a", None, spec))


@pytest.mark.parametrize("expression, expected", [
    ("str(1) + str(int('2')) + str(float('0.5'))", "120.5"),
    ("len(range(4)), min(xs), max(xs), sum(xs), abs(-1), round(2.675, 2)", "(4, 1, 3, 6, 1, 2.67)"),
    ("sorted(xs, reverse=True), list(reversed(xs)), tuple(xs), set([1, 1])", "([3, 2, 1], [3, 1, 2], (2, 1, 3), {1})"),
    ("list(enumerate('ab')), dict(zip('ab', xs)), any(xs), all([]), bool(0), divmod(7, 2)",
     "([(0, 'a'), (1, 'b')], {'a': 2, 'b': 1}, True, True, False, (3, 1))"),
    ("len == 1", "False"),
])
def test_templates_have_the_safe_builtins(expression, expected):
    html = render.Renderer().render("{{ %s }}" % expression, xs=[2, 1, 3])
    assert html == render.escape(expected)


def test_the_context_comes_before_the_builtins():
    assert render.Renderer().render("{{ len }}", len="mine") == "mine"


@pytest.mark.parametrize("text, components, message", [
    ("<p>\n  {{ xs + nope }}</p>", {}, "undefined variable 'nope' in 'nope' at line 2, column 11"),
    ("<p>\n\n {{ 1 / 0 }}</p>", {}, "ZeroDivisionError: division by zero in '1 / 0' at line 3, column 5"),
    ('<p\n  c-title="x.y">q</p>', {}, "undefined variable 'x' in 'x' at line 2, column 12"),
    ('<i c-for="a in 5">{{ a }}</i>', {}, "TypeError: 'int' object is not iterable in 'a in 5' at line 1, column 11"),
    ('<i c-for="a in xs if é.b">{{ a }}</i>', {}, "undefined variable 'é' in 'é' at line 1, column 22"),
    ('<p>\n <i c-t="<>ab {{ nope }}</>">x</i></p>', {}, "undefined variable 'nope' in 'nope' at line 2, column 18"),
    ('<p c-t="  <b>{{ nope }}</b>">x</p>', {}, "undefined variable 'nope' in 'nope' at line 1, column 17"),
    ("<p>\n <c-card/></p>", {"card": "<div>\n  {{ nope }}</div>"},
     "undefined variable 'nope' in 'nope' at line 2, column 6 of component 'card' (in <c-card> at line 2, column 2)"),
    ("<c-nope/>", {}, "unknown component 'nope' at line 1, column 1"),
    ('<c-box>\n<c-fill name="default" data="{ a, zz }">{{ zz }}</c-fill></c-box>', {"box": COMPONENTS["box"]},
     "the slot passes no field 'zz' at line 2, column 24 (in <c-box> at line 1, column 1)"),
    ("<p>\n <c-self/></p>", {"self": "<i>\n <c-self/></i>"},
     "components nested more than 50 deep: <c-self> at line 2, column 2 of component 'self'"),
])
def test_errors_name_the_template_line_and_column(text, components, message):
    with pytest.raises(render.RenderError) as info:
        render.Renderer(components).render(text, xs=[1])
    assert str(info.value) == message


# A static attribute as authored, and as it comes out: the same whether the
# element is written as it stands or through the runtime (beside a `c-`
# attribute, or as a `<c-element>` whose tag is known only when it renders).
STATIC_ATTRIBUTES = [
    ('title="a &amp; b"', 'title="a &amp; b"'),
    ("title='say \"hi\"'", "title='say \"hi\"'"),
    ("data-x=a&amp;b", "data-x=a&amp;b"),
    ('alt="1 < 2 &lt; 3"', 'alt="1 < 2 &lt; 3"'),
    ('title="{{ x }}"', 'title="{{ x }}"'),
    ("hidden", "hidden"),
    ('value=""', "value"),
]


@pytest.mark.parametrize("authored, written", STATIC_ATTRIBUTES)
def test_a_static_attribute_is_written_as_authored(authored, written):
    renderer = render.Renderer()
    assert renderer.render(f"<p {authored}>x</p>") == f"<p {written}>x</p>"
    assert renderer.render(f'<p {authored} c-id="n">x</p>', n=1) == f'<p {written} id="1">x</p>'
    assert renderer.render(f'<c-element c-is="t" {authored}>x</c-element>', t="p") == f"<p {written}>x</p>"


@pytest.mark.parametrize("text, components, expected", [
    ('<c-show v="a &amp; b"/>', {"show": "<p>{{ v }}</p>"}, "<p>a &amp; b</p>"),
    ("<c-show v='&lt;i&gt; &quot;q&quot;'/>", {"show": "<p>{{ v }}</p>"}, "<p>&lt;i&gt; &quot;q&quot;</p>"),
    ('<c-link href="/a?x=1&amp;y=2"/>', {"link": '<a c-href="href">go</a>'}, '<a href="/a?x=1&amp;y=2">go</a>'),
    # A named reference without its ';' before '=' or a letter stays text in
    # an attribute, as a browser reads it.
    ('<c-link href="/s?q=1&region=us&copy=2&not;&copy 3"/>', {"link": '<a c-href="href">go</a>'},
     '<a href="/s?q=1&amp;region=us&amp;copy=2\u00ac\u00a9 3">go</a>'),
    ('<c-row><c-fill name="default" data="{ label }">{{ label }}</c-fill></c-row>',
     {"row": '<b><c-slot label="a &amp; b">x</c-slot></b>'}, "<b>a &amp; b</b>"),
    ('<c-element is="p" c-bind="b" title="a &amp; b">x</c-element>', {}, '<p id="7" title="a &amp; b">x</p>'),
])
def test_a_component_gets_what_a_static_value_means(text, components, expected):
    assert render.Renderer(components).render(text, b={"id": 7}) == expected


@pytest.mark.parametrize("name, allowed", [
    # Noncharacters: U+FDD0 to U+FDEF and the last two of every plane.
    ("a\ufffe", False),
    ("\uffff", False),
    ("a\U0001fffe", False),
    ("a\U0010ffff", False),
    ("a\ufdd0", False),
    ("a\ufdef", False),
    ("a\ufdcf", True),
    ("a\ufdf0", True),
    ("a\ufffd", True),
    # Controls, white space and the characters that end a name.
    ("a\x00", False),
    ("a\x1f", False),
    ("a\x9f", False),
    ("a\tb", False),
    *[(f"a{c}b", False) for c in "\"'>/="],
    ("\ud800x", False),
    ("a\udfff", False),
    ("a b", False),
    ("a\x7f", False),
    ("a\x85", False),
    ("", False),
    ("a\U0001fffd", True),
    ("x\U00010000", True),
    ("data-\u00e9", True),
    ("@click", True),
])
def test_c_bind_spreads_only_names_html_allows(name, allowed):
    renderer = render.Renderer()
    if allowed:
        assert renderer.render('<p c-bind="b">q</p>', b={name: 1}) == f'<p {name}="1">q</p>'
    else:
        with pytest.raises(render.RenderError, match="'c-bind' gives an invalid attribute name"):
            renderer.render('<p c-bind="b">q</p>', b={name: 1})


@pytest.mark.parametrize("tag, refused", [
    *[(tag, True) for tag in ("script", "SCRIPT", "Style", "iframe", "xmp", "plaintext", "noscript", "noembed",
                              "noframes")],
    *[(tag, False) for tag in ("p", "H1", "textarea", "title", "scripts", "x-script")],
])
def test_a_tag_name_from_data_keeps_content_escaped_text(tag, refused):
    renderer = render.Renderer()
    template = '<c-element c-is="tag">{{ body }}</c-element>'
    if refused:
        with pytest.raises(render.RenderError, match=re.escape(f"<c-element> cannot take the tag name {tag!r}")):
            renderer.render(template, tag=tag, body="alert(1)")
    else:
        assert renderer.render(template, tag=tag, body="<b>") == f"<{tag}>&lt;b&gt;</{tag}>"
    # Written in the template, the tag is the author's choice, also where the
    # element is rendered by the runtime.
    assert renderer.render(f'<c-element is="{tag}">x</c-element>') == f"<{tag}>x</{tag}>"
    assert renderer.render(f'<c-element is="{tag}" c-bind="{{}}">x</c-element>') == f"<{tag}>x</{tag}>"


def test_components_nest_up_to_the_limit():
    renderer = render.Renderer({"down": '<i c-if="n"><c-down c-n="n - 1"/></i>'})
    depth = render.MAX_COMPONENT_DEPTH
    assert renderer.render('<c-down c-n="n"/>', n=depth - 1) == "<i>" * (depth - 1) + "</i>" * (depth - 1)
    with pytest.raises(render.RenderError, match=f"components nested more than {depth} deep"):
        renderer.render('<c-down c-n="n"/>', n=depth)


def test_threads_share_one_renderer():
    # Four threads render components nested just under the limit with one
    # Renderer, all four at the deepest level at once (the barrier), twenty
    # times: each render counts its own nesting.
    depth = render.MAX_COMPONENT_DEPTH - 1
    renderer = render.Renderer({"down": '<i c-if="n"><c-down c-n="n - 1" c-meet="meet"/></i><b c-else>{{ meet() }}</b>'})
    barrier = threading.Barrier(4, timeout=60)
    expected = "<i>" * depth + "<b>met</b>" + "</i>" * depth
    results, errors = [], []

    def meet():
        barrier.wait()
        return "met"

    def work():
        try:
            for _ in range(20):
                results.append(renderer.render('<c-down c-n="n" c-meet="meet"/>', n=depth, meet=meet))
        except Exception as error:  # told below; the others stop waiting
            errors.append(error)
            barrier.abort()

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors, f"{len(errors)} renders failed, the first with: {errors[0]}"
    assert results == [expected] * 80


@pytest.mark.parametrize("name", ["text", "self", "variables"])
def test_a_variable_may_have_any_name(name):
    assert render.Renderer().render("<p>{{ %s }}</p>" % name, **{name: "<x>"}) == "<p>&lt;x&gt;</p>"
