"""A small runtime that renders Velto templates to HTML.

An example of the two contracts a caller of velto_core implements, not part
of the package:

- the compiled module: `compile_template()` returns the source of
  `generate_template()`, which calls `ExprNode`, `IfNode`, `ForNode`, ... and
  reads `source`; this file defines those names;
- the sandbox: every expression goes through `safe_eval()`, whose output
  calls `variable`, `call`, `attribute`, ... with `context` and `source`;
  this file defines those too.

    from render import Renderer
    r = Renderer(components={"card": '<div class="card"><c-slot/></div>'})
    r.render('<c-card><p c-for="x in xs">{{ x }}</p></c-card>', xs=[1, 2])

Run it to render the demo page.
"""

import builtins
import html
import unicodedata
from collections import namedtuple

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import compile_template, parse_template


class Markup(str):
    """HTML that is already safe and is not escaped again."""


def escape(value):
    if isinstance(value, Markup):
        return value
    if value is None:
        return Markup("")
    return Markup(html.escape(str(value), quote=True))


class RenderError(Exception):
    pass


# ---- the sandbox: the functions safe_eval's output calls -------------------

Interpolation = namedtuple("Interpolation", "value expression conversion format_spec")


class TemplateString(tuple):
    """What a t-string evaluates to: its literal parts and interpolations."""

    def __str__(self):
        return "".join(p if isinstance(p, str) else _formatted(p.value, p.conversion, p.format_spec) for p in self)


def _formatted(value, conversion, spec):
    if conversion is not None:
        value = {"s": str, "r": repr, "a": ascii}[conversion](value)
    return builtins.format(value, spec)


def _where(source, span):
    start, end = span
    return repr(source.encode()[start:end].decode(errors="replace"))


class Scope:
    """The variables visible at one place: a template's context, and what
    loops and fills bind inside it."""

    def __init__(self, values, parent=None):
        self.values = dict(values)
        self.parent = parent

    def lookup(self, name):
        scope = self
        while scope is not None:
            if name in scope.values:
                return scope.values[name]
            scope = scope.parent
        raise KeyError(name)

    def child(self, values):
        return Scope(values, self)


def variable(context, source, span, name):
    try:
        return context.lookup(name)
    except KeyError:
        raise RenderError(f"undefined variable {name!r} at {_where(source, span)}") from None


def call(context, source, span, function, *args, **kwargs):
    if isinstance(function, type) or not callable(function):
        raise RenderError(f"cannot call {function!r} at {_where(source, span)}")
    return function(*args, **kwargs)


def attribute(context, source, span, obj, name):
    if name.startswith("_"):
        raise RenderError(f"private attribute {name!r} at {_where(source, span)}")
    if isinstance(obj, dict) and name in obj:
        return obj[name]
    return getattr(obj, name)


def subscript(context, source, span, obj, key):
    return obj[key]


def slice_(context, source, span, lower, upper, step):
    return builtins.slice(lower, upper, step)


def assign(context, source, span, name, value):
    context.values[name] = value
    return value


def format_(context, source, span, template, *fields):
    pieces = []
    for value, conversion, spec in fields:
        if isinstance(spec, tuple):  # a spec with fields of its own
            spec = spec[0].format(*spec[1:])
        pieces.append(_formatted(value, conversion, spec))
    return template.format(*pieces)


def template(context, source, span, *parts):
    return TemplateString(parts)


def interpolation(context, source, span, value, expression, conversion, format_spec):
    return Interpolation(value, expression, conversion, format_spec)


SANDBOX = {"variable": variable, "call": call, "attribute": attribute, "subscript": subscript,
           "slice": slice_, "assign": assign, "format": format_, "template": template,
           "interpolation": interpolation}


# ---- the compiled module: the names generate_template() calls ---------------

class StaticHtmlAttr:
    def __init__(self, source, span, key, value, names):
        self.key, self.value = key, value

    def evaluate(self, r, scope):
        return self.value


