"""The syntax-tree classes: constructors, getters, reprs, equality, enums."""

import copy
import gc
import sys
import threading

import pytest

from velto_core import template_parser as tp
from velto_core.template_parser import (
    Comment, Expr, FillDataField, FillDataPattern, HtmlAttr, HtmlAttrKind, HtmlEndTag, HtmlStartTag, Node,
    ParseDiagnostic, StaticNamedSlot, TagRules, Template, TemplateElement, Text, Token,
)


def tok(content="a", start=0, end=None, line_col=(1, 1)):
    return Token(content, start, len(content.encode()) if end is None else end, line_col)


P_TAG = HtmlStartTag(Token("<p>", 0, 3, (1, 1)), Token("p", 1, 2, (1, 2)), [], False, [])
P_END = HtmlEndTag(Token("</p>", 3, 7, (1, 4)), Token("p", 5, 6, (1, 6)), [])
IMG_TAG = HtmlStartTag(Token("<img/>", 0, 6, (1, 1)), Token("img", 1, 4, (1, 2)), [], True, [])
EMPTY = Template([], [], [], [])


# ------------------------------------------------------------------ reprs

REPRS = [
    (Token("{{ name }}", 0, 10, (1, 1)), "Token(content='{{ name }}', start_index=0, end_index=10, line_col=(1, 1))"),
    (Token("it's\n", 4, 9, (2, 3)), "Token(content='it's\n', start_index=4, end_index=9, line_col=(2, 3))"),
    (Token("", 0, 0, (1, 1)), "Token(content='', start_index=0, end_index=0, line_col=(1, 1))"),
    (Text(Token("it's\n", 4, 9, (2, 3))),
     'Text(token=Token { content: "it\'s\\n", start_index: 4, end_index: 9, line_col: (2, 3) })'),
    (Comment(Token("{# hi #}", 0, 8, (1, 1)), Token(" hi ", 2, 6, (1, 3))),
     'Comment(token=Token { content: "{# hi #}", start_index: 0, end_index: 8, line_col: (1, 1) }, '
     'value=Token { content: " hi ", start_index: 2, end_index: 6, line_col: (1, 3) })'),
    (Expr(Token("{{ name }}", 0, 10, (1, 1)), Token("name", 3, 7, (1, 4)), [Token("name", 3, 7, (1, 4))], []),
     'Expr(token=Token { content: "{{ name }}", start_index: 0, end_index: 10, line_col: (1, 1) }, '
     'value=Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }, '
     'used_variables=[Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }], comments=[])'),
    (HtmlAttr(Token("disabled", 7, 15, (1, 8)), Token("disabled", 7, 15, (1, 8)), None, None, None,
              HtmlAttrKind.Static, [], []),
     'HtmlAttr(token=Token { content: "disabled", start_index: 7, end_index: 15, line_col: (1, 8) }, '
     'key=Token { content: "disabled", start_index: 7, end_index: 15, line_col: (1, 8) }, value=None, '
     'inner_value=None, quote_char=None, kind=Static, comments=[], used_variables=[], fill_data_pattern=None)'),
    (HtmlAttr(Token('class="a"', 5, 14, (1, 6)), Token("class", 5, 10, (1, 6)), Token('"a"', 11, 14, (1, 12)),
              Token("a", 12, 13, (1, 13)), '"', HtmlAttrKind.Static, [], []),
     'HtmlAttr(token=Token { content: "class=\\"a\\"", start_index: 5, end_index: 14, line_col: (1, 6) }, '
     'key=Token { content: "class", start_index: 5, end_index: 10, line_col: (1, 6) }, '
     'value=Some(Token { content: "\\"a\\"", start_index: 11, end_index: 14, line_col: (1, 12) }), '
     'inner_value=Some(Token { content: "a", start_index: 12, end_index: 13, line_col: (1, 13) }), '
     'quote_char=Some(\'"\'), kind=Static, comments=[], used_variables=[], fill_data_pattern=None)'),
    (FillDataPattern(Token("data", 25, 29, (1, 26)), Token("data", 25, 29, (1, 26)), [], None),
     'FillDataPattern(token=Token { content: "data", start_index: 25, end_index: 29, line_col: (1, 26) }, '
     'whole=Some(Token { content: "data", start_index: 25, end_index: 29, line_col: (1, 26) }), fields=[], '
     'rest=None)'),
    (FillDataField(Token("id", 3, 5, (1, 4)), Token("id", 3, 5, (1, 4))),
     'FillDataField(source=Token { content: "id", start_index: 3, end_index: 5, line_col: (1, 4) }, '
     'target=Token { content: "id", start_index: 3, end_index: 5, line_col: (1, 4) })'),
    (IMG_TAG,
     'HtmlStartTag(token=Token { content: "<img/>", start_index: 0, end_index: 6, line_col: (1, 1) }, '
     'name=Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, attrs=[], '
     'is_self_closing=true, comments=[])'),
    (P_END,
     'HtmlEndTag(token=Token { content: "</p>", start_index: 3, end_index: 7, line_col: (1, 4) }, '
     'name=Token { content: "p", start_index: 5, end_index: 6, line_col: (1, 6) }, comments=[])'),
    (StaticNamedSlot(Token("foo", 30, 33, (2, 16)), True),
     'StaticNamedSlot(token=Token { content: "foo", start_index: 30, end_index: 33, line_col: (2, 16) }, '
     'required=Some(true))'),
    (StaticNamedSlot(Token("foo", 30, 33, (2, 16)), None),
     'StaticNamedSlot(token=Token { content: "foo", start_index: 30, end_index: 33, line_col: (2, 16) }, '
     'required=None)'),
    (Template([TemplateElement.Text(Text(Token("Hi ", 0, 3, (1, 1))))], None, [Token("name", 6, 10, (1, 7))],
              [StaticNamedSlot(Token("foo", 30, 33, (2, 16)), True)]),
     'Template(elements=[Text(Text { token: Token { content: "Hi ", start_index: 0, end_index: 3, '
     'line_col: (1, 1) } })], used_variables=[Token { content: "name", start_index: 6, end_index: 10, '
     'line_col: (1, 7) }], slots=[StaticNamedSlot { token: Token { content: "foo", start_index: 30, '
     'end_index: 33, line_col: (2, 16) }, required: Some(true) }])'),
    (Template([], None, [], None), "Template(elements=[], used_variables=[], slots=[])"),
    (TemplateElement.Text(Text(Token("Hi", 10, 12, (1, 11)))),
     'TemplateElement::Text(Text { token: Token { content: "Hi", start_index: 10, end_index: 12, '
     'line_col: (1, 11) } })'),
    (TemplateElement.Expr(Expr(Token("{{ name }}", 0, 10, (1, 1)), Token("name", 3, 7, (1, 4)),
                               [Token("name", 3, 7, (1, 4))], [])),
     'TemplateElement::Expr(Expr { token: Token { content: "{{ name }}", start_index: 0, end_index: 10, '
     'line_col: (1, 1) }, value: Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }, '
     'used_variables: [Token { content: "name", start_index: 3, end_index: 7, line_col: (1, 4) }], '
     'comments: [] })'),
    (Node.SelfClosing(IMG_TAG, [], [], [], False),
     'Node::SelfClosing(start_tag=HtmlStartTag { token: Token { content: "<img/>", start_index: 0, end_index: 6, '
     'line_col: (1, 1) }, name: Token { content: "img", start_index: 1, end_index: 4, line_col: (1, 2) }, '
     'attrs: [], is_self_closing: true, comments: [] }, used_variables=[], introduced_variables=[], comments=[])'),
    (Node.WithBody(P_TAG, P_END, EMPTY, [], [], [], True),
     'Node::WithBody(start_tag=HtmlStartTag { token: Token { content: "<p>", start_index: 0, end_index: 3, '
     'line_col: (1, 1) }, name: Token { content: "p", start_index: 1, end_index: 2, line_col: (1, 2) }, '
     'attrs: [], is_self_closing: false, comments: [] }, end_tag=HtmlEndTag { token: Token { content: "</p>", '
     'start_index: 3, end_index: 7, line_col: (1, 4) }, name: Token { content: "p", start_index: 5, '
     'end_index: 6, line_col: (1, 6) }, comments: [] }, body=Template { elements: [], comments: [], '
     'used_variables: [], slots: [] }, used_variables=[], introduced_variables=[], comments=[])'),
    (TemplateElement.Node(Node.SelfClosing(IMG_TAG, [], [], [], True)),
     'TemplateElement::Node(SelfClosing { start_tag: HtmlStartTag { token: Token { content: "<img/>", '
     'start_index: 0, end_index: 6, line_col: (1, 1) }, name: Token { content: "img", start_index: 1, '
     'end_index: 4, line_col: (1, 2) }, attrs: [], is_self_closing: true, comments: [] }, used_variables: [], '
     'introduced_variables: [], comments: [], contains_fills: true })'),
    (TagRules(), "TagRules(allowed_attrs=None, required_attrs=[], allowed_slots=None, required_slots=[], "
                 "slot_data_fields={})"),
    (TagRules([["id", "c-id"]], [["id", "c-id"]], ["default"], ["default"],
              {"footer": [], "default": ["item", "index"]}),
     'TagRules(allowed_attrs=Some([["id", "c-id"]]), required_attrs=[["id", "c-id"]], '
     'allowed_slots=Some(["default"]), required_slots=["default"], '
     'slot_data_fields={"default": ["item", "index"], "footer": []})'),
    (TagRules(allowed_attrs=[]), "TagRules(allowed_attrs=Some([]), required_attrs=[], allowed_slots=None, "
                                 "required_slots=[], slot_data_fields={})"),
    (HtmlAttrKind.Meta, "HtmlAttrKind::Meta"),
]


