"""The locale library running out of memory: the first call of a process
that formats or reads a value, with any one of the library's allocations
failing, ends in MemoryError or in its right text (never a signal, another
error or a wrong text), and the same call gives the right text once memory
is back (nothing made while memory ran out is kept). The failures are made
on purpose through a hook that the module adds only for tests."""

import importlib.util
import json
import os
import pathlib
import subprocess
import sys
import textwrap
from concurrent.futures import ThreadPoolExecutor

import pytest

import velto_core.i18n

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)


SETUP = textwrap.dedent("""
    import json, os, sys
    import velto_core
    from velto_core import i18n

    SOURCE = ("files = { $n ->\\n    [zero] no files\\n    [one] one file\\n    [two] two files\\n"
              "    [few] a few files\\n    [many] many files\\n   *[other] files\\n}\\n")
    LOCALES = ["cy", "ar"]
    c = i18n.CatalogCompiler().compile(json.dumps({
        "schema_version": 1, "active_locales": LOCALES, "fallbacks": {},
        "packages": [{"name": "app", "source_locale": "cy", "exports": []}],
        "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": locale, "missing_param_type": "warning",
                      "source": ("# @param {Decimal} $n\\n" if locale == "cy" else "") + SOURCE}
                     for locale in LOCALES],
        "formats": {
            "number": {"n": {}}, "percent": {"p": {"input": {"affix": "required"}}}, "currency": {"c": {}},
            "date": {"dl": {"length": "long"}, "ds": {"length": "short", "input": {"mode": "strict_text"}}},
            "time": {"tl": {"length": "long", "input": {"mode": "segments"}}},
            "datetime": {"xl": {"length": "long", "time_zone_name": "long", "input": {"mode": "segments"}}},
            "relative_time": {"r": {"unit": "day"}},
            "list": {"and": {"kind": "and", "length": "wide"}, "or": ["or", "short"]},
            "unit": {"u": {"width": "short"}}}}))

    def decimal(text):
        return json.dumps({"n": {"type": "decimal", "value": text}})

    CALLS = {
        "list ar-EG": lambda: c.format_list("ar-EG", "and", ["a", "b", "c"]),
        "list zh-Hant-TW": lambda: c.format_list("zh-Hant-TW", "or", ["a", "b", "c"]),
        "date buddhist": lambda: c.format_date("th-TH-u-ca-buddhist", "dl", 2024, 2, 29),
        "time fa-IR": lambda: c.format_time("fa-IR", "tl", 13, 5, 9, 0),
        "datetime with zone": lambda: c.format_datetime("en", "xl", 2024, 2, 29, 13, 5, 9, 0,
                                                        "America/New_York", -18000, 1709229909),
        "parse date": lambda: c.parse_date_json("de", "ds", "29.02.2024"),
        "unit cy": lambda: c.format_unit("cy", "u", "2.0000000000", "meter"),
        "relative time cy": lambda: c.format_relative_time("cy", "r", "2", "day"),
        "percent bn": lambda: c.format_percent("bn", "p", "0.5"),
        "currency ja": lambda: c.format_currency("ja", "c", "3.5", "EUR"),
        "number deva": lambda: c.format_number("hi-u-nu-deva", "n", "12345.5"),
        "plural in message cy": lambda: c.format("cy", "files", decimal("2.0")),
        "plural in message ar": lambda: c.format("ar", "files", decimal("3.0")),
    }
""") + memory_limit.OUTCOME

EXPECTED = {
    "list ar-EG": "a \u0648b \u0648c",
    "list zh-Hant-TW": "a\u3001b\u6216c",
    "date buddhist": "29 \u0e01\u0e38\u0e21\u0e20\u0e32\u0e1e\u0e31\u0e19\u0e18\u0e4c 2567",
    "time fa-IR": "\u06f1\u06f3:\u06f0\u06f5:\u06f0\u06f9",
    "datetime with zone": "February 29, 2024 at 1:05:09\u202fPM Eastern Standard Time",
    "parse date": '{"state":"valid","value":{"year":2024,"month":2,"day":29},"error":null}',
    "unit cy": "2.0000000000 m",
    "relative time cy": "ymhen deuddydd",
    "percent bn": "\u09eb\u09e6%",
    "currency ja": "\u20ac3.50",
    "number deva": "\u0967\u0968,\u0969\u096a\u096b.\u096b",
    "plural in message cy": "two files",
    "plural in message ar": "a few files",
}


