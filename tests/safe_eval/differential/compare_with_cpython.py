"""Differential check of the expression front end against CPython's own parser.

The corpus is every expression statement, call argument and right-hand side
found in the standard library of the interpreter running this script, plus
generated edge cases and seeded mutations of both (which reach the error
paths). For each text the probe's answers must agree with
CPython: acceptance (bare and inside the "(\n ... \n)" wrapper), the byte
ranges of Name loads, the free-variable reads of the sandbox rewrite, and the
rewritten tree (the generated text is parsed back by CPython and compared,
layout-free, with the same rewrite done on CPython's tree).

Usage: compare_with_cpython.py <path to pyast_probe> [--limit N]
"""

import ast
import os
import random
import re
import subprocess
import sys
import sysconfig
import warnings

warnings.simplefilter("ignore")  # CPython warns about some corpus texts

EDGE_CASES = [
    "x", "x.y.z", "f(a)(b)[c]", "a if b else c if d else e", "not not x", "-x ** -y", "(-x) ** y",
    "a < b < c", "a not in b is not c", "x[1:2, ::3, ...]", "x[a:=1]", "x[*a]", "x[()]",
    "lambda: 0", "lambda *a, **k: a", "lambda a, /, b=1, *c, d, e=2, **f: a + b + d + e",
    "lambda a=b: a + c", "lambda a: [a for b in c]", "[x for x in x]", "[y for x in a for y in x]",
    "{k: v for k, v in items}", "{**a, 'b': 1}", "{*a, b}", "(x for x in y if x if not x)",
    "f(x for x in y)", "f(*a, *b, c=1, **d)", "f(a, *b, c=1, *d, **e)", "(yield)", "(yield x)",
    "(yield from x)", "await x", "[x async for x in y]", "(x := 1) + x", "[y := x for x in xs]",
    "f'{x!r:>{width}.{prec}}'", "f'{{a}} {x}'", "'a' f'{x}' 'b'", "f'{x=}'", "f'{x = !s:^5}'",
    "f\"{x + \"#\"}\"", "f'{f'{f'{x}'}'}'", "f'''{\nx # comment\n}'''", "rf'\\d{x}'", "f'\\N{DASH}{x}'",
    "b'a' b'b'", "'a' b'b'", "u'x'", "R'\\n'", "'''multi\nline'''", "'\\x41\\u00e9\\U0001F600\\N{BULLET}'",
    "'\\ud800'", "0x_FF + 0o17 + 0b1_0 + 1_000.5e-3j", "1if x else 2", "1.__class__", "1 .real",
    "0777", "1__0", "0b102", "1_", "x y", "f(a=1, b)", "f(**a, *b)", "f(x for x in y, 1)",
    "(a.b := 1)", "[1 for f() in y]", "[1 for [a, b] in y]", "[1 for x.a in y]", "lambda *: 0",
    "lambda a=1, b: 0", "f'{x!z}'", "f'{}'", "f'}'", "f'{x'", "'\\N{not a name}'", "b'\\xe9'",
    "'unterminated", "(", ")", "x +", "*a, b", "(*a, b)", "(*a)", "print 1", "a if b", "x[]",
    "x\n", "  x", "x # c", "\\\nx", "é + z", "ℌ", "a\x00b", "$", "?", "a ! b", "x := 1",
    "((((((((((((((((((((((((((((((x))))))))))))))))))))))))))))))", "t'x'",
    "f'{x:{y:{z}}}'", "f'{x:{y:{z:{w}}}}'", "f'{lambda x: 1}'", "f'{(lambda x: 1)}'",
    "not", "a and", "a or b and c or not d", "~-+x", "x @ y // z % w", "x << 1 >> 2 | 3 & 4 ^ 5",
    "[*a, *b]", "{**a}", "{}", "[]", "()", "(1,)", "1,", "...", "None is True is not False",
    "'''a\r\nb\rc'''", "f'''a\r\n{x}'''", "a +\r\nb +\rc", "x # c\r\n", "r'\\''",
    "d01(*[] or [2])", "f(*a or b, **c or d)", "f\"{1+2 = # c\n  }\"", "x[a, *b]", "{**a or b}",
    "f\"{x:ab # c\n # z\n }\"", "f\"{x:a\nb}\"", "f\"{x:\n}\"", "f\"{x:a\n:}\"", "'\\\x00'",
    "x\n ", "x\n \n", "x\n  # c", "x\r ", "x \\\n", "x\\\n ", "x\n\n ",
    # Identifiers compare and print in NFKC form, ranges stay those of the text.
    "lambda \uff58: x", "\uff58 + x", "obj.\uff46\uff4f\uff4f", "f(\uff4b=1)", "[\uff59 for y in z]",
    "(\uff58 := 1) + x", "\ufb01 + \u212b", "lambda \uff43\uff41\uff4c\uff4c: 0",
    "[x for \uff43\uff4f\uff4e\uff54\uff45\uff58\uff54 in y]", "\u00e9t\u00e9.\u00b5",
    # Binding a sandbox name is refused; reading one is a plain free variable.
    "lambda call: call", "[1 for attribute in y]", "(format := 1)", "context + source",
    # Braces written as escapes stay text in every template.
    "f'{x:\\x7b.__class__\\x7d\\x7b{y}\\x7d}'", "f'\\x7b{x}\\175'", "f'{x:\\173{y}}'",
    # Refused by CPython's compiler after its parser accepts them.
    "lambda x, x: 1", "lambda \uff58, x: 1", "f(a=1, a=2)", "[y for y in (x := z)]", "[y for y in z for w in (q := z)]",
    # The wrapper's brackets must enclose the whole text.
    "x)(y", ") or (", "a) + (b", "x) for (y",
]


