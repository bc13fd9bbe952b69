"""Results of `parse_template` and `mark_html` on generated inputs, held
against digests recorded from an earlier build.

This guards speed work on both functions: any change in a tree's repr, its
comments, a diagnostic or a marked segment shows up here. The inputs are
generated from a fixed seed, valid templates and broken ones (a valid one
with a piece cut out, a stray token or a fault the checks find put in, or
its end cut off). Each case is stored as a digest of its result, the inputs
as one digest of them all; a few cases are also stored in full so that a
failure shows what changed.

When a change of result is intended, record the file again and review the
difference of the full samples:

    PYTHONPATH=<build>/python python tests/py/test_golden_outputs.py --record
"""

import gzip
import hashlib
import json
import pathlib
import random
import sys

from velto_core import html_transform, template_parser as tp

GOLDEN = pathlib.Path(__file__).with_name("golden_outputs.json.gz")
SEED = 2029
PARSE_CASES = 3000
MARK_CASES = 2000
SAMPLES = 20  # cases of each kind stored in full

# --- template generator ---

WORDS = ["Hello", "caf\u00e9", "\u65e5\u672c\u8a9e", "a &amp; b", "x > y", "  ", "\n", "\t", "\u20ac 5", "\U0001f600"]
NAMES = ["user", "item", "items", "rows", "title", "count", "flag", "\u00e9t\u00e9", "data"]
EXPRESSIONS = [
    "{n}",
    "{n}.name",
    "{n}[0]",
    "{n} + {m}",
    "{n} if {m} else 'none'",
    "f({n}, key={m})",
    "[x * 2 for x in {n}]",
    "{{'k': {n}}}",
    "{n} # note\n",
    "(y := {n})",
    "'%s' % {n}",
    "{n} and not {m}",
    "lambda v: v + {n}",
    "{n}.get('a', [1, 2, 3])",
    " {n} ",
]
STATIC_ATTRS = ['class="a b"', "id='main'", "data-x=1", "hidden", 'title="{{ not parsed }}"', 'aria-label=""']
ELEMENTS = ["div", "p", "span", "section", "ul", "li", "a", "button", "Table"]
VOIDS = ["br", "img", "input", "hr", "meta", "IMG"]