# Each run is a fresh copy of the process (fork), so that every call is the
# first of its kind; the n-th of the library's allocations fails, for every
# n up to the first that the call does not reach.
SWEEP = SETUP + memory_limit.IN_FORK + textwrap.dedent("""
    def run(name, n):
        def work():
            if n is not None:
                i18n._fail_icu_allocations(n, 1)
            first = outcome(CALLS[name])
            reached = i18n._fail_icu_allocations(0, 0) == (0, 0)
            again = outcome(CALLS[name])
            return [first, again, reached]
        ran = in_fork(work)
        return [ran, None, True] if isinstance(ran, str) else ran

    report = {}
    for name in sys.argv[1:]:
        runs = [run(name, None)]
        n = 0
        while runs[-1][2] and n < 2000:
            runs.append(run(name, n))
            n += 1
        report[name] = runs
    print(json.dumps(report))
""")


def run_child(code, *args):
    env = dict(os.environ, VELTO_CORE_TEST_HOOKS="1")
    done = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, env=env, timeout=600)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


@pytest.mark.skipif(not hasattr(os, "fork"), reason="each run is a forked copy of the process")
def test_every_failed_allocation_of_a_first_call_ends_in_memory_error_or_the_right_text():
    names = list(EXPECTED)
    groups = [names[i::4] for i in range(4)]
    with ThreadPoolExecutor(max_workers=2) as pool:
        reports = list(pool.map(lambda group: run_child(SWEEP, *group), groups))
    report = {name: runs for part in reports for name, runs in part.items()}
    for name, text in EXPECTED.items():
        clean, *failing = report[name]
        assert clean[:2] == [text, text], name
        assert failing, name
        memory_errors = 0
        for n, (first, again, _) in enumerate(failing):
            assert first in ("MemoryError", text), (name, n, first)
            assert again == text, (name, n, again)
            memory_errors += first == "MemoryError"
        # The call made the library allocate, and a failure was not passed over.
        assert memory_errors > 0, name


