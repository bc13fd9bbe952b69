"""copy.copy and copy.deepcopy of every syntax-tree class: values come back equal."""

import copy
import gc
import pickle
import sys

import pytest

from velto_core import template_parser as tp
from velto_core.template_parser import (
    Comment, Expr, FillDataField, FillDataPattern, HtmlAttr, HtmlAttrKind, HtmlEndTag, HtmlStartTag, Node,
    StaticNamedSlot, TagRules, Template, TemplateElement, Text, Token,
)

SOURCE = (
    '{# card #}<c-card c-title="user.name" c-t="<><b>{{ x }}</b></>">'
    '<c-fill name="body" data="{ item as it, **rest }"><li c-if="it.ok">Hi {{ it.label }}</li><br/>'
    '<c-slot name="footer" required></c-slot></c-fill></c-card>'
)
PARSED = tp.parse_template(SOURCE)


def _parsed_parts():
    # Objects read from a parsed tree (views into it), one of each class.
    card = PARSED.elements[0]._0
    fill = card.body.elements[0]._0
    li_element = fill.body.elements[0]
    li = li_element._0
    pattern = fill.start_tag.attrs[1].fill_data_pattern
    return {
        "Template": PARSED,
        "TemplateElement.Text": li.body.elements[0],
        "TemplateElement.Expr": li.body.elements[1],
        "TemplateElement.Node": li_element,
        "Node.WithBody": card,
        "Node.SelfClosing": fill.body.elements[1]._0,
        "HtmlStartTag": card.start_tag,
        "HtmlEndTag": card.end_tag,
        "HtmlAttr": card.start_tag.attrs[1],
        "HtmlAttr (fill data)": fill.start_tag.attrs[1],
        "FillDataPattern": pattern,
        "FillDataField": pattern.fields[0],
        "HtmlAttrKind": card.start_tag.attrs[1].kind,
        "Expr": li.body.elements[1]._0,
        "Text": li.body.elements[0]._0,
        "Comment": PARSED.comments[0],
        "Token": card.start_tag.name,
        "StaticNamedSlot": PARSED.slots[0],
    }


def _diagnostic():
    with pytest.raises(SyntaxError) as info:
        tp.parse_template("<div>\n  <span></div>")
    return info.value.diagnostic


T = Token("a", 0, 1, (1, 1))
BUILT = {
    "Token": T,
    "Comment": Comment(Token("{# hi #}", 0, 8, (1, 1)), Token(" hi ", 2, 6, (1, 3))),
    "Text": Text(Token("it's\n", 4, 9, (2, 3))),
    "Expr": Expr(T, T, [T], [Comment(T, T)]),
    "FillDataField": FillDataField(T, T),
    "FillDataPattern": FillDataPattern(T, None, [FillDataField(T, T)], T),
    "HtmlAttr": HtmlAttr(T, T, T, T, "'", HtmlAttrKind.Template, [Comment(T, T)], [T],
                         FillDataPattern(T, T, [], None)),
    "HtmlAttrKind": HtmlAttrKind.Meta,
    "HtmlStartTag": HtmlStartTag(T, T, [HtmlAttr(T, T, None, None, None, HtmlAttrKind.Static, [], [])], True, []),
    "HtmlEndTag": HtmlEndTag(T, T, [Comment(T, T)]),
    "StaticNamedSlot": StaticNamedSlot(T, None),
    "Template": Template([TemplateElement.Text(Text(T))], [Comment(T, T)], [T], [StaticNamedSlot(T, False)]),
    "TemplateElement.Expr": TemplateElement.Expr(Expr(T, T, [], [])),
    "Node.SelfClosing": Node.SelfClosing(HtmlStartTag(T, T, [], True, []), [T], [], [], True),
    "TagRules": TagRules([["id", "c-id"]], [["id"]], ["default"], ["default"], {"default": ["item"]}),
}

# Classes without equality compare by identity: their copies are checked by
# repr and by every field.
IDENTITY_CLASSES = (TemplateElement, Node, TagRules, tp.ParseDiagnostic)

CASES = [pytest.param(v, id=f"parsed {k}") for k, v in _parsed_parts().items()]
CASES += [pytest.param(v, id=f"built {k}") for k, v in BUILT.items()]
CASES += [pytest.param(_diagnostic(), id="ParseDiagnostic")]


def _fields(obj):
    names = {n for cls in type(obj).__mro__[:-1] for n, v in vars(cls).items()
             if type(v).__name__ == "getset_descriptor" and not n.startswith("__")}
    return {n: repr(getattr(obj, n)) for n in names}


def _same_value(a, b):
    assert type(a) is type(b)
    assert repr(a) == repr(b)
    assert _fields(a) == _fields(b)
    if not isinstance(a, IDENTITY_CLASSES):
        assert a == b and not (a != b)


def test_every_class_is_covered():
    covered = {type(p.values[0]) for p in CASES}
    classes = {getattr(tp, n) for n in tp.__all__ if isinstance(getattr(tp, n), type)}
    classes |= {TemplateElement.Node, TemplateElement.Expr, TemplateElement.Text, Node.WithBody, Node.SelfClosing}
    abstract = {TemplateElement, Node}  # no instance is ever of the enum class itself
    assert classes - abstract <= covered


@pytest.mark.parametrize("value", CASES)
def test_copy_gives_the_same_value(value):
    # Values never change, so the object itself serves as its shallow copy.
    shallow = copy.copy(value)
    assert shallow is value
    _same_value(shallow, value)


@pytest.mark.parametrize("value", CASES)
def test_deepcopy_gives_a_new_object_with_an_equal_value(value):
    deep = copy.deepcopy(value)
    assert deep is not value
    _same_value(deep, value)
    assert copy.deepcopy(deep) is not deep


def test_deepcopy_keeps_sharing_within_one_call():
    t = Template([], None, [T], None)
    pair = copy.deepcopy([t, t, {"k": t}])
    assert pair[0] is pair[1] is pair[2]["k"] and pair[0] is not t and pair[0] == t


def test_deepcopy_of_a_parsed_template_is_equal_and_independent():
    src = '<ul><c-for each="x in xs"><li class="a">{{ x.name }}</li></c-for></ul>{# c #}'
    t = tp.parse_template(src)
    d = copy.deepcopy(t)
    assert d == t and repr(d) == repr(t) and d.comments == t.comments
    assert tp.compile_template(d) == tp.compile_template(t)


def test_deep_copy_of_a_part_does_not_keep_its_tree_alive():
    # A part read from a tree holds that tree; its deep copy owns its value.
    t = tp.parse_template("<p><b>{{ a }}</b></p>")
    before = sys.getrefcount(t)
    part = t.elements[0]._0.body
    assert sys.getrefcount(t) == before + 1
    deep = copy.deepcopy(part)
    assert sys.getrefcount(t) == before + 1
    expected = repr(part)
    del part
    gc.collect()
    assert sys.getrefcount(t) == before and repr(deep) == expected


def test_copies_of_a_deep_tree():
    levels = tp.parse_template("<i>" * 900 + "x" + "</i>" * 900)
    assert copy.deepcopy(levels) == levels and copy.copy(levels) is levels


@pytest.mark.parametrize("value", [T, BUILT["Template"], BUILT["Node.SelfClosing"], BUILT["TagRules"]],
                         ids=["Token", "Template", "Node", "TagRules"])
def test_pickling_stays_unsupported(value):
    # The classes report the module "builtins", where pickle cannot find them.
    with pytest.raises(TypeError, match="cannot pickle"):
        pickle.dumps(value)
