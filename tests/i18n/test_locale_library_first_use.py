"""The locale library's first use in a process, which also makes the tables
that the library makes once per process: with any one of its allocations
failing, with the address space taken, from many threads at once, and after
another extension used the library first. It ends in its result or in
MemoryError, and the same work gives the result once memory is back."""

import importlib.util
import json
import os
import pathlib
import subprocess
import sys
import textwrap

import pytest

_spec = importlib.util.spec_from_file_location("memory_limit", pathlib.Path(__file__).parents[1] / "memory_limit.py")
memory_limit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(memory_limit)

# The first use is the compile (its plural categories); the formatting
# calls after it reach the tables of lists, calendars and zones.
SETUP = textwrap.dedent("""
    import json, os, sys, threading
    from velto_core import i18n

    SOURCE = "files = { $n ->\\n    [one] one file\\n    [few] a few files\\n   *[other] files\\n}\\n"
    REQUEST = json.dumps({
        "schema_version": 1, "active_locales": ["cy", "ar"], "fallbacks": {},
        "packages": [{"name": "app", "source_locale": "cy", "exports": []}],
        "catalogs": [{"path": f"app/{locale}.ftl", "package": "app", "layer": "base", "precedence": 0,
                      "locale": locale, "missing_param_type": "warning",
                      "source": ("# @param {Decimal} $n\\n" if locale == "cy" else "") + SOURCE}
                     for locale in ("cy", "ar")],
        "formats": {"date": {"dl": {"length": "long"}},
                    "datetime": {"xl": {"length": "long", "time_zone_name": "long"}},
                    "list": {"and": {"kind": "and", "length": "wide"}}}})

    def work():
        c = i18n.CatalogCompiler().compile(REQUEST)
        return [
            c.format("ar", "files", json.dumps({"n": {"type": "decimal", "value": "3"}})),
            c.format_list("ar-EG", "and", ["a", "b", "c"]),
            c.format_date("th-TH-u-ca-buddhist", "dl", 2024, 2, 29),
            c.format_datetime("en", "xl", 2024, 2, 29, 13, 5, 9, 0, "America/New_York", -18000, 1709229909),
            i18n.locale_direction("ar-EG"),
        ]
""") + memory_limit.OUTCOME

EXPECTED = [
    "a few files",
    "a \u0648b \u0648c",
    "29 \u0e01\u0e38\u0e21\u0e20\u0e32\u0e1e\u0e31\u0e19\u0e18\u0e4c 2567",
    "February 29, 2024 at 1:05:09\u202fPM Eastern Standard Time",
    "rtl",
]

# Each run a forked copy of a process that has not used the library yet.
# First the count of the library's allocations in the whole work, then a
# run for each of a spread of them failing.
SWEEP = SETUP + memory_limit.IN_FORK + textwrap.dedent("""
    def failing(n):
        i18n._fail_icu_allocations(n, 1)
        first = outcome(work)
        skip_left = i18n._fail_icu_allocations(0, 0)[0]
        return [first, outcome(work), n - skip_left]

    def run(n):
        ran = in_fork(lambda: failing(n))
        return ran if isinstance(ran, list) else [ran, None, None]

    total = run(10**12)[2]
    points = sorted(set(range(8)) | set(range(0, total, max(1, total // 48))))
    print(json.dumps({"total": total, "runs": {n: run(n) for n in points}}))
""")


