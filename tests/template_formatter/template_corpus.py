"""Realistic templates for the formatter's safety tests and benchmark.

`corpus(seed, count)` builds `count` templates from a fixed seed: pages,
lists, tables, forms and components with slots, fills and data bindings,
loops and conditions (tags and attributes), raw blocks, script and style,
template, markup and Python comments, suppression directives, nested
attribute templates, non-ASCII text and CRLF line ends, written compactly,
neatly or with mangled white space. `mutate(text, rng)` damages a template
at random. Nothing here was tuned to the formatter's output.
"""

import random
import re

WORDS = ["Hello", "world", "price", "total", "caf\u00e9", "na\u00efve", "\u65e5\u672c\u8a9e", "\u041f\u0440\u0438\u0432\u0435\u0442",
         "\u00fcber", "Stra\u00dfe", "\U0001F600", "items", "Sign in", "Your cart", "&amp;", "&nbsp;", "—", "a", "b"]
NAMES = ["user", "item", "order", "product", "row", "entry", "page", "cart", "link", "post"]
FIELDS = ["name", "title", "price", "id", "url", "count", "label", "body", "email", "total"]
BLOCK_TAGS = ["div", "section", "article", "header", "footer", "main", "nav", "aside", "p", "h2", "ul", "form",
              "figure", "details", "blockquote"]
INLINE_TAGS = ["span", "a", "b", "em", "strong", "small", "label", "code", "button", "i"]


