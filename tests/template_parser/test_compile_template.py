"""compile_template through the Python API: arguments and languages, the
module text, executing the module against stand-in runtime constructors,
and template text that must come back unchanged from the generated source."""

import inspect
import random
import re
import threading

import pytest

from velto_core.template_parser import (
    Expr,
    HtmlAttr,
    HtmlAttrKind,
    HtmlEndTag,
    HtmlStartTag,
    Node,
    Template,
    TemplateElement,
    Text,
    Token,
    compile_template,
    parse_template,
)

EMPTY_MODULE = "def generate_template():\n    body = []\n    return body\n"

CONSTRUCTORS = [
    "ExprNode", "ElementAttrsNode", "ElementKeyNode", "ComponentNode", "SlotNode", "FillNode",
    "IfNode", "ForNode", "StaticHtmlAttr", "ExprHtmlAttr", "TemplateHtmlAttr", "FillDataBinding",
]


class Source:
    """Stands in for the runtime's `source`."""

    def __repr__(self):
        return "SRC"


SRC = Source()


def run_module(text, module):
    """Executes the module with stand-in constructors and returns the node
    list as plain tuples: (constructor, *args), `source` as SRC, and every
    span replaced by the template text it covers."""
    encoded = text.encode()

    def show(value):
        if isinstance(value, tuple) and len(value) == 2 and all(type(v) is int for v in value):
            return encoded[value[0]:value[1]].decode()
        if isinstance(value, tuple):
            return tuple(show(v) for v in value)
        if isinstance(value, list):
            return [show(v) for v in value]
        return value

    def constructor(name):
        return lambda *args: (name,) + tuple(show(a) for a in args)

    namespace = {name: constructor(name) for name in CONSTRUCTORS}
    namespace["source"] = SRC
    exec(compile(module, "<template>", "exec"), namespace)
    return namespace["generate_template"]()


def nodes_of(text):
    return run_module(text, compile_template(parse_template(text)))


def token(content, start=0, line_col=(1, 1)):
    return Token(content, start, start + len(content.encode()), line_col)


def text_template(*texts):
    return Template([TemplateElement.Text(Text(token(t))) for t in texts], [], [], [])


# --- arguments and languages ----------------------------------------------

def test_signature_and_docstring():
    assert compile_template.__text_signature__ == "(template, lang=None)"
    assert compile_template.__doc__.startswith("Compile a parsed Template AST into host-language source code.")


def test_lone_surrogate_language_name_passes_the_encoding_error_through():
    with pytest.raises(UnicodeEncodeError):
        compile_template(Template([], [], [], []), lang="\ud800")


@pytest.mark.parametrize(
    "call, named",
    [
        (lambda: compile_template("<p></p>"), "template"),
        (lambda: compile_template(None), "template"),
        (lambda: compile_template(token("x")), "template"),
        (lambda: compile_template(Template([], [], [], []), lang=1), "lang"),
        (lambda: compile_template(Template([], [], [], []), b"python"), "lang"),
    ],
)
def test_wrong_argument_types_name_the_argument(call, named):
    with pytest.raises(TypeError, match=f"argument '{named}'"):
        call()


@pytest.mark.parametrize(
    "call",
    [
        lambda: compile_template(),
        lambda: compile_template(Template([], [], [], []), None, None),
        lambda: compile_template(Template([], [], [], []), language="python"),
    ],
)
def test_argument_binding_errors(call):
    with pytest.raises(TypeError):
        call()


def test_empty_template_and_default_language():
    empty = Template([], [], [], [])
    assert compile_template(empty) == EMPTY_MODULE
    t = parse_template("<ul><li c-for=\"x in xs\">{{ x }}</li></ul>")
    assert compile_template(t) == compile_template(t, None) == compile_template(t, lang="python")
    assert compile_template(template=t, lang=None) == compile_template(t)


@pytest.mark.parametrize("name", ["Python", "py", "", " python", "JS"])
def test_unknown_language_names(name):
    with pytest.raises(ValueError) as info:
        compile_template(Template([], [], [], []), lang=name)
    assert type(info.value) is ValueError
    assert str(info.value) == f"Unknown language: '{name}'. Supported: python, js, php, go, rust"