@pytest.mark.parametrize("value,expected", REPRS, ids=lambda v: type(v).__name__ if not isinstance(v, str) else None)
def test_repr(value, expected):
    assert repr(value) == expected
    assert str(value) == expected


DEBUG_ESCAPES = [
    ('a"\\\n', r'"a\"\\\n"'),
    ("\t\r\0", r'"\t\r\0"'),
    ("it's", '"it\'s"'),
    ("\u00a0", r'"\u{a0}"'),          # Zs other than space
    ("e\u0301", r'"e\u{301}"'),        # Grapheme_Extend
    ("\u200b", r'"\u{200b}"'),         # Cf
    ("\u2028", r'"\u{2028}"'),         # Zl
    ("\x7f", r'"\u{7f}"'),             # Cc
    ("\ue000", r'"\u{e000}"'),         # Co
    ("é😀 ", '"é😀 "'),                 # printable non-ASCII unchanged
]


@pytest.mark.parametrize("content,rendered", DEBUG_ESCAPES)
def test_structural_debug_form_escapes(content, rendered):
    assert repr(Text(Token(content, 0, 1, (1, 1)))) == (
        f"Text(token=Token {{ content: {rendered}, start_index: 0, end_index: 1, line_col: (1, 1) }})")


@pytest.mark.parametrize("quote,rendered", [('"', "Some('\"')"), ("'", "Some('\\'')"), ("\n", "Some('\\n')"),
                                            ("é", "Some('é')")])
