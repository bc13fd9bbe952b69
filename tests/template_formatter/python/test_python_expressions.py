"""Python expressions inside templates through format_template: layouts that
must converge and keep string values and comments."""

import pytest

from velto_core.template_formatter import TemplateFormatError, format_template


# An f-string whose replacement field spans lines: the line inside the
# string is part of its value and keeps its indentation when the value is
# laid out under its attribute.
FSTRING_FIELD_OVER_LINES = [
    (
        "<div>\n  <p c-if=\"f'{a +\n b}' == x\">t</p>\n</div>\n",
        "<div>\n  <p\n    c-if=\"(\n      f'{a +\n b}'\n      == x\n    )\"\n  >t</p>\n</div>\n",
    ),
    (
        "<div>\n  <p c-if=\"call(f'{a\n+ b}', some_argument_that_is_long, another_argument_that_is_long_too, yet_more)\">"
        "t</p>\n</div>\n",
        "<div>\n  <p\n    c-if=\"call(\n      f'{a\n+ b}',\n      some_argument_that_is_long,\n"
        "      another_argument_that_is_long_too,\n      yet_more,\n    )\"\n  >t</p>\n</div>\n",
    ),
]


# A comment after a binary operator keeps the operator before it and the
# operand after it: the operator ends its line.
COMMENT_AFTER_OPERATOR = [
    ("{{ (a +  # c\n b) }}\n", "{{\n  (\n    a +  # c\n    b\n  )\n}}\n"),
    ("{{ (a and  # c\n b) }}\n", "{{\n  (\n    a and  # c\n    b\n  )\n}}\n"),
    ("{{ (a **  # c\n b) }}\n", "{{\n  (\n    a **  # c\n    b\n  )\n}}\n"),
    (
        "<div>\n  <p>{{ (total + tax +  # rounded later\n shipping) }}</p>\n</div>\n",
        "<div>\n  <p>{{\n    (\n      total\n      + tax +  # rounded later\n      shipping\n    )\n  }}</p>\n</div>\n",
    ),
]


# Comment lines that open an expression: the tag laid out over lines that
# formatting gives it is read back as the same expression.
COMMENT_FIRST = [
    ("{{ # c\nx }}", "{{\n  # c\n  x\n}}"),
    ("{{\n  # c\n  x\n}}", "{{\n  # c\n  x\n}}"),
    (
        "<div>\n<p>{{ # first\n  # second\n  total + 1 }}</p>\n</div>\n",
        "<div>\n  <p>{{\n    # first\n    # second\n    total + 1\n  }}</p>\n</div>\n",
    ),
    ("{{ # why\n\ta if b else c }}", "{{\n  # why\n  a if b else c\n}}"),
    ("{{ (\n# c\na + b) }}", "{{\n  (\n    # c\n    a + b\n  )\n}}"),
]


# Parentheses a comment sits against are kept, so the comment keeps its
# neighbours.
COMMENT_AGAINST_PARENTHESES = [
    ("{{ (a  # cm\n) }}", "{{\n  (\n    a  # cm\n  )\n}}"),
    ("<p>{{ (user.name  # shown as is\n) }}</p>", "<p>{{\n  (\n    user.name  # shown as is\n  )\n}}</p>"),
]


# An own-line comment before a closing bracket stays at the items' indentation.
COMMENT_BEFORE_CLOSING_BRACKET = [
    ("{{ [\n  1,\n  # tail\n] }}", "{{\n  [\n    1,\n    # tail\n  ]\n}}"),
    ("{{ {\n  'a': 1,\n  # tail\n  # more\n} }}", "{{\n  {\n    'a': 1,\n    # tail\n    # more\n  }\n}}"),
    ("{{ f(\n  a,\n\n  # tail\n) }}", "{{\n  f(\n    a,\n    # tail\n  )\n}}"),
    ("{{ items[\n  0\n  # first\n] }}", "{{\n  items[\n    0\n    # first\n  ]\n}}"),
    ("{{ (a, (b,\n  # tail\n)) }}", "{{\n  (\n    a,\n    (\n      b,\n      # tail\n    ),\n  )\n}}"),
]