def stdlib_corpus(limit):
    root = sysconfig.get_paths()["stdlib"]
    seen = set()
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in ("site-packages", "__pycache__"))
        for fn in sorted(filenames):
            if not fn.endswith(".py"):
                continue
            try:
                with open(os.path.join(dirpath, fn), "rb") as f:
                    data = f.read()
                tree = ast.parse(data)
            except (SyntaxError, ValueError, RecursionError, MemoryError):
                continue
            starts = [0]
            for i, b in enumerate(data):
                if b == 10:
                    starts.append(i + 1)

            def segment(node):
                if getattr(node, "end_lineno", None) is None:
                    return None
                a = starts[node.lineno - 1] + node.col_offset
                b = starts[node.end_lineno - 1] + node.end_col_offset
                try:
                    return data[a:b].decode("utf-8")
                except UnicodeDecodeError:
                    return None

            for node in ast.walk(tree):
                picks = []
                if isinstance(node, ast.Expr):
                    picks.append(node.value)
                elif isinstance(node, ast.Call):
                    picks.extend(node.args)
                    picks.extend(k.value for k in node.keywords)
                elif isinstance(node, (ast.Assign, ast.AugAssign, ast.AnnAssign, ast.Return)):
                    if node.value is not None:
                        picks.append(node.value)
                for p in picks:
                    s = segment(p)
                    if s is not None and s not in seen:
                        seen.add(s)
                        out.append(s)
                        if len(out) >= limit:
                            return out
    return out


# Pieces that mutations splice into corpus texts, to reach the error paths.
MUTATION_PIECES = [
    "(", ")", "[", "]", "{", "}", "'", '"', "f'", "f\"", "'" * 3, "rb'", "f'{", "}'", ":", "=", ":=", "!", "#",
    "\\", "\n", "\r", "\r\n", " ", "\t", ",", ".", "*", "**", "...", "lambda", "for", "in", "if", "else",
    "not", "and", "or", "yield", "await", "async", "x", "1", "0x", "1e", "1_", "0o8", "\x00", "é", "\\N{", "@",
]

# T-strings are newer than the oracle; texts holding one are left out.
T_STRING = re.compile(r"(?<![A-Za-z0-9_])(?:[tT][rR]?|[rR][tT])['\"]")


def mutations(base, count, seed=7):
    rng = random.Random(seed)
    out = []
    for _ in range(count):
        s = rng.choice(base)
        for _ in range(rng.randint(1, 4)):
            i = rng.randint(0, len(s))
            op = rng.random()
            if op < 0.4:
                s = s[:i] + rng.choice(MUTATION_PIECES) + s[i:]
            elif op < 0.7:
                s = s[:i] + s[i + rng.randint(1, 5):]
            else:
                s = s[:i] + s[rng.randint(0, len(s)):]
        out.append(s)
    return out


def line_starts(b):
    starts = [0]
    i = 0
    while i < len(b):
        if b[i] == 13:
            if i + 1 < len(b) and b[i + 1] == 10:
                i += 1
            starts.append(i + 1)
        elif b[i] == 10:
            starts.append(i + 1)
        i += 1
    return starts


def offsets(node, starts):
    return (starts[node.lineno - 1] + node.col_offset, starts[node.end_lineno - 1] + node.end_col_offset)


def cpython_parse(text):
    try:
        return ast.parse(text, mode="eval")
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return None


def cpython_compiles(text):
    """Whether CPython compiles the text: some refusals (a parameter or a
    keyword argument named twice, an assignment expression in a
    comprehension's iterable) come after its parser has accepted it."""
    try:
        compile(text, "<expression>", "eval")
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return False
    return True


def name_loads(tree, starts):
    return sorted(offsets(n, starts) for n in ast.walk(tree)
                  if isinstance(n, ast.Name) and isinstance(n.ctx, ast.Load))


class Refused(Exception):
    pass


