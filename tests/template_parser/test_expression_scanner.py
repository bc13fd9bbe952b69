"""Where a `{{ ... }}` expression ends: strings nested in f-string and
t-string fields may use the enclosing quote and hold `}}`, and the scan
follows them as Python 3.12 reads them. Checked through parse_template,
against safe_eval's own reading of the same text."""

import random
import warnings

import pytest

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import HtmlAttrKind, parse_template


def expression_values(template):
    """The expression texts of the template's top-level elements, in order;
    None for every other element."""
    out = []
    for element in parse_template(template).elements:
        out.append(element._0.value.content if type(element).__name__ == "TemplateElement_Expr" else None)
    return out


def reads_of(expression):
    """parse_template's reading of `{{ expression }}`: the expression text
    when it is one whole expression, else None (refused, or ended early)."""
    try:
        values = expression_values("{{ " + expression + " }}")
    except (SyntaxError, ValueError):
        return None
    return values[0] if values == [expression + " "] else None


def sandbox_accepts(expression):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # invalid escape sequences
        try:
            safe_eval(expression)
        except (SyntaxError, ValueError):
            return False
    return True


# --- one expression, and what parse_template reads -------------------------

ACCEPTED = [
    # A field's string may use the enclosing quote and hold "}}".
    'f"{ "}}" }"',
    "f'{'}}'}'",
    't"{ "}}" }"',
    'F"{f\'{x}\'}"',
    'f"{f"{f"{x}"}"}"',
    # Format specs, nested fields in them, conversions, self-documenting fields.
    'f"{x:{w}}"',
    'f"{x:{"}}"}}"',
    'f"{x:{"{"}}"',
    'f"{x!r:>{w}}"',
    'f"{x = !r:^10}"',
    "f'{x:{y:{z}}}'",
    # Doubled braces in the literal text.
    'f"{{}}{x}}}"',
    'f"{x!r}}}{{"',
    'f"\\{{x}}"',
    # Brackets inside a field: a "}" in them closes no field.
    'f"{ {"a": x}["a"] }"',
    'f"{ (lambda: "}}")() }"',
    # Triple-quoted, with a comment and line breaks in the field.
    'f"""{x + "}}"}\n"""',
    "f'''{'''}}'''}'''",
    'f"""{x # }} "\n}"""',
    'f"""{\nx}"""',
    # A single-quoted field may span lines; its spec ends at the line end.
    'f"{\nx\n}"',
    'f"{x:\n}"',
    # Backslashes: escaped quotes, named characters, raw strings.
    'f"\\"{x}"',
    'f"\\N{EM DASH}{x}"',
    'f"{"\\n".join(x)}"',
    'rf"\\{x}\\"}}"',
    'rf"\\"{x}"',
    'Rf"\\N{x}"',
    'rb"}}" + fr"{x}\\{y}"',
    # Beside other strings.
    'f"a" f"{b}" "}}"',
    '"}}" f"{x}"',
    'f"{x}" if f"{y}" else f"{z:{w}}"',
]


@pytest.mark.parametrize("expression", ACCEPTED)
def test_nested_strings_do_not_end_the_expression(expression):
    assert sandbox_accepts(expression)
    assert reads_of(expression) == expression + " "


@pytest.mark.parametrize(
    "template, values",
    [
        ('{{ f"{ "}}" }" }}|{{ y }}', ['f"{ "}}" }" ', None, "y "]),
        ("a {{ f'{'}}'}' }} b", [None, "f'{'}}'}' ", None]),
        ('{{ f"{x}" }}}', ['f"{x}" ', None]),
        # The whole name before a quote decides: "if" is no prefix, while a
        # string's closing quote ends no prefix.
        ('{{ x if"{" else y }}', ['x if"{" else y ']),
        ('{{ "a"f"{x}}}" }}', ['"a"f"{x}}}" ']),
    ],
)
def test_expressions_among_other_elements(template, values):
    assert expression_values(template) == values


@pytest.mark.parametrize(
    "value",
    [
        "<>{{ f'{x}{'}}'}' }}</>",  # a fragment
        "<b>{{ f'{x}{'}}'}' }}</b>",  # markup
    ],
)
def test_template_attribute_values_follow_nested_strings(value):
    tree = parse_template(f'<c-card c-title="{value}"></c-card>')
    [attr] = tree.elements[0]._0.start_tag.attrs
    assert attr.kind == HtmlAttrKind.Template
    assert [t.content for t in attr.used_variables] == ["x"]


# --- refusals ----------------------------------------------------------------

@pytest.mark.parametrize(
    "template, message",
    [
        # An f-string that does not close is read as a plain string, so that
        # Python's own message names the fault.
        ('{{ f"{x" }}', "Failed to parse expression: Parse error: unterminated string literal"),
        ('{{ f"""{x} }}', "Failed to parse expression: Parse error: unterminated triple-quoted f-string literal"),
        ('{{ f"{x:}}" }}', "f-string: single '}' is not allowed"),
        ('{{ f"{x\n}" }}{{ f"{y" }}', "unterminated string literal"),
    ],
)
def test_unclosed_f_strings_are_refused(template, message):
    with pytest.raises(SyntaxError) as info:
        parse_template(template)
    assert message in str(info.value)


