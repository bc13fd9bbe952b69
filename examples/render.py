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

What the example guards:

- names: a template reads its context, what loops and fills bind, and the
  builtins of SAFE_BUILTINS (`len`, `range`, `str`, `sorted`, ...); no other
  builtin, so no `type`, `getattr`, `vars`, `open` or `__import__`;
- calls: any callable value except classes, bar the builtin classes above;
- attributes: no name that starts with `_`, nothing of frames, code objects
  and tracebacks, no generator or coroutine link to a frame (`gi_frame`...),
  no `mro` of a class; `format` and `format_map` of a string format through
  a formatter that applies the same rules to every field, so
  `"{0.__class__}".format(x)` is refused and `"{} items".format(n)` works;
- output: `{{ }}` values are HTML-escaped unless they are `Markup`;
  attribute values are escaped whole, markup included (a template
  attribute's rendering becomes text inside the quotes); attribute names that
  `c-bind` spreads onto an element must be valid HTML attribute names; a
  static attribute is authored HTML, written as it stands, and a component
  or a fill gets the value it means (its character references decoded once,
  as a browser decodes an attribute);
  `<c-element c-is>` takes no tag name from data whose content a browser
  does not read as escaped text (`script`, `style`, `iframe`, ...);
- nesting: components render at most MAX_COMPONENT_DEPTH deep inside one
  another, so a component that renders itself ends in an error; the depth
  is counted per render, so threads may share one Renderer;
- errors: a `RenderError` names the template line and column and the
  expression text.

What a production runtime must still decide:

- resource limits: a timeout, and bounds on loops, ranges, string and list
  sizes (`"x" * 10**9` and `range(10**12)` run here until memory runs out);
- what values a context may hold: unpacking (`{**x}`, `[*x]`, `f(*x)`),
  iteration and the operators call the objects' own methods (`keys`,
  `__getitem__`, `__iter__`, `__add__`, ...) outside the sandbox functions, and
  every method of a value is callable, so give templates plain data or
  objects written for them;
- escaping beyond HTML text and quoted attributes: URLs (`href`, `src`:
  `javascript:` links), event-handler attributes (`onclick`), `<script>` and
  `<style>` bodies, CSS values each need their own rules;
- what `#c-key` and `#c-ignore` mean to its morphing (written here as
  `data-key` and `data-velto-morph` on elements, ignored on components).

Run it to render the demo page.
"""

import builtins
import html
import html.entities
import re
import string
import types
import unicodedata
from collections import namedtuple

import _string

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import HTML_VOID_ELEMENTS, compile_template, parse_template


class Markup(str):
    """HTML that is already safe and is not escaped again."""


def escape(value):
    if isinstance(value, Markup):
        return value
    if value is None:
        return Markup("")
    return Markup(html.escape(str(value), quote=True))


# A character reference as html.unescape finds one.
_REFERENCE = re.compile(r"&(#[0-9]+;?|#[xX][0-9a-fA-F]+;?|[^\t\n\f <&#;]{1,32};?)")


def _unescape_attribute(text):
    """An attribute value as a browser reads it: its character references
    decoded, except a named one without its ';' that an '=' or a letter or
    digit follows (`?a=1&region=us` keeps `&region`)."""

    def reference(match):
        whole, name = match.group(0), match.group(1)
        if name.startswith("#"):
            return html.unescape(whole)
        known = next((n for n in range(len(name), 1, -1) if name[:n] in html.entities.html5), None)
        if known is None:
            return whole
        if not name[:known].endswith(";"):
            after = name[known:known + 1] or text[match.end():match.end() + 1]
            if after == "=" or (after.isascii() and after.isalnum()):
                return whole
        return html.entities.html5[name[:known]] + name[known:]

    return _REFERENCE.sub(reference, text)


def escape_attribute(value):
    """An attribute value escaped whole. Markup is read as the text it
    stands for first, so its tags cannot end the quoted value and its
    character references are not escaped twice."""
    text = html.unescape(value) if isinstance(value, Markup) else str(value)
    return html.escape(text, quote=True)


class RenderError(Exception):
    pass


# ---- where things stand in a template ---------------------------------------

class TemplateText(str):
    """A template's text and where it stands: a top-level template, a
    component's own text (`label` names it), or a fragment inside another
    template's attribute (`parent`, starting at byte `base` of it)."""

    def __new__(cls, text, label=None, parent=None, base=0):
        self = super().__new__(cls, text)
        self.label, self.parent, self.base = label, parent, base
        self.data = text.encode()
        self.key = (str(self), label, parent.key if parent is not None else None, base)
        return self