def run_child(code, *args, env=None):
    command = [sys.executable, "-c", code, *args]
    done = subprocess.run(command, check=False, capture_output=True, text=True, timeout=300, env=env or os.environ)
    assert done.returncode == 0, done.stderr[-2000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


def test_the_work_gives_its_texts():
    assert run_child(SETUP + "print(json.dumps(work()))") == EXPECTED


# How many of the library's allocations the work makes in a process that
# first did nothing ("none"), parsed, compiled and evaluated expressions with
# names and escapes that reach the library ("templates"), or used the locale
# library ("locale").
FIRST_USE_COST = SETUP + textwrap.dedent("""
    from velto_core.safe_eval import safe_eval
    from velto_core.template_parser import compile_template, parse_template

    if sys.argv[1] == "templates":
        compile_template(parse_template("<p c-for=\\"\\uff41\\u0301 in items\\">{{ '\\\\N{BULLET}' }}</p>"))
        safe_eval("\\uff41 + cafe\\u0301")
    if sys.argv[1] == "locale":
        i18n.canonicalize_locale("en")
    i18n._fail_icu_allocations(10**12, 1)
    texts = outcome(work)
    print(json.dumps([texts, 10**12 - i18n._fail_icu_allocations(0, 0)[0]]))
""")


def test_parsing_templates_leaves_the_tables_to_the_first_use_of_the_locale_library():
    env = dict(os.environ, VELTO_CORE_TEST_HOOKS="1")
    runs = {before: run_child(FIRST_USE_COST, before, env=env) for before in ("none", "templates", "locale")}
    assert [texts for texts, _ in runs.values()] == [EXPECTED] * 3
    fresh, parsed, warm = (count for _, count in runs.values())
    # The tables are most of a fresh first use; after the templates' use of
    # the library they are all still to make.
    assert fresh - warm > fresh // 3, runs
    assert abs(fresh - parsed) < (fresh - warm) // 10, runs


@pytest.mark.skipif(not hasattr(os, "fork"), reason="each run is a forked copy of the process")
def test_any_failed_allocation_of_the_first_use_ends_in_memory_error_or_the_texts():
    report = run_child(SWEEP, env=dict(os.environ, VELTO_CORE_TEST_HOOKS="1"))
    # The once-made tables alone take thousands of allocations.
    assert report["total"] > 2000, report["total"]
    memory_errors = 0
    for n, (first, again, _) in report["runs"].items():
        assert first in ("MemoryError", EXPECTED), (n, first)
        assert again == EXPECTED, (n, again)
        memory_errors += first == "MemoryError"
    assert memory_errors == len(report["runs"])


# Every byte under an address-space limit taken, then the process's first
# use; then the same once the memory is given back.
EXHAUSTED = SETUP + memory_limit.TAKE_ADDRESS_SPACE + textwrap.dedent("""
    hog = take_address_space(int(sys.argv[1]))
    first = outcome(work)
    del hog
    print(json.dumps([first, outcome(work)]))
""")


@memory_limit.on_linux
@memory_limit.without_sanitizer
@pytest.mark.parametrize("freed", [0, 48])
def test_a_first_use_with_the_address_space_taken_ends_in_memory_error_and_then_the_texts(freed):
    first, again = run_child(EXHAUSTED, str(freed))
    assert first in ("MemoryError", EXPECTED), first
    assert again == EXPECTED, again


# Threads that reach the first use at once: one makes the tables, the others
# wait for them.
AT_ONCE = SETUP + textwrap.dedent("""
    THREADS = 8
    barrier = threading.Barrier(THREADS)
    results = [None] * THREADS

    def body(i):
        barrier.wait()
        results[i] = outcome(work)

    threads = [threading.Thread(target=body, args=(i,)) for i in range(THREADS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print(json.dumps(results))
""")


def test_threads_making_the_first_use_at_once_all_get_the_texts():
    for _ in range(3):
        assert run_child(AT_ONCE) == [EXPECTED] * 8


# PyICU links the same system library; its use comes before the module is
# loaded, so the library has made some of its tables already.
ANOTHER_FIRST = textwrap.dedent("""
    import icu
    assert icu.Locale("ar-EG").getDisplayName(icu.Locale("fr")) == "arabe (\\u00c9gypte)"
    assert str(icu.NumberFormat.createInstance(icu.Locale("de")).format(1234.5)) == "1.234,5"
""") + SETUP + textwrap.dedent("""
    clean = outcome(work)
    # A failure injected into a formatting call: the module's functions
    # were taken after the other extension's use.
    c = i18n.CatalogCompiler().compile(REQUEST)
    i18n._fail_icu_allocations(0, 1)
    failed = outcome(lambda: c.format_list("zh-Hant-TW", "and", ["a", "b", "c"]))
    print(json.dumps([clean, failed, outcome(work)]))
""")


def test_the_module_works_after_another_extension_used_the_library_first():
    if importlib.util.find_spec("icu") is None:
        pytest.skip("PyICU is not installed")
    clean, failed, again = run_child(ANOTHER_FIRST, env=dict(os.environ, VELTO_CORE_TEST_HOOKS="1"))
    assert clean == EXPECTED
    assert failed == "MemoryError"
    assert again == EXPECTED