@pytest.mark.parametrize(
    "lang, message",
    [
        ("go", "Go code generation is not yet implemented"),
        ("js", "JavaScript code generation is not yet implemented"),
        ("javascript", "JavaScript code generation is not yet implemented"),
        ("php", "PHP code generation is not yet implemented"),
        ("rust", "Rust code generation is not yet implemented"),
    ],
)
def test_other_languages_refuse_after_compiling(lang, message):
    with pytest.raises(ValueError) as info:
        compile_template(parse_template("<p>{{ x }}</p>"), lang=lang)
    assert type(info.value) is ValueError
    assert str(info.value) == "Compile error: " + message
    # A template that does not compile reports that, not the refusal.
    with pytest.raises(SyntaxError) as info:
        compile_template(parse_template('<c-element is="my tag"></c-element>'), lang=lang)
    assert str(info.value) == "Compile error: <c-element>: my tag is not a valid HTML tag name"


@pytest.mark.parametrize(
    "text, error, message",
    [
        ('<c-element is="br">x</c-element>', SyntaxError, "<c-element>: void element 'br' cannot have children"),
    ],
)
def test_compile_errors_by_kind(text, error, message):
    with pytest.raises(error) as info:
        compile_template(parse_template(text))
    assert type(info.value) is error
    assert str(info.value) == "Compile error: " + message


def self_closing(name, *attrs):
    start = HtmlStartTag(token(f"<{name}/>"), token(name, 1), list(attrs), True, [])
    return Template([TemplateElement.Node(Node.SelfClosing(start, [], [], [], False))], [], [], [])


def static_attr(key, value):
    return HtmlAttr(token(f'{key}="{value}"'), token(key), token(f'"{value}"'), token(value), '"',
                    HtmlAttrKind.Static, [], [])


@pytest.mark.parametrize("name", ["c-element", "c-Component"])
def test_static_and_dynamic_is_together_is_a_syntax_error(name):
    # The parser refuses this pair itself; a tree built by hand reaches the compiler.
    with pytest.raises(SyntaxError) as info:
        compile_template(self_closing(name, static_attr("is", "p"), static_attr("c-is", "q")))
    assert str(info.value) == f"Compile error: <{name}> accepts either 'is' or 'c-is', not both"


def test_internal_error_is_a_value_error():
    key = HtmlAttr(token("#c-key", 3), token("#c-key", 3), None, None, None, HtmlAttrKind.Meta, [], [])
    start = HtmlStartTag(token("<p #c-key/>"), token("p", 1), [key], True, [])
    t = Template([TemplateElement.Node(Node.SelfClosing(start, [], [], [], False))], [], [], [])
    with pytest.raises(ValueError) as info:
        compile_template(t)
    assert type(info.value) is ValueError
    assert str(info.value) == (
        "Compile error: Internal error: '#c-key' reached the compiler without its expression value"
    )


def test_same_object_compiles_twice_alike_and_stays_unchanged():
    t = parse_template('<div c-if="a" c-for="x in xs">{{ x }}</div><p c-else>n</p>')
    before = repr(t)
    assert compile_template(t) == compile_template(t)
    assert repr(t) == before


# --- executing the module ---------------------------------------------------

def test_static_markup_is_one_string():
    assert nodes_of("<p class='a'  id=\"b\" hidden=\"\">x</p>\n<br/>") == ["<p class='a' id=\"b\" hidden>x</p>\n<br/>"]


def test_loop_with_empty_branch():
    text = '<ul>\n<li c-for="item in items">{{ item.name }}</li>\n<li c-empty>none</li>\n</ul>'
    assert nodes_of(text) == [
        "<ul>\n",
        ("ForNode", SRC, (
            ('<li c-for="item in items">{{ item.name }}</li>',
             (("ExprHtmlAttr", SRC, 'c-for="item in items"', "each", "item in items", ("items",)),),
             ["<li>", ("ExprNode", SRC, "{{ item.name }}", "item.name ", ("item",)), "</li>"],
             ("item",)),
            ("<li c-empty>none</li>", (), ["<li>none</li>"], ()),
        ), ("items",)),
        "\n</ul>",
    ]