def _position(source, offset):
    """'line L, column C' of a byte offset, in the outermost text; columns
    count characters, as the parser's do."""
    while source.parent is not None:
        offset, source = offset + source.base, source.parent
    before = source.data[: max(offset, 0)].decode(errors="replace")
    where = f"line {before.count(chr(10)) + 1}, column {len(before) - before.rfind(chr(10))}"
    return where if source.label is None else f"{where} of {source.label}"


# What the sandbox functions get as `source`: the expression's text, and the
# template text and byte offset it was taken from.
Origin = namedtuple("Origin", "text template offset")


def _where(source, span):
    start, end = span
    snippet = source.text.encode()[start:end].decode(errors="replace")
    return f"in {snippet!r} at {_position(source.template, source.offset + start)}"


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


# The builtins a template may name (its context comes first); the classes
# among them are the only classes it may call.
SAFE_BUILTINS = {f.__name__: f for f in (
    abs, all, any, bool, dict, divmod, enumerate, float, int, len, list, max, min, range, reversed, round, set,
    sorted, str, sum, tuple, zip)}
_CALLABLE_CLASSES = tuple(f for f in SAFE_BUILTINS.values() if isinstance(f, type))

# Attributes that lead from a generator or coroutine to its frame and code,
# and from there to the globals of whatever runs it.
_FRAME_LINKS = frozenset({"gi_frame", "gi_code", "gi_yieldfrom", "cr_frame", "cr_code", "cr_await", "cr_origin",
                          "ag_frame", "ag_code", "ag_await"})
_INTERNAL_TYPES = (types.FrameType, types.CodeType, types.TracebackType)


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
        pass
    if name in SAFE_BUILTINS:
        return SAFE_BUILTINS[name]
    raise RenderError(f"undefined variable {name!r} {_where(source, span)}")


def call(context, source, span, function, *args, **kwargs):
    if not callable(function) or (isinstance(function, type) and not any(function is c for c in _CALLABLE_CLASSES)):
        raise RenderError(f"cannot call {function!r} {_where(source, span)}")
    return function(*args, **kwargs)


def attribute(context, source, span, obj, name):
    if (name.startswith("_") or name in _FRAME_LINKS or isinstance(obj, _INTERNAL_TYPES)
            or (name == "mro" and isinstance(obj, type))):
        raise RenderError(f"private attribute {name!r} {_where(source, span)}")
    if isinstance(obj, dict) and name in obj:
        return obj[name]
    if name in ("format", "format_map"):
        if isinstance(obj, str):
            return _guarded_format_method(_GuardedFormatter(context, source, span), obj, name)
        if isinstance(obj, type) and issubclass(obj, str):
            raise RenderError(f"{name!r} of a string class: call it on a string {_where(source, span)}")
    return getattr(obj, name)


def subscript(context, source, span, obj, key):
    return obj[key]


def slice_(context, source, span, lower, upper, step):
    return builtins.slice(lower, upper, step)


def assign(context, source, span, name, value):
    context.values[name] = value
    return value


class _GuardedFormatter(string.Formatter):
    """str.format, with each `.name` and `[key]` of a field read through
    `attribute` and `subscript`, so a format string walks no further than an
    expression could."""

    def __init__(self, context, source, span):
        self.context, self.source, self.span = context, source, span

    def get_field(self, field_name, args, kwargs):
        first, rest = _string.formatter_field_name_split(field_name)
        value = self.get_value(first, args, kwargs)
        for is_attribute, key in rest:
            step = attribute if is_attribute else subscript
            value = step(self.context, self.source, self.span, value, key)
        return value, first