# Every public entry of the module, each from a first call, in a process
# that has made nothing else ("fresh"), that has read the locale alias data
# ("compiler": the fresh canonicalization covers that reading), that has
# parsed a template ("parsed"), or that has compiled a catalog and made a
# TextCatalog ("catalog"), none failing.
ENTRY_SETUP = textwrap.dedent("""
    import json, os, sys
    import velto_core
    from velto_core import i18n
    from velto_core.safe_eval import safe_eval
    from velto_core.template_parser import compile_template, parse_template

    SOURCE = ("# @param {Decimal} $n\\n"
              "files = { $n ->\\n    [zero] no files\\n    [one] one file\\n    [two] two files\\n"
              "    [few] a few files\\n    [many] many files\\n"
              "   *[other] { NUMBER($n, profile: \\"n\\") } files\\n}\\n"
              "# @param {Slot} $link\\nrich = See { $link }.\\n")
    FORMATS = {
        "number": {"n": {}}, "percent": {"p": {"input": {"affix": "required"}}}, "currency": {"c": {}},
        "date": {"dl": {"length": "long"}, "ds": {"length": "short", "input": {"mode": "strict_text"}},
                 "dg": {"length": "short", "input": {"mode": "segments"}}},
        "time": {"tl": {"length": "long", "input": {"mode": "segments"}},
                 "ts": {"length": "short", "input": {"mode": "strict_text"}}},
        "datetime": {"xl": {"length": "long", "time_zone_name": "long", "input": {"mode": "segments"}},
                     "xs": {"length": "short", "time_zone_name": "none", "input": {"mode": "strict_text"}}},
        "relative_time": {"r": {"unit": "day"}},
        "list": {"and": {"kind": "and", "length": "wide"}},
        "unit": {"u": {"width": "short"}}}

    def request(active=("cy", "ar")):
        # Only the source locale's catalog declares the parameter.
        bare = "".join(line + "\\n" for line in SOURCE.splitlines() if not line.startswith("#"))
        return json.dumps({
            "schema_version": 1, "active_locales": list(active), "fallbacks": {},
            "packages": [{"name": "app", "source_locale": "cy", "exports": []}],
            "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                          "locale": locale, "missing_param_type": "warning",
                          "source": SOURCE if locale == "cy" else bare} for locale in ("cy", "ar")],
            "formats": FORMATS})

    def decimal(text):
        return json.dumps({"n": {"type": "decimal", "value": text}})

    # Names long enough that the library allocates their text, written
    # other than in their normal forms (a full-width letter, a combining
    # accent).
    WIDE = "\\uff41" * 40
    COMBINED = "cafe\\u0301" * 10

    CALLS = {
        "parse_template identifier": lambda: repr(
            parse_template(f"<p c-for=\\"{WIDE} in items\\">{{{{ {COMBINED} }}}}</p>")),
        "parse_template name escape": lambda: repr(
            parse_template("<p>{{ '\\\\N{BLACK STAR}' + '\\\\N{bullet}' }}</p>")),
        "safe_eval identifier": lambda: safe_eval(f"{WIDE} + {COMBINED}"),
        "compile_template names": lambda: compile_template(named_tree),
        "canonicalize_locale": lambda: i18n.canonicalize_locale("iw-u-ca-islamic-civil"),
        "locale_direction": lambda: i18n.locale_direction("mo"),
        "TextCatalog": lambda: i18n.TextCatalog("iw", "hello = Shalom\\n", "app/iw.ftl").format("hello"),
        "compile": lambda: i18n.CatalogCompiler().compile(request()).revision,
        "compile noncanonical": lambda: i18n.CatalogCompiler().compile(request(("cy", "iw"))).revision,
        "compile_link_unit": lambda: i18n.CatalogCompiler().compile_link_unit(request()),
        "analyze_source": lambda: i18n.CatalogCompiler().analyze_source("app/cy.ftl", SOURCE),
        "clear": lambda: i18n.CatalogCompiler().clear(),
        "TextCatalog.origin": lambda: text_catalog.origin,
        "TextCatalog.entries": lambda: text_catalog.entries(),
        "TextCatalog.format": lambda: text_catalog.format("hello", "title"),
        "schema_version": lambda: c.schema_version,
        "revision": lambda: c.revision,
        "formats_revision": lambda: c.formats_revision,
        "artifact_json": lambda: c.artifact_json(),
        "browser_artifact_json": lambda: c.browser_artifact_json("ar", "{}"),
        "browser_parser_artifact_json": lambda: c.browser_parser_artifact_json("ar-EG"),
        "format": lambda: c.format("cy", "files", decimal("2.50")),
        "resolve_json": lambda: c.resolve_json("ar", "files", decimal("3.0")),
        "resolve_rich_json": lambda: c.resolve_rich_json("cy", "rich", "{}", '["link"]'),
        "format_number": lambda: c.format_number("hi-u-nu-deva", "n", "12345.5"),
        "parse_number_json": lambda: c.parse_number_json("fa", "n", "\\u06f1\\u066c\\u06f2\\u06f3\\u06f4"),
        "format_percent": lambda: c.format_percent("bn", "p", "0.5"),
        "parse_percent_json": lambda: c.parse_percent_json("tr", "p", "%12"),
        "format_currency": lambda: c.format_currency("ja", "c", "3.5", "EUR"),
        "format_date": lambda: c.format_date("th-TH-u-ca-buddhist", "dl", 2024, 2, 29),
        "parse_date_json": lambda: c.parse_date_json("de", "ds", "29.02.24"),
        "parse_date_segments_json": lambda: c.parse_date_segments_json("ko", "dg", "2024", "2", "29"),
        "format_time": lambda: c.format_time("fa-IR", "tl", 13, 5, 9, 0),
        "parse_time_json": lambda: c.parse_time_json("en", "ts", "1:05\\u202fPM"),
        "parse_time_segments_json": lambda: c.parse_time_segments_json("en", "tl", "1", "05", "09", "PM"),
        "format_datetime": lambda: c.format_datetime("en", "xl", 2024, 2, 29, 13, 5, 9, 0,
                                                     "America/New_York", -18000, 1709229909),
        "parse_datetime_json": lambda: c.parse_datetime_json("fr", "xs", "29/02/2024 13:05"),
        "parse_datetime_segments_json": lambda: c.parse_datetime_segments_json(
            "en", "xl", "2024", "2", "29", "1", "05", "09", "PM"),
        "format_relative_time": lambda: c.format_relative_time("cy", "r", "2", "day"),
        "format_list": lambda: c.format_list("ar-EG", "and", ["a", "b", "c"]),
        "format_unit": lambda: c.format_unit("cy", "u", "2.0000000000", "meter"),
    }
    if sys.argv[1] == "compiler":
        i18n.canonicalize_locale("en")
    if sys.argv[1] == "parsed":
        # Its compiling is the first use of the NFC form.
        named_tree = parse_template(f"<p c-for=\\"{COMBINED} in items\\">x</p>")
    if sys.argv[1] == "catalog":
        c = i18n.CatalogCompiler().compile(request())
        text_catalog = i18n.TextCatalog("en", "hello = Hello\\n    .title = Hi\\n", "app/en.ftl")
""") + memory_limit.OUTCOME

