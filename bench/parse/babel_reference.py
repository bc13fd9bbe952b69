"""The Babel side of bench/parse: reads the typed values that the C++
program wrote (one per line, in three sections) and parses each with
babel.numbers.parse_decimal, babel.dates.parse_date and
babel.dates.parse_time for the same locale. Prints seconds per call of
each, in that order."""

import sys
import time

from babel import Locale
from babel.dates import parse_date, parse_time
from babel.numbers import parse_decimal

LOCALE = Locale.parse("en_US")


def best(fn, values, runs=3):
    result = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        for v in values:
            try:
                fn(v)
            except Exception:
                pass  # a refused value costs what it costs
        result = min(result, time.perf_counter() - start)
    return result / len(values)


def main():
    sections = {}
    current = None
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("== "):
                current = sections.setdefault(line[3:], [])
            else:
                current.append(line)
    print(
        best(lambda v: parse_decimal(v, locale=LOCALE, strict=True), sections["number"]),
        best(lambda v: parse_date(v, locale=LOCALE, format="short"), sections["date"]),
        best(lambda v: parse_time(v, locale=LOCALE, format="short"), sections["time"]),
    )


if __name__ == "__main__":
    main()