def _guarded_format_method(formatter, text, name):
    if name == "format":
        return lambda *args, **kwargs: formatter.vformat(text, args, kwargs)
    return lambda mapping: formatter.vformat(text, (), mapping)


def format_(context, source, span, template, *fields):
    formatter = _GuardedFormatter(context, source, span)
    pieces = []
    for value, conversion, spec in fields:
        if isinstance(spec, tuple):  # a spec with fields of its own
            spec = formatter.vformat(spec[0], spec[1:], {})
        pieces.append(_formatted(value, conversion, spec))
    return formatter.vformat(template, pieces, {})


def template(context, source, span, *parts):
    return TemplateString(parts)


def interpolation(context, source, span, value, expression, conversion, format_spec):
    return Interpolation(value, expression, conversion, format_spec)


SANDBOX = {"variable": variable, "call": call, "attribute": attribute, "subscript": subscript,
           "slice": slice_, "assign": assign, "format": format_, "template": template,
           "interpolation": interpolation}


# ---- the compiled module: the names generate_template() calls ---------------

class _Attr:
    def __init__(self, source, span, key, value, names):
        self.source, self.span, self.key, self.value = source, span, key, value

    def position(self):
        return _position(self.source, self.span[0])


class StaticHtmlAttr(_Attr):
    def evaluate(self, r, scope):
        """The value the authored text means, as a browser reads it."""
        return _unescape_attribute(self.value) if isinstance(self.value, str) else self.value

    def as_written(self):
        """The value as authored, with its quotes, for an HTML attribute."""
        if self.value is True:
            return True
        quote = self.source.data[self.span[1] - 1:self.span[1]]
        written = quote.decode() + self.value + quote.decode() if quote in (b'"', b"'") else self.value
        return _Written(written, _unescape_attribute(self.value))


class ExprHtmlAttr(_Attr):
    def __init__(self, source, span, key, value, names):
        super().__init__(source, span, key, value, names)
        # The value ends the attribute, before its closing quote if it has one.
        end = span[1] - (source.data[span[1] - 1:span[1]] in (b'"', b"'"))
        self.offset = end - len(value.encode())

    def evaluate(self, r, scope):
        return r.evaluate(self.value, scope, self.source, self.offset)


class TemplateHtmlAttr(_Attr):
    def __init__(self, source, span, key, value, names):
        super().__init__(source, span, key, value, names)
        written = source.data[span[0]:span[1]]
        inner = value.encode()
        fragment = written.find(b"<>" + inner + b"</>")
        self.text = TemplateText(value, parent=source,
                                 base=span[0] + (fragment + 2 if fragment >= 0 else written.rfind(inner)))

    def evaluate(self, r, scope):
        return r.render_in(self.text, scope)


class FillDataBinding:
    def __init__(self, fields, rest):
        self.fields, self.rest = fields, rest


def _html_name(key):
    return key.removeprefix("c-")


class _Written(str):
    """A static attribute's value as authored (quotes included): written into
    the page as it stands. `meant` is the value it stands for."""

    def __new__(cls, written, meant):
        self = super().__new__(cls, written)
        self.meant = meant
        return self


# What HTML allows as an attribute name: no white space, quote, '<', '>',
# '/', '=', control character, noncharacter (U+FDD0 to U+FDEF and the last
# two code points of every plane) or surrogate, which is no character at all.
_NONCHARACTERS = "\ufdd0-\ufdef" + "".join(chr(plane << 16 | 0xFFFE) + chr(plane << 16 | 0xFFFF) for plane in range(17))
_ATTRIBUTE_NAME = re.compile(f"[^\\s\"'<>/=\x00-\x1f\x7f-\x9f\ud800-\udfff{_NONCHARACTERS}]+")