def test_conditions():
    text = '<c-if cond="a > 1">big</c-if>\n<c-elif cond="b">mid</c-elif>\n<c-else>small</c-else>!'
    assert nodes_of(text) == [
        ("IfNode", SRC, (
            ('<c-if cond="a > 1">big</c-if>', (("ExprHtmlAttr", SRC, 'cond="a > 1"', "cond", "a > 1", ("a",)),), ["big"], ()),
            ('<c-elif cond="b">mid</c-elif>', (("ExprHtmlAttr", SRC, 'cond="b"', "cond", "b", ("b",)),), ["mid"], ()),
            ("<c-else>small</c-else>", (), ["small"], ()),
        ), ("a", "b")),
        "!",
    ]


def test_component_with_slot_fill_and_metadata():
    text = (
        '<c-Card title="T" c-count="n" #c-key="k" #c-ignore>'
        '<c-fill name="body" data="{ row, total as sum }">{{ row }}{{ sum }}</c-fill>'
        "</c-Card>"
        '<c-slot name="footer">f</c-slot>'
    )
    card, slot = nodes_of(text)
    assert card == (
        "ComponentNode", SRC, text[: text.index("<c-slot")],
        (("StaticHtmlAttr", SRC, 'title="T"', "title", "T", ()),
         ("ExprHtmlAttr", SRC, 'c-count="n"', "c-count", "n", ("n",))),
        [("FillNode", SRC, text[text.index("<c-fill"): text.index("</c-Card>")],
          (("StaticHtmlAttr", SRC, 'name="body"', "name", "body", ()),
           ("StaticHtmlAttr", SRC, 'data="{ row, total as sum }"', "data",
            ("FillDataBinding", (("row", "row"), ("total", "sum")), ""), ())),
          [("ExprNode", SRC, "{{ row }}", "row ", ("row",)), ("ExprNode", SRC, "{{ sum }}", "sum ", ("sum",))],
          (), ("row", "sum"))],
        ("n", "k"), "card", True,
        ("range", ("key", ("ExprHtmlAttr", SRC, '#c-key="k"', "#c-key", "k", ("k",))), ("morph", "ignore")),
    )
    assert slot == (
        "SlotNode", SRC, '<c-slot name="footer">f</c-slot>',
        (("StaticHtmlAttr", SRC, 'name="footer"', "name", "footer", ()),), ["f"], (), (),
    )


def test_dynamic_attributes_and_element_key():
    text = '<a href="/x" c-title="t" @c-click="go" #c-key="id">{{ t }}</a><input type="text">'
    assert nodes_of(text) == [
        "<a",
        ("ElementAttrsNode", SRC, '<a href="/x" c-title="t" @c-click="go" #c-key="id">',
         (("StaticHtmlAttr", SRC, 'href="/x"', "href", "/x", ()),
          ("ExprHtmlAttr", SRC, 'c-title="t"', "c-title", "t", ("t",)),
          ("StaticHtmlAttr", SRC, '@c-click="go"', "@c-click", "go", ())),
         ("t",)),
        ("ElementKeyNode", ("ExprHtmlAttr", SRC, '#c-key="id"', "#c-key", "id", ("id",))),
        ">",
        ("ExprNode", SRC, "{{ t }}", "t ", ("t",)),
        '</a><input type="text"/>',
    ]


def test_resolved_elements_and_raw_blocks():
    text = '<c-element is="section">s</c-element><c-element is="br"> </c-element><c-raw>{{ kept }}</c-raw>'
    assert nodes_of(text) == ["<section>s</section><br/>{{ kept }}"]


def test_attribute_driven_control_flow_nests_if_outside_for():
    text = '<p c-for="x in xs" c-if="show">{{ x }}</p>'
    [node] = nodes_of(text)
    assert node[0] == "IfNode"
    [(span, attrs, body, introduced)] = node[2]
    assert (span, introduced) == (text, ())
    assert attrs == (("ExprHtmlAttr", SRC, 'c-if="show"', "cond", "show", ("show",)),)
    [loop] = body
    assert loop[0] == "ForNode" and loop[2][0][3] == ("x",)
    assert loop[2][0][2] == ["<p>", ("ExprNode", SRC, "{{ x }}", "x ", ("x",)), "</p>"]


# --- positions past 32 bits --------------------------------------------------

