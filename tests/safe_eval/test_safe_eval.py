"""safe_eval through the Python API: worked examples, the docstring, bad
input, and agreement with CPython's own parser over the standard library."""

import ast
import doctest
import os
import re
import sys

import pytest

from velto_core import safe_eval as safe_eval_module
from velto_core.safe_eval import safe_eval

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "differential"))
import compare_with_cpython as oracle  # noqa: E402


WORKED_EXAMPLES = [
    ("my_var + 1", "variable(context, source, (0, 6), 'my_var') + 1"),
    ("obj.attr", "attribute(context, source, (0, 8), variable(context, source, (0, 3), 'obj'), 'attr')"),
    ("f(x, k=y)", "call(context, source, (0, 9), variable(context, source, (0, 1), 'f'), "
                  "variable(context, source, (2, 3), 'x'), k=variable(context, source, (7, 8), 'y'))"),
    ("a[1:2]", "subscript(context, source, (0, 6), variable(context, source, (0, 1), 'a'), "
               "slice(context, source, (2, 5), 1, 2, None))"),
    ("(x := 1)", "assign(context, source, (1, 7), 'x', 1)"),
    ("lambda x: x + y", "lambda x: x + variable(context, source, (14, 15), 'y')"),
    ("[x for x in items]", "[x for x in variable(context, source, (12, 17), 'items')]"),
    ("f'Hello {price!r:.2f}'", "format(context, source, (0, 22), 'Hello {}', "
                               "(variable(context, source, (9, 14), 'price'), 'r', '.2f'))"),
    ("t'Hello {name!r:>10}'", "template(context, source, (0, 21), 'Hello ', interpolation(context, source, "
                              "(8, 20), variable(context, source, (9, 13), 'name'), '', 'r', '>10'))"),
    ("f'{x:{y}}'", "format(context, source, (0, 10), '{}', (variable(context, source, (3, 4), 'x'), None, "
                   "('{}', variable(context, source, (6, 7), 'y'))))"),
    ("(1, 2)", "1, 2"),
    ("", "()"),
    ("# just a comment", "()"),
    ("1 + 2", "1 + 2"),
    ("x # c", "variable(context, source, (0, 1), 'x')"),
]


@pytest.mark.parametrize("source,expected", WORKED_EXAMPLES)
def test_worked_examples_byte_for_byte(source, expected):
    assert safe_eval(source) == expected
    assert safe_eval(source=source) == expected


def test_docstring_and_signature():
    assert safe_eval.__text_signature__ == "(source)"
    doc = safe_eval.__doc__
    lines = doc.split("\n")
    assert len(lines) == 44
    assert lines[0] == "Transform a Python expression string to make it safe for evaluation."
    assert lines[20] == '    >>> safe_eval("my_var + 1")'
    assert lines[39] == "   - Because slice syntax is valid only inside square brackets."
    assert lines[42].startswith("8. **T-strings** - `t\"Hello {name!r:>10}\"` \u2192 `template(context, ")
    assert not doc.endswith("\n")
    assert "safe_eval" in safe_eval_module.__all__


def test_docstring_examples_are_what_safe_eval_returns():
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    examples = 0
    for test in finder.find(safe_eval, "safe_eval", globs={"safe_eval": safe_eval}):
        examples += len(test.examples)
        runner.run(test, out=lambda _: None)
    assert examples == 2
    assert runner.summarize(verbose=False).failed == 0
    # Each transformation line shows a source and its rewrite in full.
    transformations = re.findall(r"^\d\. \*\*[^*]+\*\* - `(.+)` \u2192 `(.+)`$", safe_eval.__doc__, re.MULTILINE)
    assert len(transformations) == 8
    for source, rewritten in transformations:
        assert safe_eval(source) == rewritten