class TemplateGen:
    def __init__(self, rng):
        self.rng = rng
        self.bound = 0  # loop and fill variables get names of their own

    def fresh(self, stem):
        self.bound += 1
        return f"{stem}{self.bound}"

    def name(self):
        return self.rng.choice(NAMES)

    def expr(self):
        return self.rng.choice(EXPRESSIONS).format(n=self.name(), m=self.name())

    def attrs(self, dynamic=True):
        out = []
        for _ in range(self.rng.randrange(4)):
            roll = self.rng.random()
            if roll < 0.5 or not dynamic:
                out.append(self.rng.choice(STATIC_ATTRS))
            elif roll < 0.8:
                out.append(f'c-{self.rng.choice(["class", "title", "href", "value"])}="{self.expr()}"')
            elif roll < 0.9:
                out.append(f'c-label="<>{self.text()}{{{{ {self.name()} }}}}</>"')
            else:
                out.append(f'#c-key="{self.name()}.id"')
        seen, unique = set(), []
        for a in out:
            key = a.split("=")[0].removeprefix("c-")
            if key not in seen:
                seen.add(key)
                unique.append(a)
        return "".join(" " + a for a in unique)

    def text(self):
        return self.rng.choice(WORDS)

    def body(self, depth):
        return "".join(self.item(depth) for _ in range(self.rng.randrange(1, 4)))

    def item(self, depth):
        r = self.rng.random()
        if depth > 3 or r < 0.25:
            return self.text()
        if r < 0.4:
            return "{{ " + self.expr() + " }}"
        if r < 0.45:
            return self.rng.choice(["{# note #}", "<!-- c -->", "{##}"])
        if r < 0.6:
            tag = self.rng.choice(ELEMENTS)
            return f"<{tag}{self.attrs()}>{self.body(depth + 1)}</{tag}>"
        if r < 0.66:
            tag = self.rng.choice(VOIDS)
            return f"<{tag}{self.attrs()}{self.rng.choice(['', '/', ' /'])}>"
        if r < 0.72:
            branches = f'<c-if cond="{self.expr()}">{self.body(depth + 1)}</c-if>'
            if self.rng.random() < 0.5:
                branches += f'\n<c-elif cond="{self.name()}">{self.body(depth + 1)}</c-elif>'
            if self.rng.random() < 0.5:
                branches += f"<c-else>{self.body(depth + 1)}</c-else>"
            return branches
        if r < 0.78:
            target = self.rng.choice(["{x}", "{x}, {i}", "({x}, {i})"]).format(x=self.fresh("x"), i=self.fresh("i"))
            loop = f'<c-for each="{target} in {self.name()}">{self.body(depth + 1)}</c-for>'
            if self.rng.random() < 0.3:
                loop += f"<c-empty>{self.text()}</c-empty>"
            return loop
        if r < 0.84:
            row = self.fresh("row")
            attr = self.rng.choice(['c-if="flag"', f'c-for="{row} in rows"', f'c-for="{row} in rows if {row}.ok"'])
            return f"<li {attr}>{{{{ {self.name()} }}}}</li>"
        if r < 0.9:
            return self.component(depth)
        if r < 0.94:
            return self.rng.choice(
                [
                    "<script>if (a<b) { x = '{{ user }}'; }</script>",
                    "<style>p > a { color: red }</style>",
                    "<textarea>{{ item }}</textarea>",
                    "<title>{{ title }} \u2014 site</title>",
                    "<c-raw>{{ not parsed }} <b></c-raw>",
                ]
            )
        return f'<c-slot name="{self.rng.choice(["header", "footer", "default"])}">{self.text()}</c-slot>'

    def component(self, depth):
        name = self.rng.choice(["c-card", "c-Card", "c-list-view", "c-element is=\"div\""])
        tag = name.split()[0]
        fills = ""
        if tag != "c-element" and self.rng.random() < 0.5:
            data = self.rng.choice(
                [
                    "",
                    f' data="{self.fresh("row")}"',
                    f' data="{{ item as {self.fresh("it")}, index as {self.fresh("n")}, **{self.fresh("rest")} }}"',
                    f' fallback="{self.fresh("fb")}"',
                ]
            )
            fills = f'<c-fill name="{self.rng.choice(["body", "footer"])}"{data}>{self.body(depth + 1)}</c-fill>'
        if self.rng.random() < 0.2:
            return f"<{name}{self.attrs(dynamic=False)} />"
        return f"<{name}{self.attrs(dynamic=False)}>{fills or self.body(depth + 1)}</{tag}>"

    def template(self):
        return self.body(0) + self.body(0)


BREAKERS = ["<", ">", "{{", "}}", "{#", "#}", "</div>", '"', "'", "=", "<c-else>", "</c-if>", "<c-fill>", "\u00e9", "/"]


# Faults the checks find rather than the grammar: (text, replacement).
SEMANTIC = [
    ('cond="', 'cond="" x="'),
    ("<c-else>", '<c-else cond="a">'),
    ('each="', 'each="1 in '),
    (' class="', ' c-class="a" class="'),
    ('<c-fill name="body"', "<c-fill"),
    ("<c-card", "<C-card"),
    ("{{ ", "{{ ("),
    ("</c-for>", "</c-for><c-empty>e</c-empty><c-empty></c-empty>"),
    ('data="', 'data="{ a, a }" x="'),
    ("<li ", '<li c-if="a" c-elif="b" '),
    ("<li ", '<li c-bind="attrs" c-else '),
    ("item", "class"),
    ('<c-slot name="', '<c-slot name=" '),
    ("#c-key=", "#c-keys="),
    ("row", "user"),
    ("x1", "items"),
    ("</c-if>", "</c-if><c-elif>"),
    ("<c-card", '<c-card><c-fill name="a"></c-fill><c-fill name="a"></c-fill></c-card'),
]


def broken(rng, text):
    """A valid template with one fault put in."""
    roll = rng.random()
    at = rng.randrange(len(text) + 1)
    if roll < 0.4:
        old, new = rng.choice(SEMANTIC)
        if old in text:
            at = text.find(old, rng.randrange(len(text) - len(old) + 1))
            at = at if at >= 0 else text.find(old)
            return text[:at] + new + text[at + len(old):]
    if roll < 0.6:
        return text[:at] + text[at + rng.randrange(1, 6):]
    if roll < 0.9:
        return text[:at] + rng.choice(BREAKERS) + text[at:]
    return text[:at]