def _attribute_values(r, scope, attrs, for_html=False):
    """(name, value) of each attribute; `c-bind` spreads a mapping, whose keys
    must be attribute names when they become HTML attributes."""
    for a in attrs:
        value = a.as_written() if for_html and isinstance(a, StaticHtmlAttr) else a.evaluate(r, scope)
        if a.key != "c-bind":
            yield _html_name(a.key), value
            continue
        try:
            items = dict(value).items()
        except (TypeError, ValueError):
            raise RenderError(f"'c-bind' needs a mapping, got {value!r} at {a.position()}") from None
        for name, item in items:
            if for_html and not (isinstance(name, str) and _ATTRIBUTE_NAME.fullmatch(name)):
                raise RenderError(f"'c-bind' gives an invalid attribute name {name!r} at {a.position()}")
            yield name, item


def _render_attrs(pairs):
    out = []
    for name, value in pairs:
        if value is True:
            out.append(" " + name)
        elif isinstance(value, _Written):
            out.append(f" {name}={value}")
        elif value is not False and value is not None:
            out.append(f' {name}="{escape_attribute(value)}"')
    return "".join(out)




class ExprNode:
    def __init__(self, source, span, text, names):
        self.source, self.text = source, text
        self.offset = span[1] - len("}}") - len(text.encode())

    def render(self, r, scope, out):
        out.append(escape(r.evaluate(self.text, scope, self.source, self.offset)))


class ElementAttrsNode:
    def __init__(self, source, span, attrs, names):
        self.attrs = attrs

    def render(self, r, scope, out):
        out.append(_render_attrs(_attribute_values(r, scope, self.attrs, for_html=True)))


class ElementKeyNode:
    def __init__(self, key):
        self.key = key

    def render(self, r, scope, out):
        out.append(_render_attrs([("data-key", self.key.evaluate(r, scope))]))


class IfNode:
    def __init__(self, source, branches, names):
        self.branches = branches

    def chosen(self, r, scope):
        """The body of the first branch whose condition holds, or None."""
        for _span, attrs, body, _introduced in self.branches:
            cond = [a for a in attrs if a.key == "cond"]
            if not cond or cond[0].evaluate(r, scope):
                return body
        return None

    def render(self, r, scope, out):
        body = self.chosen(r, scope)
        if body is not None:
            r.render_body(body, scope, out)


class ForNode:
    def __init__(self, source, branches, names):
        self.loop = branches[0]
        self.empty = branches[1] if len(branches) > 1 else None

    def scopes(self, r, scope):
        """One scope per iteration, with the loop's targets bound."""
        _span, attrs, _body, introduced = self.loop
        each = next(a for a in attrs if a.key == "each")
        # The clause is a comprehension's: the sandbox reads it as one.
        head = f"[({', '.join(introduced)},) for "
        rows = r.evaluate(each.value, scope, each.source, each.offset, head, "\n]")
        return [scope.child(zip(introduced, row)) for row in rows]

    def render(self, r, scope, out):
        scopes = self.scopes(r, scope)
        for child in scopes:
            r.render_body(self.loop[2], child, out)
        if not scopes and self.empty is not None:
            r.render_body(self.empty[2], scope, out)


class SlotNode:
    def __init__(self, source, span, attrs, body, names, introduced):
        self.attrs, self.body = attrs, body

    def render(self, r, scope, out):
        data = dict(_attribute_values(r, scope, self.attrs))
        name = data.pop("name", "default")
        data.pop("required", None)
        fills = scope.lookup("\0fills")
        if name not in fills:
            r.render_body(self.body, scope, out)
            return
        fill, caller_scope = fills[name]
        fill.render_filled(r, caller_scope, data, lambda: r.render_body_text(self.body, scope), out)