@pytest.mark.parametrize("source,message", [
    ("x +", "Parse error: invalid syntax at byte range 4..5"),
    ("a b", "Parse error: invalid syntax. Perhaps you forgot a comma? at byte range 2..3: 'b'"),
    ("[x := 1 for x in xs]", "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'x'"),
    ("lambda a: (a := 1)", "SyntaxError: assignment expression cannot rebind lambda parameter 'a'"),
    ("[x async for x in y]", "Validation Error: Async comprehensions are not allowed for security reasons"),
])
def test_refusals_raise_syntax_error_with_the_message_only(source, message):
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    assert info.value.args == (message,)


def test_error_ranges_never_split_a_character():
    with pytest.raises(SyntaxError) as info:
        safe_eval("'\\ud8\u00e900'")
    assert info.value.args == ("Parse error: invalid escape: truncated \\uXXXX escape at byte range 1..7: '\\ud8\u00e9'",)


def test_argument_must_be_str():
    with pytest.raises(TypeError, match="source"):
        safe_eval(b"x")
    with pytest.raises(TypeError):
        safe_eval()


@pytest.mark.parametrize("source", [
    "1 + " * 250_000 + "1",             # a 1 MB expression, too deep to rewrite safely
    "(" * 10_000 + "x" + ")" * 10_000,  # nesting past the parser's bracket limit
    "-" * 100_000 + "x",
    "not " * 5_000 + "x",
    "lambda: " * 5_000 + "x",
    "x" + "[0]" * 5_000,
    "f'{" * 2_000 + "x" + "}'" * 2_000,
    "a\x00b",
    "'a\x00b'",
    "# \x00",
])
def test_bad_input_gives_a_clean_syntax_error(source):
    with pytest.raises(SyntaxError):
        safe_eval(source)


def test_wide_but_shallow_input_is_fine():
    source = "[" + ", ".join(["x"] * 350_000) + "]"
    out = safe_eval(source)
    assert out.count("variable(") == 350_000
    assert len(source) > 1_000_000


def test_lone_surrogates_are_refused_by_the_conversion():
    with pytest.raises(UnicodeEncodeError):
        safe_eval("'\ud800'")
    # A surrogate written as an escape is a valid literal and comes back escaped.
    assert safe_eval("'\\ud800'") == "'\\ud800'"


def _agreement(corpus):
    checks = {"accepted": [0, 0], "rewrite": [0, 0]}
    failures = []
    for text in corpus:
        wrapped = "(\n" + text + "\n)"
        tree = oracle.cpython_parse(wrapped)
        try:
            ours = safe_eval(text)
        except SyntaxError as e:
            ours, error = None, e
        expected = None
        if tree is not None:
            rewriter = oracle.SandboxOracle(wrapped.encode(), oracle.line_starts(wrapped.encode()))
            try:
                if not oracle.wrapper_encloses(text):
                    raise oracle.Refused("wrapper")
                if not oracle.cpython_compiles(wrapped):
                    raise oracle.Refused("compile")
                expected = rewriter.v(tree.body, frozenset())
            except oracle.Refused:
                expected = None
        checks["accepted"][0] += 1
        if (expected is not None) == (ours is not None):
            checks["accepted"][1] += 1
        else:
            failures.append((text, ours if ours is not None else error))
            continue
        if expected is not None:
            checks["rewrite"][0] += 1
            back = oracle.cpython_parse(ours)
            if back is not None and ast.dump(back.body) == ast.dump(expected):
                checks["rewrite"][1] += 1
            else:
                failures.append((text, ours))
    return checks, failures


@pytest.mark.filterwarnings("ignore::SyntaxWarning")
def test_agrees_with_cpython_on_the_standard_library():
    stdlib = oracle.stdlib_corpus(15_000)
    corpus = oracle.EDGE_CASES + stdlib + oracle.mutations(oracle.EDGE_CASES + stdlib[:3000], 5_000)
    corpus = [t for t in corpus if not oracle.T_STRING.search(t)]
    checks, failures = _agreement(corpus)
    for kind, (total, agree) in checks.items():
        print(f"{kind}: {agree}/{total} agree ({100.0 * agree / max(total, 1):.2f}%)")
    assert failures == []
    assert checks["accepted"][0] == len(corpus)


