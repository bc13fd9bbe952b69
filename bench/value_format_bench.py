"""The value formatting methods of CompiledCatalog against Babel, per call.

Each method runs over CALLS calls (100,000 by default; `--calls N` to
change) with realistic arguments: six locales in turn, dates spread over
decades, times through the day, amounts, ratios and lists as an app has
them. Babel (PyPI, benchmark-only) formats the same values with its
matching function; its locales are parsed once up front, so its figure
holds no locale parsing. Printed: microseconds per call for both and the
ratio Babel / ours. The best of RUNS runs counts.

    PYTHONPATH=build/python .venv/bin/python bench/value_format_bench.py
"""

import argparse
import datetime
import json
import os
import random
import sys
import time
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from velto_core.i18n import CatalogCompiler  # noqa: E402

try:
    import babel
    import babel.dates
    import babel.lists
    import babel.numbers
    import babel.units
except ImportError:  # pragma: no cover - optional peer
    babel = None

RUNS = 3
LOCALES = ["en", "de", "fr", "es", "ja", "pt-BR"]
ZONES = [("Europe/Berlin", 3600), ("America/New_York", -18000), ("Asia/Tokyo", 32400), ("UTC", 0)]

FORMATS = {
    "number": {"n": {}},
    "percent": {"p": {"input": {"affix": "required"}}},
    "currency": {"c": {}},
    "date": {"d": {"length": "medium"}},
    "time": {"t": {"length": "medium"}},
    "datetime": {"dt": {"length": "medium", "time_zone_name": "none"},
                 "dz": {"length": "long", "time_zone_name": "short"}},
    "relative_time": {"r": {"unit": "day"}},
    "list": {"l": {"kind": "and", "length": "wide"}},
    "unit": {"u": {"width": "long"}},
}


def compiled_catalog():
    source = "hello = Hello\n"
    request = {
        "schema_version": 1, "active_locales": ["en"], "fallbacks": {},
        "packages": [{"name": "app", "source_locale": "en", "exports": []}],
        "catalogs": [{"path": "app/en.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": "en", "source": source, "missing_param_type": "warning"}],
        "formats": FORMATS,
    }
    return CatalogCompiler().compile(json.dumps(request))


def cases(rng, count):
    """`count` argument sets, each with the values of every method."""
    names = ["Ana", "Ian", "Udo", "Chloé", "Jürgen", "Mei", "Oskar"]
    units = [("meter", "length-meter"), ("kilogram", "mass-kilogram"), ("hour", "duration-hour"),
             ("liter", "volume-liter"), ("kilometer", "length-kilometer")]
    currencies = ["USD", "EUR", "JPY", "GBP"]
    out = []
    for i in range(count):
        locale = LOCALES[i % len(LOCALES)]
        day = datetime.date(1970, 1, 1) + datetime.timedelta(days=rng.randrange(0, 25000))
        clock = datetime.time(rng.randrange(24), rng.randrange(60), rng.randrange(60))
        zone, offset = ZONES[i % len(ZONES)]
        moment = datetime.datetime.combine(day, clock)
        epoch = int((moment - datetime.datetime(1970, 1, 1)).total_seconds()) - offset
        amount = f"{rng.randrange(1, 10**6)}.{rng.randrange(100):02d}"
        ratio = rng.choice(["0.125", "0.5", "0.07", "1.25", "0.333"])
        unit = units[i % len(units)]
        days = rng.choice([-7, -3, -2, -1, 1, 2, 3, 5, 14, 30])
        items = rng.sample(names, 2 + i % 3)
        out.append({
            "locale": locale, "date": day, "time": clock, "moment": moment, "zone": zone,
            "offset": offset, "epoch": epoch, "amount": amount, "ratio": ratio,
            "currency": currencies[i % len(currencies)], "unit": unit, "qty": str(rng.randrange(1, 500)),
            "days": days, "items": items,
        })
    return out


def our_calls(c):
    """Method name -> (bound method, function of one argument set giving its positional arguments)."""
    def moment(profile):
        def args(a):
            m = a["moment"]
            return (a["locale"], profile, m.year, m.month, m.day, m.hour, m.minute, m.second, 0,
                    a["zone"], a["offset"], a["epoch"])
        return args

    return {
        "format_date": (c.format_date, lambda a: (a["locale"], "d", a["date"].year, a["date"].month,
                                                  a["date"].day)),
        "format_time": (c.format_time, lambda a: (a["locale"], "t", a["time"].hour, a["time"].minute,
                                                  a["time"].second, 0)),
        "format_datetime": (c.format_datetime, moment("dt")),
        "format_datetime (zone)": (c.format_datetime, moment("dz")),
        "format_list": (c.format_list, lambda a: (a["locale"], "l", a["items"])),
        "format_number": (c.format_number, lambda a: (a["locale"], "n", a["amount"])),
        "format_percent": (c.format_percent, lambda a: (a["locale"], "p", a["ratio"])),
        "format_currency": (c.format_currency, lambda a: (a["locale"], "c", a["amount"], a["currency"])),
        "format_unit": (c.format_unit, lambda a: (a["locale"], "u", a["qty"], a["unit"][0])),
        "format_relative_time": (c.format_relative_time, lambda a: (a["locale"], "r", str(a["days"]), "day")),
    }


