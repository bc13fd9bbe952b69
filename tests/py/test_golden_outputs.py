"""Results of the module's entry points on generated and collected inputs,
held against digests recorded from an earlier build.

This guards changes that should keep results byte-identical (speed work,
refactors): any change in a result of `parse_template` (a tree's repr, its
comments, a diagnostic), `compile_template`, `safe_eval`, `format_template`,
`prepare_embedded_format`, `mark_html`, `transform_html`, or a compiled
catalog's artifact and formatted messages shows up here. Refusals are pinned
too, as the error's type and message. The inputs are generated from fixed
seeds (valid templates and broken ones, expressions, HTML) or collected from
the corpora the other tests and the benches use. Each case is stored as a
digest of its result, the inputs as one digest of them all; a few cases of
each kind are also stored in full so that a failure shows what changed.

When a change of result is intended, record the file again; it prints, per
entry point, how many results changed and the first changed inputs with
their new results, for review:

    VELTO_REGEN_GOLDENS=1 .venv/bin/python -m pytest tests/py/test_golden_outputs.py
    PYTHONPATH=<build>/python python tests/py/test_golden_outputs.py --record   (the same, outside pytest)
"""

import functools
import gzip
import hashlib
import importlib.util
import json
import os
import pathlib
import random
import sys

import pytest

from velto_core import html_transform, i18n, safe_eval as se, template_formatter as tf, template_parser as tp

GOLDEN = pathlib.Path(__file__).with_name("golden_outputs.json.gz")
ROOT = pathlib.Path(__file__).resolve().parents[2]
REGEN = os.environ.get("VELTO_REGEN_GOLDENS") == "1"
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


# --- compile_template: valid templates of both generators, and refusals ---


def _load(name, relative):
    spec = importlib.util.spec_from_file_location(name, ROOT / relative)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@functools.cache
def template_corpus():
    """The formatter tests' and benches' realistic templates (a fixed seed)."""
    return _load("template_corpus", "tests/template_formatter/template_corpus.py")


def failure(e):
    return f"{type(e).__name__}: {e}"


def compile_inputs():
    rng = random.Random(SEED + 2)
    gen = TemplateGen(rng)
    for i in range(800):
        yield gen.template() if i % 10 else broken(rng, gen.template())
    yield from template_corpus().corpus(seed=4321, count=120)


def compile_result(text):
    try:
        t = tp.parse_template(text)
    except (SyntaxError, ValueError) as e:
        return "parse " + failure(e)
    try:
        return tp.compile_template(t)
    except (SyntaxError, ValueError, TypeError, RecursionError) as e:
        return failure(e)


# --- safe_eval: expressions of the templates, generated ones and refusals ---

ATOMS = ["x", "user.name", "items[0]", "d['k']", "1", "2.5", "'s'", 'f"{x}!"', "None", "True", "...", "[1, 2]",
         "(a, b)", "{1: x}", "{x}", "y.z(1, k=2)", "\u00e9t\u00e9", "0x1F", "1_000", "b'x'", "t'{x}'"]
FORMS = [
    "{a} + {b}", "{a} if {b} else {a}", "[{a} for v in {b}]", "{{k: {a} for k in {b}}}", "({a} for v in {b} if v)",
    "lambda v: v + {a}", "lambda *, k={a}: k", "lambda v=1, *r, **kw: {a}", "(w := {a})", "not {a}",
    "{a} and {b} or {a}", "{a}[1:2:3]", "{a}.attr", "-{a} ** 2", "f(*{a}, **{b})", "{a} @ {b}", "{a} < {b} <= 3",
    "{a} is not {b}", "{a} in {b}", "f'{{{a}!r:>{{w}}}}'", "{a}  # note", "[*{a}, *{b}]",
]
REFUSALS = [
    "x.__class__", "x.__globals__", "().__class__.__bases__[0].__subclasses__()", "getattr(x, '__dict__')",
    "__import__('os')", "[x async for x in y]", "await x", "yield x", "x +", "a b", "lambda a: (a := 1)",
    "[x := 1 for x in xs]", "f'{x.__class__}'", "x.\uff3f\uff3fclass\uff3f\uff3f", "'\\ud8\u00e900'",
    "(" * 250 + "x" + ")" * 250, "x; y", "import os", "del x", "x = 1", "a\x00b", "'{0.__class__}'.format(x)",
    "lambda: (yield)", "{**x, 'a': __builtins__}", "type(x).mro()", "x._private", "f'{x:{y.__dict__}}'",
]