# Each f-string level rewrites into a call holding a tuple: two brackets, so
# from 100 levels on the rewrite would nest past CPython's 200 and is refused
# although CPython takes up to 149 levels.
@pytest.mark.parametrize("depth,refusal", [
    (99, None),
    (100, "nested too deeply for the sandbox"),
    (149, "nested too deeply for the sandbox"),
    (150, "too many nested f-strings"),
])
def test_nested_f_strings_are_rewritten_while_the_rewrite_compiles(depth, refusal):
    source = "f'{" * depth + "x" + "}'" * depth
    if depth < 150:
        compile(source, "<f>", "eval")
    if refusal is None:
        out = safe_eval(source)
        assert out.count("format(") == depth
        compile(out, "<rewritten>", "eval")
    else:
        with pytest.raises(SyntaxError, match=refusal):
            safe_eval(source)


# Texts CPython's parser takes and its compiler refuses: safe_eval refuses
# them with CPython's words, where it used to return text that compile()
# then refused. Each has an ordinary twin below that keeps its rewrite.
ITERABLE_WALRUS = "SyntaxError: assignment expression cannot be used in a comprehension iterable expression"
COMPILE_REFUSALS = [
    ("[y for y in (x := z)]", ITERABLE_WALRUS),
    ("[y for y in z for w in (q := z)]", ITERABLE_WALRUS),
    ("(y for y in (x := z))", ITERABLE_WALRUS),
    ("{y: 1 for y in (x := z)}", ITERABLE_WALRUS),
    ("{y for y in z for w in (x := y)}", ITERABLE_WALRUS),
    # However deep inside the iterable, a nested scope's included.
    ("[y for y in [q for q in z if (x := q)]]", ITERABLE_WALRUS),
    ("[y for y in (lambda: (x := 1))()]", ITERABLE_WALRUS),
    ("[y for y in f'{(x := 1)}']", ITERABLE_WALRUS),
    ("lambda x, x: 1", "SyntaxError: duplicate argument 'x' in function definition"),
    ("lambda \uff58, x: 1", "SyntaxError: duplicate argument 'x' in function definition"),
    ("lambda b, **b: 1", "SyntaxError: duplicate argument 'b' in function definition"),
    ("lambda x, *x: 1", "SyntaxError: duplicate argument 'x' in function definition"),
    ("lambda a, *, a=1: a", "SyntaxError: duplicate argument 'a' in function definition"),
    ("lambda a, /, a: a", "SyntaxError: duplicate argument 'a' in function definition"),
    ("lambda " + ", ".join(f"p{i}" for i in range(12)) + ", *, p5: 0",
     "SyntaxError: duplicate argument 'p5' in function definition"),
    ("f(a=1, a=2)", "SyntaxError: keyword argument repeated: a"),
    ("f'{*a}'", "SyntaxError: can't use starred expression here"),
    ("f'{x:{*a!r}}'", "SyntaxError: can't use starred expression here"),
    ("f(" + ", ".join(f"k{i}={i}" for i in range(12)) + ", k7=0)", "SyntaxError: keyword argument repeated: k7"),
    ("f(\uff58=1, **k, x=2)", "SyntaxError: keyword argument repeated: x"),
]