def test_quote_char_repr(quote, rendered):
    attr = HtmlAttr(tok(), tok(), None, None, quote, HtmlAttrKind.Static, [], [])
    assert f"quote_char={rendered}," in repr(attr)
    assert attr.quote_char == quote


# ------------------------------------------------------- constructor errors

T = tok()

CONSTRUCTOR_ERRORS = [
    # (callable, exception, argument named in the message or None)
    (lambda: Token("a", -1), TypeError, None),  # matching before conversion
    (lambda: Token("a", -1, 1, (1, 1)), OverflowError, None),
    (lambda: Token("a", 2**64, 0, (1, 1)), OverflowError, None),
    (lambda: Token("a", 1.0, 2, (1, 1)), TypeError, "start_index"),
    (lambda: Token(b"a", 0, 1, (1, 1)), TypeError, "content"),
    (lambda: Token("a", 0, 1, [1, 1]), TypeError, "line_col"),
    (lambda: Token("a", 0, 1, (1, 1, 1)), ValueError, None),
    (lambda: Token("\ud800", 0, 1, (1, 1)), UnicodeEncodeError, None),
    (lambda: Token("a", 0, 1, (1, 1), extra=1), TypeError, None),
    (lambda: Text(token="abc"), TypeError, "token"),
    (lambda: Comment(Text(T), T), TypeError, "token"),
    (lambda: Expr(T, T, "ab", []), TypeError, "used_variables"),
    (lambda: Expr(T, T, set(), []), TypeError, "used_variables"),
    (lambda: Expr(T, T, {}, []), TypeError, "used_variables"),
    (lambda: Expr(T, T, [T, 5], []), TypeError, "used_variables"),
    (lambda: Expr(T, T, (x for x in [T]), []), TypeError, "used_variables"),
    (lambda: HtmlAttr(T, T, None, None, "", HtmlAttrKind.Static, [], []), ValueError, None),
    (lambda: HtmlAttr(T, T, None, None, "ab", HtmlAttrKind.Static, [], []), ValueError, None),
    (lambda: HtmlAttr(T, T, None, None, "e\u0301", HtmlAttrKind.Static, [], []), ValueError, None),
    (lambda: HtmlAttr(T, T, None, None, 34, HtmlAttrKind.Static, [], []), TypeError, "quote_char"),
    (lambda: HtmlAttr(T, T, None, None, None, 0, [], []), TypeError, "kind"),
    (lambda: HtmlAttr(T, T, None, None, None, HtmlAttrKind.Meta, "x", []), TypeError, "comments"),
    (lambda: FillDataPattern(T, None, []), TypeError, None),
    (lambda: HtmlStartTag(T, T, "abc", False, []), TypeError, "attrs"),
    (lambda: HtmlStartTag(T, T, [], 1, []), TypeError, "is_self_closing"),
    (lambda: StaticNamedSlot(T, 1), TypeError, "required"),
    (lambda: Template([], None, None, None), TypeError, "used_variables"),
    (lambda: Template(None, None, [], None), TypeError, "elements"),
    (lambda: Template("ab", None, [], None), TypeError, "elements"),
    (lambda: Template([Text(T)], None, [], None), TypeError, "elements"),
    (lambda: Template([], None, []), TypeError, None),
    (lambda: TemplateElement.Text(Expr(T, T, [], [])), TypeError, "_0"),
    (lambda: TemplateElement.Node(Expr(T, T, [], [])), TypeError, "_0"),
    (lambda: Node.WithBody(P_TAG, P_END, [], [], [], [], False), TypeError, "body"),
    (lambda: TagRules(required_slots=None), TypeError, "required_slots"),
    (lambda: TagRules(allowed_slots="default"), TypeError, "allowed_slots"),
    (lambda: TagRules(allowed_attrs=["id"]), TypeError, "allowed_attrs"),
    (lambda: TagRules(slot_data_fields=[("a", ["x"])]), TypeError, "slot_data_fields"),
    (lambda: TagRules(slot_data_fields={1: []}), TypeError, "slot_data_fields"),
    (lambda: TemplateElement(), TypeError, None),
    (lambda: Node(), TypeError, None),
    (lambda: ParseDiagnostic(), TypeError, None),
    (lambda: HtmlAttrKind(), TypeError, None),
]


