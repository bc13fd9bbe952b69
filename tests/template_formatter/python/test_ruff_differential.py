"""Expressions formatted inside templates against ruff, the style reference
pinned in requirements-dev.txt: a few hundred expressions taken from the
standard library, each at three width budgets, must come out byte for byte
as ruff prints them under the same settings, except for the differences
listed below with their reasons."""

import ast
import io
import subprocess
import sys
import sysconfig
import tokenize
import warnings
import os
import random

import pytest

from velto_core.template_formatter import TemplateFormatError, format_template

MODULES = [
    "argparse.py", "calendar.py", "csv.py", "dataclasses.py", "difflib.py", "fractions.py", "functools.py",
    "heapq.py", "ipaddress.py", "json/decoder.py", "json/encoder.py", "pprint.py", "shlex.py", "string.py",
    "textwrap.py", "tokenize.py", "configparser.py", "statistics.py",
]
SAMPLE_SIZE = 300
BUDGETS = [94, 40, 10]
RUFF_ARGS = [
    "format", "--isolated", "--no-cache", "--stdin-filename", "x.py", "--target-version", "py310", "--no-preview",
    "--config", "indent-width = 2", "--config", "format.indent-style = 'space'",
    "--config", "format.quote-style = 'preserve'", "--config", "format.skip-magic-trailing-comma = false",
    "--config", "format.line-ending = 'auto'",
]
MARK = "# @@"
# What a template cannot hold inside an expression tag.
TEMPLATE_DELIMITERS = ("{{", "}}", "{#", "#}", "{%", "%}", "\r")


def _ruff_runs():
    try:
        import ruff  # noqa: F401
        done = subprocess.run([sys.executable, "-m", "ruff", "--version"], capture_output=True, timeout=60)
    except (ImportError, OSError, subprocess.SubprocessError):
        return False
    return done.returncode == 0


pytestmark = pytest.mark.skipif(not _ruff_runs(), reason="ruff (requirements-dev.txt) is not installed")


