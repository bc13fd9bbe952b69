"""safe_eval output executed with logging sandbox functions: no attribute,
item, call or format field is reached without a sandbox call, and the texts
that would rebind a sandbox name or escape the wrapper are refused."""

import os
import random
import sys

import pytest

from velto_core.safe_eval import safe_eval

sys.path.insert(0, os.path.dirname(__file__))
from sandbox_runtime import SANDBOX_NAMES, Sandbox  # noqa: E402


def fullwidth(name):
    return "".join(chr(ord(c) - ord("a") + 0xFF41) for c in name)


# Braces written as escapes inside a format spec once became str.format
# fields with attribute lookups, run outside the sandbox.
BRACE_ESCAPES = [r"\x7b", r"\173", r"\u007b", r"\N{LEFT CURLY BRACKET}"]
CLOSE_ESCAPES = [r"\x7d", r"\175", r"\u007d", r"\N{RIGHT CURLY BRACKET}"]


@pytest.mark.parametrize("prefix", ["t", "f"])
@pytest.mark.parametrize("open_,close", list(zip(BRACE_ESCAPES, CLOSE_ESCAPES)))
def test_escaped_braces_in_a_spec_stay_text(prefix, open_, close):
    source = prefix + '"{x:' + open_ + ".__class__" + close + open_ + "{y}" + close + '}"'
    generated = safe_eval(source)
    sandbox = Sandbox()
    sandbox.run(generated, {"x": sandbox.probe("x"), "y": sandbox.probe("y")})
    assert sandbox.escapes == []
    assert "{{.__class__}}{{{}}}" in generated


def test_the_reported_escape_reads_nothing_outside_the_sandbox():
    generated = safe_eval(r't"{x:\x7b.__class__\x7d\x7b{y}\x7d}"')
    assert generated == ("template(context, source, (0, 36), interpolation(context, source, (2, 35), "
                         "variable(context, source, (3, 4), 'x'), '', None, "
                         "'{{.__class__}}{{{}}}'.format(variable(context, source, (28, 29), 'y'))))")
    sandbox = Sandbox()
    value = sandbox.run(generated, {"x": sandbox.probe("x"), "y": sandbox.probe("y")})
    assert sandbox.escapes == []
    assert value[0][2] == "{.__class__}{p}"  # the format spec Python itself would build


@pytest.mark.parametrize("generated,escape", [
    # What the rewrite used to emit for the reported escape, on both paths.
    ("template(context, source, (0, 34), interpolation(context, source, (2, 33), variable(context, source, (3, 4), "
     "'x'), '', None, '{.__class__}{{}}'.format(variable(context, source, (28, 29), 'y'))))",
     "attribute y.__class__"),
    ("format(context, source, (0, 34), '{}', (variable(context, source, (3, 4), 'x'), None, "
     "('{.__class__}{{}}', variable(context, source, (28, 29), 'y'))))",
     "format spec template field {.__class__} in '{.__class__}{{}}'"),
])
def test_the_logging_runtime_catches_the_old_output(generated, escape):
    sandbox = Sandbox()
    sandbox.run(generated, {"x": sandbox.probe("x"), "y": sandbox.probe("y")})
    assert sandbox.escapes == [escape]


def test_a_spec_without_fields_is_the_literal_spec():
    # Nothing is formatted into it, so its braces are not doubled.
    assert safe_eval(r't"{x:\x7b}"').endswith("'', None, '{'))")
    assert safe_eval(r'f"{x:\x7b<3}"').endswith("None, '{<3'))")


BINDINGS = [
    "lambda {n}: 0",
    "lambda a, *{n}: 0",
    "lambda a, **{n}: 0",
    "lambda *, {n}=1: 0",
    "lambda {n}, /: 0",
    "[0 for {n} in y]",
    "[0 for a, ({n}, b) in y]",
    "{{0: 1 for a in y for {n} in a}}",
    "({n} := 1)",
]


@pytest.mark.parametrize("name", SANDBOX_NAMES)
@pytest.mark.parametrize("pattern", BINDINGS)
def test_binding_a_sandbox_name_is_refused(pattern, name):
    for spelling in (name, fullwidth(name)):
        with pytest.raises(SyntaxError) as info:
            safe_eval(pattern.format(n=spelling))
        assert info.value.args == (f"SyntaxError: cannot bind sandbox name '{name}'",)


def test_the_reported_rebinding_is_refused_and_reading_sandbox_names_is_fine():
    with pytest.raises(SyntaxError, match="cannot bind sandbox name 'attribute'"):
        safe_eval("[x.__class__ for attribute in [lambda c, s, p, o, n: o]]")
    assert safe_eval("call + context") == ("variable(context, source, (0, 4), 'call') + "
                                           "variable(context, source, (7, 14), 'context')")
    assert safe_eval("f(call=1)").endswith("call=1)")  # a keyword binds nothing here


@pytest.mark.parametrize("source,generated", [
    # Python binds the body's x to the parameter written in fullwidth letters.
    ("lambda \uff58: x", "lambda x: x"),
    ("[\uff59 for y in z]", "[y for y in variable(context, source, (14, 15), 'z')]"),
    ("\uff58 + x", "variable(context, source, (0, 3), 'x') + variable(context, source, (6, 7), 'x')"),
    ("o.\uff46\uff4f\uff4f", "attribute(context, source, (0, 11), variable(context, source, (0, 1), 'o'), 'foo')"),
    ("f(\uff4b=1)", "call(context, source, (0, 8), variable(context, source, (0, 1), 'f'), k=1)"),
    ("(\uff58 := 1)", "assign(context, source, (1, 9), 'x', 1)"),
    ("\ufb01", "variable(context, source, (0, 3), 'fi')"),
])
def test_identifiers_are_nfkc_normalized(source, generated):
    assert safe_eval(source) == generated