class ExprHtmlAttr:
    def __init__(self, source, span, key, value, names):
        self.key, self.value = key, value

    def evaluate(self, r, scope):
        return r.evaluate(self.value, scope)


class TemplateHtmlAttr:
    def __init__(self, source, span, key, value, names):
        self.key, self.value = key, value

    def evaluate(self, r, scope):
        return r.render_in(self.value, scope)


class FillDataBinding:
    def __init__(self, fields, rest):
        self.fields, self.rest = fields, rest


def _html_name(key):
    return key.removeprefix("c-")


def _attribute_values(r, scope, attrs):
    """(name, value) of each attribute; `c-bind` spreads a mapping."""
    for a in attrs:
        value = a.evaluate(r, scope)
        if a.key == "c-bind":
            yield from dict(value).items()
        else:
            yield _html_name(a.key), value


def _render_attrs(pairs):
    out = []
    for name, value in pairs:
        if value is True:
            out.append(" " + name)
        elif value is not False and value is not None:
            out.append(f' {name}="{escape(value)}"')
    return "".join(out)


def _named(attrs, key, default):
    for a in attrs:
        if a.key == key and isinstance(a.value, str):
            return a.value
    return default


class ExprNode:
    def __init__(self, source, span, text, names):
        self.text = text

    def render(self, r, scope, out):
        out.append(escape(r.evaluate(self.text, scope)))


class ElementAttrsNode:
    def __init__(self, source, span, attrs, names):
        self.attrs = attrs

    def render(self, r, scope, out):
        out.append(_render_attrs(_attribute_values(r, scope, self.attrs)))


class ElementKeyNode:
    def __init__(self, key):
        self.key = key

    def render(self, r, scope, out):
        out.append(_render_attrs([("data-key", self.key.evaluate(r, scope))]))


class IfNode:
    def __init__(self, source, branches, names):
        self.branches = branches

    def render(self, r, scope, out):
        for _span, attrs, body, _introduced in self.branches:
            cond = [a for a in attrs if a.key == "cond"]
            if not cond or cond[0].evaluate(r, scope):
                r.render_body(body, scope, out)
                return


class ForNode:
    def __init__(self, source, branches, names):
        self.loop = branches[0]
        self.empty = branches[1] if len(branches) > 1 else None

    def render(self, r, scope, out):
        _span, attrs, body, introduced = self.loop
        clause = _named(attrs, "each", None)
        # The clause is a comprehension's: the sandbox reads it as one.
        rows = r.evaluate(f"[({', '.join(introduced)},) for {clause}\n]", scope)
        for row in rows:
            r.render_body(body, scope.child(zip(introduced, row)), out)
        if not rows and self.empty is not None:
            r.render_body(self.empty[2], scope, out)


class SlotNode:
    def __init__(self, source, span, attrs, body, names, introduced):
        self.attrs, self.body = attrs, body

    def render(self, r, scope, out):
        name = _named(self.attrs, "name", "default")
        fills = scope.lookup("\0fills")
        default = self.body
        if name not in fills:
            r.render_body(default, scope, out)
            return
        data = {k: v for k, v in _attribute_values(r, scope, self.attrs) if k not in ("name", "required")}
        fill, caller_scope = fills[name]
        fill.render_filled(r, caller_scope, data, lambda: r.render_body_text(default, scope), out)


class FillNode:
    def __init__(self, source, span, attrs, body, names, introduced):
        self.attrs, self.body = attrs, body
        self.name = _named(attrs, "name", "default")

    def render_filled(self, r, scope, data, fallback, out):
        bound = {}
        for a in self.attrs:
            if a.key == "data" and isinstance(a.value, FillDataBinding):
                for key, target in a.value.fields:
                    bound[target] = data[key]
                if a.value.rest:
                    read = {key for key, _ in a.value.fields}
                    bound[a.value.rest] = {k: v for k, v in data.items() if k not in read}
            elif a.key == "data" and isinstance(a.value, str):
                bound[a.value] = data
            elif a.key == "fallback" and isinstance(a.value, str):
                # The value is the name as written; Python reads it in NFKC form.
                bound[unicodedata.normalize("NFKC", a.value)] = fallback()
        r.render_body(self.body, scope.child(bound), out)