# For one call: how many of the library's allocations its first call makes,
# then, in a fresh copy for each failure point n (each n when there are at
# most MAX_POINTS of them, else every stride-th, evenly, and the last),
# the call with its n-th allocation failing, and whether the reserve is
# held after it; then the next call (the same again, or where that no longer
# reaches the library, a locale alias) with its first allocation failing, to
# see that the reserve is held again; then the call once more with nothing
# failing.
ENTRY_SWEEP = ENTRY_SETUP + memory_limit.IN_FORK + textwrap.dedent("""
    MAX_POINTS = 1000
    PROBE = lambda: i18n.canonicalize_locale("iw")

    def run(call, n):
        i18n._fail_icu_allocations(n, 1)
        first = outcome(call)
        held = i18n._icu_reserve_held()
        left = i18n._fail_icu_allocations(0, 0)
        i18n._fail_icu_allocations(0, 1)
        following = [outcome(call), "call"]
        if i18n._fail_icu_allocations(0, 0) != (0, 0):
            i18n._fail_icu_allocations(0, 1)
            following = [outcome(PROBE), "probe"]
            if i18n._fail_icu_allocations(0, 0) != (0, 0):
                following[1] = None
        return {"first": first, "held": held, "left": left, "next": following, "again": outcome(call)}

    report = {}
    for name in sys.argv[2:]:
        call = CALLS[name]
        clean = in_fork(lambda: run(call, 2**62))
        points = []
        if isinstance(clean, dict):
            count = 2**62 - clean["left"][0]
            stride = max(1, -(-count // MAX_POINTS))
            for n in [*range(0, count, stride), count]:
                points.append([n, in_fork(lambda: run(call, n))])
        report[name] = {"clean": clean, "points": points}
    print(json.dumps(report))
""")

# Calls that reach the library on their first call with these inputs (the
# others may too).
REACHING = {
    "parse_template identifier", "parse_template name escape", "safe_eval identifier", "compile_template names",
    "canonicalize_locale", "locale_direction", "TextCatalog", "compile", "compile noncanonical",
    "browser_parser_artifact_json", "format", "resolve_json", "format_number", "parse_number_json", "format_percent",
    "parse_percent_json", "format_currency", "format_date", "parse_date_json", "parse_date_segments_json",
    "format_time", "parse_time_json", "parse_time_segments_json", "format_datetime", "parse_datetime_json",
    "parse_datetime_segments_json", "format_relative_time", "format_list", "format_unit",
}
# Calls that reach the library on every call (it allocates their names'
# text each time): their next call, not the probe, shows the reserve held
# again.
REACHING_EVERY_CALL = {"parse_template identifier", "safe_eval identifier", "compile_template names"}
# Each group's calls, in runs of about equal length.
RUNS = [
    ("fresh", ["canonicalize_locale"]),
    ("fresh", ["parse_template identifier", "parse_template name escape"]),
    ("fresh", ["safe_eval identifier"]),
    ("parsed", ["compile_template names"]),
    ("compiler", ["locale_direction", "TextCatalog", "compile_link_unit", "analyze_source", "clear"]),
    ("compiler", ["compile", "compile noncanonical"]),
    ("catalog", ["format_datetime", "format", "resolve_json", "resolve_rich_json", "TextCatalog.origin"]),
    ("catalog", ["format_unit", "format_number", "parse_number_json", "TextCatalog.entries"]),
    ("catalog", ["parse_datetime_segments_json", "format_list", "TextCatalog.format", "schema_version"]),
    ("catalog", ["browser_parser_artifact_json", "format_percent", "revision", "formats_revision"]),
    ("catalog", ["parse_datetime_json", "parse_percent_json", "artifact_json", "browser_artifact_json"]),
    ("catalog", ["parse_time_segments_json", "format_currency", "format_relative_time"]),
    ("catalog", ["format_time", "parse_time_json"]),
    ("catalog", ["format_date", "parse_date_json", "parse_date_segments_json"]),
]


