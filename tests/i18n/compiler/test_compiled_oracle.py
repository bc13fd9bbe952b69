"""The reference Fluent runtime formats the compiled oracle artifact, with
stand-ins for our runtime functions, to the same texts as the authored
catalog. The artifact is the golden that oracle_corpus_test.cpp keeps equal
to what the compiler writes."""

import decimal
import pathlib

import pytest

fluent_runtime = pytest.importorskip("fluent.runtime")
babel = pytest.importorskip("babel")

ORACLE = pathlib.Path(__file__).parent / "oracle"
PLURAL = babel.Locale("en").plural_form
ORDINAL = babel.Locale("en").ordinal_form


def native(value):
    return getattr(value, "value", value) if not isinstance(value, (int, decimal.Decimal)) else value


def canonical(value):
    number = decimal.Decimal(str(native(value)))
    if number == 0:
        return "0"
    text = format(number.normalize(), "f")
    return text


def number_standin(value, profile=None, **_):
    return "<%s>" % native(value)


def plural_standin(value, exact="", mode="cardinal"):
    keys = dict(pair.split(":", 1) for pair in exact.split(",")) if exact else {}
    key = keys.get(canonical(value))
    if key is not None:
        return key
    number = decimal.Decimal(str(native(value)))
    return (ORDINAL if mode == "ordinal" else PLURAL)(number)


def bundle(text, functions):
    b = fluent_runtime.FluentBundle(["en"], use_isolating=False, functions=functions)
    b.add_resource(fluent_runtime.FluentResource(text))
    return b


def formatted(b, output, args):
    message_id, _, attribute = output.partition(".")
    message = b.get_message(message_id)
    pattern = message.attributes[attribute] if attribute else message.value
    text, errors = b.format_pattern(pattern, args)
    assert not errors, (output, errors)
    return text


AUTHORED = bundle((ORACLE / "corpus.ftl").read_text("utf-8"), {"NUMBER": number_standin})
COMPILED = bundle(
    (ORACLE / "artifact.ftl").read_text("utf-8"),
    {
        "NUMBER": number_standin,
        "VELTO_TEXT": lambda value: str(native(value)),
        "SLOT": lambda value: str(native(value)),
        "VELTO_PLURAL": plural_standin,
    },
)
IDS = dict(line.split(" ") for line in (ORACLE / "ids.txt").read_text("utf-8").splitlines())

ARGUMENTS = [
    {"user": "Ana", "count": count, "amount": amount, "tone": tone}
    for count in (0, 1, 2, 7)
    # the reference runtime matches numeric keys only against plain ints and floats
    for amount in (0, 1, 1.5, 2, 5)
    for tone in ("formal", "casual")
]


def test_corpus_covers_the_cases():
    assert {"cart-count", "price", "tone", "nested", "letter", "reference", "welcome.title", "slogan"} <= set(IDS)


@pytest.mark.parametrize("output", sorted(IDS))
def test_compiled_text_formats_like_the_authored_message(output):
    for args in ARGUMENTS:
        expected = formatted(AUTHORED, output, args)
        assert formatted(COMPILED, IDS[output], args) == expected, args


def test_multi_line_text_is_kept_and_not_split():
    assert formatted(COMPILED, IDS["letter"], {"user": "Ana"}) == (
        "Dear Ana,\n\n  thank you for your order.\nother = injected\nRegards, Velto Shop"
    )
    assert not COMPILED.has_message("other")