class ComponentNode:
    def __init__(self, source, span, attrs, body, names, name, contains_fills, meta=None):
        self.attrs, self.body, self.name, self.contains_fills = attrs, body, name, contains_fills

    def render(self, r, scope, out):
        props = dict(_attribute_values(r, scope, self.attrs))
        if self.contains_fills:
            fills = {n.name: (n, scope) for n in self.body if isinstance(n, FillNode)}
        else:
            fills = {"default": (FillNode(None, None, (), self.body, (), ()), scope)}
        # The fills travel with the component's scope under a key no
        # template can name; its slots look them up there.
        props["\0fills"] = fills
        if self.name not in r.components:
            raise RenderError(f"unknown component {self.name!r}")
        r.render_body(r.compiled(r.components[self.name]), Scope(props), out)


RUNTIME = {cls.__name__: cls for cls in (ExprNode, IfNode, ForNode, ComponentNode, SlotNode, FillNode,
                                         FillDataBinding, ElementAttrsNode, ElementKeyNode, StaticHtmlAttr,
                                         ExprHtmlAttr, TemplateHtmlAttr)}


class Renderer:
    def __init__(self, components=None):
        self.components = dict(components or {})
        self._bodies = {}
        self._code = {}

    def compiled(self, text):
        """The element list generate_template() returns for a template text."""
        if text not in self._bodies:
            namespace = dict(RUNTIME, source=text)
            exec(compile_template(parse_template(text)), namespace)
            self._bodies[text] = namespace["generate_template"]()
        return self._bodies[text]

    def evaluate(self, expression, scope):
        if expression not in self._code:
            self._code[expression] = builtins.compile(safe_eval(expression), "<expression>", "eval")
        namespace = dict(SANDBOX, context=scope, source=expression, __builtins__={})
        return eval(self._code[expression], namespace)

    def render_body(self, body, scope, out):
        for item in body:
            if isinstance(item, str):
                out.append(item)
            else:
                item.render(self, scope, out)

    def render_body_text(self, body, scope):
        out = []
        self.render_body(body, scope, out)
        return Markup("".join(out))

    def render_in(self, text, scope):
        return self.render_body_text(self.compiled(text), scope)

    def render(self, text, **variables):
        return self.render_in(text, Scope({"\0fills": {}, **variables}))


COMPONENTS = {
    "card": '<section class="card" c-data-tone="tone"><h2><c-slot name="title">Untitled</c-slot></h2><c-slot/></section>',
    "table": '<table><tr c-for="row in rows"><c-slot name="row" c-id="row[0]" c-label="row[1]">'
             "<td>{{ row[1] }}</td></c-slot></tr></table>",
}

PAGE = """\
<c-card c-tone="kind"><c-fill name="title" fallback="plain"><em>{{ plain }}</em>!</c-fill>\
<c-fill name="default"><p>{{ f"{total:.2f}" }} in {{ len(orders) }} orders</p></c-fill></c-card>
<c-table c-rows="orders"><c-fill name="row" data="{ id, label as text }">\
<td #c-key="id">{{ id }}</td><td c-title="<>Order {{ id }}</>" c-bind="{'data-x': text}">{{ text }}</td>\
</c-fill></c-table>
<ul><li c-for="tag in tags">{{ tag }}</li><li c-empty>no tags</li></ul>
<p c-if="total > 100">big</p><p c-elif="orders" disabled>{{ orders[0][1] }} first</p><p c-else>none</p>
"""


if __name__ == "__main__":
    print(Renderer(COMPONENTS).render(PAGE, kind="wide", total=12.5, orders=[(1, "tea"), (2, "<jam>")],
                                      tags=[], len=len))