# A comment at the end of an expression follows it on its line, inside the
# tag laid out over lines; the expression stays on one line when it fits
# with the comment, which takes its room on the line (a tool's pragma takes
# none). Text read in parentheses (a line break inside an operation) is laid
# out without the formatter's parentheses, which would follow the comment.
_PAD = "<p>" + "x" * 50 + " "
TRAILING_COMMENT = [
    ("{{ a or b  # c\n}}", "{{\n  a or b  # c\n}}"),
    ("{{ x + 1  # note\n}}", "{{\n  x + 1  # note\n}}"),
    ("{{ x if y else z  # c\n}}", "{{\n  x if y else z  # c\n}}"),
    ("{{ a == b  # c\n}}", "{{\n  a == b  # c\n}}"),
    ("{{ a and (b or c)  # c\n}}", "{{\n  a and (b or c)  # c\n}}"),
    ("{{ a + ((b))  # c\n}}", "{{\n  a + (b)  # c\n}}"),
    (
        "<ul>\n<li>{{ items[0] or default  # first\n}}</li>\n</ul>\n",
        "<ul>\n  <li>{{\n    items[0] or default  # first\n  }}</li>\n</ul>\n",
    ),
    ("{{ f(  # c\n) }}", "{{\n  f(  # c\n  )\n}}"),
    ("{{ [user.  # c\nname] }}", "{{\n  [\n    user.  # c\n    name\n  ]\n}}"),
    (
        _PAD + "{{ total_price or fallback_price  # a longer note\n}}</p>",
        _PAD + "{{\n" + " " * 56 + "total_price\n" + " " * 56 + "or fallback_price  # a longer note\n" + " " * 54
        + "}}</p>",
    ),
    (
        _PAD + "{{ total_price or fallback_price  # noqa: a longer note\n}}</p>",
        _PAD + "{{\n" + " " * 56 + "total_price or fallback_price  # noqa: a longer note\n" + " " * 54 + "}}</p>",
    ),
    ("{{ a\n+ b # c\n}}", "{{\n  a + b  # c\n}}"),
    ("{{0\nand(('',))#}}", "{{\n  0 and (('',))  #\n}}"),
]


# A comment after the expression's own brackets stays after them, on its
# line or on the next: the wrapper's brackets would take the comment inside
# and give it new neighbours.
COMMENT_AFTER_OWN_BRACKETS = [
    ("{{ (a + b)  # c\n}}", "{{\n  (a + b)  # c\n}}"),
    ("{{ (price)  # c\n}}", "{{\n  (price)  # c\n}}"),
    ("<p>{{ (x * 2)  # double\n}}</p>", "<p>{{\n  (x * 2)  # double\n}}</p>"),
    ("{{ ({k, price})  # c\n}}", "{{\n  ({k, price})  # c\n}}"),
    ("{{ ((a + b))  # c\n}}", "{{\n  (a + b)  # c\n}}"),
    ("{{ (\n a + b\n)  # c\n}}", "{{\n  (a + b)  # c\n}}"),
    ("{{ (a + b)\n  # c\n}}", "{{\n  (a + b)\n  # c\n}}"),
    (
        "{{ (first_long_name_aaaaaaaaaaaaaaa + second_long_name_bbbbbbbbbbbbbbbbbbb + third_name_cccccccccccccccccc)"
        "  # c\n}}",
        "{{\n  (\n    first_long_name_aaaaaaaaaaaaaaa\n    + second_long_name_bbbbbbbbbbbbbbbbbbb\n"
        "    + third_name_cccccccccccccccccc\n  )  # c\n}}",
    ),
    # A call's own brackets end the expression either way: the layout is the reference's.
    ("{{ (f(x))  # c\n}}", "{{\n  f(x)  # c\n}}"),
]


# A comment after an inner bracket pair keeps its neighbours: between two
# closing brackets of the expression's own it keeps them both, however deep
# (pairs that hold no comment fold as ever); after the comma that follows a
# sole argument in brackets, it keeps the comma.
COMMENT_BETWEEN_CLOSING_BRACKETS = [
    ("{{ f(\n  (x * 2),  # double\n) }}", "{{\n  f(\n    (x * 2),  # double\n  )\n}}"),
    ("{{ f((x),) }}", "{{ f((x)) }}"),
    ("{{ (\n  (x for x in y)  # c\n) }}", "{{\n  (\n    (x for x in y)  # c\n  )\n}}"),
    ("{{ (\n  (a + b)  # c\n) }}", "{{\n  (\n    (a + b)  # c\n  )\n}}"),
    ("<p>{{ f(\n  (x * 2)  # double\n) }}</p>", "<p>{{\n  f(\n    (x * 2)  # double\n  )\n}}</p>"),
    ("{{ (((a + b))  # c\n) }}", "{{\n  (\n    (a + b)  # c\n  )\n}}"),
    ("{{ ((\n  (a + b)  # c\n)  # d\n) }}", "{{\n  (\n    (\n      (a + b)  # c\n    )  # d\n  )\n}}"),
    ("{{ (  # a\n  (a + b)  # c\n) }}", "{{\n  (  # a\n    (a + b)  # c\n  )\n}}"),
    ("{{ (\n  (a + b)\n  # c\n) }}", "{{\n  (\n    (a + b)\n    # c\n  )\n}}"),
    ("{{ (\n  (a\n  + b)  # c\n) }}", "{{\n  (\n    (a + b)  # c\n  )\n}}"),
    # The commented pairs are kept before they are nested (the last resort,
    # which would leave the call after the closing bracket).
    ("{{ ((f)  # c\n)(x) }}", "{{\n  (\n    (f)(x)  # c\n  )\n}}"),
    (
        "<div>{{ (\n  (first_long_name_aaaaaaaaaaaaaaa + second_long_name_bbbbbbbbbbbbbbbbbbb + third_name_ccccccccc)"
        "  # c\n) }}</div>",
        "<div>{{\n  (\n    (\n      first_long_name_aaaaaaaaaaaaaaa\n      + second_long_name_bbbbbbbbbbbbbbbbbbb\n"
        "      + third_name_ccccccccc\n    )  # c\n  )\n}}</div>",
    ),
]