@pytest.mark.parametrize("make,exc,arg", CONSTRUCTOR_ERRORS)
def test_constructor_errors(make, exc, arg):
    with pytest.raises(exc) as info:
        make()
    message = str(info.value)
    if arg is not None:
        assert message.startswith(f"argument '{arg}': ")
    elif exc is not TypeError or "argument '" in message:
        assert not message.startswith("argument '")


ACCEPTED = [
    lambda: Token(content="a", start_index=0, end_index=1, line_col=(1, 1)),
    lambda: Token("abc", 7, 2, (0, 0)),
    lambda: Token("a", 2**64 - 1, 0, (1, 1)),
    lambda: Token("a", True, False, (1, 1)),
    lambda: Expr(T, T, (), ()),
    lambda: Expr(T, T, range(0), []),
    lambda: HtmlAttr(T, T, None, None, "é", HtmlAttrKind.Meta, (), ()),
    lambda: FillDataPattern(T, None, [], None),
    lambda: Template((), None, (), ()),
    lambda: TagRules(allowed_attrs=[("id", "c-id")]),
    lambda: TemplateElement.Expr(_0=Expr(T, T, [], [])),
]


@pytest.mark.parametrize("make", ACCEPTED)
def test_accepted_constructions(make):
    make()


# ------------------------------------------------------- value semantics

def test_getters_return_new_copies():
    t = Token("a", 0, 1, (1, 1))
    text = Text(t)
    assert text.token is not text.token and text.token == text.token
    assert t.line_col == (1, 1) and type(t.line_col) is tuple
    tpl = Template([TemplateElement.Text(text)], None, [t], None)
    elements = tpl.elements
    elements.append(elements[0])
    assert len(tpl.elements) == 1
    assert tpl.slots is not tpl.slots
    tag = HtmlStartTag(T, T, [], False, [])
    tag.attrs.append(1)
    assert tag.attrs == []