def nested_f_strings(depth):
    return 'f"{' * depth + "x" + '}"' * depth


def test_f_string_nesting_is_bounded_as_in_python():
    assert reads_of(nested_f_strings(99)) == nested_f_strings(99) + " "
    # 149 levels pass the scanner; the sandbox then refuses a rewrite that
    # CPython could not compile.
    with pytest.raises(SyntaxError) as info:
        parse_template("{{ " + nested_f_strings(149) + " }}")
    assert "Expression nested too deeply for the sandbox" in str(info.value)
    assert not sandbox_accepts(nested_f_strings(150))
    with pytest.raises(SyntaxError) as info:
        parse_template("{{ " + nested_f_strings(150) + " }}")
    assert "f-strings nested more than 149 levels deep in an expression" in str(info.value)
    # Refused at the f-string that passes the bound.
    assert info.value.diagnostic.start_index == len("{{ ") + 3 * 149


# --- against the sandbox -----------------------------------------------------

ATOMS = ["x", "y.z", "1", "[a, b]", "{'k': v}", "{s}", "(lambda: 1)()", "a if b else c", "'}}'", '"}}"']
LITERALS = ["a", "{{", "}}", " ", "\\n", "\\N{EM DASH}", "\\\\", "\\'", '\\"']


class ExpressionGen:
    """Expressions of every f-string form, most of them valid: nested
    strings with any quote, specs with fields, conversions, comments and
    line breaks where a triple quote allows them."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def expression(self, depth=0):
        roll = self.rng.random()
        if depth > 3 or roll < 0.35:
            return self.rng.choice(ATOMS)
        if roll < 0.5:
            return self.plain_string()
        if roll < 0.6:
            return self.expression(depth + 1) + self.rng.choice([" + ", " ", ", "]) + self.expression(depth + 1)
        return self.formatted(depth + 1)

    def plain_string(self):
        q = self.rng.choice(['"', "'", '"""', "'''"])
        prefix = self.rng.choice(["", "r", "b", "rb", "u"])
        body = "".join(self.rng.choice(["", "}}", "{", "}", "{{x}}", "#", "a b", "\\\\"]) for _ in range(2))
        return prefix + q + body + q

    def field(self, depth, triple):
        out = "{" + self.rng.choice(["", " ", "\n"] if triple else ["", " "]) + self.expression(depth)
        if triple and self.rng.random() < 0.2:
            out += " # note }} \n"
        out += self.rng.choice(["", "", "=", " = "])
        out += self.rng.choice(["", "", "!r", "!s", "!a"])
        if self.rng.random() < 0.3:
            out += ":" + self.rng.choice(["", ">10", ".2f", "#x"])
            if self.rng.random() < 0.5:
                out += "{" + self.expression(depth) + "}"
        return out + "}"

    def formatted(self, depth):
        q = self.rng.choice(['"', "'", '"""', "'''"])
        prefix = self.rng.choice(["f", "F", "rf", "fR", "t", "Tr"])
        parts = []
        for _ in range(self.rng.randrange(0, 4)):
            parts.append(self.field(depth, len(q) == 3) if self.rng.random() < 0.6 else self.rng.choice(LITERALS))
        return prefix + q + "".join(parts) + q

    def mutated(self, text):
        """The text with a piece cut out, a character put in, or its end cut off."""
        if not text:
            return text
        i = self.rng.randrange(len(text))
        roll = self.rng.random()
        if roll < 0.4:
            return text[:i] + text[i + 1:]
        if roll < 0.8:
            return text[:i] + self.rng.choice(['"', "'", "{", "}", "\\", "\n", ":", "#"]) + text[i:]
        return text[:i]


def test_parse_template_and_safe_eval_agree_on_generated_expressions():
    # Accepted exactly when the sandbox accepts the same text, and then read
    # whole. Left out: text the template reads otherwise by design (nothing,
    # or a leading blank, which belong to the braces; a last backslash, which
    # would join the line the sandbox adds after it; a "}}" after a "#" on a
    # line, which ends a comment in a template).
    def read_otherwise(text):
        if not text or text != text.lstrip() or text.endswith("\\"):
            return True
        return any("}}" in line[line.index("#"):] for line in text.splitlines() if "#" in line)

    gen = ExpressionGen(47)
    accepted = refused = 0
    for _ in range(4000):
        text = gen.expression()
        for candidate in (text, gen.mutated(text)):
            if read_otherwise(candidate):
                continue
            ok = sandbox_accepts(candidate)
            assert (reads_of(candidate) == candidate + " ") == ok, repr(candidate)
            accepted += ok
            refused += not ok
    # The generator reaches both sides.
    assert accepted > 1000 and refused > 1000