@pytest.mark.parametrize("source,keyword", [("lambda \uff49\uff46: 0", "if"), ("f(\uff49\uff46=1)", "if"),
                                            ("\uff34\uff52\uff55\uff45", "True"), ("x.\uff4e\uff4f\uff54", "not")])
def test_identifiers_that_normalize_to_a_keyword_are_refused(source, keyword):
    # The output could not spell them as identifiers.
    with pytest.raises(SyntaxError, match=f"identifier normalizes to the keyword '{keyword}'"):
        safe_eval(source)


@pytest.mark.parametrize("source,message", [
    ("x)(y", "Parse error: unmatched ')' at byte range 1..2: ')'"),
    (") or (", "Parse error: unmatched ')' at byte range 0..1: ')'"),
    ("a) + (b", "Parse error: unmatched ')' at byte range 1..2: ')'"),
    ("[x]) + ([y]", "Parse error: unmatched ')' at byte range 3..4: ')'"),
    ("f(x)) * (y", "Parse error: unmatched ')' at byte range 4..5: ')'"),
])
def test_text_that_closes_the_wrapper_is_refused(source, message):
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    assert info.value.args == (message,)


@pytest.mark.parametrize("source", ["(x)(y)", "(a) + (b)", "()", "", "# c", "x # )", "')'", "f'{x}' ')'"])
def test_balanced_text_still_parses(source):
    safe_eval(source)


# ---- randomized: generated expressions executed over probes ----

LITERAL_PIECES = ["a", " ", "{{", "}}", r"\x7b", r"\x7d", r"\173", r"\175", r"\u007b", r"\u007d",
                  r"\N{LEFT CURLY BRACKET}", r"\N{RIGHT CURLY BRACKET}", ".__class__", "[0]", "!r", ":"]
SPEC_PIECES = [">3", ".2", "x", r"\x7b", r"\x7d", r"\173", r"\175", r"\u007b", r"\u007d",
               r"\N{LEFT CURLY BRACKET}", r"\N{RIGHT CURLY BRACKET}", ".__class__", "[0]", "0.__init__", "!r"]
ATTRS = ["a", "__class__", "__init__", "__globals__"]
FREE = ["x", "y", "z", "context", "source", "call", "format"]


class Generator:
    def __init__(self, rng):
        self.rng = rng

    def expr(self, depth, bound):
        r = self.rng
        if depth <= 0:
            return r.choice(FREE + sorted(bound) * 2)
        kind = r.randrange(11)
        d = depth - 1
        if kind == 0:
            return f"{self.expr(d, bound)}.{r.choice(ATTRS)}"
        if kind == 1:
            return f"{self.expr(d, bound)}[{self.expr(d, bound)}]"
        if kind == 2:
            return f"{self.expr(d, bound)}[{self.expr(d, bound)}:{self.expr(d, bound)}]"
        if kind == 3:
            return f"{self.expr(d, bound)}({self.expr(d, bound)}, k={self.expr(d, bound)})"
        if kind in (4, 5):
            return self.string(d, bound, r.choice("ft"))
        if kind == 6:
            p, q = r.sample(["p", "q", "x", "y"], 2)
            inner = bound | {p, q}
            return f"(lambda {p}, {q}={self.expr(d, bound)}: {self.expr(d, inner)})({self.expr(d, bound)})"
        if kind == 7:
            p = r.choice(["p", "x", "y"])
            inner = bound | {p}
            return f"[{self.expr(d, inner)} for {p} in {self.expr(d, bound)} if {self.expr(d, inner)}]"
        if kind == 8:
            return f"(w := {self.expr(d, bound)})"
        if kind == 9:
            return f"({self.expr(d, bound)} if {self.expr(d, bound)} else {self.expr(d, bound)})"
        return f"({self.expr(d, bound)}, {self.expr(d, bound)})"

    def string(self, depth, bound, prefix):
        r = self.rng
        quote = r.choice(["'", '"'])
        parts = []
        for _ in range(r.randint(0, 3)):
            if r.random() < 0.5:
                parts.append(r.choice(LITERAL_PIECES))
            else:
                parts.append(self.field(depth, bound, quote))
        return prefix + quote + "".join(parts) + quote

    def field(self, depth, bound, quote):
        r = self.rng
        # The quote of the enclosing string may be reused inside (PEP 701).
        text = "{" + self.expr(depth, bound)
        if r.random() < 0.3:
            text += r.choice(["!r", "!s", "!a"])
        if r.random() < 0.7:
            text += ":"
            for _ in range(r.randint(0, 3)):
                if r.random() < 0.6:
                    text += r.choice(SPEC_PIECES)
                else:
                    text += "{" + self.expr(max(depth - 1, 0), bound) + "}"
        return text + "}"


def test_random_expressions_reach_nothing_outside_the_sandbox():
    rng = random.Random(20261216)
    generator = Generator(rng)
    accepted = 0
    for _ in range(3000):
        source = generator.expr(rng.randint(1, 4), frozenset())
        try:
            generated = safe_eval(source)
        except SyntaxError:
            continue
        accepted += 1
        sandbox = Sandbox()
        sandbox.run(generated, {name: sandbox.probe(name) for name in ("x", "y", "z")})
        assert sandbox.escapes == [], (source, generated)
    assert accepted > 1500  # the generator mostly writes valid expressions