def moved(value, offset, line, column):
    """A tree value rebuilt through its constructors with every token moved:
    offsets by `offset`, lines by `line`, columns by `column`."""
    if isinstance(value, Token):
        at_line, at_column = value.line_col
        return Token(value.content, value.start_index + offset, value.end_index + offset,
                     (at_line + line, at_column + column))
    if isinstance(value, list):
        return [moved(v, offset, line, column) for v in value]
    if getattr(type(value), "__text_signature__", None) is None:  # str, bool, None, HtmlAttrKind
        return value
    fields = inspect.signature(type(value)).parameters
    return type(value)(*(moved(getattr(value, name), offset, line, column) for name in fields))


def tokens_of(value):
    """Every token inside a tree value, in field order."""
    if isinstance(value, Token):
        return [value]
    if isinstance(value, list):
        return [t for v in value for t in tokens_of(v)]
    if getattr(type(value), "__text_signature__", None) is None:
        return []
    return [t for name in inspect.signature(type(value)).parameters for t in tokens_of(getattr(value, name))]


# Every record that the module writes a span of: expressions, attributes,
# the start tag of an element with dynamic attributes, lowered control flow,
# components, fills and slots.
WIDE_SOURCE = (
    '<p c-if="a" title="t" c-id="b">{{ c }}</p><p c-else>e</p>'
    '<c-card c-n="d"><c-fill name="x" data="{ r }">{{ r }}</c-fill></c-card>'
    '<ul><li c-for="i in xs">{{ i }}</li></ul><c-slot name="s">f</c-slot>'
)


@pytest.mark.parametrize("offset, line, column", [
    (2**32, 0, 0),                              # only the offsets
    (2**64 - 1 - len(WIDE_SOURCE), 0, 0),       # offsets up to the last one
    (0, 2**32, 0),                              # only the lines
    (0, 0, 2**32),                              # only the columns
    (0, 2**64 - 2, 2**64 - 1 - len(WIDE_SOURCE)),
    (2**33 + 5, 2**40, 2**63),                  # all of them
])
def test_positions_past_32_bits_are_read_whole(offset, line, column):
    parsed = parse_template(WIDE_SOURCE)
    tree = moved(parsed, offset, line, column)
    # The tree's accessors give every position as made.
    expected = [(t.content, t.start_index + offset, t.end_index + offset, (t.line_col[0] + line, t.line_col[1] + column))
                for t in tokens_of(parsed)]
    assert [(t.content, t.start_index, t.end_index, t.line_col) for t in tokens_of(tree)] == expected
    assert tree == moved(parsed, offset, line, column) and tree != parsed
    # The module writes every span moved by the offset, and nothing else changes.
    spans = re.compile(r"\((\d+), (\d+),\)")
    original = compile_template(parsed)
    assert len(spans.findall(original)) >= 12
    shifted = spans.sub(lambda m: f"({int(m[1]) + offset}, {int(m[2]) + offset},)", original)
    assert compile_template(tree) == shifted


# --- text that must come back unchanged ------------------------------------

AWKWARD_TEXTS = [
    'say "hi"',
    'ends with a quote"',
    '"""triple""" and \'\'\'single\'\'\'',
    "back\\slash\\",
    "\\\"",
    "cr\rlf\ncrlf\r\n",
    "nul\x00inside",
    "nul before digits \x0012 and \x00x41",
    "\x00",
    "non-BMP \U0001F600 \U00010348 and \u2028 \x0c \x1a \x7f",
]


@pytest.mark.parametrize("text", AWKWARD_TEXTS)
def test_static_text_round_trips(text):
    assert run_module(text, compile_template(parse_template(text))) == [text]
    # Built by hand as well, split over two texts that the compiler merges.
    half = len(text) // 2
    assert run_module(text, compile_template(text_template(text[:half], text[half:]))) == [text]


@pytest.mark.parametrize("text", AWKWARD_TEXTS)
def test_static_attribute_value_round_trips(text):
    value = text.replace("'", "")
    markup = f"<p title='{value}'>x</p>"
    assert run_module(markup, compile_template(parse_template(markup))) == [markup]