def babel_calls():
    """Method name -> (Babel's function, function of one argument set giving its positional arguments)."""
    from zoneinfo import ZoneInfo

    bd, bn, bl, bu = babel.dates, babel.numbers, babel.lists, babel.units
    return {
        "format_date": (bd.format_date, lambda a: (a["date"], "medium", a["b_locale"])),
        "format_time": (bd.format_time, lambda a: (a["time"], "medium", None, a["b_locale"])),
        "format_datetime": (bd.format_datetime, lambda a: (a["moment"], "medium", None, a["b_locale"])),
        "format_datetime (zone)": (bd.format_datetime, lambda a: (a["b_aware"], "long", a["b_zone"],
                                                                  a["b_locale"])),
        "format_list": (bl.format_list, lambda a: (a["items"], "standard", a["b_locale"])),
        "format_number": (bn.format_decimal, lambda a: (a["b_amount"], None, a["b_locale"])),
        "format_percent": (bn.format_percent, lambda a: (a["b_ratio"], None, a["b_locale"])),
        "format_currency": (bn.format_currency, lambda a: (a["b_amount"], a["currency"], None, a["b_locale"])),
        "format_unit": (bu.format_unit, lambda a: (a["b_qty"], a["unit"][1], "long", None, a["b_locale"])),
        "format_relative_time": (bd.format_timedelta, lambda a: (a["b_delta"], "second", 0.85, True, "long",
                                                                 a["b_locale"])),
    }, ZoneInfo


def add_babel_values(args, zone_info):
    locales = {tag: babel.Locale.parse(tag, sep="-") for tag in LOCALES}
    zones = {name: zone_info(name) for name, _ in ZONES}
    for a in args:
        a["b_locale"] = locales[a["locale"]]
        a["b_zone"] = zones[a["zone"]]
        a["b_aware"] = datetime.datetime.fromtimestamp(a["epoch"], datetime.timezone.utc)
        a["b_amount"] = Decimal(a["amount"])
        a["b_ratio"] = Decimal(a["ratio"])
        a["b_qty"] = Decimal(a["qty"])
        a["b_delta"] = datetime.timedelta(days=a["days"])


def per_call(fn, arg_tuples):
    """Fewest seconds per call over RUNS runs, one call per argument tuple."""
    best = float("inf")
    for _ in range(RUNS):
        start = time.perf_counter()
        for a in arg_tuples:
            fn(*a)
        best = min(best, (time.perf_counter() - start) / len(arg_tuples))
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=100_000)
    parser.add_argument("--only", help="comma-separated method names")
    options = parser.parse_args()

    catalog = compiled_catalog()
    args = cases(random.Random(26), 997)
    ours = our_calls(catalog)
    theirs = {}
    if babel is not None:
        theirs, zone_info = babel_calls()
        add_babel_values(args, zone_info)
    names = list(ours) if not options.only else [n.strip() for n in options.only.split(",")]

    print(f"{options.calls} calls per method, locales {', '.join(LOCALES)}"
          + ("" if babel else "; Babel not installed, ours only"))
    print(f"{'method':<24} {'ours µs':>9} {'babel µs':>9} {'ratio':>8}   example")
    for name in names:
        method, make = ours[name]
        tuples = [make(a) for a in args]
        for a in tuples:
            method(*a)  # builds the formatters a cold call would
        calls = [tuples[i % len(tuples)] for i in range(options.calls)]
        t_ours = per_call(method, calls)
        line = f"{name:<24} {t_ours * 1e6:9.3f}"
        if name in theirs:
            function, make_theirs = theirs[name]
            theirs_tuples = [make_theirs(a) for a in args]
            t_theirs = per_call(function, [theirs_tuples[i % len(args)] for i in range(options.calls)])
            line += f" {t_theirs * 1e6:9.2f} {t_theirs / t_ours:7.1f}x"
        else:
            line += f" {'n/a':>9} {'':>8}"
        print(f"{line}   {method(*tuples[1])!r}")


if __name__ == "__main__":
    main()