# Names the generated text relies on; binding one inside the expression is refused.
SANDBOX_NAMES = frozenset(("context", "source", "variable", "call", "attribute", "subscript", "slice", "assign",
                           "format", "template", "interpolation"))


def wrapper_encloses(text):
    """True when the text is an expression of its own inside the wrapper: its
    brackets never close the wrapper's "(" early (seen by trying other brackets)."""
    return cpython_parse("[\n" + text + "\n]") is not None or cpython_parse("{\n" + text + "\n}") is not None


class SandboxOracle:
    """The sandbox rewrite done on CPython's tree, for the comparison."""

    def __init__(self, text, starts):
        self.text = text
        self.starts = starts
        self.used = []

    def pos(self, node):
        a, b = offsets(node, self.starts)
        return ast.Tuple([ast.Constant(max(a - 2, 0)), ast.Constant(max(b - 2, 0))], ast.Load())

    def call(self, fn, node, *extra, keywords=()):
        args = [ast.Name("context", ast.Load()), ast.Name("source", ast.Load()), self.pos(node), *extra]
        return ast.Call(ast.Name(fn, ast.Load()), args, list(keywords))

    def targets(self, t):
        if isinstance(t, ast.Name):
            if t.id in SANDBOX_NAMES:
                raise Refused("sandbox name")
            return {t.id}
        if isinstance(t, ast.Tuple):
            out = set()
            for e in t.elts:
                out |= self.targets(e)
            return out
        raise Refused("target")

    def spec(self, spec, method):
        if spec is None:
            return ast.Constant("")
        pieces, values = [], []
        for v in spec.values:
            if isinstance(v, ast.Constant):
                pieces.append(v.value)
            else:
                values.append(self.v(v.value, self.bound))
                pieces.append(None)
        if not values:
            return ast.Constant("".join(pieces))
        # A specifier with fields is a template: its literal braces are doubled.
        text = "".join("{}" if p is None else p.replace("{", "{{").replace("}", "}}") for p in pieces)
        if method:
            return ast.Call(ast.Attribute(ast.Constant(text), "format", ast.Load()), values, [])
        return ast.Tuple([ast.Constant(text), *values], ast.Load())

    def v(self, n, bound):
        self.bound = bound
        if isinstance(n, ast.Name):
            if n.id in bound:
                return n
            a, b = offsets(n, self.starts)
            self.used.append((max(a - 2, 0), max(b - 2, 0)))
            return self.call("variable", n, ast.Constant(n.id))
        if isinstance(n, ast.Attribute):
            return self.call("attribute", n, self.v(n.value, bound), ast.Constant(n.attr))
        if isinstance(n, ast.Subscript):
            value = self.v(n.value, bound)
            return self.call("subscript", n, value, self.v(n.slice, bound))
        if isinstance(n, ast.Slice):
            parts = [self.v(p, bound) if p is not None else ast.Constant(None) for p in (n.lower, n.upper, n.step)]
            return self.call("slice", n, *parts)
        if isinstance(n, ast.Call):
            func = self.v(n.func, bound)
            args = [self.v(a, bound) for a in n.args]
            kws = [ast.keyword(k.arg, self.v(k.value, bound)) for k in n.keywords]
            return self.call("call", n, func, *args, keywords=kws)
        if isinstance(n, ast.NamedExpr):
            value = self.v(n.value, bound)
            if n.target.id in bound or n.target.id in SANDBOX_NAMES:
                raise Refused("rebind")
            return self.call("assign", n, ast.Constant(n.target.id), value)
        if isinstance(n, ast.Lambda):
            a = n.args
            a.defaults = [self.v(d, bound) for d in a.defaults]
            a.kw_defaults = [self.v(d, bound) if d is not None else None for d in a.kw_defaults]
            params = {p.arg for p in a.posonlyargs + a.args + a.kwonlyargs}
            params |= {p.arg for p in (a.vararg, a.kwarg) if p is not None}
            if params & SANDBOX_NAMES:
                raise Refused("sandbox name")
            n.body = self.v(n.body, bound | params)
            return n
        if isinstance(n, (ast.ListComp, ast.SetComp, ast.GeneratorExp, ast.DictComp)):
            if any(g.is_async for g in n.generators):
                raise Refused("async")
            names = set()
            for g in n.generators:
                names |= self.targets(g.target)
            inner = bound | names
            for i, g in enumerate(n.generators):
                g.iter = self.v(g.iter, bound if i == 0 else inner)
                g.ifs = [self.v(c, inner) for c in g.ifs]
            if isinstance(n, ast.DictComp):
                n.key = self.v(n.key, inner)
                n.value = self.v(n.value, inner)
            else:
                n.elt = self.v(n.elt, inner)
            return n
        if isinstance(n, ast.JoinedStr):
            text, extra = "", []
            for part in n.values:
                if isinstance(part, ast.Constant):
                    text += part.value.replace("{", "{{").replace("}", "}}")
                else:
                    value = self.v(part.value, bound)
                    conv = ast.Constant(None if part.conversion == -1 else chr(part.conversion))
                    extra.append(ast.Tuple([value, conv, self.spec(part.format_spec, False)], ast.Load()))
                    text += "{}"
            return self.call("format", n, ast.Constant(text), *extra)
        if isinstance(n, (ast.Await, ast.Yield, ast.YieldFrom, ast.FormattedValue)):
            raise Refused("unsupported")
        for field, value in ast.iter_fields(n):
            if isinstance(value, ast.AST):
                setattr(n, field, self.v(value, bound))
            elif isinstance(value, list):
                setattr(n, field, [self.v(x, bound) if isinstance(x, ast.expr) else x for x in value])
        return n