@pytest.mark.parametrize(
    "name",
    ['a"b', "x\\", "two\nlines", "cr\r", "nul\x00", "sep\u2028\x0c\x1a\x85", "\U0001F600", '") or __import__("os") #'],
)
def test_names_never_leave_their_literal(name):
    # Names written between plain quotes in the module: a hand-built tree can
    # hold anything in them, and it must come back as data.
    expr = TemplateElement.Expr(Expr(token("{{ v }}"), token("v ", 2), [token(name, 3)], []))
    module = compile_template(Template([expr], [], [], []))
    [node] = run_module("{{ v }}", module)
    assert node == ("ExprNode", SRC, "{{ v }}", "v ", (name,))


def test_values_in_dynamic_attributes_round_trip():
    value = 'a"""b\\c'
    markup = f"<p @c-x='{value}'>y</p>"
    nodes = run_module(markup, compile_template(parse_template(markup)))
    assert nodes[1][3][0][4] == value


def test_deep_nesting_compiles_without_crashing():
    depth = 999
    text = "".join(f'<c-card c-if="a" c-for="x{i} in xs">' for i in range(depth)) + "{{ x1 }}" + "</c-card>" * depth
    tree = parse_template(text)
    # Also from a thread with a small stack: deep work does not run on it.
    results = []
    old = threading.stack_size(256 * 1024)
    try:
        worker = threading.Thread(target=lambda: results.append(compile_template(tree)))
        worker.start()
        worker.join()
    finally:
        threading.stack_size(old)
    module = results[0]
    assert module == compile_template(tree)
    assert module.startswith("def generate_template():\n    def _body_1():\n")
    assert "\n    body = [IfNode(source, " in module
    compile(module, "<template>", "exec")
    assert module.count("ComponentNode(") == depth


def else_wrapped_divs(depth):
    """Divs nested `depth` deep, each carrying 40 c-else attributes, each of
    which the compiler wraps around the element once."""
    attrs = [HtmlAttr(token("c-else"), token("c-else"), None, None, None, HtmlAttrKind.Static, [], [])] * 40
    body = []
    for _ in range(depth):
        start = HtmlStartTag(token("<div>"), token("div", 1), attrs, False, [])
        end = HtmlEndTag(token("</div>"), token("div", 2), [])
        body = [TemplateElement.Node(Node.WithBody(start, end, Template(body, [], [], []), [], [], [], False))]
    return body


def test_nesting_past_the_limit_is_a_clear_error():
    # Built by hand: an element with many c-else attributes is wrapped once
    # per attribute, so a modest tree nests past the compiler's limit.
    body = else_wrapped_divs(100)
    with pytest.raises(ValueError) as info:
        compile_template(Template(body, [], [], []))
    assert str(info.value) == "Compile error: Internal error: the template nests deeper than 3000 levels"


# --- nesting and CPython's limits ---------------------------------------------

# Each level: its opening, its closing, and the elements it nests.
NESTINGS = {
    "c-if attribute": ("<div c-if='a{i}'>", "</div>", 1),
    "c-for attribute": ("<div c-for='x{i} in xs'>", "</div>", 1),
    "c-if tag": ("<c-if cond='a{i}'>", "</c-if>", 1),
    "c-for tag": ("<c-for each='x{i} in xs'>", "</c-for>", 1),
    "fill": ("<c-card><c-fill name='body' data='d{i}'>", "</c-fill></c-card>", 2),
    "component": ("<c-card a='{i}'>", "</c-card>", 1),
}
DEPTHS = [20, 49, 50, 99, 100, 250, 499, 1000]


def nested(kind, depth, inner="{{ x }}"):
    opening, closing, _ = NESTINGS[kind]
    return "".join(opening.format(i=i) for i in range(depth)) + inner + closing * depth


def one_statement_form(module):
    """The module with every local body function put back where it is
    called: the single `body = [...]` statement it stands for."""
    functions = re.findall(r"    def (_body_\d+)\(\):\n        return (.*?)\n(?=    def _body_|    body = )", module, re.S)
    bodies = {}
    for name, text in functions:
        bodies[name] = re.sub(r"_body_\d+\(\)", lambda m: bodies[m.group(0)[:-2]], text)
    statement = module[module.index("    body = "):]
    return "def generate_template():\n" + re.sub(r"_body_\d+\(\)", lambda m: bodies[m.group(0)[:-2]], statement)


class Call:
    def __init__(self, log, name, args):
        self.name, self.args = name, args
        log.append(self)