class Gen:
    def __init__(self, rng, style):
        self.rng = rng
        self.style = style  # "compact", "neat" or "mangled"
        self.serial = 0

    def fresh(self, name):
        """A variable name no enclosing loop or binding has taken."""
        self.serial += 1
        return f"{name}{self.serial}"

    # -- small pieces ---------------------------------------------------
    def word(self):
        return self.rng.choice(WORDS)

    def text(self):
        return " ".join(self.word() for _ in range(self.rng.randint(1, 5)))

    def var(self):
        return self.rng.choice(NAMES)

    def path(self):
        v = self.var()
        for _ in range(self.rng.randint(0, 2)):
            v += "." + self.rng.choice(FIELDS)
        return v

    def expr(self):
        r = self.rng
        forms = [
            lambda: self.path(),
            lambda: f"{self.path()} + {r.randint(1, 99)}",
            lambda: f"format_price({self.path()}, currency=\"EUR\")",
            lambda: f"'yes' if {self.path()} else 'no'",
            lambda: f"[x.{r.choice(FIELDS)} for x in {self.var()}s if x]",
            lambda: f"{{'a': {self.path()}, 'b': [1, 2, 3]}}",
            lambda: f"{self.var()}.get('{r.choice(FIELDS)}', 0) * {r.randint(2, 9)}",
            lambda: f"len({self.var()}s) > 0 and not {self.path()}",
            lambda: f"f'{{{self.path()}}} items'",
            lambda: f"{self.path()}[0:{r.randint(1, 5)}]",
            lambda: f"({self.path()} or 0) - 0x{r.randint(16, 255):X}",
            lambda: f"call(\n    {self.path()},  # first\n    {self.path()},\n)",
            lambda: f"{self.path()}  # note",
            lambda: f"lambda v: v * {r.randint(1, 9)}",
            lambda: f"{self.path()}.upper().strip()",
            lambda: f"1_000 + {r.randint(0, 9)}.5e3",
            lambda: f"{self.var()}s[{self.var()}.id]",
            lambda: " ".join(f"{self.var()}" for _ in range(1)) + " is not None",
        ]
        return r.choice(forms)()

    def expr_tag(self):
        e = self.expr()
        if "#" in e or "\n" in e:
            return "{{ " + e + "\n}}"
        pad = self.rng.choice(["", " ", "  "]) if self.style == "mangled" else " "
        return "{{" + pad + e + pad + "}}"

    def gap(self, depth):
        if self.style == "compact":
            return ""
        if self.style == "neat":
            return "\n" + "  " * depth
        return self.rng.choice(["", " ", "\n", "\n\n", "\n" + " " * self.rng.randint(0, 9), "\t", "  \n   "])

    def attr_sep(self):
        if self.style == "mangled":
            return self.rng.choice([" ", "  ", "\n    ", "\n", " \t "])
        return " "

    def static_attr(self, key=None):
        r = self.rng
        key = key or r.choice(["class", "id", "href", "title", "data-id", "aria-label", "role", "type", "name",
                               "x-data", ":class", "@click", "x-show"])
        if key in (":class",):
            value = "{ active: " + self.path() + " }"
        elif key in ("@click",):
            value = "open = !open"
        elif key == "x-data":
            value = "{ open: false }"
        else:
            value = r.choice(["btn btn-primary", "main", "/cart?x=1&y=2", self.word(), "card  wide", "x"])
        q = r.choice(['"', '"', "'"]) if "'" not in value else '"'
        eq = r.choice(["=", " = ", "="]) if self.style == "mangled" else "="
        return key, f"{key}{eq}{q}{value}{q}"

    def expr_attr(self):
        key = self.rng.choice(["c-class", "c-title", "c-count", "c-href", "c-disabled"])
        return key[2:], f'{key}="{self.expr_inline()}"'

    def expr_inline(self):
        e = self.expr()
        while "#" in e or "\n" in e or '"' in e:
            e = self.expr()
        return e

    def attrs(self, extra=()):
        parts = list(extra)
        taken = {"header"}
        for _ in range(self.rng.randint(0, 3)):
            pick = self.rng.random()
            if pick < 0.15:
                parts.append("{# attr note #}")
                continue
            if pick < 0.25:
                name, text = "disabled", "disabled"
            elif pick < 0.5:
                name, text = self.expr_attr()
            else:
                name, text = self.static_attr()
            logical = name.lstrip(":@")
            if logical in taken:
                continue
            taken.add(logical)
            parts.append(text)
        if parts and parts[0].startswith("{#"):
            parts.append(parts.pop(0))
        if not parts:
            return ""
        return self.attr_sep() + self.attr_sep().join(parts)

    # -- elements --------------------------------------------------------
    def children(self, depth, n=None):
        n = self.rng.randint(1, 4) if n is None else n
        out = []
        for _ in range(n):
            out.append(self.gap(depth + 1))
            out.append(self.node(depth + 1))
        out.append(self.gap(depth))
        return "".join(out)

    def block(self, depth):
        tag = self.rng.choice(BLOCK_TAGS)
        if tag == "ul":
            v = self.fresh("x")
            inner = self.gap(depth + 1) + f'<li c-for="{v} in {self.var()}s">{{{{ {v}.name }}}}</li>' + \
                self.gap(depth + 1) + "<li c-empty>Nothing here</li>" + self.gap(depth)
        elif depth > 5:
            inner = self.text()
        else:
            inner = self.children(depth)
        return f"<{tag}{self.attrs()}>{inner}</{tag}>"

    def inline(self, depth):
        tag = self.rng.choice(INLINE_TAGS)
        body = self.rng.choice([self.text(), self.expr_tag(), self.text() + " " + self.expr_tag()])
        return f"<{tag}{self.attrs()}>{body}</{tag}>"

    def paragraph(self, depth):
        parts = [self.text(), self.inline(depth), self.expr_tag(), self.text()]
        self.rng.shuffle(parts)
        return "<p>" + " ".join(parts) + "</p>"

    def table(self, depth):
        v = self.fresh("r")
        cells = "".join(f"<td>{{{{ {v}.{f} }}}}</td>" for f in self.rng.sample(FIELDS, 3))
        g = self.gap
        return (f"<table{self.attrs()}>{g(depth + 1)}<thead>{g(depth + 2)}<tr><th>A</th><th>B</th><th>C</th></tr>"
                f"{g(depth + 1)}</thead>{g(depth + 1)}<tbody>{g(depth + 2)}<tr c-for=\"{v} in rows\">{cells}</tr>"
                f"{g(depth + 1)}</tbody>{g(depth)}</table>")

    def form(self, depth):
        g = self.gap
        o = self.fresh("o")
        return (f'<form method="post" action="/save">{g(depth + 1)}<label for="email">Email</label>{g(depth + 1)}'
                f'<input type="email" id="email" name="email" c-value="{self.path()}" />{g(depth + 1)}'
                f'<select name="choice">{g(depth + 2)}<option c-for="{o} in options" c-value="{o}.id">{{{{ {o}.label }}}}'
                f'</option>{g(depth + 1)}</select>{g(depth + 1)}<br>{g(depth + 1)}'
                f'<textarea name="msg">  keep   this\n  text </textarea>{g(depth + 1)}'
                f'<button type="submit" disabled>Send</button>{g(depth)}</form>')

    def component(self, depth):
        r = self.rng
        name = r.choice(["c-card", "c-modal", "c-list-view", "c-button", "c-layout"])
        if r.random() < 0.25:
            return f"<{name}{self.attrs()} />"
        fills = []
        for fill in r.sample(["header", "footer", "row", "actions"], r.randint(1, 3)):
            if fill == "row":
                n = self.fresh("")
                data = r.choice([f"{{ item as item{n}, index as i{n}, **rest{n} }}", f"row{n}", f"{{ item as it{n} }}",
                                 f"{{ label as text{n}, url as url{n} }}"])
                body = self.expr_tag() if r.random() < 0.5 else "<td>" + self.expr_tag() + "</td>"
                fills.append(f'<c-fill name="row" data="{data}">{body}</c-fill>')
            else:
                inner = self.children(depth + 1, 1) if depth < 4 else self.text()
                fills.append(f'<c-fill name="{fill}">{inner}</c-fill>')
        extra = []
        if r.random() < 0.4:
            extra.append(f'c-header="<> <b>{self.text()}</b> {{{{ {self.expr_inline()} }}}} {{# nested #}} </>"')
        body = "".join(self.gap(depth + 1) + f for f in fills) + self.gap(depth)
        return f"<{name}{self.attrs(extra)}>{body}</{name}>"

    def slots(self, depth):
        g = self.gap
        return (f'<div class="card">{g(depth + 1)}<c-slot name="header" required></c-slot>{g(depth + 1)}'
                f'<div class="body">{g(depth + 2)}<c-slot></c-slot>{g(depth + 1)}</div>{g(depth + 1)}'
                f'<c-slot name="footer">Default footer</c-slot>{g(depth)}</div>')

    def conditions(self, depth):
        r = self.rng
        g = self.gap
        if r.random() < 0.5:
            out = f'<c-if cond="{self.expr_inline()}">{self.children(depth, 1)}</c-if>'
            if r.random() < 0.6:
                out += g(depth) + f'<c-elif cond="{self.expr_inline()}">{self.children(depth, 1)}</c-elif>'
            if r.random() < 0.7:
                out += g(depth) + f"<c-else>{self.children(depth, 1)}</c-else>"
            return out
        out = f'<p c-if="{self.expr_inline()}">{self.text()}</p>'
        if r.random() < 0.5:
            out += g(depth) + f'<p c-elif="{self.expr_inline()}">{self.text()}</p>'
        out += g(depth) + f"<p c-else>{self.text()}</p>"
        return out

    def loop(self, depth):
        g = self.gap
        v = self.fresh(self.var())
        n = self.serial
        clause = self.rng.choice([f"{v} in {self.var()}s", f"{v}  in  {self.var()}s",
                                  f"i{n}, {v} in enumerate({self.var()}s)", f"k{n}, v{n} in {self.var()}.items()"])
        out = f'<c-for each="{clause}">{self.children(depth, 1)}</c-for>'
        if self.rng.random() < 0.5:
            out += g(depth) + f"<c-empty>{g(depth + 1)}<p>None</p>{g(depth)}</c-empty>"
        return out

    def raw(self, depth):
        return self.rng.choice([
            "<c-raw>{{ literally }}  <p>kept</p>\n   as is</c-raw>",
            "<pre>\n  line one\n     line two\n</pre>",
            "<script>\n  const total = items.reduce((a, b) => a + b, 0);\n    console.log(total)\n</script>",
            '<script type="module">import { x } from "./x.js";  x()</script>',
            "<style>\n.card { color: red;   margin: 0 }\n  .x{}\n</style>",
            "<script>{{ config_json }}</script>",
        ])

    def comment(self, depth):
        return self.rng.choice(["{# " + self.text() + " #}", "<!-- " + self.text() + " -->",
                                "{#\n  multi-line\n  note\n#}", "<!--[if IE]><p>old</p><![endif]-->"])

    def suppressed(self, depth):
        if self.rng.random() < 0.5:
            return ("{# fmt: off #}\n<div   class = \"keep\" ><p>  {{a+b}}  </p></div>\n{# fmt: on #}")
        return "{# fmt: skip #}<p   a = \"1\"  >{{x+1}}</p>"

    def element(self, depth):
        e = self.rng.choice(["component", "element", "element_with_attrs"])
        if e == "component":
            return f'<c-component c-is="{self.var()}_component" title="x"></c-component>'
        return f'<c-element is="p">{self.text()}</c-element>'

    def node(self, depth):
        r = self.rng
        if depth > 6:
            return r.choice([self.paragraph, self.inline, lambda d: self.expr_tag(), lambda d: self.text()])(depth)
        kinds = [(self.block, 6), (self.paragraph, 4), (self.inline, 2), (self.component, 3), (self.conditions, 2),
                 (self.loop, 2), (self.table, 1), (self.form, 1), (self.raw, 1), (self.comment, 2),
                 (self.suppressed, 1), (self.slots, 1), (self.element, 1), (lambda d: self.expr_tag(), 1),
                 (lambda d: "<img src=\"/a.png\" alt=\"" + self.word() + "\">", 1), (lambda d: "<hr />", 1)]
        total = sum(w for _, w in kinds)
        pick = r.uniform(0, total)
        for fn, w in kinds:
            pick -= w
            if pick <= 0:
                return fn(depth)
        return self.text()

    def document(self):
        r = self.rng
        body = self.children(0, r.randint(2, 6))
        if r.random() < 0.2:
            g = self.gap
            body = (f"<!DOCTYPE html>\n<html lang=\"en\">{g(1)}<head>{g(2)}<meta charset=\"utf-8\">{g(2)}"
                    f"<title>{self.text()}</title>{g(1)}</head>{g(1)}<body>{body}</body>{g(0)}</html>")
        if r.random() < 0.7:
            body += "\n"
        return body