def test_parts_outlive_the_tree_they_were_read_from():
    # Getters read the tree in place; a part keeps what it reads alive after
    # every other reference to the tree is gone.
    src = '<ul><c-for each="x in xs"><li class="a">{{ x.name }}</li></c-for></ul>'

    def innermost(t):
        return t.elements[0]._0.body.elements[0]._0.body.elements[0]._0

    expected = repr(innermost(tp.parse_template(src)))
    li = innermost(tp.parse_template(src))
    gc.collect()
    assert repr(li) == expected
    attr, text = li.start_tag.attrs[0], li.body.elements[0]._0
    del li
    gc.collect()
    assert (attr.key.content, attr.inner_value.content) == ("class", "a")
    assert text.value.content.strip() == "x.name" and text.used_variables[0].content == "x"
    # The same for a tree built from Python objects.
    node = Template([TemplateElement.Node(Node.WithBody(P_TAG, P_END, _deep(2), [T], [T], [], False))], None, [],
                    None).elements[0]._0
    gc.collect()
    assert node.body.elements[0]._0.start_tag == P_TAG


def test_tokens_and_comments_read_from_a_tree_do_not_keep_it_alive():
    # They are copies sharing only their text; larger parts are views that
    # hold the tree.
    t = tp.parse_template("{# note #}<p>{{ a + b }}</p>")
    before = sys.getrefcount(t)
    kept = [t.comments[0], t.comments[0].value, *t.elements[0]._0.body.elements[0]._0.used_variables]
    assert sys.getrefcount(t) == before
    body = t.elements[0]._0.body
    assert sys.getrefcount(t) == before + 1
    del t, body
    gc.collect()
    assert [kept[0].token.content] + [k.content for k in kept[1:]] == ["{# note #}", " note ", "a", "b"]


# Positions past 32 bits (a parse never makes them) are kept whole, inside
# records too, with and without text.
@pytest.mark.parametrize(
    "content, start, end, line_col",
    [
        ("a", 2**64 - 1, 0, (1, 1)),
        ("", 0, 2**32, (1, 1)),
        ("ab", 5, 7, (2**32, 1)),
        ("ab", 5, 7, (1, 2**32)),
        ("ab", 5, 7, (2**32, 2**64 - 1)),
        ("ab", 2**32 - 1, 2**32 - 1, (2**32 - 1, 2**32 - 1)),
    ],
)
def test_token_positions_are_kept_as_made(content, start, end, line_col):
    t = Token(content, start, end, line_col)
    for tok in (t, Comment(t, t).value, Expr(t, t, [t], []).used_variables[0], copy.deepcopy(t)):
        assert (tok.content, tok.start_index, tok.end_index, tok.line_col) == (content, start, end, line_col)
        assert tok == t
        assert repr(tok) == f"Token(content='{content}', start_index={start}, end_index={end}, line_col={line_col})"
    assert Token(content, start, end, line_col) == t
    for other in [(start ^ 1, end, line_col), (start, end ^ 1, line_col), (start, end, (line_col[0] ^ 1, line_col[1])),
                  (start, end, (line_col[0], line_col[1] ^ 1))]:
        assert Token(content, *other) != t


@pytest.mark.huge
@pytest.mark.skipif(sys.maxsize < 2**33, reason="needs a 64-bit build")
def test_token_text_of_4_gib_is_refused_with_a_value_error():
    try:
        text = "a" * 2**32
    except MemoryError:
        pytest.skip("not enough memory for a 4 GiB str")
    with pytest.raises(ValueError, match="token text of 4 GiB or more"):
        Token(text, 0, 1, (1, 1))


def test_records_are_immutable():
    for obj, attr in [(T, "content"), (Text(T), "token"), (EMPTY, "elements"), (TagRules(), "required_slots")]:
        with pytest.raises(AttributeError):
            setattr(obj, attr, None)
        with pytest.raises(AttributeError):
            obj.__dict__


def test_value_equality_and_hashing():
    a = Token("a", 0, 1, (1, 1))
    assert a == Token("a", 0, 1, (1, 1))
    assert a != Token("a", 0, 1, (1, 2))
    assert not (a == 5) and a != 5
    assert a != Text(a)
    for op in ["__lt__", "__le__", "__gt__", "__ge__"]:
        with pytest.raises(TypeError):
            getattr(__import__("operator"), op.strip("_"))(a, a)
    for value in [a, Text(a), EMPTY, Expr(a, a, [], []), P_TAG, HtmlAttrKind.Static,
                  StaticNamedSlot(a, None)]:
        with pytest.raises(TypeError):
            hash(value)
    assert StaticNamedSlot(a, True) != StaticNamedSlot(a, None)