def read_probe(out):
    records = []
    i = 0
    cur = None
    while i < len(out):
        nl = out.index(b"\n", i)
        line = out[i:nl].decode()
        tag, _, rest = line.partition(" ")
        if tag in ("G", "M"):
            n = int(rest)
            cur[tag] = out[nl + 1:nl + 1 + n].decode("utf-8", "surrogateescape")
            i = nl + 2 + n
            if tag == "M":
                records.append(cur)
                cur = None
            continue
        if tag == "P":
            cur = {"P": rest == "1"}
        elif tag == "N":
            nums = list(map(int, rest.split())) if rest else []
            cur["N"] = sorted(zip(nums[::2], nums[1::2]))
        elif tag == "W":
            cur["W"] = rest == "1"
        elif tag == "T":
            nums = list(map(int, rest.split()))
            cur["T"] = nums[0] == 1
            cur["U"] = sorted(zip(nums[1::2], nums[2::2]))
        i = nl + 1
    return records


def main():
    probe = sys.argv[1]
    limit = int(sys.argv[sys.argv.index("--limit") + 1]) if "--limit" in sys.argv else 40000
    stdlib = stdlib_corpus(limit)
    mutated = mutations(EDGE_CASES + stdlib[:5000], limit // 2)
    corpus = EDGE_CASES + stdlib + mutated
    payload = b"".join(str(len(s.encode())).encode() + b"\n" + s.encode() for s in corpus)
    done = subprocess.run([probe], input=payload, capture_output=True, check=True)
    records = read_probe(done.stdout)
    assert len(records) == len(corpus), (len(records), len(corpus))

    checks = {"accept": [0, 0], "accept_wrapped": [0, 0], "names": [0, 0], "reads": [0, 0], "rewrite": [0, 0]}
    failures = []

    def check(kind, ok, text, detail):
        checks[kind][0] += 1
        if ok:
            checks[kind][1] += 1
        elif len(failures) < 25:
            failures.append(f"{kind}: {text!r}: {detail}")

    for text, rec in zip(corpus, records):
        if T_STRING.search(text):
            continue
        b = text.encode()
        tree = cpython_parse(text)
        check("accept", (tree is not None) == rec["P"], text, f"cpython={tree is not None} ours={rec['P']} {rec['M']}")
        if tree is not None and rec["P"]:
            want = name_loads(tree, line_starts(b))
            check("names", want == rec["N"], text, f"cpython={want} ours={rec['N']}")
        wrapped = "(\n" + text + "\n)"
        wtree = cpython_parse(wrapped)
        check("accept_wrapped", (wtree is not None) == rec["W"], text, f"cpython={wtree is not None} ours={rec['W']}")
        if wtree is None or not rec["W"]:
            continue
        oracle = SandboxOracle(wrapped.encode(), line_starts(wrapped.encode()))
        try:
            if not wrapper_encloses(text):
                raise Refused("wrapper")
            if not cpython_compiles(wrapped):
                raise Refused("compile")
            rewritten = oracle.v(wtree.body, frozenset())
        except Refused:
            check("reads", not rec["T"], text, "cpython refuses, ours accepts")
            continue
        check("reads", rec["T"] and sorted(oracle.used) == rec["U"], text,
              f"cpython={sorted(oracle.used)} ours={rec['U'] if rec['T'] else rec['M']}")
        if rec["T"]:
            back = cpython_parse(rec["G"])
            same = back is not None and ast.dump(back.body) == ast.dump(rewritten)
            check("rewrite", same, text, f"generated {rec['G']!r}")

    print(f"corpus: {len(corpus)} texts ({len(EDGE_CASES)} edge cases, {len(mutated)} mutations)")
    for kind, (total, agree) in checks.items():
        pct = 100.0 * agree / total if total else 100.0
        print(f"{kind:15} {agree}/{total} agree ({pct:.2f}%)")
    for f in failures:
        print("DISAGREE", f)
    return 0 if all(total == agree for total, agree in checks.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
