"""The fluent.runtime side of bench/runtime: loads the benchmark catalog and
formats the three measured messages, with Python versions of the catalog's
functions. Prints: load seconds, then seconds per call of each message."""

import sys
import time
from decimal import Decimal

from babel import Locale
from fluent.runtime import FluentBundle, FluentResource

LOCALE = Locale.parse("en")


def velto_text(value):
    return "\u2068" + str(value) + "\u2069"


def number(value, profile=None):
    return "\u2068" + format(Decimal(str(value)), ",") + "\u2069"


def velto_plural(value, exact=None, mode="cardinal"):
    text = str(value)
    if exact is not None:
        for piece in str(exact).split(","):
            key, _, label = piece.partition(":")
            if key == text:
                return label
    amount = Decimal(text)
    return LOCALE.ordinal_form(amount) if mode == "ordinal" else LOCALE.plural_form(amount)


FUNCTIONS = {"VELTO_TEXT": velto_text, "SLOT": str, "NUMBER": number, "VELTO_PLURAL": velto_plural}


def load(text):
    bundle = FluentBundle(["en"], use_isolating=False, functions=FUNCTIONS)
    bundle.add_resource(FluentResource(text))
    # Parsing and adding the text; fluent.runtime prepares each message on
    # first use, which is not counted here.
    return bundle


def best(fn, runs):
    result = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        result = min(result, time.perf_counter() - start)
    return result


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    load_seconds = best(lambda: load(text), 3)
    bundle = load(text)
    cases = [
        ("one-variable", {"name": "Ann"}),
        ("compiled-style", {"user": "Ann", "file": "report.pdf", "time": "10:30"}),
        ("plural-select", {"count": "1234"}),
    ]
    calls = 20000
    out = [load_seconds]
    for message_id, args in cases:
        pattern = bundle.get_message(message_id).value

        def run():
            for _ in range(calls):
                bundle.format_pattern(pattern, args)

        out.append(best(run, 3) / calls)
    print(" ".join(repr(x) for x in out))


if __name__ == "__main__":
    main()