def expression_texts(template):
    out = []

    def walk(elements):
        for element in elements:
            value = element._0
            if isinstance(value, tp.Expr):
                out.append(value.value.content)
            elif isinstance(value, tp.Node):
                for attr in value.start_tag.attrs:
                    if attr.kind == tp.HtmlAttrKind.Expression and attr.inner_value is not None:
                        out.append(attr.inner_value.content)
                if isinstance(value, tp.Node.WithBody):
                    walk(value.body.elements)

    walk(template.elements)
    return out


def safe_eval_inputs():
    seen = set()
    for text in template_corpus().corpus(seed=1234, count=60):
        try:
            template = tp.parse_template(text)
        except (SyntaxError, ValueError):
            continue
        for expression in expression_texts(template):
            if expression not in seen:
                seen.add(expression)
                yield expression
    rng = random.Random(SEED + 3)
    for _ in range(1200):
        form = rng.choice(FORMS)
        inner = form.format(a=rng.choice(ATOMS), b=rng.choice(ATOMS))
        yield rng.choice(FORMS).format(a=inner, b=rng.choice(ATOMS)) if rng.random() < 0.4 else inner
    yield from REFUSALS


def safe_eval_result(text):
    try:
        return se.safe_eval(text)
    except (SyntaxError, ValueError) as e:
        return failure(e)


# --- format_template and prepare_embedded_format: the formatter's corpus ---


def format_inputs():
    corpus = template_corpus()
    rng = random.Random(SEED + 4)
    texts = corpus.corpus(seed=1234, count=240)
    yield from texts
    for text in texts[:120]:
        yield corpus.mutate(text, rng)
    yield from ("<script>let a = 1</script>\n<style>p{color:red}</style>", "<p>{# fmt: off #}  x  {# fmt: on #}</p>")


def format_error(e):
    return f"{type(e).__name__}: {getattr(e, 'code', None)}: {e} {getattr(e, 'range', None)}"


def format_result(text):
    try:
        return tf.format_template(text)
    except (ValueError, RecursionError) as e:
        return format_error(e)


def embedded_result(text):
    try:
        plan = tf.prepare_embedded_format(text)
    except (ValueError, RecursionError) as e:
        return format_error(e)
    return f"{plan.id}\n{plan.formatted_source}\n{plan.requests!r}\n{plan.notices!r}"


# --- transform_html: generated HTML under each option ---


def balanced_html(rng, depth=0):
    parts = []
    for _ in range(rng.randrange(1, 4)):
        roll = rng.random()
        if depth < 3 and roll < 0.4:
            tag = rng.choice(["div", "p", "span", "ul", "li", "template", "section", "TD"])
            attrs = rng.choice(["", ' class="a"', " data-a='1'", ' c-render-id="c9"', " hidden", ' title="x>y"'])
            parts.append(f"<{tag}{attrs}>{balanced_html(rng, depth + 1)}</{rng.choice([tag, tag.lower()])}>")
        elif roll < 0.55:
            parts.append(rng.choice(["<br>", "<img src=a>", "<input disabled/>", "<hr />"]))
        else:
            parts.append(rng.choice(HTML_PARTS[6:10] + HTML_PARTS[15:18] + ["<!-- c -->", "<script>a<b</script>"]))
    return "".join(parts)


def transform_inputs():
    rng = random.Random(SEED + 5)
    for i in range(1500):
        if i % 5 == 4:  # markup that is not well formed
            html = "".join(rng.choice(HTML_PARTS) for _ in range(rng.randrange(12)))
        else:
            html = balanced_html(rng)
        yield f"{i % 4}|{html}"


def transform_result(case):
    option, html = case.split("|", 1)
    kw = {"check_end_names": option in "13", "track_added_attributes_for_tags_with_this_attribute":
          "c-render-id" if option in "23" else None}
    try:
        return repr(html_transform.transform_html(html, ["data-r"], ["data-a", "data-b"], **kw))
    except (ValueError, TypeError) as e:
        return failure(e)


# --- a compiled catalog: its artifact and every message formatted ---

# Formatted values follow the ICU data of the machine: a new ICU may change them.
CATALOG_MESSAGES = 60


@functools.cache
def compiled_catalog():
    project = _load("catalog_project", "bench/catalog_project.py")
    request, _ = project.project(CATALOG_MESSAGES)
    return i18n.CatalogCompiler().compile(request)