def _sample():
    root = sysconfig.get_paths()["stdlib"]
    seen, found = set(), []
    for name in MODULES:
        path = os.path.join(root, name)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            source = f.read()
        for node in ast.walk(ast.parse(source)):
            if not isinstance(node, (ast.Expr, ast.Assign, ast.Return)) or not isinstance(node.value, ast.expr):
                continue
            # Templates hold no generator or coroutine steps.
            if any(isinstance(n, (ast.Yield, ast.YieldFrom, ast.Await)) for n in ast.walk(node.value)):
                continue
            text = ast.get_source_segment(source, node.value)
            if not text or len(text) > 300 or text in seen or any(d in text for d in TEMPLATE_DELIMITERS):
                continue
            seen.add(text)
            found.append(text)
    step = max(1, len(found) // SAMPLE_SIZE)
    return found[::step][:SAMPLE_SIZE]


def _lines_inside_strings(text):
    """For each line of the text: whether it begins inside a string literal."""
    inside = [False] * (text.count("\n") + 1)
    tokens = tokenize.generate_tokens(io.StringIO("(\n" + text + "\n)").readline)
    depth = 0
    for tok in tokens:
        if tok.type == tokenize.FSTRING_START:
            depth += 1
            start = tok.start
        if tok.type == tokenize.STRING and depth == 0 or tok.type == tokenize.FSTRING_END and depth == 1:
            first = tok.start[0] if tok.type == tokenize.STRING else start[0]
            for row in range(first + 1, tok.end[0] + 1):
                inside[row - 2] = True
        if tok.type == tokenize.FSTRING_END:
            depth -= 1
    return inside


def _dedent(text):
    lines = text.strip("\n").split("\n")
    inside = _lines_inside_strings("\n".join(lines))
    counts = [len(l) - len(l.lstrip(" \t")) for k, l in enumerate(lines) if l.strip() and not inside[k]]
    common = min(counts, default=0)
    return "\n".join(l if inside[k] or len(l) < common else l[common:] for k, l in enumerate(lines))


def _ours(text, budget):
    """The expression as format_template lays it out at the given budget."""
    prefix = "" if budget == 94 else "x" * (94 - budget - 1) + " "
    out = format_template(prefix + "{{ " + text + " }}\n")
    assert out.startswith(prefix) and out.endswith("\n")
    tag = out[len(prefix):-1]
    if "\n" not in tag:
        assert tag.startswith("{{ ") and tag.endswith(" }}")
        return tag[3:-3]
    closing = "\n" + " " * len(prefix) + "}}"
    assert tag.startswith("{{\n") and tag.endswith(closing)
    return _dedent(tag[3:-len(closing)])


def _ruff(texts, budget):
    """ruff's layout of each expression in the wrapper, unwrapped as the
    formatter unwraps its own."""
    source = "".join(f"{MARK}\nx((\n{t}\n))\n" for t in texts)
    done = subprocess.run([sys.executable, "-m", "ruff", *RUFF_ARGS, "--line-length", str(budget + 2), "-"],
                          input=source.encode(), capture_output=True, timeout=120, check=True)
    parts = done.stdout.decode().split(MARK + "\n")[1:]
    assert len(parts) == len(texts)
    out = []
    for printed in parts:
        assert printed.startswith("x(") and printed.endswith(")\n")
        first = _dedent(printed[2:-2]).strip()
        if len(first) >= 2 and first[0] == "(" and first[-1] == ")":
            second = _dedent(first[1:-1]).strip()
            try:
                compile(second, "<e>", "eval")
                first = second
            except SyntaxError:
                pass
        out.append(first)
    return out


def _tokens_with_joined_strings(text):
    """The expression's tokens without layout, each run of adjacent string
    literals as the one value it concatenates to; and the longest run."""
    out, run, longest = [], [], 0
    tokens = tokenize.generate_tokens(io.StringIO("(\n" + text + "\n)").readline)
    for tok in tokens:
        if tok.type == tokenize.STRING:
            run.append(tok.string)
            continue
        if run:
            out.append(("string", ast.literal_eval(" ".join(run))))
            longest, run = max(longest, len(run)), []
        if tok.type not in (tokenize.NL, tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT, tokenize.ENDMARKER):
            out.append((tok.type, tok.string))
    return out, longest


def _joined_concatenation(text, budget, ours, theirs):
    mine, longest = _tokens_with_joined_strings(ours)
    return longest > 1 and mine == _tokens_with_joined_strings(theirs)[0]


KNOWN_DIFFERENCES = [
    ("implicit concatenation", "ruff joins an implicit concatenation of string literals into one literal, which "
     "may also change where the line breaks; ours keeps string literals as written", _joined_concatenation),
]


def test_sample_matches_ruff_but_for_listed_differences():
    sample = _sample()
    assert len(sample) >= 200, "too few expressions found in the standard library"
    unexplained = []
    for budget in BUDGETS:
        theirs = _ruff(sample, budget)
        for text, expected in zip(sample, theirs):
            try:
                got = _ours(text, budget)
            except TemplateFormatError as e:
                unexplained.append((budget, text, f"refused: {e}", expected))
                continue
            if got == expected:
                continue
            if not any(known(text, budget, got, expected) for _, _, known in KNOWN_DIFFERENCES):
                unexplained.append((budget, text, got, expected))
    report = [f"budget {b}: {t!r}\n  ours: {o!r}\n  ruff: {r!r}" for b, t, o, r in unexplained[:10]]
    assert not unexplained, "\n".join(report)


# Layouts that once differed from ruff's, at the budgets where they did
# (from 10 columns up: with less room an expression stays on its line).
ONCE_DIFFERENT = [
    ("(int(i) for i in osx_version.split('.'))", [39, 40, 41, 42]),
    ("(f(a) for a in b)", [16, 17, 18]),
    ("sum(len(part) for part in (name, value))", [10, 40]),
    ("[\n  1,\n  # tail\n]", [94, 10]),
    ("f(\n  a,\n  # one\n  # two\n)", [94]),
    ("{\n  'a': 1,\n\n  # tail\n}", [94]),
    ("items[\n  0\n  # first\n]", [94]),
]


@pytest.mark.parametrize("text, budgets", ONCE_DIFFERENT)
def test_layouts_that_once_differed_match_ruff(text, budgets):
    for budget in budgets:
        assert _ours(text, budget) == _ruff([text], budget)[0], budget


# Expressions with a comment after one of their tokens: operator chains,
# comparisons, conditionals, boolean operations, calls, subscripts and
# nested brackets, the comment after the last token or after any token
# inside brackets (where a line may end). Where ruff keeps every comment
# between the same tokens, ours must print ruff's layout; where ruff moves
# one (a trailing comma added before it, a bracket after it), ours may
# refuse, or keep the comment in place with a layout of its own.
ATOMS = ["a", "b", "total", "items", "1", "'s'", "user.name", "None"]


def _generated_expression(rng, depth=0):
    if depth > 2 or rng.random() < 0.25:
        return rng.choice(ATOMS)
    sub = lambda: _generated_expression(rng, depth + 1)  # noqa: E731
    kind = rng.randrange(9)
    if kind == 0:
        return f"{sub()} {rng.choice(['+', '-', '*', '/', '%', '**', '//', '|', '&'])} {sub()}"
    if kind == 1:
        return f"{sub()} {rng.choice(['==', '!=', '<', '>=', 'in', 'not in', 'is', 'is not'])} {sub()}"
    if kind == 2:
        return f"{sub()} if {sub()} else {sub()}"
    if kind == 3:
        return f"{sub()} {rng.choice(['and', 'or'])} {sub()}"
    if kind == 4:
        return f"not {sub()}"
    if kind == 5:
        args = [sub() for _ in range(rng.randrange(3))] + rng.choice([[], ["key=" + sub()]])
        return f"{rng.choice(['f', 'len', 'user.get'])}({', '.join(args)})"
    if kind == 6:
        return f"{rng.choice(['items', 'rows'])}[{sub()}]"
    if kind == 7:
        return f"({sub()})"
    return f"[{', '.join(sub() for _ in range(rng.randrange(1, 3)))}]"


def _significant(text):
    """The tokens of an expression that may span lines, comments included."""
    tokens = list(tokenize.generate_tokens(io.StringIO("(\n" + text + "\n)").readline))
    return [t for t in tokens if t.type not in (tokenize.NL, tokenize.NEWLINE, tokenize.INDENT, tokenize.DEDENT,
                                                tokenize.ENDMARKER)][1:-1]


def _with_comments(text, rng):
    """The expression with "  # c" after its last token, and after one token
    inside its brackets."""
    tokens = _significant(text)
    spots, depth = [], 0
    for k, tok in enumerate(tokens):
        depth += tok.string in "([{"
        depth -= tok.string in ")]}"
        if depth > 0:
            spots.append(tok.end[1])
    out = [text + "  # c\n"]
    if spots:
        at = rng.choice(spots)
        out.append(text[:at] + "  # c\n" + text[at:].lstrip())
    return out


def _comment_anchors(text):
    """Each comment with the tokens around it, as the formatter's check reads
    them: its text, the significant tokens before and after it, and whether
    it ends the line of the token before it."""
    tokens = _significant(text)
    anchors = []
    for k, tok in enumerate(tokens):
        if tok.type != tokenize.COMMENT:
            continue
        before = next((t for t in reversed(tokens[:k]) if t.type != tokenize.COMMENT), None)
        after = next((t for t in tokens[k + 1:] if t.type != tokenize.COMMENT), None)
        anchors.append((tok.string[1:].strip(), before and (before.exact_type, before.string),
                        after and (after.exact_type, after.string), before is not None and before.end[0] == tok.start[0]))
    return anchors


def _trailing_comment_sample(count=400, seed=48):
    rng = random.Random(seed)
    cases = []
    while len(cases) < count:
        text = _generated_expression(rng)
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # "is" with a literal
                compile(text, "<e>", "eval")
        except SyntaxError:
            continue
        cases.extend(_with_comments(text, rng))
    return list(dict.fromkeys(cases))


def _ruff_fixed_point(text, budget, ours, theirs):
    # ruff's layout of its own layout differs from it (a comment between
    # two pairs of parentheses, one of them dropped): ours, formatted to a
    # fixed point, must be ruff's second layout.
    return ours == _ruff([theirs], budget)[0]


SAMPLES_WITH_COMMENTS = {
    "generated": _trailing_comment_sample,
    "standard library": lambda: [text + "  # c\n" for text in _sample()],
}


@pytest.mark.filterwarnings("ignore::SyntaxWarning")
@pytest.mark.parametrize("sample", SAMPLES_WITH_COMMENTS)
def test_trailing_comments_match_ruff_where_ruff_keeps_them(sample):
    cases = SAMPLES_WITH_COMMENTS[sample]()
    known = [known for _, _, known in KNOWN_DIFFERENCES] + [_ruff_fixed_point]
    unexplained, formatted = [], 0
    for budget in BUDGETS:
        theirs = _ruff(cases, budget)
        for text, expected in zip(cases, theirs):
            moved = _comment_anchors(text) != _comment_anchors(expected)
            try:
                got = _ours(text, budget)
            except TemplateFormatError as e:
                if not moved:
                    unexplained.append((budget, text, f"refused: {e}", expected))
                continue
            formatted += 1
            if moved or got == expected or any(k(text, budget, got, expected) for k in known):
                continue
            unexplained.append((budget, text, got, expected))
    report = [f"budget {b}: {t!r}\n  ours: {o!r}\n  ruff: {r!r}" for b, t, o, r in unexplained[:10]]
    assert not unexplained, "\n".join(report)
    assert formatted > len(cases) * len(BUDGETS) // 2
