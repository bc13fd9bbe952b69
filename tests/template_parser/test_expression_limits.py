"""Python expressions in templates nest as deep as CPython lets them: 200
brackets of the author's own, wherever the expression stands, and the
runtime's safe_eval of the stored text gives source that compiles."""

import pytest

from velto_core.safe_eval import safe_eval
from velto_core.template_parser import parse_template


def nested(depth, opener="(", closer=")"):
    # A name inside 200 lists would rewrite into 202 levels: a literal does not.
    return opener * depth + ("x" if opener == "(" else "1") + closer * depth


PLACES = {
    "expression": lambda e: "{{ " + e + " }}",
    "c- attribute": lambda e: '<p c-title="' + e + '">t</p>',
    "condition": lambda e: '<p c-if="' + e + '">t</p>',
    "condition tag": lambda e: '<c-if cond="' + e + '">t</c-if>',
}


@pytest.mark.parametrize("place", PLACES)
@pytest.mark.parametrize("opener,closer", [("(", ")"), ("[", "]"), ("{", "}")])
def test_two_hundred_brackets_parse_and_two_hundred_one_do_not(place, opener, closer):
    accepted = nested(200, opener, closer)
    tree = parse_template(PLACES[place](accepted))
    assert [t.content for t in tree.used_variables] == (["x"] if opener == "(" else [])
    compile(safe_eval(accepted), "<rewritten>", "eval")
    with pytest.raises(SyntaxError) as info:
        parse_template(PLACES[place](nested(201, opener, closer)))
    assert info.value.diagnostic.message.endswith(
        f"Parse error: too many nested parentheses at byte range 200..201: '{opener}'")


@pytest.mark.parametrize("place", PLACES)
def test_an_expression_whose_rewrite_cannot_compile_is_refused_when_parsed(place):
    assert parse_template(PLACES[place]("a" + ".b" * 198))
    with pytest.raises(SyntaxError) as info:
        parse_template(PLACES[place]("a" + ".b" * 199))
    assert "Expression nested too deeply for the sandbox" in info.value.diagnostic.message