def catalog_inputs():
    yield "artifact_json"
    arg = '{{"{}": {{"type": "{}", "value": "{}"}}}}'.format
    args = {
        "welcome": [arg("user", "str", "Ana"), arg("user", "str", "\u05e9\u05dc\u05d5\u05dd"), "{}",
                    arg("user", "int", "5")],
        "cart": [arg("count", "int", v) for v in ("0", "1", "2", "1234567", "-3")] + [arg("count", "decimal", "1.50"),
                                                                                    arg("count", "int", "1.5")],
        "hello": [arg("tone", "str", "formal"), arg("tone", "str", "casual"), arg("tone", "str", "other"), "[]"],
    }
    stems = ["welcome", "cart", "hello", "title", "link", "plain"]
    for locale in ("en", "de", "fr"):
        for i in range(CATALOG_MESSAGES + 1):  # the last one is not in the catalog
            stem = stems[i % 6]
            for attribute in ["", "tooltip", "label"] if stem == "title" else [""]:
                for a in args.get(stem, ["{}"]):
                    yield f"{locale}|{stem}-{i}|{attribute}|{a}"
    yield "it|welcome-0||{}"  # a locale the catalog does not have
    for locale in ("en", "de", "fr", "it"):
        for value in ("0", "-1", "1234567.891", "0.5", "1e3", "abc", "99999999999999999999.5"):
            yield f"number|{locale}|{value}"


def catalog_result(case):
    catalog = compiled_catalog()
    if case == "artifact_json":
        return catalog.artifact_json()
    try:
        if case.startswith("number|"):
            _, locale, value = case.split("|")
            return catalog.format_number(locale, "plain", value)
        locale, message, attribute, args = case.split("|", 3)
        return catalog.format(locale, message, args, attribute or None)
    except (ValueError, TypeError) as e:
        return f"{type(e).__name__}: {getattr(e, 'code', None)}: {e}"


# --- digests ---

KINDS = {
    "parse_template": (parse_inputs, parse_result),
    "mark_html": (mark_inputs, mark_result),
    "compile_template": (compile_inputs, compile_result),
    "safe_eval": (safe_eval_inputs, safe_eval_result),
    "format_template": (format_inputs, format_result),
    "prepare_embedded_format": (format_inputs, embedded_result),
    "transform_html": (transform_inputs, transform_result),
    "compiled_catalog": (catalog_inputs, catalog_result),
}


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()[:12]


def inputs_digest(texts):
    return digest("\0".join(texts))


def load():
    if not GOLDEN.exists():
        return {}
    with gzip.open(GOLDEN, "rt", encoding="utf-8") as f:
        return json.load(f)


def entry(texts, results):
    return {
        "inputs": inputs_digest(texts),
        "results": "".join(digest(out) for out in results),
        "samples": [{"input": t, "result": r} for t, r in zip(texts[:SAMPLES], results)],
    }


def changes(golden, texts, results):
    """Indices of the cases whose result differs from the recorded one."""
    if not golden or golden["inputs"] != inputs_digest(texts):
        return None  # the inputs themselves changed: every case counts
    recorded = golden["results"]
    return [i for i, out in enumerate(results) if digest(out) != recorded[12 * i : 12 * i + 12]]


def record(kind, show=print):
    """Records one entry point's results again and reports what changed."""
    inputs, result = KINDS[kind]
    texts = list(inputs())
    results = [result(text) for text in texts]
    golden = load()
    changed = changes(golden.get(kind), texts, results)
    if changed is None:
        show(f"golden {kind}: inputs changed or new; all {len(texts)} results recorded")
    else:
        show(f"golden {kind}: {len(changed)} of {len(texts)} results changed")
        for i in changed[:5]:
            show(f"  input:  {texts[i][:300]!r}\n  result: {results[i][:300]!r}")
    new = entry(texts, results)
    if golden.get(kind) != new:
        golden[kind] = new
        text = json.dumps(golden, ensure_ascii=False, indent=0, sort_keys=True).encode()
        GOLDEN.write_bytes(gzip.compress(text, mtime=0))  # no time stamp: same results, same bytes


def check(kind):
    inputs, result = KINDS[kind]
    golden = load().get(kind)
    assert golden, f"no golden results for {kind}: record them (see this file's docstring)"
    for sample in golden["samples"]:
        assert result(sample["input"]) == sample["result"], sample["input"]
    texts = list(inputs())
    assert inputs_digest(texts) == golden["inputs"], "the generator no longer gives the recorded inputs"
    results = [result(text) for text in texts]
    changed = changes(golden, texts, results)
    assert not changed, (
        f"{len(changed)} of {len(texts)} results changed; first input: {texts[changed[0]]!r}\n"
        f"result now: {results[changed[0]]}"
    )


@pytest.mark.parametrize("kind", list(KINDS))
def test_results_are_unchanged(kind, capsys):
    if REGEN:
        with capsys.disabled():
            record(kind)
    else:
        check(kind)


if __name__ == "__main__":
    if sys.argv[1:] == ["--record"]:
        for kind in KINDS:
            record(kind)
    else:
        print(__doc__)
