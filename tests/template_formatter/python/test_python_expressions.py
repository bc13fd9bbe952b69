"""Python expressions inside templates through format_template: layouts that
must converge and keep string values and comments."""

import pytest

from velto_core.template_formatter import format_template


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


@pytest.mark.parametrize("text, expected", FSTRING_FIELD_OVER_LINES + COMMENT_AFTER_OPERATOR)
def test_formats_to_expected_text_that_formats_to_itself(text, expected):
    out = format_template(text)
    assert out == expected
    assert format_template(out) == out
