"""A seeded generator of Python 3.12 expression texts, for differentials
against CPython.

Every form of the 3.12 expression grammar comes up: names (NFKC spellings
and the sandbox's own names among them), every literal kind and string
prefix, f-strings (nested, with conversions, specs with fields and `=`),
attributes, subscripts and slices, calls with every kind of argument,
unary, binary, comparison and boolean operators, conditional expressions,
lambdas with every kind of parameter, assignment expressions, the four
comprehensions (several clauses, conditions, tuple, starred and other
targets, `async for`), displays with unpacking, starred expressions,
`await` and `yield`. Names come from a small pool so that repeats (a
parameter named twice, a walrus that rebinds a target) happen by
themselves. A few texts nest close to CPython's limits, and a few are
mutated to reach the error paths.
"""

import random

NAMES = ["x", "y", "z", "a", "b", "i", "k", "\uff58", "\u00e9", "_", "x1", "call", "source"]
NUMBERS = ["0", "1", "42", "0x1F", "0o17", "0b101", "1_000", "10j", "1.5", "1e-3", ".5", "1.", "0.0", "00"]
STRINGS = [
    "'s'", '"d"', "'''t'''", '"""u"""', "r'\\d'", "b'by'", "rb'x'", "Rb'y'", "u'u'", "'a' 'b'", "'\\n'",
    "'\\x41'", "'\\N{BULLET}'", "'it''s'", "'\\''", "b'\\xff'", "'{}'", "'a' b'b'", "'\\q'",
]
KEYWORDS = ["True", "False", "None", "..."]
BINARY = ["+", "-", "*", "/", "//", "%", "**", "@", "<<", ">>", "&", "|", "^"]
COMPARE = ["<", ">", "==", "!=", "<=", ">=", "in", "not in", "is", "is not"]
CONVERSIONS = ["", "!r", "!s", "!a"]
# Pieces that mutations splice in, to reach the error paths.
PIECES = ["(", ")", "[", "]", "{", "}", ":", ":=", ",", "*", "**", "lambda", "for", "in", "if", "=", "'", "f'{"]


