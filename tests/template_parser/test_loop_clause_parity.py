"""A loop clause runs as a comprehension through safe_eval, as the README's
contract says: `[(targets,) for <clause>]`. parse_template accepts a clause,
written as a `c-for` attribute or as `<c-for each>`, exactly when safe_eval
accepts that comprehension, so no template that parses fails when it renders."""

import pytest

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import parse_template

ITERABLE_WALRUS = "SyntaxError: assignment expression cannot be used in a comprehension iterable expression"


def deep(n, inner="y"):
    return "(" * n + inner + ")" * n


ACCEPTED = [
    "a in y",
    "a, b in y",
    "(a, b) in y",
    "(a, (b, c)) in y",
    "k, v in d.items()",
    "a in y if a",
    "a in y if (b := a)",
    "a in y for b in a if b > a",
    "x in range(3) for y in range(2) if x > y",
    "a in [q for q in y if q][1:]",
    "a in (lambda q=1: q)(y)",
    "a in y" + ".b" * 197,
    "a in " + deep(199),
]

# (clause, message, text the error points at)
REFUSED = [
    ("*a, b in y", "Validation Error: Unsupported target type in comprehension: Starred { range: 0..2, value: "
                   "Name { range: 1..2, id: \"a\" } }", "*a"),
    ("(a, *b) in y", "Validation Error: Unsupported target type in comprehension: Starred { range: 4..6, value: "
                     "Name { range: 5..6, id: \"b\" } }", "*b"),
    ("a, (b, *c) in y", "Validation Error: Unsupported target type in comprehension: Starred { range: 7..9, value: "
                        "Name { range: 8..9, id: \"c\" } }", "*c"),
    ("a in (a := y)", ITERABLE_WALRUS, "a := y"),
    ("a in y for b in (c := a)", ITERABLE_WALRUS, "c := a"),
    ("a in [(q := 1)]", ITERABLE_WALRUS, "[(q := 1)]"),
    ("a in [q for q in y if (r := q)]", ITERABLE_WALRUS, "[q for q in y if (r := q)]"),
    # Refused by the sandbox parse of the iterable itself: the whole clause.
    ("a in [q for q in (r := y)]", ITERABLE_WALRUS, "a in [q for q in (r := y)]"),
    ("a in (lambda: (z := 1))()", ITERABLE_WALRUS, "(lambda: (z := 1))()"),
    ("a in y if (a := 1)", "SyntaxError: assignment expression cannot rebind comprehension iteration variable 'a'",
     "a in y if (a := 1)"),
    ("a in (lambda q, q: q)(y)", "SyntaxError: duplicate argument 'q' in function definition", "a in (lambda q, q: q)(y)"),
    ("a in f(k=1, k=2)", "SyntaxError: keyword argument repeated: k", "a in f(k=1, k=2)"),
    ("a in y" + ".b" * 198, "Validation Error: Expression nested too deeply for the sandbox: its rewritten form would "
                            "nest more than 200 brackets, which CPython refuses", "a in y" + ".b" * 198),
    # The comprehension's own bracket counts, as CPython counts it.
    ("a in " + deep(200), "Parse error: too many nested parentheses at byte range 204..205: '('",
     "a in " + deep(200)),
]


def forms(clause):
    return {
        "attribute": (f'<p c-for="{clause}">{{{{ a }}}}</p>', len('<p c-for="')),
        "tag": (f'<c-for each="{clause}">x</c-for>', len('<c-for each="')),
    }


def sandbox_accepts(clause, targets):
    try:
        out = safe_eval(f"[({', '.join(targets)},) for {clause}]" if targets else f"[() for {clause}]")
    except SyntaxError:
        return False
    compile(out, "<rewritten>", "eval")
    return True


@pytest.mark.parametrize("clause", ACCEPTED + [c for c, _, _ in REFUSED])
@pytest.mark.parametrize("form", ["attribute", "tag"])
def test_a_clause_parses_exactly_when_the_sandbox_runs_it(clause, form):
    text, _ = forms(clause)[form]
    try:
        node = parse_template(text).elements[0]._0
    except SyntaxError:
        parsed, targets = False, []
    else:
        parsed, targets = True, [t.content for t in node.introduced_variables]
    assert parsed == sandbox_accepts(clause, targets)
    assert parsed == (clause in ACCEPTED)


@pytest.mark.parametrize("clause,message,located", REFUSED)
@pytest.mark.parametrize("form", ["attribute", "tag"])
def test_a_refused_clause_names_the_sandbox_rule_at_its_place(clause, message, located, form):
    text, base = forms(clause)[form]
    with pytest.raises(SyntaxError) as info:
        parse_template(text)
    diagnostic = info.value.diagnostic
    assert diagnostic.message.endswith("Failed to parse 'each' attribute: " + message)
    start = base + clause.index(located)
    assert (diagnostic.start_index, diagnostic.end_index) == (start, start + len(located))


@pytest.mark.parametrize("clause,targets,reads", [
    ("a, b in y", ["a", "b"], ["y"]),
    ("(a, (b, c)) in y", ["a", "b", "c"], ["y"]),
    ("a in y if (b := a)", ["a"], ["y"]),
    ("a in y for b in a if b > limit", ["a", "b"], ["y", "limit"]),
])
def test_ordinary_clauses_keep_their_targets_and_reads(clause, targets, reads):
    for text, _ in forms(clause).values():
        node = parse_template(text).elements[0]._0
        assert [t.content for t in node.introduced_variables] == targets
        assert [t.content for t in node.used_variables if t.content != "a"] == [r for r in reads if r != "a"]