def corpus(seed=1234, count=240):
    rng = random.Random(seed)
    out = []
    styles = ["compact", "neat", "mangled"]
    for i in range(count):
        text = Gen(rng, styles[i % 3]).document()
        if i % 7 == 3:
            text = text.replace("\r\n", "\n").replace("\n", "\r\n")
        out.append(text)
    return out


PIECES = ["<", ">", "{", "}", "#", '"', "'", " ", "\n", "=", "/", "{{", "}}", "{#", "#}", "<p>", "</p>", "c-if=\"x\"",
          "\u00e9", "\r\n", "<!--", "-->", "{# fmt: off #}", "{# fmt: on #}", "{# fmt: skip #}"]


def mutate(text, rng):
    """One to three random edits: deletions, insertions, duplications, swaps."""
    for _ in range(rng.randint(1, 3)):
        if not text:
            text = rng.choice(PIECES)
            continue
        op = rng.randrange(5)
        i = rng.randrange(len(text) + 1)
        j = min(len(text), i + rng.randint(1, 12))
        if op == 0:
            text = text[:i] + text[j:]
        elif op == 1:
            text = text[:i] + rng.choice(PIECES) + text[i:]
        elif op == 2:
            text = text[:i] + text[i:j] + text[i:]
        elif op == 3:
            piece = text[i:j]
            rest = text[:i] + text[j:]
            k = rng.randrange(len(rest) + 1)
            text = rest[:k] + piece + rest[k:]
        else:
            text = text[:i] + rng.choice(["  ", "\n\n", "\t", "\n   "]) + text[i:]
    return text


