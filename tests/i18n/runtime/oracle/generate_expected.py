"""Writes expected.json: each case of cases.json formatted from corpus.ftl by
the Python fluent.runtime package (isolation off), with Python versions of
the four catalog functions. Run by hand when the corpus changes:

    python tests/i18n/runtime/oracle/generate_expected.py

The expected texts are committed, so the tests need no Python package.
"""

import json
import pathlib
from decimal import Decimal

from babel import Locale
from fluent.runtime import FluentBundle, FluentResource

HERE = pathlib.Path(__file__).parent
LOCALE = Locale.parse("en")
FSI, PDI = "\u2068", "\u2069"


def canonical(text):
    """The decimal wire form without trailing fraction zeros and minus zero."""
    import re

    if not re.fullmatch(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?", text):
        return None
    sign = text.startswith("-")
    body = text[1:] if sign else text
    if "." in body:
        body = body.rstrip("0").rstrip(".")
    if set(body) <= {"0", "."}:
        return "0"
    return ("-" if sign else "") + body


def velto_text(value):
    return FSI + str(value) + PDI


def slot(value):
    return str(value)


def number(value, profile=None):
    # English grouping of the digits as typed.
    text = str(value)
    sign = "-" if text.startswith("-") else ""
    body = text.lstrip("-")
    integer, _, fraction = body.partition(".")
    groups = []
    while len(integer) > 3:
        groups.insert(0, integer[-3:])
        integer = integer[:-3]
    groups.insert(0, integer)
    out = sign + ",".join(groups) + ("." + fraction if fraction else "")
    return FSI + out + PDI


def velto_plural(value, exact=None, mode="cardinal"):
    text = str(value)
    key = canonical(text)
    if exact is not None:
        for piece in str(exact).split(","):
            k, _, label = piece.partition(":")
            if canonical(k) == key:
                return label
    amount = Decimal(text)
    if mode == "ordinal":
        return LOCALE.ordinal_form(amount)
    return LOCALE.plural_form(amount)


def main():
    bundle = FluentBundle(
        ["en"],
        use_isolating=False,
        functions={"VELTO_TEXT": velto_text, "SLOT": slot, "NUMBER": number, "VELTO_PLURAL": velto_plural},
    )
    bundle.add_resource(FluentResource((HERE / "corpus.ftl").read_text(encoding="utf-8")))
    out = []
    for message_id, args in json.loads((HERE / "cases.json").read_text(encoding="utf-8")):
        message = bundle.get_message(message_id)
        text, errors = bundle.format_pattern(message.value, args)
        if errors:
            raise SystemExit(f"{message_id}: {errors}")
        out.append({"id": message_id, "args": args, "text": text})
    (HERE / "expected.json").write_text(json.dumps(out, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