class FillNode:
    def __init__(self, source, span, attrs, body, names, introduced):
        self.source, self.span, self.attrs, self.body = source, span, attrs, body

    def slot_name(self, r, scope):
        for a in reversed(self.attrs):
            if a.key in ("name", "c-name"):
                return a.evaluate(r, scope)
            if a.key == "c-bind":
                return dict(a.evaluate(r, scope)).get("name", "default")
        return "default"

    def render_filled(self, r, scope, data, fallback, out):
        bound = {}
        for a in self.attrs:
            if a.key == "data" and isinstance(a.value, FillDataBinding):
                for key, target in a.value.fields:
                    if key not in data:
                        raise RenderError(f"the slot passes no field {key!r} at {a.position()}")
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


def _collect_fills(r, scope, body, fills):
    """The fills of a component's body by slot name, with the scope each
    renders in: control flow around them decides which fills there are."""
    for item in body:
        if isinstance(item, FillNode):
            name = item.slot_name(r, scope)
            if name in fills:
                raise RenderError(f"two fills for the slot {name!r} at {_position(item.source, item.span[0])}")
            fills[name] = (item, scope)
        elif isinstance(item, IfNode):
            chosen = item.chosen(r, scope)
            if chosen is not None:
                _collect_fills(r, scope, chosen, fills)
        elif isinstance(item, ForNode):
            scopes = item.scopes(r, scope)
            for child in scopes:
                _collect_fills(r, child, item.loop[2], fills)
            if not scopes and item.empty is not None:
                _collect_fills(r, scope, item.empty[2], fills)
    return fills


_TAG_NAME = re.compile("[A-Za-z][A-Za-z0-9._-]*")

# Elements whose content a browser does not read as escaped text: a tag name
# from data must not turn escaped text into script, style or markup.
_RAW_TEXT_ELEMENTS = frozenset({"script", "style", "iframe", "xmp", "plaintext", "noscript", "noembed", "noframes"})

# How deep components may render inside one another: a component that
# renders itself stops here, well before Python's recursion limit.
MAX_COMPONENT_DEPTH = 50


class _NestingError(RenderError):
    """Components nested too deeply: told once, where it happened, not again
    by every component around it."""


class ComponentNode:
    def __init__(self, source, span, attrs, body, names, name, contains_fills, meta=None):
        self.source, self.span = source, span
        self.attrs, self.body, self.name, self.contains_fills = attrs, body, name, contains_fills
        self.meta = meta or ()

    def fills(self, r, scope):
        if self.contains_fills:
            return _collect_fills(r, scope, self.body, {})
        return {"default": (FillNode(None, None, (), self.body, (), ()), scope)}

    def render(self, r, scope, out):
        if self.name == "element":  # <c-element> whose tag is known only now
            self.render_element(r, scope, out)
            return
        props = dict(_attribute_values(r, scope, self.attrs))
        # <c-component> without a static `is` takes the name from `c-is`.
        name = props.pop("is", None) if self.name == "component" else self.name
        if not isinstance(name, str) or name not in r.components:
            raise RenderError(f"unknown component {name!r} at {_position(self.source, self.span[0])}")
        # The fills travel with the component's scope under a key no
        # template can name; its slots look them up there.
        props["\0fills"] = self.fills(r, scope)
        component = r.compiled(r.components[name], f"component {name!r}")
        if r.depth >= MAX_COMPONENT_DEPTH:
            raise _NestingError(f"components nested more than {MAX_COMPONENT_DEPTH} deep: <c-{name}> at "
                                f"{_position(self.source, self.span[0])}")
        r.depth += 1
        try:
            r.render_body(component, Scope(props), out)
        except _NestingError:
            raise
        except RenderError as error:
            raise RenderError(f"{error} (in <c-{name}> at {_position(self.source, self.span[0])})") from None
        finally:
            r.depth -= 1

    def render_element(self, r, scope, out):
        pairs = list(_attribute_values(r, scope, self.attrs, for_html=True))
        given = [value for name, value in pairs if name.lower() == "is"]
        tags = [value.meant if isinstance(value, _Written) else value for value in given]
        where = _position(self.source, self.span[0])
        if len(tags) != 1 or not isinstance(tags[0], str) or not _TAG_NAME.fullmatch(tags[0]):
            raise RenderError(f"<c-element> needs one valid HTML tag name, got {tags!r} at {where}")
        tag = tags[0]
        if tag.lower() in _RAW_TEXT_ELEMENTS and not isinstance(given[0], _Written):
            raise RenderError(f"<c-element> cannot take the tag name {tag!r} from data: its content would not be "
                              f"read as escaped text, at {where}")
        attrs = [(name, value) for name, value in pairs if name.lower() != "is"]
        for part in self.meta[1:]:
            attrs.append(("data-key", part[1].evaluate(r, scope)) if part[0] == "key" else ("data-velto-morph", "ignore"))
        fills = self.fills(r, scope)
        if set(fills) - {"default"}:
            raise RenderError(f"<c-element> has only a default slot, got {sorted(fills)!r} at {where}")
        content = []
        if fills:
            fill, caller_scope = fills["default"]
            fill.render_filled(r, caller_scope, {}, lambda: Markup(""), content)
        if tag.lower() in HTML_VOID_ELEMENTS:
            if "".join(content).strip():
                raise RenderError(f"void element {tag!r} cannot have content at {where}")
            out.append(f"<{tag}{_render_attrs(attrs)}/>")
        else:
            out.append(f"<{tag}{_render_attrs(attrs)}>{''.join(content)}</{tag}>")