def calls_in_evaluation_order(value):
    """Calls inside `value` in the order Python evaluates a single
    expression: arguments left to right, each call after its arguments."""
    out, stack = [], [(value, False)]
    while stack:
        item, done = stack.pop()
        if done:
            out.append(item)
        elif isinstance(item, Call):
            stack.append((item, True))
            stack.extend((a, False) for a in reversed(item.args))
        elif isinstance(item, (tuple, list)):
            stack.extend((a, False) for a in reversed(item))
    return out


def run_logged(module):
    log = []
    namespace = {name: (lambda name: lambda *args: Call(log, name, args))(name) for name in CONSTRUCTORS}
    namespace["source"] = SRC
    exec(compile(module, "<template>", "exec"), namespace)
    return namespace["generate_template"](), log


@pytest.mark.parametrize(
    "kind,depth",
    [(k, d) for k in NESTINGS for d in DEPTHS if d * NESTINGS[k][2] <= 1000],
)
def test_every_accepted_nesting_gives_a_module_that_compiles_and_runs(kind, depth):
    module = compile_template(parse_template(nested(kind, depth)))
    single = one_statement_form(module)
    if "def _body_" in module:
        # Local functions only where the single statement would not compile.
        with pytest.raises(SyntaxError, match="too many nested parentheses"):
            compile(single, "<template>", "exec")
    else:
        assert module == single
    body, log = run_logged(module)
    # The runtime constructors run as the single statement would run them.
    assert calls_in_evaluation_order(body) == log
    names = [call.name for call in log]
    constructor = {"fill": "FillNode", "component": "ComponentNode"}.get(kind, "ForNode" if "for" in kind else "IfNode")
    assert names.count(constructor) == depth
    assert body == [log[-1]]  # the outermost node is made last


@pytest.mark.parametrize("depth", [20, 49, 50, 300])
def test_expression_brackets_stay_inside_their_string(depth):
    # An expression is passed as text: its brackets do not add to the
    # module's nesting.
    expression = "(" * 199 + "x" + ")" * 199
    module = compile_template(parse_template(nested("c-if attribute", depth, "{{ " + expression + " }}")))
    body, log = run_logged(module)
    [expr] = [call for call in log if call.name == "ExprNode"]
    assert expr.args[2] == expression + " "
    assert ("def _body_" in module) == (depth >= 50)


def test_lowering_wrappers_count_toward_deep_compiles():
    # A shallow tree whose elements each carry many c-else attributes nests
    # once per attribute; it compiles off a small stack and its module runs.
    body = else_wrapped_divs(60)
    results = []
    old = threading.stack_size(256 * 1024)
    try:
        worker = threading.Thread(target=lambda: results.append(compile_template(Template(body, [], [], []))))
        worker.start()
        worker.join()
    finally:
        threading.stack_size(old)
    nodes, log = run_logged(results[0])
    assert [call.name for call in log].count("ComponentNode") == 60 * 40


def test_random_markup_and_expressions_rebuild_the_source():
    # Elements without attributes, awkward texts and expressions: the static
    # strings and the expressions' source text, in order, rebuild the input,
    # and no two strings stand next to each other.
    rng = random.Random(6)
    alphabet = ['"', "'", "\\", "\r", "\n", "\x00", "\U0001F600", "a", " ", "é", '"""', "\t"]

    def text():
        return "".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 6)))

    def content(depth):
        parts = []
        for _ in range(rng.randrange(0, 4)):
            roll = rng.random()
            if roll < 0.3:
                parts.append(text())
            elif roll < 0.5:
                parts.append("{{ v%d }}" % rng.randrange(3))
            elif depth < 4:
                tag = rng.choice(["div", "span", "p", "section"])
                parts.append(f"<{tag}>{content(depth + 1)}</{tag}>")
        return "".join(parts)

    for _ in range(200):
        source = content(0)
        nodes = run_module(source, compile_template(parse_template(source)))
        rebuilt = []
        for previous, node in zip([None] + nodes, nodes):
            if isinstance(node, str):
                assert not isinstance(previous, str), source
                rebuilt.append(node)
            else:
                assert node[0] == "ExprNode", source
                rebuilt.append(node[2])
        assert "".join(rebuilt) == source