def test_identity_classes():
    n1 = Node.SelfClosing(IMG_TAG, [], [], [], False)
    n2 = Node.SelfClosing(IMG_TAG, [], [], [], False)
    assert n1 != n2 and len({n1, n2}) == 2
    assert Template([TemplateElement.Node(n1)], None, [], None) == Template([TemplateElement.Node(n2)], None, [], None)
    assert TagRules() != TagRules() and len({TagRules(), TagRules()}) == 2
    x = TemplateElement.Expr(Expr(T, T, [], []))
    assert x == x and x != TemplateElement.Expr(Expr(T, T, [], []))
    hash(x)


def test_template_equality_sees_hidden_fields():
    c = Comment(T, T)
    assert repr(Template([], [c], [], [])) == repr(Template([], [], [], []))
    assert Template([], [c], [], []) != Template([], [], [], [])
    filled = Template([TemplateElement.Node(Node.SelfClosing(IMG_TAG, [], [], [], True))], [], [], [])
    unfilled = Template([TemplateElement.Node(Node.SelfClosing(IMG_TAG, [], [], [], False))], [], [], [])
    assert filled != unfilled
    t = Template([TemplateElement.Text(Text(T))], [c], [T], [])
    assert t.elements != t.elements  # element objects compare by identity
    assert t == Template(t.elements, t.comments, t.used_variables, t.slots)


def test_html_attr_kind_members():
    assert HtmlAttrKind.Static is HtmlAttrKind.Static
    assert [int(k) for k in (HtmlAttrKind.Static, HtmlAttrKind.Expression, HtmlAttrKind.Template,
                             HtmlAttrKind.Meta)] == [0, 1, 2, 3]
    assert HtmlAttrKind.Static != 0 and not (HtmlAttrKind.Static == 0)
    attr = HtmlAttr(T, T, None, None, None, HtmlAttrKind.Static, [], [])
    assert attr.kind == HtmlAttrKind.Static and attr.kind is not HtmlAttrKind.Static
    assert attr.kind != HtmlAttrKind.Meta
    with pytest.raises(TypeError):
        HtmlAttrKind.Static < HtmlAttrKind.Meta
    with pytest.raises(TypeError):
        [1, 2][HtmlAttrKind.Expression]
    assert attr == HtmlAttr(T, T, None, None, None, HtmlAttrKind.Static, [], [], None)


def test_element_variants_behave_as_one_item_sequences():
    e = Expr(T, T, [], [])
    x = TemplateElement.Expr(e)
    assert isinstance(x, TemplateElement) and type(x).__name__ == "TemplateElement_Expr"
    assert type(x) is TemplateElement.Expr and TemplateElement.Expr.__match_args__ == ("_0",)
    assert len(x) == 1 and x[0] == e and x._0 == e and x._0 is not e
    with pytest.raises(IndexError):
        x[1]
    with pytest.raises(OverflowError):
        x[-1]
    with pytest.raises(TypeError, match="^argument 'idx': "):
        x["0"]
    assert list(x) == [e]
    (inner,) = x
    assert inner == e and e in x
    match x:
        case TemplateElement.Text(_):
            matched = "text"
        case TemplateElement.Expr(payload):
            matched = payload
    assert matched == e


def test_nodes():
    n = Node.WithBody(P_TAG, HtmlEndTag(T, Token("div", 0, 3, (1, 1)), []), EMPTY, [], [], [], False)
    assert isinstance(n, Node) and type(n) is Node.WithBody and n.name == "p"
    assert Node.WithBody.__match_args__[2] == "body"
    assert n.body is not n.body and n.body == n.body
    assert type(TemplateElement.Node(n)._0) is Node.WithBody
    assert type(TemplateElement.Node(Node.SelfClosing(IMG_TAG, [], [], [], False))._0) is Node.SelfClosing
    with pytest.raises(TypeError):
        len(n)
    match n:
        case Node.WithBody(start, end, body):
            assert body == EMPTY and start == P_TAG


def test_subclassing_rules():
    for cls in [Token, Text, Template, TagRules, ParseDiagnostic, HtmlAttrKind, TemplateElement.Expr, Node.WithBody]:
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    type("SubNode", (Node,), {})
    type("SubElement", (TemplateElement,), {})
    assert type(T).__module__ == "builtins" and "builtins.Token" in repr(Token)