RUNTIME = {cls.__name__: cls for cls in (ExprNode, IfNode, ForNode, ComponentNode, SlotNode, FillNode,
                                         FillDataBinding, ElementAttrsNode, ElementKeyNode, StaticHtmlAttr,
                                         ExprHtmlAttr, TemplateHtmlAttr)}


class Renderer:
    def __init__(self, components=None, user_rules=None):
        """`components` maps a component's name (`card` for `<c-card>`) to its
        template text; `user_rules` is parse_template's, for every template.
        One Renderer may serve many threads: it keeps only its caches of
        compiled templates and expressions, and each render counts its own
        nesting."""
        self.components = dict(components or {})
        self.user_rules = user_rules
        self._bodies = {}
        self._code = {}

    def compiled(self, text, label=None):
        """The element list generate_template() returns for a template text:
        a TemplateText, which says where it stands, or a plain str, a
        top-level template or (with its label) a component's."""
        key = text.key if isinstance(text, TemplateText) else (text, label, None, 0)
        if key not in self._bodies:
            source = text if isinstance(text, TemplateText) else TemplateText(text, label)
            namespace = dict(RUNTIME, source=source)
            exec(compile_template(parse_template(source, user_rules=self.user_rules)), namespace)
            self._bodies[key] = namespace["generate_template"]()
        return self._bodies[key]

    def evaluate(self, expression, scope, template=None, offset=0, head="", tail=""):
        """The value of an expression that stands at byte `offset` of a
        template text; `head` and `tail` are code put around it, not shown
        in errors."""
        code = head + expression + tail
        if code not in self._code:
            self._code[code] = builtins.compile(safe_eval(code), "<expression>", "eval")
        template = template if template is not None else TemplateText(expression)
        origin = Origin(code, template, offset - len(head.encode()))
        namespace = dict(SANDBOX, context=scope, source=origin, __builtins__={})
        try:
            return eval(self._code[code], namespace)
        except RenderError:
            raise
        except Exception as error:
            raise RenderError(f"{type(error).__name__}: {error} in {expression.strip()!r} at "
                              f"{_position(template, offset)}") from error

    def render(self, text, /, **variables):
        """The HTML of a template text with these variables (any names,
        `text` too)."""
        return _Rendering(self).render_in(text, Scope({"\0fills": {}, **variables}))


class _Rendering:
    """One render: the Renderer it uses and how deep components are nested
    in it at the moment. The nodes get it as `r`."""

    def __init__(self, renderer):
        self.components, self.compiled, self.evaluate = renderer.components, renderer.compiled, renderer.evaluate
        self.depth = 0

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
    print(Renderer(COMPONENTS).render(PAGE, kind="wide", total=12.5, orders=[(1, "tea"), (2, "<jam>")], tags=[]))