def parse_inputs():
    rng = random.Random(SEED)
    gen = TemplateGen(rng)
    for i in range(PARSE_CASES):
        text = gen.template()
        if i % 100 == 50:  # a page of many parts, some lines long
            text = "\n".join(gen.template() for _ in range(40))
        if i % 3 == 2:
            text = broken(rng, text)
        # A few parses with the caller's tag rules or another language.
        yield ("rules" if i % 17 == 4 else "js" if i % 101 == 7 else "") + "|" + text


def user_rules():
    return {
        "c-card": tp.TagRules([["title", "c-title"], ["id"]], [["title", "c-title"]], ["body"], ["body"], {"body": ["item"]}),
        "c-list-view": tp.TagRules(allowed_slots=[]),
    }


def parse_result(case):
    options, text = case.split("|", 1)
    kw = {"user_rules": user_rules()} if options == "rules" else {"lang": options} if options else {}
    try:
        t = tp.parse_template(text, **kw)
    except (SyntaxError, ValueError) as e:
        return f"{type(e).__name__}: {e}\n{getattr(e, 'code', None)}\n{e.diagnostic!r}"
    # The top-level repr leaves the comments out.
    return repr(t) + "\n" + repr(t.comments)


# --- HTML generator for mark_html ---

HTML_PARTS = [
    "<div>", "</div>", '<p class="x">', "</p>", "<br>", "<img src='a'/>", "text", " ", "\n", "&amp;",
    "<!-- c -->", "<script>if (a<b) {}</script>", "<style>a > b {}</style>", '<span title="a>b">', "</span>",
    "caf\u00e9", "\u65e5\u672c", "\U0001f600", "<", "</x>", "<!DOCTYPE html>", "<textarea><b></textarea>",
    '<template c-render-id="c1"></template>', "<template c-render-id='c2'>  </template>",
    '<template c-render-id="c3">x</template>', '<TEMPLATE C-RENDER-ID="c4"></TEMPLATE>', "<input disabled>",
]


def mark_inputs():
    rng = random.Random(SEED + 1)
    for _ in range(MARK_CASES):
        yield "".join(rng.choice(HTML_PARTS) for _ in range(rng.randrange(12)))


def mark_result(html):
    return repr(html_transform.mark_html(html, ["data-r", "data-s"], "c-render-id"))


# --- digests ---

KINDS = {"parse_template": (parse_inputs, parse_result), "mark_html": (mark_inputs, mark_result)}


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()[:12]


def inputs_digest(texts):
    return digest("\0".join(texts))


def record():
    golden = {}
    for kind, (inputs, result) in KINDS.items():
        texts = list(inputs())
        results = [result(text) for text in texts]
        golden[kind] = {
            "inputs": inputs_digest(texts),
            "results": "".join(digest(out) for out in results),
            "samples": [{"input": t, "result": r} for t, r in zip(texts[:SAMPLES], results)],
        }
    with gzip.open(GOLDEN, "wt", encoding="utf-8") as f:
        json.dump(golden, f, ensure_ascii=False, indent=0, sort_keys=True)


def load():
    with gzip.open(GOLDEN, "rt", encoding="utf-8") as f:
        return json.load(f)


def check(kind):
    inputs, result = KINDS[kind]
    golden = load()[kind]
    for sample in golden["samples"]:
        assert result(sample["input"]) == sample["result"], sample["input"]
    texts = list(inputs())
    assert inputs_digest(texts) == golden["inputs"], "the generator no longer gives the recorded inputs"
    recorded = golden["results"]
    changed = [i for i, text in enumerate(texts) if digest(result(text)) != recorded[12 * i : 12 * i + 12]]
    assert not changed, (
        f"{len(changed)} of {len(texts)} results changed; first input: {texts[changed[0]]!r}\n"
        f"result now: {result(texts[changed[0]])}"
    )


def test_parse_template_results_are_unchanged():
    check("parse_template")


def test_mark_html_results_are_unchanged():
    check("mark_html")


if __name__ == "__main__":
    if sys.argv[1:] == ["--record"]:
        record()
    else:
        print(__doc__)