def test_class_docs_and_signatures():
    assert Token.__text_signature__ == "(content, start_index, end_index, line_col)"
    assert Token.__doc__.startswith("Represents a section in the template string.")
    assert HtmlAttr.__text_signature__.endswith("fill_data_pattern=None)")
    assert TemplateElement.Text.__text_signature__ == "(_0)"
    assert Node.__text_signature__ is None and Node.__doc__.startswith("Represents a node in the template tree")
    assert TagRules.__text_signature__ == ("(allowed_attrs=None, required_attrs=..., allowed_slots=None, "
                                           "required_slots=..., slot_data_fields=...)")
    assert ParseDiagnostic.__doc__.startswith("Machine-readable details for one template parse failure.\n\n"
                                              "Indices are half-open UTF-8 byte offsets in the complete template "
                                              "source.\n")
    assert Token.content.__doc__ == "String content of the token"
    assert Node.name.__doc__ == "Get the name of the node"


def test_tag_rules_fields():
    r = TagRules(slot_data_fields={"b": ["y"], "a": ["x"], "B": []}, required_slots=["a", "a", ""])
    assert list(r.slot_data_fields) == ["B", "a", "b"]
    assert r.required_slots == ["a", "a", ""]
    assert TagRules(allowed_attrs=[("id", "c-id")]).allowed_attrs == [["id", "c-id"]]
    assert TagRules().allowed_attrs is None and TagRules(allowed_attrs=[]).allowed_attrs == []


# ------------------------------------------------------------ deep trees

def _deep(levels):
    body = EMPTY
    for _ in range(levels):
        body = Template([TemplateElement.Node(Node.WithBody(P_TAG, P_END, body, [], [], [], False))], [], [], [])
    return body


def test_deep_trees_are_refused_before_they_can_overflow():
    deep = _deep(999)
    with pytest.raises(RecursionError, match="deeper than"):
        Node.WithBody(P_TAG, P_END, _deep(1000), [], [], [], False)
    # Every recursive operation works at the deepest allowed level, even on a
    # thread with a smaller stack than the main one.
    results = {}

    def work():
        results["repr"] = len(repr(deep))
        results["eq"] = deep == Template(deep.elements, [], [], [])
        results["copy"] = deep.elements[0]._0.body == deep.elements[0]._0.body

    old = threading.stack_size(4 << 20)
    try:
        thread = threading.Thread(target=work)
        thread.start()
        thread.join()
    finally:
        threading.stack_size(old)
    assert results["eq"] and results["copy"] and results["repr"] > 0


def test_no_instances_leak():
    # Every instance holds a reference to its class, so a leaked instance
    # shows up as a class refcount that keeps growing.
    classes = [Token, Text, Comment, Expr, HtmlAttr, HtmlStartTag, HtmlEndTag, Template, StaticNamedSlot,
               HtmlAttrKind, TemplateElement.Node, TemplateElement.Expr, Node.WithBody, Node.SelfClosing, TagRules]
    tree = Template([TemplateElement.Node(Node.WithBody(P_TAG, P_END, _deep(3), [T], [T], [Comment(T, T)], True)),
                     TemplateElement.Expr(Expr(T, T, [T], [Comment(T, T)]))], [Comment(T, T)], [T],
                    [StaticNamedSlot(T, None)])
    attr = HtmlAttr(T, T, T, T, "'", HtmlAttrKind.Template, [Comment(T, T)], [T],
                    FillDataPattern(T, T, [FillDataField(T, T)], T))

    def exercise():
        repr(tree), tree == tree, tree != tree
        for e in tree.elements:
            e[0], list(e), repr(e)
        n = tree.elements[0]._0
        n.body, n.start_tag.attrs, n.name, repr(n)
        attr.kind, attr.fill_data_pattern.fields, attr.quote_char, repr(attr)
        TagRules([["a"]], [], ["s"], [], {"s": ["x"]}).slot_data_fields
        for bad in [lambda: Template([T], None, [], None), lambda: Expr(T, T, [T, 1], []), lambda: tree.elements[0][1]]:
            try:
                bad()
            except (TypeError, IndexError):
                pass

    exercise()
    before = [sys.getrefcount(c) for c in classes]
    for _ in range(200):
        exercise()
    assert [sys.getrefcount(c) for c in classes] == before