# An assignment expression keeps the brackets it was written in: without
# them it is no expression on its own.
ASSIGNMENT_EXPRESSION_BRACKETS = [
    ("{{ (w := f(x))  # c\n}}", "{{\n  (w := f(x))  # c\n}}"),
    ("{{ ((w := f(x)))  # c\n}}", "{{\n  (w := f(x))  # c\n}}"),
    ("{{ (w := f(x))\n  # c\n}}", "{{\n  (w := f(x))\n  # c\n}}"),
    ("{{ (w := a\n + b)  # c\n}}", "{{\n  (w := a + b)  # c\n}}"),
    ("{{ (w := f(x))\n}}", "{{\n  (w := f(x))\n}}"),
    ("{{ (w := a  # c\n) }}", "{{\n  (\n    w := a  # c\n  )\n}}"),
    # Written without them, it stays so where a comment holds on to it.
    ("{{ w := f(x)  # c\n}}", "{{\n  w := f(x)  # c\n}}"),
]


# Where the reference style itself moves a comment (a trailing comma added
# before it), the expression is refused for that.
COMMENT_THE_REFERENCE_MOVES = [
    "{{ f(a, b  # c\n)}}",
    "{{ a\n+ f(x, y  # c\n)}}",
    "<div>{{ user.get(name, default  # c\n) }}</div>",
]


# A parenthesized generator needs no parentheses around it: one that fits
# on the line stays there.
def _generator_broken(column, elt, clause):
    return "x" * (column - 1) + " {{\n" + "".join(
        " " * (column + k) + line + "\n" for k, line in ((2, "("), (4, elt), (4, clause), (2, ")"))
    ) + " " * column + "}}"


GENERATOR_THAT_FITS = [
    # At budgets 40 and 17 the generator has just room; at 39 and 16 it breaks.
    ("x" * 53 + " {{ (int(i) for i in osx_version.split('.')) }}", None),
    (
        "x" * 54 + " {{ (int(i) for i in osx_version.split('.')) }}",
        _generator_broken(55, "int(i)", "for i in osx_version.split('.')"),
    ),
    ("x" * 75 + " {{ (f(a) for a in b) }}", None),
    ("x" * 77 + " {{ (f(a) for a in b) }}", _generator_broken(78, "f(a)", "for a in b")),
    # With under 10 columns left the expression stays on its line.
    ("x" * 87 + " {{ (f(a) for a in b) }}", None),
]


@pytest.mark.parametrize(
    "text, expected",
    COMMENT_FIRST + COMMENT_AGAINST_PARENTHESES + COMMENT_BEFORE_CLOSING_BRACKET + GENERATOR_THAT_FITS,
)
def test_formats_as_the_reference_style_and_to_itself(text, expected):
    out = format_template(text)
    assert out == (text if expected is None else expected)
    assert format_template(out) == out


@pytest.mark.parametrize(
    "text, expected",
    FSTRING_FIELD_OVER_LINES + COMMENT_AFTER_OPERATOR + TRAILING_COMMENT + COMMENT_AFTER_OWN_BRACKETS
    + ASSIGNMENT_EXPRESSION_BRACKETS + COMMENT_BETWEEN_CLOSING_BRACKETS,
)
def test_formats_to_expected_text_that_formats_to_itself(text, expected):
    out = format_template(text)
    assert out == expected
    assert format_template(out) == out


@pytest.mark.parametrize("text", COMMENT_THE_REFERENCE_MOVES)
def test_refused_where_the_reference_moves_a_comment(text):
    with pytest.raises(TemplateFormatError) as refused:
        format_template(text)
    assert refused.value.code == "velto.format.invariant"
    assert refused.value.message == "Python expression provider changed Python comments"