def entry_fault(name, result):
    """What is wrong in the sweep of one call, or None."""
    clean, points = result["clean"], result["points"]
    if not isinstance(clean, dict):
        return f"without a failure: {clean}"
    answer = clean["first"]
    if answer == "MemoryError" or clean["again"] != answer:
        return f"without a failure: {clean}"
    if name in REACHING and len(points) < 2:
        return "the call did not reach the library"
    *failing, (count, last) = points
    if last["first"] != answer or last["left"] != [0, 1]:
        return f"past its {count} allocations: {last}"
    memory_errors = 0
    for n, run in failing:
        if not isinstance(run, dict):
            return f"allocation {n}: {run}"
        following, by = run["next"]
        if run["left"] != [0, 0]:
            fault = "the failure was not reached"
        elif run["first"] not in ("MemoryError", answer):
            fault = f"ended in {run['first']!r}"
        elif run["first"] == answer and not run["held"]:
            fault = "gave its answer with the reserve given back"
        elif by is None or (by == "probe" and name in REACHING_EVERY_CALL):
            fault = "the next call consumed no failure: the reserve was not held again"
        elif following not in ("MemoryError", answer if by == "call" else "he"):
            fault = f"the next call ({by}) ended in {following!r}"
        elif run["again"] != answer:
            fault = f"once memory was back: {run['again']!r}"
        else:
            memory_errors += run["first"] == "MemoryError"
            continue
        return f"allocation {n}: {fault}"
    if failing and memory_errors == 0:
        return "no failure point ended in MemoryError"
    return None


@pytest.mark.skipif(not hasattr(os, "fork"), reason="each run is a forked copy of the process")
def test_every_public_entry_ends_in_memory_error_or_its_answer_and_holds_the_reserve_again():
    with ThreadPoolExecutor(max_workers=4) as pool:
        reports = list(pool.map(lambda run: run_child(ENTRY_SWEEP, run[0], *run[1]), RUNS))
    report = {name: result for part in reports for name, result in part.items()}
    assert len(report) == sum(len(names) for _, names in RUNS) == 41
    faults = {name: entry_fault(name, result) for name, result in report.items()}
    assert {name: fault for name, fault in faults.items() if fault} == {}


# As found: a thread takes every byte under an address-space limit, gives
# back a few dozen small blocks, and makes the process's first call.
EXHAUSTED = SETUP + memory_limit.TAKE_ADDRESS_SPACE + textwrap.dedent("""
    name, freed = sys.argv[1], int(sys.argv[2])
    hog = take_address_space(freed)
    first = outcome(CALLS[name])
    del hog
    print(json.dumps([first, outcome(CALLS[name])]))
""")


@memory_limit.on_linux
@memory_limit.without_sanitizer
def test_first_call_with_the_address_space_taken_ends_in_memory_error_or_the_right_text():
    runs = [(name, freed) for name in ("list ar-EG", "list zh-Hant-TW", "date buddhist", "time fa-IR", "unit cy")
            for freed in (0, 24, 48)]
    with ThreadPoolExecutor(max_workers=3) as pool:
        outcomes = list(pool.map(lambda run: run_child(EXHAUSTED, run[0], str(run[1])), runs))
    for (name, freed), (first, again) in zip(runs, outcomes):
        assert first in ("MemoryError", EXPECTED[name]), (name, freed, first)
        assert again == EXPECTED[name], (name, freed, again)


def test_the_failure_hook_exists_only_for_tests():
    if os.environ.get("VELTO_CORE_TEST_HOOKS"):
        pytest.skip("this run asked for the test hooks")
    for hook in ("_fail_icu_allocations", "_icu_reserve_held"):
        assert not hasattr(velto_core.i18n, hook)
        assert hook not in velto_core.i18n.__all__