ORDINARY_TWINS = [
    ("[y for y in z if (x := y)]",
     "[y for y in variable(context, source, (12, 13), 'z') if assign(context, source, (18, 24), 'x', y)]"),
    ("[y for y in z for w in y if (q := w)]",
     "[y for y in variable(context, source, (12, 13), 'z') for w in y if assign(context, source, (29, 35), 'q', w)]"),
    ("(y for y in (z))", "(y for y in variable(context, source, (13, 14), 'z'))"),
    ("{y: (x := 1) for y in z}",
     "{y: assign(context, source, (5, 11), 'x', 1) for y in variable(context, source, (22, 23), 'z')}"),
    ("f'{*a,}'", "format(context, source, (0, 8), '{}', ((*variable(context, source, (4, 5), 'a'),), None, ''))"),
    ("lambda x, y: 1", "lambda x, y: 1"),
    ("lambda \uff58, y: x", "lambda x, y: x"),
    ("lambda b, **c: b", "lambda b, **c: b"),
    ("lambda x, *y: x", "lambda x, *y: x"),
    ("lambda a, *, b=1: a", "lambda a, *, b=1: a"),
    ("lambda a, /, b: a", "lambda a, /, b: a"),
    ("f(a=1, b=2)", "call(context, source, (0, 11), variable(context, source, (0, 1), 'f'), a=1, b=2)"),
    ("f(**a, **a)", "call(context, source, (0, 11), variable(context, source, (0, 1), 'f'), "
                    "**variable(context, source, (4, 5), 'a'), **variable(context, source, (9, 10), 'a'))"),
]


@pytest.mark.parametrize("source,message", COMPILE_REFUSALS)
def test_what_cpython_compiles_not_is_refused_in_its_words(source, message):
    with pytest.raises(SyntaxError) as cpython:
        compile(source, "<s>", "eval")
    assert message == "SyntaxError: " + cpython.value.msg
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    assert info.value.args == (message,)


@pytest.mark.parametrize("source,expected", ORDINARY_TWINS)
def test_ordinary_twins_keep_their_rewrite(source, expected):
    assert safe_eval(source) == expected
    compile(expected, "<rewritten>", "eval")


def nested(depth, opener="(", closer=")", inner="1"):
    return opener * depth + inner + closer * depth


@pytest.mark.parametrize("opener,closer", [("(", ")"), ("[", "]"), ("{", "}")])
def test_the_callers_brackets_alone_count_toward_cpythons_limit(opener, closer):
    out = safe_eval(nested(200, opener, closer))
    compile(out, "<rewritten>", "eval")
    with pytest.raises(SyntaxError) as info:
        safe_eval(nested(201, opener, closer))
    assert info.value.args == (f"Parse error: too many nested parentheses at byte range 200..201: '{opener}'",)


# Reads, attributes, calls and subscripts each become a call, so the rewrite
# nests deeper than the caller's text; where it would pass CPython's 200
# brackets it is refused instead of returned uncompilable.
@pytest.mark.parametrize("source", [
    "a" + ".b" * 199,
    "f" + "()" * 199,
    "x" + "[0]" * 199,
    nested(199, "[", "]", "x"),
    nested(200, "[", "]", "x"),
])
def test_a_rewrite_too_deep_to_compile_is_refused(source):
    compile(source, "<s>", "eval")
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    assert info.value.args == ("Validation Error: Expression nested too deeply for the sandbox: its rewritten form "
                               "would nest more than 200 brackets, which CPython refuses",)


@pytest.mark.parametrize("source", [
    "a" + ".b" * 198,
    "f" + "()" * 198,
    "x" + "[0]" * 198,
    nested(198, "[", "]", "x"),
    nested(200, "(", ")", "x"),
    " + ".join(f"a{i}" for i in range(1000)),
    "-" * 500 + "x",
])
def test_a_rewrite_within_the_limit_compiles(source):
    compile(safe_eval(source), "<rewritten>", "eval")


def test_a_refused_long_chain_quotes_a_bounded_excerpt():
    source = " + ".join(f"a{i}" for i in range(1001))
    with pytest.raises(SyntaxError) as info:
        safe_eval(source)
    excerpt = source[:80]
    assert info.value.args == (
        f"Parse error: expression nested too deeply (more than 1000 levels) at byte range 0..{len(source)}: "
        f"'{excerpt}'...",)