def pages(target_bytes=1 << 20, seed=99):
    """Realistic pages, about `target_bytes` in all."""
    rng = random.Random(seed)
    out = []
    size = 0
    while size < target_bytes:
        text = Gen(rng, "neat").document()
        out.append(text)
        size += len(text.encode())
    return out


def large_template(target_bytes=1 << 20, seed=99):
    """About `target_bytes` of realistic pages, one after another."""
    return "\n".join(pages(target_bytes, seed))


RAW_ELEMENT = re.compile(r"<(pre|textarea|script|style)\b.*?</\1\s*>", re.S | re.I)


def join_lines(text):
    """Lines joined by one space, but not after a Python comment (a "#"
    that opens or closes no template comment)."""
    lines = re.split(r"\r\n|\r|\n", text)
    out = [lines[0].rstrip(" \t")]
    for line in lines[1:]:
        ends_in_comment = re.search(r"(?<![{&])#(?!})", out[-1].split("{#")[-1].split("#}")[-1])
        out.append(("\n" if ends_in_comment else " ") + line.strip(" \t"))
    return "".join(out)


def one_line(text):
    """`text` with its lines joined, except inside pre, textarea, script and
    style and after a Python comment: what a page looks like after a tool
    that drops line breaks."""
    out, at = [], 0
    for raw in RAW_ELEMENT.finditer(text):
        out.append(join_lines(text[at:raw.start()]))
        out.append(raw.group(0))
        at = raw.end()
    out.append(join_lines(text[at:]))
    return "".join(out).strip()


def one_line_page(target_bytes, seed=99):
    """Realistic pages of about `target_bytes` in all, their lines joined."""
    return one_line("\n".join(pages(target_bytes, seed)))