class ExpressionGenerator:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def pick(self, seq):
        return self.r.choice(seq)

    def chance(self, p):
        return self.r.random() < p

    def name(self):
        return self.pick(NAMES)

    def atom(self, depth):
        """An expression that may stand before `.name`, `[...]` or `(...)`."""
        kind = self.r.randrange(12)
        if kind == 0:
            return self.pick(NUMBERS)
        if kind == 1:
            return self.pick(STRINGS)
        if kind == 2:
            return self.pick(KEYWORDS)
        if kind == 3:
            return self.fstring(depth)
        if kind == 4:
            return "(" + self.expr(depth) + ")"
        if kind == 5:
            return self.display(depth)
        if kind == 6 and depth > 0:
            return self.comprehension(depth - 1)
        return self.name()

    def primary(self, depth):
        e = self.atom(depth)
        while depth > 0 and self.chance(0.35):
            depth -= 1
            kind = self.r.randrange(3)
            if kind == 0:
                e += "." + self.pick(NAMES + ["real", "format"])
            elif kind == 1:
                e += "[" + self.subscript(depth) + "]"
            else:
                e += "(" + self.arguments(depth) + ")"
        return e

    def subscript(self, depth):
        def part():
            if self.chance(0.3):
                lo = self.expr(depth) if self.chance(0.6) else ""
                hi = self.expr(depth) if self.chance(0.6) else ""
                step = (":" + (self.expr(depth) if self.chance(0.6) else "")) if self.chance(0.4) else ""
                return lo + ":" + hi + step
            if self.chance(0.1):
                return "*" + self.primary(depth)
            return self.named_or_expr(depth)
        parts = [part() for _ in range(self.pick([1, 1, 1, 2, 3]))]
        return ", ".join(parts) + ("," if self.chance(0.1) else "")

    def arguments(self, depth):
        if depth > 0 and self.chance(0.08):
            return self.comprehension_body(depth - 1)
        out = []
        for _ in range(self.pick([0, 1, 1, 2, 3])):
            kind = self.r.randrange(6)
            if kind == 0:
                out.append("*" + self.expr(depth))
            elif kind == 1:
                out.append("**" + self.expr(depth))
            elif kind == 2:
                out.append(self.name() + "=" + self.expr(depth))
            else:
                out.append(self.named_or_expr(depth))
        return ", ".join(out)

    def fstring(self, depth):
        quote = self.pick(["'", '"'])
        prefix = self.pick(["f", "f", "rf", "F", "fr"])
        parts = []
        for _ in range(self.pick([0, 1, 1, 2])):
            if self.chance(0.3):
                parts.append(self.pick(["lit", "{{", "}}", " ", "\\n"]))
                continue
            value = self.expr(max(depth - 1, 0)) if depth > 0 else self.name()
            if value.startswith("{"):
                value = " " + value
            debug = "=" if self.chance(0.1) else ""
            spec = ""
            if self.chance(0.3):
                spec = ":" + self.pick([">10", ".2f", "x", "{" + self.name() + "}", "{" + self.name() + "}.{x}"])
            parts.append("{" + value + debug + self.pick(CONVERSIONS) + spec + "}")
        return prefix + quote + "".join(parts) + quote

    def display(self, depth):
        kind = self.r.randrange(5)
        items = [self.star_or_expr(depth) for _ in range(self.pick([0, 1, 2, 3]))]
        if kind == 0:
            return "[" + ", ".join(items) + "]"
        if kind == 1:
            inner = ", ".join(items)
            return "(" + inner + ("," if len(items) == 1 else "") + ")"
        if kind == 2:
            return "{" + ", ".join(items or [self.expr(depth)]) + "}"
        pairs = []
        for _ in range(self.pick([0, 1, 2])):
            if self.chance(0.2):
                pairs.append("**" + self.primary(depth))
            else:
                pairs.append(self.expr(depth) + ": " + self.expr(depth))
        return "{" + ", ".join(pairs) + "}"

    def star_or_expr(self, depth):
        if self.chance(0.12):
            return "*" + self.primary(depth)
        return self.named_or_expr(depth)

    def target(self, depth):
        kind = self.r.randrange(14)
        if kind < 8:
            return self.name()
        if kind < 11:
            return ", ".join(self.name() for _ in range(self.pick([2, 3])))
        if kind == 11:
            return "(" + self.name() + ", (" + self.name() + ", " + self.name() + "))"
        if kind == 12:
            return self.pick(["*" + self.name() + ", " + self.name(), "(" + self.name() + ", *" + self.name() + ")"])
        return self.pick([self.name() + "." + self.name(), self.name() + "[0]", "[" + self.name() + ", " + self.name() + "]"])

    def comprehension_body(self, depth):
        return self.named_or_expr(depth) + self.clauses(depth)

    def clauses(self, depth):
        out = ""
        for _ in range(self.pick([1, 1, 2, 3])):
            out += (" async for " if self.chance(0.03) else " for ") + self.target(depth) + " in "
            out += self.iterable(depth)
            for _ in range(self.pick([0, 0, 1, 2])):
                out += " if " + self.iterable(depth)
        return out

    def iterable(self, depth):
        """What follows `in` or `if` in a comprehension (no bare conditional or lambda)."""
        if self.chance(0.12):
            return "(" + self.name() + " := " + self.expr(depth) + ")"
        return self.or_expr(depth)

    def comprehension(self, depth):
        kind = self.r.randrange(4)
        if kind == 3:
            return "{" + self.expr(depth) + ": " + self.expr(depth) + self.clauses(depth) + "}"
        body = self.comprehension_body(depth)
        return ("[" + body + "]", "{" + body + "}", "(" + body + ")")[kind]

    def lambda_(self, depth):
        params = []
        posonly = self.chance(0.2)
        for _ in range(self.pick([0, 1, 2, 3])):
            params.append(self.name() + ("=" + self.expr(max(depth - 1, 0)) if self.chance(0.3) else ""))
        if posonly and params:
            params.append("/")
        if self.chance(0.3):
            params.append("*" + (self.name() if self.chance(0.6) else ""))
            for _ in range(self.pick([0, 1, 2])):
                params.append(self.name() + ("=" + self.expr(max(depth - 1, 0)) if self.chance(0.5) else ""))
        if self.chance(0.2):
            params.append("**" + self.name())
        head = "lambda " + ", ".join(params) if params else "lambda"
        return head + ": " + self.expr(max(depth - 1, 0))

    def unary(self, depth):
        if depth > 0 and self.chance(0.15):
            return self.pick(["-", "+", "~"]) + self.unary(depth - 1)
        if depth > 0 and self.chance(0.05):
            return "await " + self.primary(depth)
        e = self.primary(depth)
        if depth > 0 and self.chance(0.1):
            e += " ** " + self.unary(depth - 1)
        return e

    def or_expr(self, depth):
        e = self.unary(depth)
        while depth > 0 and self.chance(0.3):
            depth -= 1
            e += " " + self.pick(BINARY) + " " + self.unary(depth)
        return e

    def comparison(self, depth):
        e = self.or_expr(depth)
        while depth > 0 and self.chance(0.2):
            depth -= 1
            e += " " + self.pick(COMPARE) + " " + self.or_expr(depth)
        return e

    def inversion(self, depth):
        if depth > 0 and self.chance(0.1):
            return "not " + self.inversion(depth - 1)
        return self.comparison(depth)

    def disjunction(self, depth):
        e = self.inversion(depth)
        while depth > 0 and self.chance(0.2):
            depth -= 1
            e += self.pick([" and ", " or "]) + self.inversion(depth)
        return e

    def expr(self, depth):
        if depth > 0 and self.chance(0.08):
            return self.lambda_(depth)
        e = self.disjunction(depth)
        if depth > 0 and self.chance(0.08):
            e += " if " + self.disjunction(depth - 1) + " else " + self.expr(depth - 1)
        return e

    def named_or_expr(self, depth):
        if depth > 0 and self.chance(0.1):
            return self.name() + " := " + self.expr(depth - 1)
        return self.expr(depth)

    def deep(self):
        """A text near one of CPython's nesting limits."""
        n = self.r.randrange(96, 204)
        kind = self.r.randrange(5)
        if kind == 0:
            opens = "".join(self.pick("([{") for _ in range(n))
            closes = "".join({"(": ")", "[": "]", "{": "}"}[c] for c in reversed(opens))
            return opens + self.name() + closes
        if kind == 1:
            return self.name() + "".join(self.pick([".a", "[0]", "()"]) for _ in range(n))
        if kind == 2:
            return "f'{" * (n // 2) + self.name() + "}'" * (n // 2)
        if kind == 3:
            return " + ".join(self.name() for _ in range(n * 5))
        return "(" * n + self.name() + ")" * n

    def mutate(self, text):
        for _ in range(self.r.randint(1, 3)):
            i = self.r.randint(0, len(text))
            if self.chance(0.5):
                text = text[:i] + self.pick(PIECES) + text[i:]
            else:
                text = text[:i] + text[i + self.r.randint(1, 4):]
        return text

    def text(self):
        roll = self.r.random()
        if roll < 0.02:
            return self.deep()
        depth = self.r.randrange(1, 5)
        kind = self.r.randrange(10)
        if kind == 0:
            e = self.star_or_expr(depth) + ", " + self.star_or_expr(depth)
        elif kind == 1:
            e = self.pick(["(yield)", "(yield " + self.expr(depth) + ")", "(yield from " + self.expr(depth) + ")"])
        elif kind == 2:
            e = "(" + self.named_or_expr(depth) + ")"
        elif kind == 3:
            e = self.comprehension(depth)
        elif kind == 4:
            e = self.lambda_(depth)
        else:
            e = self.expr(depth)
        return self.mutate(e) if roll > 0.9 else e

    def texts(self, count):
        return [self.text() for _ in range(count)]
